// The shared voice logic, through the recorder backend.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/audio/recorder_audio.h"
#include "platform/core/runtime.h"

using plat::audio::Audio;
using plat::audio::Call;
using plat::audio::Position;
using plat::audio::RecorderAudio;
using plat::audio::SoundTable;

namespace {

// Each entry gives a file, a group, the default loop flag and a length in frames. The three cover
// the cases the tests need: a one-shot that ends after 10 frames, one whose length of 0 means "not
// given", and a 60-frame track that loops by default.
SoundTable testTable() {
  return {
      {"snd_short", {"sounds/snd_short.wav", "sfx", false, 10}},
      {"snd_unsized", {"sounds/snd_unsized.wav", "sfx", false, 0}},
      {"mus_loop", {"music/mus_loop.wav", "music", true, 60}},
  };
}

// The messages stream is declared before audio, which keeps a pointer to it, so it is built first
// and destroyed last. Both groups are loaded up front and the tests play at once, which works
// because this constructor leaves RecorderAudio in its default loading mode; RecorderLoading below
// uses the manual one.
class RecorderTest : public ::testing::Test {
 protected:
  RecorderTest() : audio(testTable()) {
    audio.setMessageStream(&messages);
    audio.loadGroup("sfx");
    audio.loadGroup("music");
  }
  // Time moves only when a test asks for it. A frame counts as a sixtieth of a second, so 30
  // frames are 500 ms of a fade.
  void frames(int n) {
    for (int i = 0; i < n; ++i) audio.endFrame();
  }
  std::ostringstream messages;
  RecorderAudio audio;
};

TEST_F(RecorderTest, HandlesAreDistinctAndOneShotsEndAfterTheirLength) {
  const int a = audio.play("snd_short", 10);
  const int b = audio.play("snd_short", 10);
  const int c = audio.play("snd_unsized", 10);
  ASSERT_GT(a, 0);
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  // Nine of the ten frames are not enough to end the sound; the tenth, just below, ends both
  // voices that started together.
  frames(9);
  EXPECT_TRUE(audio.isPlaying(a));
  frames(1);
  EXPECT_FALSE(audio.isPlaying(a));
  EXPECT_FALSE(audio.isPlaying(b));
  // A sound with no length in the table lasts half a second.
  EXPECT_TRUE(audio.isPlaying(c));
  // With the ten frames already played this makes 30, which is half a second at 60 frames a
  // second.
  frames(20);
  EXPECT_FALSE(audio.isPlaying(c));
  // A finished handle is never handed out again.
  EXPECT_GT(audio.play("snd_short", 10), c);
}

TEST_F(RecorderTest, LoopsPlayUntilStoppedAndTheTableGivesTheDefaultLoopFlag) {
  const int music = audio.play("mus_loop", 100);
  // The third argument overrides the table's loop flag for this voice alone, so the same track
  // ends after its 60 frames.
  const int onceAnyway = audio.play("mus_loop", 100, false);
  frames(600);
  EXPECT_TRUE(audio.isPlaying(music));
  EXPECT_FALSE(audio.isPlaying(onceAnyway));
  audio.stop(music);
  EXPECT_FALSE(audio.isPlaying(music));
}

TEST_F(RecorderTest, StoppingNothingIsHarmlessAndStopAllEndsEverything) {
  const int music = audio.play("mus_loop", 100);
  const int sfx = audio.play("snd_short", 10);
  // A refused play returns -1, so callers may pass its result on without a check. Zero and a
  // number that was never handed out must be ignored as well, leaving the real voices running.
  audio.stop(-1);
  audio.stop(0);
  audio.stop(987654);
  EXPECT_TRUE(audio.isPlaying(music));
  EXPECT_TRUE(audio.isPlaying(sfx));
  EXPECT_FALSE(audio.isPlaying(-1));
  audio.setGain(-1, 0.5, 100);  // no voice: nothing to do
  audio.stopAll();
  EXPECT_FALSE(audio.isPlaying(music));
  EXPECT_FALSE(audio.isPlaying(sfx));
  EXPECT_TRUE(audio.playingNames().empty());
}

TEST_F(RecorderTest, FadesMoveWithTheFramesAndEndExactlyOnTheirTarget) {
  const int music = audio.play("mus_loop", 100);
  audio.setGain(music, 0, 1000);
  frames(30);
  // Half of the 1000 ms has gone by, so the gain is half-way from 1 to 0. The tolerance allows for
  // rounding over the steps; the end of the fade is compared exactly, because it must land on its
  // target.
  EXPECT_NEAR(audio.gain(music), 0.5, 1e-9);
  frames(30);
  EXPECT_EQ(audio.gain(music), 0.0);
  // Frames after the end must not carry the gain on past 0.
  frames(30);
  EXPECT_EQ(audio.gain(music), 0.0);
  EXPECT_TRUE(audio.isPlaying(music));  // silent, not stopped

  // Started silent and raised, as a new zone's music comes in; a second fade replaces the
  // first from wherever it had got to.
  const int next = audio.play("mus_loop", 100);
  // Without a duration the gain changes at once, with no frame in between.
  audio.setGain(next, 0);
  EXPECT_EQ(audio.volume(next), 0.0);
  audio.setGain(next, 1, 1000);
  audio.advance(250);
  EXPECT_NEAR(audio.gain(next), 0.25, 1e-9);
  // This fade starts from the 0.25 reached after 250 of 1000 ms, not from the 1 the first fade was
  // heading for, and the old target must not come back later.
  audio.setGain(next, 0.75, 500);
  audio.advance(500);
  EXPECT_EQ(audio.gain(next), 0.75);
  EXPECT_EQ(audio.volume(next), 0.75);
}

TEST_F(RecorderTest, TheFrameHookAdvancesFades) {
  plat::Runtime rt;
  rt.addHooks(&audio);
  rt.start();
  const int music = audio.play("mus_loop", 100);
  audio.setGain(music, 0, 400);
  // Nothing calls endFrame directly here: the runtime reaches the audio through its hooks. 24
  // frames are 400 ms, the whole fade.
  for (int i = 0; i < 24; ++i) rt.frame();
  EXPECT_EQ(audio.gain(music), 0.0);
  rt.removeHooks(&audio);
}

TEST_F(RecorderTest, GroupGainScalesOnlyItsGroupAndIsClamped) {
  const int music = audio.play("mus_loop", 100);
  const int sfx = audio.play("snd_short", 10);
  audio.setGroupGain("sfx", 0.4);
  EXPECT_EQ(audio.volume(sfx), 0.4);
  EXPECT_EQ(audio.volume(music), 1.0);
  audio.setGain(sfx, 0.5);
  // The volume is the voice's gain times the group's: 0.5 * 0.4 = 0.2.
  EXPECT_NEAR(audio.volume(sfx), 0.2, 1e-12);
  EXPECT_NEAR(audio.volume(audio.play("snd_short", 10)), 0.4, 1e-12);  // later sounds too
  audio.setGroupGain("music", 0);
  EXPECT_EQ(audio.volume(music), 0.0);
  // Group gains are held between 0 and 1, so 3 becomes 1 and -2 becomes 0.
  audio.setGroupGain("music", 3);
  EXPECT_EQ(audio.groupGain("music"), 1.0);
  audio.setGroupGain("music", -2);
  EXPECT_EQ(audio.groupGain("music"), 0.0);
}

// The gain is 1 - falloff * (d - reference) / (maximum - reference), with the distance d first
// held between reference and maximum. At 1025 that is 1 - 0.95 * 475 / 950 = 0.525.
TEST_F(RecorderTest, PositionalGainFollowsTheClampedLinearModel) {
  // The blocks' landing sounds: reference 550, maximum 1500, falloff 0.95.
  struct Case {
    double dx, dy, gain;
  } cases[] = {
      {0, 0, 1.0},
      {0, 550, 1.0},                                   // at the reference distance
      {0, 1025, 1 - 0.95 * 475.0 / 950.0},             // half-way
      {600, 800, 1 - 0.95 * 450.0 / 950.0},            // distance 1000, diagonal
      {0, -1500, 0.05},                                // at the maximum
      {0, 90000, 0.05},                                // beyond it: no quieter
  };
  // The listener stands far from the origin, so a gain worked out from the sound's own coordinates
  // instead of the offset between the two would fail.
  audio.setListener(500, 200000);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dx " << c.dx << " dy " << c.dy);
    const Position at{500 + c.dx, 200000 + c.dy, 550, 1500, 0.95};
    const int h = audio.playAt("snd_short", at, 10);
    EXPECT_NEAR(audio.volume(h), c.gain, 1e-12);
    audio.stop(h);
  }
  // A falloff above 1 cannot go below silence; a degenerate range does not divide by zero.
  EXPECT_EQ(plat::audio::distanceGain(2000, 100, 1000, 3), 0.0);
  // Reference and maximum are equal here, so the range has no width. Inside it the gain is full;
  // at 150, past it, the whole falloff applies: 1 - 0.5 = 0.5.
  EXPECT_EQ(plat::audio::distanceGain(50, 100, 100, 0.5), 1.0);
  EXPECT_EQ(plat::audio::distanceGain(150, 100, 100, 0.5), 0.5);
}

TEST_F(RecorderTest, PositionalSoundsFollowTheListenerAndPan) {
  audio.setListener(0, 0);
  // The sound lies 1000 to the left, at its maximum, and a falloff of 1 makes it silent there. Pan
  // is the horizontal offset over the maximum distance, here -1000 / 1000.
  const int h = audio.playAt("snd_short", Position{-1000, 0, 100, 1000, 1}, 10);
  EXPECT_EQ(audio.volume(h), 0.0);
  EXPECT_EQ(audio.pan(h), -1.0);
  audio.setListener(-1000, 0);
  EXPECT_EQ(audio.volume(h), 1.0);
  EXPECT_EQ(audio.pan(h), 0.0);
  // The sound is now 550 to the right of the listener: the volume is 1 - (550 - 100) / 900 = 0.5
  // and the pan 550 / 1000. The same voice is used throughout, so both values must follow the
  // listener after the start.
  audio.setListener(-1550, 0);
  EXPECT_NEAR(audio.volume(h), 0.5, 1e-12);
  EXPECT_NEAR(audio.pan(h), 0.55, 1e-12);
  // The group gain multiplies the distance gain.
  audio.setGroupGain("sfx", 0.5);
  EXPECT_NEAR(audio.volume(h), 0.25, 1e-12);
}

TEST_F(RecorderTest, MissingNamesAreReportedOnceAndGiveNoHandle) {
  EXPECT_EQ(audio.play("snd_nowhere", 10), -1);
  EXPECT_EQ(audio.play("snd_nowhere", 10, true), -1);
  EXPECT_EQ(audio.playAt("snd_nowhere", Position{}, 10), -1);
  const std::string text = messages.str();
  EXPECT_NE(text.find("snd_nowhere"), std::string::npos);
  // First and last occurrence agree when the name stands in the text once. They would also agree
  // if it were absent, which is why the line before checks that it is there.
  EXPECT_EQ(text.find("snd_nowhere"), text.rfind("snd_nowhere"));
  EXPECT_EQ(audio.playCount("snd_nowhere"), 0);
}

TEST(RecorderLoading, SoundsWaitForTheirGroupToLoad) {
  std::ostringstream messages;
  RecorderAudio audio(testTable(), RecorderAudio::Loading::Manual);
  audio.setMessageStream(&messages);
  audio.loadGroup("music");
  // The title music is retried every few frames until its group is in.
  int music = -1;
  // The first two attempts find the group not loaded; the second then finishes the loading, and
  // the third gets a handle.
  for (int attempt = 0; attempt < 3 && music < 0; ++attempt) {
    if (audio.groupLoaded("music")) music = audio.play("mus_loop", 100);
    if (attempt == 1) audio.finishLoading("music");
  }
  EXPECT_GT(music, 0);
  EXPECT_EQ(audio.play("snd_short", 10), -1);  // its group was never loaded
  EXPECT_FALSE(audio.groupLoaded("sfx"));
  ASSERT_FALSE(audio.calls().empty());
  EXPECT_EQ(audio.calls().front().op, Call::Op::LoadGroup);
  EXPECT_EQ(audio.calls().front().name, "music");
}

TEST_F(RecorderTest, BusyVoicesGoToTheLowestPriorityOldestFirst) {
  const int music = audio.play("mus_loop", 100);
  std::vector<int> sfx;
  // The music takes one voice and this loop the remaining ones, so the next play has to displace a
  // voice or be refused.
  for (int i = 1; i < Audio::kVoiceCount; ++i) sfx.push_back(audio.play("snd_short", 10));
  ASSERT_GT(sfx.back(), 0);
  EXPECT_EQ(audio.play("snd_short", 5), -1);  // outranked by everything
  // Equal priority is enough to take a voice, while the 5 above was refused because every voice
  // held 10 or more.
  const int louder = audio.play("snd_short", 10);
  EXPECT_GT(louder, 0);
  EXPECT_FALSE(audio.isPlaying(sfx.front()));  // the oldest of the lowest went
  EXPECT_TRUE(audio.isPlaying(sfx[1]));
  EXPECT_TRUE(audio.isPlaying(music));
  // Once one-shots end their voices are free again, without any stop.
  frames(10);
  EXPECT_GT(audio.play("snd_short", 1), 0);
  EXPECT_TRUE(audio.isPlaying(music));
}

TEST_F(RecorderTest, TheLogKeepsCallsInOrderAndOnlyTheLatestListener) {
  // Drops the two group loads logged by the fixture, so that the indexes below start at the play.
  audio.clearCalls();
  const int h = audio.play("snd_short", 75);
  audio.setListener(1, 2);
  audio.setListener(3, 4);
  audio.setGain(h, 0.5, 200);
  audio.stop(h);
  const auto& calls = audio.calls();
  // Five calls leave four entries, since the second listener position replaces the first instead
  // of adding one.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].op, Call::Op::Play);
  EXPECT_EQ(calls[0].handle, h);
  EXPECT_EQ(calls[0].priority, 75);
  EXPECT_EQ(calls[1].op, Call::Op::SetListener);
  EXPECT_EQ(calls[1].x, 3);
  EXPECT_EQ(calls[2].op, Call::Op::SetGain);
  EXPECT_EQ(calls[2].ms, 200);
  EXPECT_EQ(calls[3].op, Call::Op::Stop);
  EXPECT_EQ(audio.playCount("snd_short"), 1);
}

// A headless session of hours: the log keeps only its newest calls, the counts every play.
TEST_F(RecorderTest, ALongSessionKeepsATailOfCallsAndCountsEveryPlay) {
  audio.clearCalls();
  // Each round makes several calls, so three times the limit overfills the log well before the
  // end.
  const int n = static_cast<int>(RecorderAudio::kTailCalls) * 3;
  for (int i = 0; i < n; ++i) {
    audio.play("snd_short", 10);
    audio.play("snd_nowhere", 10);  // asked for, no handle
    audio.setListener(i, 0);
    frames(1);
  }
  EXPECT_EQ(audio.playCount("snd_short"), n);
  // playsAsked counts requests, found or not, while playCount counts those that got a handle; the
  // missing name tells the two apart.
  EXPECT_EQ(audio.playsAsked("snd_short"), n);
  EXPECT_EQ(audio.playCount("snd_nowhere"), 0);
  EXPECT_EQ(audio.playsAsked("snd_nowhere"), n);
  const auto& calls = audio.calls();
  ASSERT_EQ(calls.size(), RecorderAudio::kTailCalls);
  EXPECT_EQ(calls.back().op, Call::Op::SetListener);
  EXPECT_EQ(calls.back().x, n - 1);
  audio.clearCalls();
  EXPECT_TRUE(audio.calls().empty());
  // Clearing the calls resets the counters too, not just the list.
  EXPECT_EQ(audio.playsAsked("snd_short"), 0);
}

}  // namespace
