// The device of headless runs: nothing is decoded or heard, but every clip
// must still exist and look like audio, and every play is recorded so tests
// can check what the game would have sounded.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <unordered_set>

#include "platform/headless/silent_device.h"
#include "platform/sound_file.h"
#include "platform/log.h"

namespace wz {
namespace {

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
    if (!std::filesystem::is_regular_file(path, ec)) {
      log::Warning("Sound file {} not found", path);
      return nullptr;
    }
    std::optional<float> length = SoundFileLength(path);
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
