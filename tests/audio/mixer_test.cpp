// The SDL_mixer backend on SDL's dummy audio driver (no sound card needed).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/audio/library_log.h"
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

// A decoded sound is held at its converted size (stereo at the files' rate), and a music track
// only while it plays: each one is about 1.7 MB, and the game plays one or two at a time.
TEST(MixerAudio, HoldsSoundsAtTheirSizeAndMusicOnlyWhileItPlays) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::ostringstream messages;
  const SoundTable table = generated();
  MixerAudio audio(table, &messages);
  ASSERT_FALSE(audio.silent()) << messages.str();
  std::uintmax_t sfxFiles = 0;
  int sfxCount = 0;
  for (const auto& [name, e] : table)
    if (e.group == "sfx" && std::filesystem::exists(e.path)) {
      sfxFiles += std::filesystem::file_size(e.path);
      ++sfxCount;
    }
  audio.loadGroup("sfx");
  audio.loadGroup("music");
  audio.finishLoading();
  ASSERT_TRUE(audio.groupLoaded("music"));
  const std::size_t effects = audio.decodedBytes();
  EXPECT_GE(effects, sfxFiles * 19 / 10);
  EXPECT_LE(effects, sfxFiles * 21 / 10 + 4096u * sfxCount);

  const std::uintmax_t titleFile = std::filesystem::file_size(table.at("mus_title").path);
  const int title = audio.play("mus_title", 100);
  ASSERT_GT(title, 0) << messages.str();
  const int stage = audio.play("mus_stage_1", 100);
  ASSERT_GT(stage, 0) << messages.str();
  audio.stop(stage);
  EXPECT_NEAR(static_cast<double>(audio.decodedBytes() - effects), 2.0 * titleFile,
              0.05 * titleFile);
  audio.stop(title);
  EXPECT_EQ(audio.decodedBytes(), effects);
  // Let go is not lost: the track plays again.
  const int again = audio.play("mus_title", 100);
  EXPECT_TRUE(audio.isPlaying(again));
  audio.stopAll();
  EXPECT_EQ(audio.decodedBytes(), effects);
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

// With no usable device (an audio driver that does not exist here), the libraries' own error
// printing does not reach stderr: the game's log holds one line, that the game plays silently.
TEST(MixerAudio, WithoutADeviceSaysSoInOneLineAndTheLibrariesStayQuiet) {
  for (const char* driver : {"alsa", "no_such_driver"}) {
    SCOPED_TRACE(driver);
    setenv("SDL_AUDIODRIVER", driver, 1);
    std::fflush(stderr);
    const std::string captured = (std::filesystem::temp_directory_path() /
                                  ("tumblecrest-mixer-stderr-" + std::to_string(::getpid()))).string();
    const int saved = ::dup(2);
    const int fd = ::open(captured.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::dup2(fd, 2);
    std::ostringstream messages;
    bool silent = false;
    {
      MixerAudio audio(generated(), &messages);
      silent = audio.silent();
    }
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(fd);
    std::ifstream in(captured);
    const std::string printed((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(captured);
    EXPECT_EQ(printed, "");
    const std::string log = messages.str();
    EXPECT_LE(std::count(log.begin(), log.end(), '\n'), 1) << log;
    if (silent) {
      EXPECT_NE(log.find("playing silently"), std::string::npos) << log;
    }
  }
  unsetenv("SDL_AUDIODRIVER");
}

// What the libraries print is caught and handed back once, first message and a count.
TEST(MixerAudio, LibraryMessagesAreKeptOnOneLine) {
  plat::audio::catchLibraryLogs();
  plat::audio::takeLibraryLog();
  plat::audio::libraryLogMessage("cannot find card '0'\n");
  plat::audio::libraryLogMessage("Unknown PCM default");
  const auto l = plat::audio::takeLibraryLog();
  EXPECT_EQ(l.count, 2);
  EXPECT_EQ(l.first, "cannot find card '0'");
  EXPECT_EQ(plat::audio::takeLibraryLog().count, 0);
}
