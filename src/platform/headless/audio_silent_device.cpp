// The device of headless runs: nothing is decoded or heard, but every clip
// must still exist and look like audio, and every play is recorded so tests
// can check what the game would have sounded.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unordered_set>
#include <vector>

#include "platform/audio.h"
#include "platform/log.h"

namespace wz {
namespace {

uint32_t Le32(const char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(p[i]);
  return v;
}
uint64_t Le64(const char* p) { return static_cast<uint64_t>(Le32(p + 4)) << 32 | Le32(p); }

// Length from the fmt and data chunks of a RIFF/WAVE file.
std::optional<float> WavLength(std::ifstream& in) {
  char riff[12];
  if (!in.seekg(0).read(riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
    return std::nullopt;
  uint32_t byteRate = 0;
  char head[8];
  while (in.read(head, 8)) {
    const uint32_t size = Le32(head + 4);
    if (std::memcmp(head, "fmt ", 4) == 0 && size >= 16) {
      char fmt[16];
      if (!in.read(fmt, 16)) return std::nullopt;
      byteRate = Le32(fmt + 8);
      in.seekg(size - 16 + (size & 1), std::ios::cur);
    } else if (std::memcmp(head, "data", 4) == 0) {
      if (byteRate == 0) return std::nullopt;
      return static_cast<float>(static_cast<double>(size) / byteRate);
    } else {
      in.seekg(size + (size & 1), std::ios::cur);
    }
  }
  return std::nullopt;
}

// Length of an Ogg Vorbis file: the sample rate from the identification
// header on the first page, the sample count from the granule position of
// the last page.
std::optional<float> OggLength(std::ifstream& in, uintmax_t fileSize) {
  char page[27];
  if (!in.seekg(0).read(page, 27) || std::memcmp(page, "OggS", 4) != 0) return std::nullopt;
  const int segments = static_cast<uint8_t>(page[26]);
  char ident[16];
  if (!in.seekg(27 + segments).read(ident, 16) || ident[0] != 1 || std::memcmp(ident + 1, "vorbis", 6) != 0)
    return std::nullopt;
  const uint32_t rate = Le32(ident + 12);
  if (rate == 0) return std::nullopt;

  const uintmax_t tail = std::min<uintmax_t>(fileSize, 65536);
  std::vector<char> buf(tail);
  if (!in.seekg(static_cast<std::streamoff>(fileSize - tail)).read(buf.data(), static_cast<std::streamsize>(tail)))
    return std::nullopt;
  for (size_t i = tail >= 14 ? tail - 13 : 0; i-- > 0;) {
    if (std::memcmp(&buf[i], "OggS", 4) == 0) return static_cast<float>(static_cast<double>(Le64(&buf[i + 6])) / rate);
  }
  return std::nullopt;
}

float Clamp01(float v) { return v >= 0 ? std::min(v, 1.f) : 0.f; }

class SilentClip : public AudioClip {
 public:
  explicit SilentClip(float length) : length_(length) {}
  float length() const override { return length_; }

 private:
  float length_;
};

class SilentDevice : public AudioDevice {
 public:
  AudioClipPtr Load(const std::string& path) override {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    if (ec || !in) {
      log::Warning("Sound file {} not found", path);
      return nullptr;
    }
    std::optional<float> length = WavLength(in);
    if (!length) {
      in.clear();
      length = OggLength(in, size);
    }
    if (!length) {
      log::Warning("Cannot decode sound file {}: neither Ogg Vorbis nor WAV", path);
      return nullptr;
    }
    auto clip = std::make_shared<SilentClip>(*length);
    clip->name = std::filesystem::path(path).stem().string();
    return clip;
  }

  int Play(const AudioClip& clip, float volume, bool loop) override {
    history_.push_back({clip.name, Clamp01(volume), loop});
    const int voice = nextVoice_++;
    // Without a clock here one-shots count as finished at once; loops play
    // until stopped.
    if (loop) looping_.insert(voice);
    return voice;
  }

  void SetVolume(int, float) override {}
  void Stop(int voice) override { looping_.erase(voice); }
  bool IsPlaying(int voice) const override { return looping_.count(voice) != 0; }
  bool silent() const override { return true; }

 private:
  std::unordered_set<int> looping_;
  int nextVoice_ = 1;
};

}  // namespace

std::unique_ptr<AudioDevice> MakeSilentDevice() { return std::make_unique<SilentDevice>(); }

}  // namespace wz
