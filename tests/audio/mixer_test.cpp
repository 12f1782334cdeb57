// The SDL_mixer backend on SDL's dummy audio driver (no sound card needed).
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/audio/mixer_audio.h"

using plat::audio::MixerAudio;
using plat::audio::SoundTable;

namespace {

SoundTable generated() {
  std::ostringstream log;
  SoundTable t = plat::audio::loadSoundTable(
      std::string(TUMBLECREST_SOURCE_DIR) + "/assets/manifest/sounds.json", TUMBLECREST_ASSET_DIR, log);
  t["snd_broken"] = {std::string(TUMBLECREST_ASSET_DIR) + "/sounds/no_such_file.wav", "sfx", false, 5};
  return t;
}

TEST(MixerAudio, LoadsAGeneratedGroupAndPlaysAndStops) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::ostringstream messages;
  MixerAudio audio(generated(), &messages);
  ASSERT_FALSE(audio.silent()) << messages.str();
  audio.loadGroup("sfx");
  EXPECT_FALSE(audio.groupLoaded("sfx"));  // loads over the next frames
  for (int frame = 0; frame < 100 && !audio.groupLoaded("sfx"); ++frame) audio.beginFrame();
  ASSERT_TRUE(audio.groupLoaded("sfx"));

  const int click = audio.play("snd_ui", 10);
  ASSERT_GT(click, 0) << messages.str();
  EXPECT_TRUE(audio.isPlaying(click));
  audio.stop(click);
  EXPECT_FALSE(audio.isPlaying(click));

  // A file that does not load is reported and refused; the rest of its group is fine.
  EXPECT_EQ(audio.play("snd_broken", 10), -1);
  EXPECT_NE(messages.str().find("no_such_file.wav"), std::string::npos);

  audio.loadGroup("music");
  audio.finishLoading();
  const int music = audio.play("mus_title", 100);
  ASSERT_GT(music, 0);
  audio.setGain(music, 0, 400);
  for (int i = 0; i < 24; ++i) audio.endFrame();
  EXPECT_EQ(audio.gain(music), 0.0);
  EXPECT_TRUE(audio.isPlaying(music));
  audio.stopAll();
  EXPECT_FALSE(audio.isPlaying(music));
}

TEST(MixerAudio, WithoutADeviceItSaysSoOnceAndKeepsTime) {
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  std::ostringstream messages;
  {
    MixerAudio audio(generated(), &messages);
    EXPECT_TRUE(audio.silent());
    audio.loadGroup("sfx");
    audio.beginFrame();
    ASSERT_TRUE(audio.groupLoaded("sfx"));
    const int click = audio.play("snd_ui", 10);  // 5 frames long
    ASSERT_GT(click, 0);
    for (int i = 0; i < 4; ++i) audio.endFrame();
    EXPECT_TRUE(audio.isPlaying(click));
    audio.endFrame();
    EXPECT_FALSE(audio.isPlaying(click));
  }
  const std::string text = messages.str();
  EXPECT_NE(text.find("silently"), std::string::npos);
  EXPECT_EQ(text.find("audio:"), text.rfind("audio:"));
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
