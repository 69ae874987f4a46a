#include "ui/transparent_screenshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fmt/format.h>

#include "platform/app.h"
#include "platform/log.h"

using namespace wz;

namespace {

// The whole file or an error text; a part-written file is removed. Private,
// as every file the game keeps in its data folder (0600), even over an older
// file of the same name.
std::string WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::strerror(errno);
  std::string error;
  if (::fchmod(fd, 0600) != 0) error = std::strerror(errno);
  for (size_t done = 0; error.empty() && done < data.size();) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      error = n < 0 ? std::strerror(errno) : "nothing written";
    else
      done += size_t(n);
  }
  if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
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
  // The stamp has 19 characters and its terminator, well within 32. It counts whole seconds, so
  // pictures of one size taken within the same second share a name and the later one replaces the
  // earlier.
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
  return fmt::format("{0}/screen_{1}x{2}_{3}.png", Engine::Get().dataDir(), width, height, stamp);
}

