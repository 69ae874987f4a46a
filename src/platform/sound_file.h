#pragma once
// What the headers of a sound file say, without decoding it: both audio
// devices take a file for a clip only when it looks like audio, and know its
// length from here.
#include <optional>
#include <string>

namespace wz {

// The length in seconds of a RIFF/WAVE or Ogg Vorbis file, read from its
// headers (and an Ogg file's last page); none for anything else.
std::optional<float> SoundFileLength(const std::string& path);

}  // namespace wz
