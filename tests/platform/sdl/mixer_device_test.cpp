// Sound through SDL_mixer: clips decoded on the device's lane, voices whose
// volume changes while they play; and what both devices do with a file that
// is no sound.
#include "platform/sdl/mixer_device.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_files.h"
#include "platform/headless/silent_device.h"
#include "platform/log.h"
#include "platform/tasks.h"

namespace {

using namespace test::audio;

// The mixer decodes on a thread of its own.
class ThreadedMixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    device_ = wz::MakeMixerDevice(*threads_);
    ASSERT_NE(device_, nullptr);
  }
  void TearDown() override {
    device_.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  std::unique_ptr<wz::Executor> threads_ = wz::MakeThreadExecutor();
  std::unique_ptr<wz::AudioDevice> device_;
};

class BadFile : public ::testing::TestWithParam<bool> {};

TEST_P(BadFile, GivesNullAndWarningNamingTheFile) {
  const bool mixer = GetParam();
  if (mixer) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  }
  {
    auto threads = wz::MakeThreadExecutor();
    auto dev = mixer ? wz::MakeMixerDevice(*threads) : wz::MakeSilentDevice();
    ASSERT_NE(dev, nullptr);
    ScratchDir dir;
    const std::string bad[] = {
        dir.Write("garbage.ogg", std::string(3000, 'x') + "not a sound at all"),
        dir.Write("cut.wav", Wav(22050, 100).substr(0, 20)),
        dir.Write("empty.ogg", ""),
        (fs::temp_directory_path() / "wz_no_such_dir" / "missing.ogg").string(),
    };
    for (const std::string& path : bad) {
      SCOPED_TRACE(path);
      wz::log::Capture capture;
      EXPECT_EQ(dev->Load(path), nullptr);
      EXPECT_TRUE(capture.Contains(wz::log::Level::Warning, path));
    }
  }
  if (mixer) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

INSTANTIATE_TEST_SUITE_P(Devices, BadFile, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Mixer" : "Silent"; });

TEST_F(ThreadedMixerTest, LoadsGeneratedClipsWithTheirLengths) {
  EXPECT_FALSE(device_->silent());
  auto silent = wz::MakeSilentDevice();
  const struct {
    const char* file;
    float min, max;
  } clips[] = {{"merge.ogg", 0.25f, 0.5f}, {"level.ogg", 32, 48}, {"win.ogg", 10, 16}, {"voice_meow.ogg", 0.15f, 0.6f}};
  for (const auto& c : clips) {
    SCOPED_TRACE(c.file);
    auto clip = device_->Load(kSounds + c.file);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name, fs::path(c.file).stem().string());
    EXPECT_GE(clip->length(), c.min);
    EXPECT_LE(clip->length(), c.max);
    // The silent device reads the same length from the headers alone.
    auto header = silent->Load(kSounds + c.file);
    ASSERT_NE(header, nullptr);
    EXPECT_NEAR(header->length(), clip->length(), 0.01f);
  }
}

TEST_F(ThreadedMixerTest, LoadsWav) {
  ScratchDir dir;
  auto clip = device_->Load(dir.Write("beep.wav", Wav(22050, 11025)));
  ASSERT_NE(clip, nullptr);
  EXPECT_NEAR(clip->length(), 0.5f, 0.01f);
}

// On a host without threads each clip is decoded as it loads, so it plays at
// once with nothing left for the host to run (a decoding left waiting on the
// lane would hold the play up for good).
TEST(MixerWithoutThreads, DecodesEachClipAsItLoads) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  {
    auto lanes = wz::MakeInlineExecutor();
    auto device = wz::MakeMixerDevice(*lanes);
    ASSERT_NE(device, nullptr);
    auto pop = device->Load(kSounds + "merge.ogg");
    ASSERT_NE(pop, nullptr);
    const int voice = device->Play(*pop, 1.f, true);
    EXPECT_TRUE(device->IsPlaying(voice));
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

TEST_F(ThreadedMixerTest, VoicesPlayChangeVolumeAndStop) {
  auto music = device_->Load(kSounds + "level.ogg");
  auto pop = device_->Load(kSounds + "merge.ogg");
  ASSERT_TRUE(music && pop);
  const int a = device_->Play(*music, 0.8f, true);
  const int b = device_->Play(*pop, 3.f, false);
  ASSERT_GT(a, 0);
  EXPECT_GT(b, a);
  EXPECT_TRUE(device_->IsPlaying(a));
  device_->SetVolume(a, 0.1f);
  EXPECT_TRUE(device_->IsPlaying(a));
  device_->Stop(a);
  EXPECT_FALSE(device_->IsPlaying(a));

  // A new voice may take the stopped channel; the old id must not reach it.
  const int c = device_->Play(*music, 0.5f, true);
  device_->Stop(a);
  device_->SetVolume(a, 0);
  EXPECT_TRUE(device_->IsPlaying(c));

  ASSERT_EQ(device_->history().size(), 3u);
  EXPECT_EQ(device_->history()[0].clip, "level");
  EXPECT_TRUE(device_->history()[0].loop);
  EXPECT_EQ(device_->history()[1].clip, "merge");
  EXPECT_FLOAT_EQ(device_->history()[1].volume, 1.f);
  EXPECT_FALSE(device_->history()[1].loop);
  EXPECT_FLOAT_EQ(device_->history()[2].volume, 0.5f);
}

TEST_F(ThreadedMixerTest, MoreLoopsThanChannelsAllKeepPlaying) {
  auto music = device_->Load(kSounds + "level.ogg");
  ASSERT_NE(music, nullptr);
  std::vector<int> voices;
  for (int i = 0; i < 40; ++i) voices.push_back(device_->Play(*music, 0.01f, true));
  for (int v : voices) EXPECT_TRUE(device_->IsPlaying(v)) << v;
  for (int v : voices) device_->Stop(v);
  for (int v : voices) EXPECT_FALSE(device_->IsPlaying(v)) << v;
}

// A file that looks like Ogg Vorbis but does not decode is found out when it
// is first played: nothing plays, and the log names the file once.
TEST_F(ThreadedMixerTest, AClipThatDoesNotDecodePlaysNothingAndSaysSoOnce) {
  ScratchDir dir;
  std::string bytes = ReadFile(kSounds + "merge.ogg");
  ASSERT_GT(bytes.size(), 2000u);
  // The first page (the identification header) and the last one stay; the
  // codebooks between them are broken.
  for (size_t i = 200; i < 1200; ++i) bytes[i] = char(i * 7);
  const std::string path = dir.Write("broken.ogg", bytes);
  wz::log::Capture capture;
  auto clip = device_->Load(path);
  ASSERT_NE(clip, nullptr) << "its headers look like audio";
  EXPECT_EQ(device_->Play(*clip, 1, false), -1);
  EXPECT_EQ(device_->Play(*clip, 1, true), -1);
  EXPECT_EQ(capture.Count(path), 1u);
  auto good = device_->Load(kSounds + "merge.ogg");
  ASSERT_NE(good, nullptr);
  EXPECT_GT(device_->Play(*good, 1, false), 0) << "the next clip decodes";
}

// The device closes with clips still waiting for their decoding: it ends at
// once, and the clips it dropped play nothing, wherever they go.
TEST_F(ThreadedMixerTest, ClosingWithClipsStillDecodingDropsThem) {
  std::vector<wz::AudioClipPtr> clips;
  for (int i = 0; i < 12; ++i) clips.push_back(device_->Load(kSounds + "level.ogg"));
  for (const auto& c : clips) ASSERT_NE(c, nullptr);
  device_.reset();
  for (const auto& c : clips) EXPECT_GT(c->length(), 30.f);
  clips.clear();  // frees what was decoded after the mixer has closed
}

TEST_F(ThreadedMixerTest, ClipMayOutliveTheDevice) {
  auto pop = device_->Load(kSounds + "merge.ogg");
  ASSERT_NE(pop, nullptr);
  device_->Play(*pop, 1, true);
  device_.reset();
  EXPECT_GT(pop->length(), 0.25f);
  pop.reset();  // frees the chunk after the mixer has closed
}
}  // namespace
