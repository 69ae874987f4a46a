#pragma once
// Sound: clips, audio sources on scene objects, and the device underneath,
// which the host gives (SDL_mixer, or a silent device that records what would
// have played).
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace wz {

class AudioClip {
 public:
  virtual ~AudioClip() = default;
  std::string name;
  virtual float length() const = 0;  // seconds
};
using AudioClipPtr = std::shared_ptr<AudioClip>;

// Loads an Ogg Vorbis or WAV file; null and a warning when it cannot.
AudioClipPtr LoadClip(const std::string& path);

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual AudioClipPtr Load(const std::string& path) = 0;
  // A voice: one playing clip. Returns an id for volume changes and stop.
  virtual int Play(const AudioClip& clip, float volume, bool loop) = 0;
  virtual void SetVolume(int voice, float volume) = 0;
  virtual void Stop(int voice) = 0;
  virtual bool IsPlaying(int voice) const = 0;
  virtual bool silent() const = 0;

  // What was started, for tests of the silent device.
  struct Played {
    std::string clip;
    float volume;
    bool loop;
  };
  const std::vector<Played>& history() const { return history_; }

 protected:
  std::vector<Played> history_;
};

class AudioSource : public ComponentBase<AudioSource> {
 public:
  AudioSource() = default;
  AudioClipPtr clip;
  bool loop = false;
  float pitch = 1;  // kept for callers; playback is at the clip's own pitch
  float volume() const { return volume_; }
  void SetVolume(float v);  // clamped to 0..1, applies to the playing clip
  void Play();              // restarts clip from the beginning
  void Stop();
  bool isPlaying() const;
  // Plays a clip once at the current volume, overlapping what already plays.
  void PlayOneShot(const AudioClipPtr& c, float volumeScale = 1);
  void OnDestroy() override;

 private:
  float volume_ = 1;
  struct Voice {
    int id = -1;  // the device's voice of the playing clip
  };
  NotCopied<Voice> voice_;
};

}  // namespace wz
