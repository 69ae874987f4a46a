#pragma once
// Sound files for the audio devices' tests: the game's generated sounds, a
// scratch folder for files of a test's own, and a WAV made to measure.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace test::audio {

namespace fs = std::filesystem;

inline const std::string kSounds = std::string(WOBBLE_ASSETS_DIR) + "/sounds/";

class ScratchDir {
 public:
  ScratchDir() : path_(fs::temp_directory_path() / ("wz_audio_" + std::to_string(::getpid()))) {
    fs::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string p = (path_ / name).string();
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

 private:
  fs::path path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A mono 16-bit WAV of the given length, a quiet sine.
inline std::string Wav(int rate, int frames) {
  std::string out;
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  out += "RIFF";
  put(36 + frames * 2, 4);
  out += "WAVEfmt ";
  put(16, 4), put(1, 2), put(1, 2), put(rate, 4), put(rate * 2, 4), put(2, 2), put(16, 2);
  out += "data";
  put(frames * 2, 4);
  for (int i = 0; i < frames; ++i) put(static_cast<uint16_t>(static_cast<int16_t>((i % 50) * 40 - 1000)), 2);
  return out;
}

}  // namespace test::audio
