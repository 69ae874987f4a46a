#include "ui/transparent_screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fmt/format.h>

#include "platform/app.h"
#include "platform/log.h"

using namespace wz;

namespace {

// The whole file or an error text; a part-written file is removed.
std::string WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return std::strerror(errno);
  std::string error;
  if (std::fwrite(data.data(), 1, data.size(), f) != data.size()) error = std::strerror(errno);
  if (std::fclose(f) != 0 && error.empty()) error = std::strerror(errno);
  if (!error.empty()) std::remove(path.c_str());
  return error;
}

}  // namespace

void TransparentScreenshot::OnStart() {
  if (!_camera) _camera = object()->GetComponent<Camera>();
  if (!_camera) _camera = Camera::main();
}

void TransparentScreenshot::OnLateUpdate() {
  if (Engine::Get().input().GetKeyDown(key)) Screenshot();
}

void TransparentScreenshot::Screenshot() {
  Camera* cam = _camera.get();
  if (!cam) {
    log::Error("No screenshot was taken: there is no camera");
    return;
  }
  // A picture of its own: the camera's settings and the window stay as they are.
  std::optional<Image> image = Engine::Get().RenderCamera(*cam, width, height, isTransparent);
  if (!image) {
    log::Error("No screenshot was taken");
    return;
  }
  std::string error;
  bytes = EncodePng(*image, &error);
  if (bytes.empty()) {
    log::Error("No screenshot was taken: {}", error);
    return;
  }
  const std::string path = ScreenShotName();
  error = WriteFile(path, bytes);
  bytes.clear();
  bytes.shrink_to_fit();
  if (!error.empty()) {
    log::Error("Cannot write the screenshot {}: {}", path, error);
    return;
  }
  log::Result("Создан скриншот: " + path);
}

std::string TransparentScreenshot::ScreenShotName() const {
  const std::time_t t = std::chrono::system_clock::to_time_t(clock());
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
  return fmt::format("{0}/screen_{1}x{2}_{3}.png", Engine::Get().dataDir(), width, height, stamp);
}

void TransparentScreenshot::RemapReferences(const CloneMap& map) { _camera = map.Map(_camera); }
