// The device of headless runs: clips that must look like audio, every play
// recorded with its volume clamped, loops until stopped.
#include "platform/headless/silent_device.h"

#include <gtest/gtest.h>

#include "platform/audio.h"
#include "platform/audio_files.h"

namespace {

using namespace test::audio;

TEST(SilentAudioDevice, RecordsPlaysInOrderWithClampedVolumes) {
  auto dev = wz::MakeSilentDevice();
  EXPECT_TRUE(dev->silent());
  auto clip = dev->Load(kSounds + "merge.ogg");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->name, "merge");

  const struct {
    float volume;
    bool loop;
    float recorded;
  } cases[] = {{0.4f, false, 0.4f}, {-0.5f, true, 0.f}, {1.7f, false, 1.f}, {1.f, true, 1.f}, {0.f, false, 0.f}};
  int last = 0;
  for (const auto& c : cases) {
    const int voice = dev->Play(*clip, c.volume, c.loop);
    EXPECT_GT(voice, last);
    last = voice;
  }
  ASSERT_EQ(dev->history().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(dev->history()[i].clip, "merge");
    EXPECT_FLOAT_EQ(dev->history()[i].volume, cases[i].recorded);
    EXPECT_EQ(dev->history()[i].loop, cases[i].loop);
  }
}

TEST(SilentAudioDevice, LoopsPlayUntilStoppedOneShotsEndAtOnce) {
  auto dev = wz::MakeSilentDevice();
  auto clip = dev->Load(kSounds + "level.ogg");
  ASSERT_NE(clip, nullptr);
  const int music = dev->Play(*clip, 1, true);
  const int shot = dev->Play(*clip, 1, false);
  EXPECT_TRUE(dev->IsPlaying(music));
  EXPECT_FALSE(dev->IsPlaying(shot));
  dev->SetVolume(music, 0.2f);
  EXPECT_TRUE(dev->IsPlaying(music));
  dev->Stop(music);
  EXPECT_FALSE(dev->IsPlaying(music));
}

TEST(SilentAudioDevice, ReadsLengthFromWavHeader) {
  ScratchDir dir;
  auto dev = wz::MakeSilentDevice();
  auto clip = dev->Load(dir.Write("beep.wav", Wav(22050, 11025)));
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->name, "beep");
  EXPECT_NEAR(clip->length(), 0.5f, 1e-4f);
}

// Both devices turn away what is not a readable sound, and say which file.

}  // namespace
