#pragma once
// Music and sound player: source 0 plays music, source 1 every effect.
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/tween.h"

class AudioManager : public wz::ComponentBase<AudioManager> {
 public:
  std::vector<wz::AudioSource*> audioSources;
  wz::AudioClipPtr levelMusic, winMusic, loseMusic, animalMergedFX;
  float musicVolume = 0.25f;
  float soundVolume = 0.5f;

  void PlayMusic(const wz::AudioClipPtr& audio, float volume, bool loop);
  void PlaySound(const wz::AudioClipPtr& audio, int index, float volumeM, float pitch);
  void PlayAnimalMergedFX() { PlaySound(animalMergedFX, 1, 1, 1); }
  void PlayLevelMusic() { PlayMusic(levelMusic, 1, true); }
  void PlayWinMusic() { PlayMusic(winMusic, 1, true); }
  void PlayLoseMusic() { PlayMusic(loseMusic, 1, false); }
  void StopMusicWithFade();
  void SaveVolumeOptions();
  void ChangeMusicVolume(float newVolume);
  void ChangeAllVolume(float newVolume);
  void RestoreVolume();
  // Plays "<streamed data folder>/<fileName>.ogg" as looping music; plays
  // nothing when the file is missing or cannot be decoded.
  void PlayAudioFromStreamingRes(const std::string& fileName);

  void OnCreate() override;

 private:
  wz::TweenPtr fade_;
};
