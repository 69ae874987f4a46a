// A downloaded picture (a leaderboard player's photo, the host's currency
// picture), decoded as the game decodes what a web request brought. The
// address comes from another device's leaderboard entry or the host, so the
// bytes may be anything. The oracle: a decoded picture has a size and every
// pixel of it; its memory stays within what the run's malloc limit allows
// (fuzz/corpus/picture.options).
#include "platform/render.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int quiet = (fuzz::QuietLog(), 0);
  (void)quiet;
  const std::vector<uint8_t> bytes(data, data + size);
  std::string error;
  const std::optional<wz::Image> image = wz::DecodeImage(bytes, &error);
  if (!image) return 0;
  fuzz::Check(image->width > 0 && image->height > 0, "a decoded picture without a size");
  fuzz::Check(image->rgba.size() == size_t(image->width) * size_t(image->height) * 4,
              "a decoded picture without all of its pixels");
  return 0;
}
