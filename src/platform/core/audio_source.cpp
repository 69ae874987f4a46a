#include <algorithm>

#include "platform/engine.h"
#include "platform/audio.h"

namespace wz {

void AudioSource::SetVolume(float v) {
  volume_ = std::clamp(v, 0.f, 1.f);
  if (voice_.id >= 0) Engine::Get().audio().SetVolume(voice_.id, volume_);
}

void AudioSource::Play() {
  AudioDevice& dev = Engine::Get().audio();
  if (voice_.id >= 0) dev.Stop(voice_.id);
  voice_.id = clip ? dev.Play(*clip, volume_, loop) : -1;
}

void AudioSource::Stop() {
  if (voice_.id >= 0) Engine::Get().audio().Stop(voice_.id);
  voice_.id = -1;
}

bool AudioSource::isPlaying() const {
  return voice_.id >= 0 && Engine::Get().audio().IsPlaying(voice_.id);
}

void AudioSource::PlayOneShot(const AudioClipPtr& c, float volumeScale) {
  if (!c) return;
  // One-shots get their own voice so quick sounds overlap; the source's
  // volume is taken at the moment of playing.
  Engine::Get().audio().Play(*c, std::clamp(volume_ * volumeScale, 0.f, 1.f), false);
}

void AudioSource::OnDestroy() { Stop(); }

}  // namespace wz
