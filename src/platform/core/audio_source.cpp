#include <algorithm>

#include "platform/app.h"
#include "platform/audio.h"

namespace wz {

AudioSource::AudioSource(const AudioSource& o)
    : ComponentBase<AudioSource>(o), clip(o.clip), loop(o.loop), pitch(o.pitch), volume_(o.volume_) {}

void AudioSource::SetVolume(float v) {
  volume_ = std::clamp(v, 0.f, 1.f);
  if (voice_ >= 0) Engine::Get().audio().SetVolume(voice_, volume_);
}

void AudioSource::Play() {
  AudioDevice& dev = Engine::Get().audio();
  if (voice_ >= 0) dev.Stop(voice_);
  voice_ = clip ? dev.Play(*clip, volume_, loop) : -1;
}

void AudioSource::Stop() {
  if (voice_ >= 0) Engine::Get().audio().Stop(voice_);
  voice_ = -1;
}

bool AudioSource::isPlaying() const {
  return voice_ >= 0 && Engine::Get().audio().IsPlaying(voice_);
}

void AudioSource::PlayOneShot(const AudioClipPtr& c, float volumeScale) {
  if (!c) return;
  // One-shots get their own voice so quick sounds overlap; the source's
  // volume is taken at the moment of playing.
  Engine::Get().audio().Play(*c, std::clamp(volume_ * volumeScale, 0.f, 1.f), false);
}

void AudioSource::OnDestroy() { Stop(); }

}  // namespace wz
