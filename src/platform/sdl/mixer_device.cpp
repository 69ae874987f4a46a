// Sound through SDL_mixer. Every clip is decoded whole into a Mix_Chunk, so
// music and effects alike play on mixer channels whose volume can change
// while they play (fades between tracks are volume tweens on a voice). The
// decoding runs on a lane of the device's own (a thread), in the order the
// clips were loaded, so a start does not wait for its music (tens of
// milliseconds for a long track); a clip played before it is decoded waits
// for it then. A host without threads decodes each clip as it is loaded.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/sdl/mixer_device.h"
#include "platform/sound_file.h"
#include "platform/log.h"

namespace wz {
namespace {

constexpr int kChannels = 32;

int ToMixVolume(float v) {
  if (!(v >= 0)) v = 0;  // also catches NaN
  return static_cast<int>(std::lround(std::min(v, 1.f) * MIX_MAX_VOLUME));
}

float Clamp01(float v) { return v >= 0 ? std::min(v, 1.f) : 0.f; }

// The device's decoding lane: files in, chunks out, one after the other.
class Decoder {
 public:
  explicit Decoder(Executor& executor)
      : lane_(executor.threads() ? executor.NewLane("sound decoding") : nullptr) {}
  // Files still waiting are dropped (their chunks stay empty); the one being
  // decoded is finished, so nothing decodes once the mixer has closed.
  ~Decoder() {
    if (lane_) lane_->Stop();
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  std::shared_future<Mix_Chunk*> Decode(std::string path) {
    auto task = std::make_shared<Task>();
    std::shared_future<Mix_Chunk*> chunk = task->chunk.get_future().share();
    if (!lane_ || !lane_->Run([task, path = std::move(path)] { task->Set(Mix_LoadWAV(path.c_str())); }))
      task->Set(lane_ ? nullptr : Mix_LoadWAV(path.c_str()));
    return chunk;
  }

 private:
  // A decoding that is dropped unrun leaves an empty chunk, never a broken promise.
  struct Task {
    std::promise<Mix_Chunk*> chunk;
    bool set = false;
    void Set(Mix_Chunk* c) {
      chunk.set_value(c);
      set = true;
    }
    ~Task() {
      if (!set) chunk.set_value(nullptr);
    }
  };
  std::unique_ptr<TaskLane> lane_;
};

class MixerClip : public AudioClip {
 public:
  MixerClip(std::shared_future<Mix_Chunk*> chunk, float length, std::string path)
      : chunk_(std::move(chunk)), length_(length), path_(std::move(path)) {}
  // Mix_FreeChunk halts any channel still playing it, and is safe after the
  // device has closed.
  ~MixerClip() override {
    if (Mix_Chunk* c = chunk_.get()) Mix_FreeChunk(c);
  }
  MixerClip(const MixerClip&) = delete;
  MixerClip& operator=(const MixerClip&) = delete;
  float length() const override { return length_; }
  // The decoded sound, once its decoding is done; null (said once) when the
  // file could not be decoded after all.
  Mix_Chunk* chunk() const {
    Mix_Chunk* c = chunk_.get();
    if (!c && !warned_) {
      warned_ = true;
      log::Warning("Cannot decode sound file {}", path_);
    }
    return c;
  }

 private:
  std::shared_future<Mix_Chunk*> chunk_;
  float length_;
  std::string path_;
  mutable bool warned_ = false;
};

class MixerDevice : public AudioDevice {
 public:
  MixerDevice(bool ownsSubsystem, Executor& executor) : ownsSubsystem_(ownsSubsystem), decoder_(std::make_unique<Decoder>(executor)) {
    channelVoice_.assign(static_cast<size_t>(Mix_AllocateChannels(kChannels)), -1);
  }
  ~MixerDevice() override {
    decoder_.reset();  // before the mixer closes
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    Mix_Quit();
    if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  MixerDevice(const MixerDevice&) = delete;
  MixerDevice& operator=(const MixerDevice&) = delete;

  // A file that does not look like audio is turned away here; the rest
  // decodes on the device's thread.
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
    auto clip = std::make_shared<MixerClip>(decoder_->Decode(path), *length, path);
    clip->name = std::filesystem::path(path).stem().string();
    return clip;
  }

  int Play(const AudioClip& clip, float volume, bool loop) override {
    volume = Clamp01(volume);
    history_.push_back({clip.name, volume, loop});
    const auto* mc = dynamic_cast<const MixerClip*>(&clip);
    if (!mc) {
      log::Warning("Sound {} was not loaded by the mixer", clip.name);
      return -1;
    }
    Mix_Chunk* chunk = mc->chunk();
    if (!chunk) return -1;
    const int ch = FreeChannel();
    // The volume is set before starting so the first mixed block is not loud.
    Mix_Volume(ch, ToMixVolume(volume));
    if (Mix_PlayChannel(ch, chunk, loop ? -1 : 0) < 0) {
      log::Warning("Cannot play sound {}: {}", clip.name, Mix_GetError());
      return -1;
    }
    const int voice = nextVoice_++;
    channelVoice_[static_cast<size_t>(ch)] = voice;
    voiceChannel_[voice] = ch;
    return voice;
  }

  void SetVolume(int voice, float volume) override {
    const int ch = ChannelOf(voice);
    if (ch >= 0) Mix_Volume(ch, ToMixVolume(volume));
  }

  void Stop(int voice) override {
    const int ch = ChannelOf(voice);
    if (ch >= 0) Mix_HaltChannel(ch);
    voiceChannel_.erase(voice);
  }

  bool IsPlaying(int voice) const override {
    const int ch = ChannelOf(voice);
    return ch >= 0 && Mix_Playing(ch) != 0;
  }

  bool silent() const override { return false; }

 private:
  // The channel still playing this voice, or -1 once the channel has been
  // handed to a newer voice.
  int ChannelOf(int voice) const {
    auto it = voiceChannel_.find(voice);
    if (it == voiceChannel_.end()) return -1;
    return channelVoice_[static_cast<size_t>(it->second)] == voice ? it->second : -1;
  }

  int FreeChannel() {
    for (size_t ch = 0; ch < channelVoice_.size(); ++ch) {
      if (Mix_Playing(static_cast<int>(ch))) continue;
      if (channelVoice_[ch] >= 0) voiceChannel_.erase(channelVoice_[ch]);
      channelVoice_[ch] = -1;
      return static_cast<int>(ch);
    }
    // Every channel busy: grow instead of cutting a sound short.
    const int ch = static_cast<int>(channelVoice_.size());
    channelVoice_.resize(static_cast<size_t>(Mix_AllocateChannels(ch + kChannels / 2)), -1);
    return ch;
  }

  bool ownsSubsystem_;
  std::unique_ptr<Decoder> decoder_;
  std::vector<int> channelVoice_;
  std::unordered_map<int, int> voiceChannel_;
  int nextVoice_ = 1;
};

}  // namespace

std::unique_ptr<AudioDevice> MakeMixerDevice(Executor& executor) {
  const bool ownsSubsystem = SDL_WasInit(SDL_INIT_AUDIO) == 0;
  if (ownsSubsystem && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log::Warning("No sound: {}", SDL_GetError());
    return nullptr;
  }
  if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0) log::Warning("Ogg support missing in the mixer: {}", Mix_GetError());
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    log::Warning("No sound device: {}", Mix_GetError());
    Mix_Quit();
    if (ownsSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return std::make_unique<MixerDevice>(ownsSubsystem, executor);
}

}  // namespace wz
