// The music and sound player on the silent device, which records every play.
#include <gtest/gtest.h>

#include "core/audio_manager.h"
#include "core/game_manager.h"
#include "core/tag_manager.h"
#include "platform/engine.h"
#include "platform/audio.h"
#include "platform/prefs.h"
#include "persistence/player_stats_storage.h"
#include "support/game_fixture.h"

using namespace wz;

namespace {

class AudioManagerTest : public test::GameFixture {
 protected:
  AudioManager& audio() { return *manager()->audioManager; }
  AudioSource& music() { return *audio().audioSources.at(0); }
  const std::vector<AudioDevice::Played>& played() { return engine().audio().history(); }
};

TEST_F(AudioManagerTest, LevelMusicFadesInToTheStoredVolume) {
  StartApp();
  // The game scene has just started the level music: it starts silent and rises over 0.5 s.
  ASSERT_FALSE(played().empty());
  EXPECT_EQ(played().back().clip, "level");
  EXPECT_TRUE(played().back().loop);
  audio().PlayLevelMusic();
  EXPECT_FLOAT_EQ(music().volume(), 0.f);
  Advance(0.25f);
  EXPECT_GT(music().volume(), 0.f);
  EXPECT_LT(music().volume(), 0.25f);
  Advance(0.3f);
  EXPECT_NEAR(music().volume(), 0.25f, 1e-4);
  // A new track restarts the fade from silence.
  audio().PlayLoseMusic();
  EXPECT_FLOAT_EQ(music().volume(), 0.f);
  EXPECT_FALSE(played().back().loop);
}

TEST_F(AudioManagerTest, EffectsPlayAtTheSoundVolumeAndOverlap) {
  StartApp();
  size_t before = played().size();
  audio().PlayAnimalMergedFX();
  audio().PlayAnimalMergedFX();
  ASSERT_EQ(played().size(), before + 2);  // two voices at once
  EXPECT_EQ(played().back().clip, "merge");
  EXPECT_FLOAT_EQ(played().back().volume, 0.5f);
  audio().soundVolume = 0;
  audio().PlayAnimalMergedFX();
  EXPECT_EQ(played().size(), before + 2);  // silenced effects are skipped
}

TEST_F(AudioManagerTest, MusicAtVolumeZeroStillPlays) {
  StartApp();
  audio().musicVolume = 0;
  size_t before = played().size();
  audio().PlayWinMusic();
  ASSERT_EQ(played().size(), before + 1);
  Advance(0.6f);
  EXPECT_FLOAT_EQ(music().volume(), 0.f);
}

TEST_F(AudioManagerTest, VolumesComeFromPreferencesAndTheStatisticsRecord) {
  StartApp();
  audio().musicVolume = 0.8f;
  audio().soundVolume = 0.1f;
  audio().SaveVolumeOptions();
  EXPECT_FLOAT_EQ(prefs::GetFloat(TagManager::PREF_KEY_MUSIC_VOLUME, -1), 0.8f);
  EXPECT_FLOAT_EQ(prefs::GetFloat(TagManager::PREF_KEY_SOUND_VOLUME, -1), 0.1f);
  // The statistics record holds other volumes, and LoadStorages copies them over the preferences.
  StopApp();
  WriteStored("H_player_stats_data", R"({"musicVolume":0.6,"soundVolume":0.3})");
  StartApp();
  EXPECT_FLOAT_EQ(audio().musicVolume, 0.6f);
  EXPECT_FLOAT_EQ(audio().soundVolume, 0.3f);
}

TEST_F(AudioManagerTest, AnAbsurdStoredVolumeIsClampedAtThePlayer) {
  WriteStored("H_player_stats_data", R"({"musicVolume":7,"soundVolume":-3})");
  StartApp();
  EXPECT_FLOAT_EQ(manager()->playerStats->data.musicVolume, 7.f);  // the record keeps what it read
  Advance(0.6f);
  EXPECT_FLOAT_EQ(music().volume(), 1.f);
  size_t before = played().size();
  audio().PlayAnimalMergedFX();
  EXPECT_EQ(played().size(), before);  // a negative sound volume plays nothing
}

TEST_F(AudioManagerTest, StreamedFileThatDoesNotExistPlaysNothing) {
  StartApp();
  size_t before = played().size();
  audio().PlayAudioFromStreamingRes("no_such_track");
  EXPECT_EQ(played().size(), before);
  EXPECT_TRUE(log_->Contains(log::Level::Warning, "no_such_track.ogg"));
}

}  // namespace
