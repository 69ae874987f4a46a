/*
 * Plays looping or single music on source 0 with volume fades, and effects on the source the
 * caller names. Each request is scaled by the player's music or sound volume, then clamped for the
 * mixer. The methods that start a fade or set the music volume first kill the running fade_, so
 * two of them never pull source 0 in different directions.
 */
#include "core/audio_manager.h"

#include <algorithm>
#include <filesystem>

#include "core/tag_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/tween.h"

namespace {
// The mixer takes 0..1; a damaged record may hold anything.
float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
}  // namespace

void AudioManager::OnCreate() {
  audioSources = object()->GetComponentsInChildren<wz::AudioSource>(true);
  musicVolume = wz::prefs::GetFloat(TagManager::PREF_KEY_MUSIC_VOLUME, 0.25f);
  soundVolume = wz::prefs::GetFloat(TagManager::PREF_KEY_SOUND_VOLUME, 0.5f);
}

void AudioManager::PlayMusic(const wz::AudioClipPtr& audio, float volume, bool loop) {
  wz::AudioSource* music = audioSources.at(0);
  // A fade still running would keep moving the volume towards its old target.
  if (fade_) fade_->Kill();
  music->clip = audio;
  music->loop = loop;
  music->SetVolume(0);
  music->Play();
  // With musicVolume 0.25 and volume 1 the music rises from 0 to 0.25.
  fade_ = wz::DoVolume(music, Clamp01(musicVolume * volume), 0.5f);
}

void AudioManager::PlaySound(const wz::AudioClipPtr& audio, int index, float volumeM, float pitch) {
  // Effects switched off: returns before the index is even looked up.
  if (soundVolume <= 0) return;
  wz::AudioSource* source = audioSources.at(size_t(index));
  source->SetVolume(Clamp01(soundVolume * volumeM));
  source->pitch = pitch;
  source->PlayOneShot(audio);
}

void AudioManager::StopMusicWithFade() {
  if (fade_) fade_->Kill();
  // Fades to silence only; the clip stays set on the source.
  fade_ = wz::DoVolume(audioSources.at(0), 0, 1.0f);
}

void AudioManager::SaveVolumeOptions() {
  wz::prefs::SetFloat(TagManager::PREF_KEY_MUSIC_VOLUME, musicVolume);
  wz::prefs::SetFloat(TagManager::PREF_KEY_SOUND_VOLUME, soundVolume);
  wz::prefs::Save();
}

// Keeps the raw value and clamps only what the source gets. Nothing is stored until
// SaveVolumeOptions runs.
void AudioManager::ChangeMusicVolume(float newVolume) {
  musicVolume = newVolume;
  if (fade_) fade_->Kill();
  audioSources.at(0)->SetVolume(Clamp01(newVolume));
}

// Leaves musicVolume and soundVolume untouched, which is what lets RestoreVolume bring the
// player's levels back.
void AudioManager::ChangeAllVolume(float newVolume) {
  for (wz::AudioSource* s : object()->GetComponentsInChildren<wz::AudioSource>(true))
    s->SetVolume(Clamp01(newVolume));
}

void AudioManager::RestoreVolume() {
  auto live = object()->GetComponentsInChildren<wz::AudioSource>(true);
  if (live.size() > 0) live[0]->SetVolume(Clamp01(musicVolume));
  if (live.size() > 1) live[1]->SetVolume(Clamp01(soundVolume));
}

void AudioManager::PlayAudioFromStreamingRes(const std::string& fileName) {
  std::string path = wz::Engine::Get().AssetPath("streaming/" + fileName + ".ogg");
  if (!std::filesystem::exists(path)) {
    wz::log::Warning("Cannot open the file\n{}", path);
    return;
  }
  wz::AudioClipPtr clip = wz::LoadClip(path);
  if (!clip) return;  // undecodable: plays nothing (the loader has logged why)
  clip->name = fileName;
  PlayMusic(clip, 1, true);
}
