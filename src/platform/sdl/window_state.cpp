#include "platform/sdl/window_state.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "platform/json.h"
#include "platform/log.h"

namespace wz {
namespace {

// A window shows at least this much of itself (or all of a smaller one) on
// some display, so its title bar can still be grabbed.
constexpr int kMinVisible = 100;

// Width and height of the part of `a` that lies on `b` (zero when apart).
std::pair<int, int> Overlap(const DesktopRect& a, const DesktopRect& b) {
  int w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
  int h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
  return {std::max(w, 0), std::max(h, 0)};
}

bool SaneSize(const DesktopRect& r) {
  return r.w >= WindowState::kMinWidth && r.h >= WindowState::kMinHeight && r.w <= WindowState::kMaxSide &&
         r.h <= WindowState::kMaxSide;
}

// Room left around a default window for its frame and title bar.
constexpr int kFrameWidth = 32, kFrameHeight = 64;

// Shrinks a size to fit `room`, keeping its shape.
void FitInside(int& w, int& h, int roomW, int roomH) {
  if (roomW <= 0 || roomH <= 0 || (w <= roomW && h <= roomH)) return;
  if ((long long)w * roomH > (long long)h * roomW) {
    h = std::max(1, int(std::lround(double(h) * roomW / w)));
    w = roomW;
  } else {
    w = std::max(1, int(std::lround(double(w) * roomH / h)));
    h = roomH;
  }
}

std::optional<int> IntAt(const json::Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer()) return std::nullopt;
  auto v = json::Whole<int>(*it);
  if (!v || *v < -1000000 || *v > 1000000) return std::nullopt;
  return v;
}

}  // namespace

std::optional<WindowState> WindowState::Load(const std::string& path) {
  FileRead file = ReadFileAtMost(path, kMaxFileBytes);
  if (file.status == FileRead::Status::Missing) return std::nullopt;
  if (!file.ok()) {
    log::Warning("Window state {} {}; the window opens at its default place", path, file.why);
    return std::nullopt;
  }
  return Parse(file.bytes, path);
}

std::optional<WindowState> WindowState::Parse(const std::string& text, const std::string& path) {
  std::string why;
  auto j = json::Parse<json::Json>(text, &why);
  if (j.is_discarded() || !j.is_object()) {
    log::Warning("Window state {} is damaged ({}); the window opens at its default place", path,
                 j.is_discarded() ? why : "not a JSON object");
    return std::nullopt;
  }
  auto x = IntAt(j, "x"), y = IntAt(j, "y"), w = IntAt(j, "width"), h = IntAt(j, "height");
  auto flag = [&](const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_boolean() && it->get<bool>();
  };
  WindowState s;
  if (!x || !y || !w || !h || !SaneSize({*x, *y, *w, *h})) {
    log::Warning("Window state {} is damaged; the window opens at its default place", path);
    return std::nullopt;
  }
  s.rect = {*x, *y, *w, *h};
  s.maximized = flag("maximized");
  s.fullscreen = flag("fullscreen");
  return s;
}

bool WindowState::Save(const std::string& path) const {
  json::Json j;
  j["x"] = rect.x;
  j["y"] = rect.y;
  j["width"] = rect.w;
  j["height"] = rect.h;
  j["maximized"] = maximized;
  j["fullscreen"] = fullscreen;
  if (!WriteFileAtomically(path, j.dump(2) + "\n")) {
    log::Warning("Cannot write the window state {}", path);
    return false;
  }
  return true;
}

WindowState WindowState::Place(const std::optional<WindowState>& saved,
                               const std::vector<DisplayArea>& displays, int defaultWidth,
                               int defaultHeight) {
  if (saved && SaneSize(saved->rect)) {
    // The display showing most of the window, if it shows enough.
    const DesktopRect& r = saved->rect;
    const DisplayArea* best = nullptr;
    long long bestArea = 0;
    for (const DisplayArea& d : displays) {
      auto [w, h] = Overlap(r, d.bounds);
      bool enough = w >= std::min(r.w, kMinVisible) && h >= std::min(r.h, kMinVisible);
      if (enough && (long long)w * h > bestArea) {
        best = &d;
        bestArea = (long long)w * h;
      }
    }
    if (best) {
      WindowState s = *saved;
      const DesktopRect& room = best->usable.w > 0 ? best->usable : best->bounds;
      // Too big for its display (it was saved on a larger one): shrink it
      // and move it inside, where the whole window can be seen.
      if (s.rect.w > room.w) {
        s.rect.w = room.w;
        s.rect.x = room.x;
      }
      if (s.rect.h > room.h) {
        s.rect.h = room.h;
        s.rect.y = room.y;
      }
      return s;
    }
  }
  WindowState s;
  s.fullscreen = saved && saved->fullscreen;  // the choice holds on whichever display is there
  int w = std::max(defaultWidth, 1), h = std::max(defaultHeight, 1);
  if (displays.empty()) {
    s.rect = {0, 0, w, h};
    return s;
  }
  const DisplayArea& d = displays.front();
  const DesktopRect& room = d.usable.w > 0 ? d.usable : d.bounds;
  FitInside(w, h, room.w - kFrameWidth, room.h - kFrameHeight);
  s.rect = {room.x + (room.w - w) / 2, room.y + (room.h - h) / 2, w, h};
  return s;
}

DesktopRect WindowState::FitFramed(const DesktopRect& inside, const WindowFrame& frame, const DesktopRect& usable,
                                   bool centre) {
  const int roomW = usable.w - frame.left - frame.right, roomH = usable.h - frame.top - frame.bottom;
  if (roomW < kMinWidth || roomH < kMinHeight) return inside;  // no sane room: leave it to the player
  DesktopRect out = inside;
  FitInside(out.w, out.h, roomW, roomH);
  const int left = usable.x + frame.left, top = usable.y + frame.top;
  if (centre) {
    out.x = left + (roomW - out.w) / 2;
    out.y = top + (roomH - out.h) / 2;
  } else {
    out.x = std::clamp(out.x, left, left + roomW - out.w);
    out.y = std::clamp(out.y, top, top + roomH - out.h);
  }
  return out;
}

}  // namespace wz
