// The balance banner's slide and the post-game level-up banners.
#include <string>
#include <vector>

#include "common/sprite_info.h"
#include "controller/fixture.h"
#include "controller/levelup_banner.h"
#include "platform/audio/recorder_audio.h"
#include "profile/progression.h"
#include "support/wait.h"

namespace {

// Shared start for the suites below: the loading screen is cleared and alarm 10 is set to -1 by
// hand, so a test can call the banner steps at once.
obj_ctrl& started(Game& g) {
  g.start();
  obj_ctrl& c = g.ctrl();
  c.loadingScreen = 0;
  c.alarm[10] = -1;
  return c;
}

// A running total, so a caller that wants the plays of one stretch takes the difference of two
// readings.
int plays(Game& g, const char* name) { return g.engine->audioRecorder()->playsAsked(name); }

// Frames of the banner step until the part changes; -1 when it does not within limit.
int framesInPart(obj_ctrl& c, int limit = 1000) {
  // Level is watched besides the part, so moving on to the next level also ends the count. The
  // update that makes the change is counted: a result of 21 means 20 updates left the part as it
  // was and the 21st moved it.
  const int part = c.displayLevelUpPart, level = c.preRunLevelDisplay;
  for (int n = 1; n <= limit; ++n) {
    scr_level_up_banner_update(c);
    if (c.displayLevelUpPart != part || c.preRunLevelDisplay != level) return n;
  }
  return -1;
}

// Records the lessons the banners start; optionally raises lesson 2's flag as the lesson would.
struct LessonLog {
  // The list outlives a single test, so SetUp empties it, and so does a test that runs several
  // cases.
  static std::vector<int>& started() {
    static std::vector<int> v;
    return v;
  }
  static inline bool holdSecond = false;
  static void start(obj_ctrl& c, int lesson) {
    started().push_back(lesson);
    // The banners wait while this flag is up. Without holdSecond the lesson is only logged and the
    // next banner follows on.
    if (lesson == 2 && holdSecond) c.fullScreenTutorialSecondAnimation = 1;
  }
};

class Banners : public GameTest {
 protected:
  void SetUp() override {
    LessonLog::started().clear();
    LessonLog::holdSecond = false;
    // The lesson hook is global: it must be swapped before any banner runs, and TearDown puts the
    // real function back for later tests.
    levelUpLessonStart = LessonLog::start;
  }
  void TearDown() override {
    levelUpLessonStart = scr_level_up_lesson_start;
    GameTest::TearDown();
  }
  // The post-game state after a run that took the player from level `from` to `to`.
  obj_ctrl& afterRun(int from, int to) {
    // Launches a game on every call, so a test with several cases must take the controller and
    // game() afresh after each one.
    obj_ctrl& c = started(launch());
    c.gameState = 4;
    c.preRunLevelDisplay = from;
    c.levelDisplay = c.levelDisplayUI = to;
    scr_init_level_up(c);
    // Set after the init call so that this value is the one that stands. Equal levels leave the
    // banners off.
    c.displayLevelUp = from < to ? 1 : 0;
    return c;
  }
};

}  // namespace

TEST_F(Banners, BalanceBannerSlidesInHoldsFourSecondsAndSlidesOut) {
  Game& g = launch();
  obj_ctrl& c = started(g);
  c.gameState = 0;
  ASSERT_EQ(c.totalShurikenDisplay, 0);
  ASSERT_EQ(c.totalShurikenDisplayX, -1500);
  ASSERT_EQ(scr_diamond_increment(1), 1);
  EXPECT_EQ(c.totalShurikenDisplay, 1);
  ASSERT_TRUE(stepUntil([&] { hud_update(c); }, [&] { return c.totalShurikenPart != 0; }, 1000,
                        "the shuriken banner to start"));
  EXPECT_EQ(c.totalShurikenDisplayX, 50);
  // The hold lasts 240 updates, 4 seconds at 60 a second; the 241st starts the slide-out, which
  // pins the boundary from both sides.
  for (int i = 0; i < 240; ++i) hud_update(c);
  EXPECT_EQ(c.totalShurikenPart, 1);  // 4 seconds of frames
  hud_update(c);
  EXPECT_EQ(c.totalShurikenPart, 2);

  // A shuriken during the slide-out sends it back in from where it is, and it holds again.
  for (int i = 0; i < 10; ++i) hud_update(c);
  const double x = c.totalShurikenDisplayX;
  ASSERT_LT(x, 0);
  ASSERT_GT(x, -1500);
  ASSERT_EQ(scr_diamond_increment(1), 1);
  EXPECT_EQ(c.totalShurikenPart, 0);
  EXPECT_EQ(c.totalShurikenDisplayX, x);
  hud_update(c);
  EXPECT_GT(c.totalShurikenDisplayX, x);
  ASSERT_TRUE(stepUntil([&] { hud_update(c); }, [&] { return c.totalShurikenPart != 0; }, 2000,
                        "the shuriken banner to start"));
  // A full 240 updates again: a hold count left over from the first showing would have ended this
  // one early.
  for (int i = 0; i < 240; ++i) hud_update(c);
  EXPECT_EQ(c.totalShurikenPart, 1);

  ASSERT_TRUE(stepUntil([&] { hud_update(c); }, [&] { return c.totalShurikenDisplay != 1; }, 1000,
                        "the shuriken banner to end"));
  EXPECT_EQ(c.totalShurikenDisplay, 0);
  EXPECT_EQ(c.totalShurikenDisplayX, -1500);
  EXPECT_EQ(c.totalShurikenPart, 0);
  // Both increments reached the stored balance, including the one made during the slide-out.
  EXPECT_EQ(scr_ds_check(profile(), ds::kDiamond, -1), 2);
}

TEST_F(Banners, BalanceBannerHoldsInThePostGameState) {
  Game& g = launch();
  obj_ctrl& c = started(g);
  c.gameState = 0;
  scr_init_total_shuriken_display(c, 0);
  // Reaching the slide-out takes the slide-in plus 241 updates, and 380 stops before the banner
  // has left.
  for (int i = 0; i < 380; ++i) hud_update(c);
  ASSERT_EQ(c.totalShurikenPart, 2);  // sliding out when the run ends
  c.gameState = 4;
  // Far longer than the 240-update hold, so part 1 at x 50 shows that state 4 both brings the
  // banner back and keeps it there.
  for (int i = 0; i < 2000; ++i) hud_update(c);
  EXPECT_EQ(c.totalShurikenPart, 1);
  EXPECT_EQ(c.totalShurikenDisplayX, 50);

  // Drawn with the balance while it holds.
  scr_ds_replace_file(ds::kGameFile, ds::kDiamond, 37);
  // The stored balance and the controller's copy get the same number, so the text looked for below
  // is 37 either way.
  c.diamondDisplay = 37;
  c.diamondKnown = true;
  plat::gfx::Renderer& r = g.engine->gfx();
  r.setRecording(true);
  r.clearCalls();
  hud_draw_gui(c);
  bool shuriken = false, balance = false;
  for (const auto& d : r.calls()) {
    // The x range ties the icon to the banner's resting place at 50; the same sprite drawn
    // elsewhere does not count.
    shuriken |= d.kind == plat::gfx::DrawCall::Kind::Sprite && d.sprite == r.sprite("spr_diamond_shuriken") &&
                d.x > 50 && d.x < 200;
    balance |= d.kind == plat::gfx::DrawCall::Kind::Text && d.text == "37" &&
               d.font == global.outlineFontBlackNumbers;
  }
  EXPECT_TRUE(shuriken);
  EXPECT_TRUE(balance);
}

TEST_F(Banners, LevelUpBannerPlaysItsPhasesInOrder) {
  obj_ctrl& c = afterRun(3, 4);
  Game& g = game();
  struct Phase {
    int part, frames;
  };
  // Fly-in (the offset falls below 0 on the 21st frame), scale, fade-in, hold, fade-out.
  const Phase phases[] = {{0, 21}, {1, 20}, {2, 20}, {3, 176}, {4, 20}};
  for (const Phase& p : phases) {
    // framesInPart stops on the first update of a new part, so each pass begins where the last
    // ended and this checks the order as well as the lengths. The five phases add up to 257
    // updates.
    ASSERT_EQ(c.displayLevelUpPart, p.part);
    const int sounds = plays(g, "snd_level_up_banner");
    EXPECT_EQ(framesInPart(c), p.frames) << p.part;
    // The sound plays as the captions have faded in, not before nor after.
    EXPECT_EQ(plays(g, "snd_level_up_banner") - sounds, p.part == 2 ? 1 : 0) << p.part;
    if (p.part == 0) {
      EXPECT_EQ(c.displayLevelUpOffset, 0);
      EXPECT_EQ(c.displayLevelUpRot, 0);
    }
  }
  EXPECT_EQ(c.displayLevelUp, 0);
  EXPECT_EQ(c.preRunLevelDisplay, 4);
  EXPECT_EQ(c.displayLevelUpPart, 0);  // reset for the next one
  EXPECT_EQ(c.displayLevelUpMasterAlpha, 1);
  EXPECT_EQ(c.displayLevelUpOffset, 800);
  // Level 4 brings no lesson; in the cases below it is level 5 that starts lesson 2.
  EXPECT_TRUE(LessonLog::started().empty());
}

TEST_F(Banners, EachLevelGainedGetsItsBannerWithItsOwnCaptionsAndLessons) {
  const struct {
    int from, to;
    std::vector<int> lessons;
  } cases[] = {
      {3, 5, {2}},
      {8, 11, {3}},
      {1, 2, {}},
  };
  for (const auto& k : cases) {
    obj_ctrl& c = afterRun(k.from, k.to);
    Game& g = game();
    // The log is static and would still hold the previous case's lessons.
    LessonLog::started().clear();
    plat::gfx::Renderer& r = g.engine->gfx();
    r.setRecording(true);
    std::vector<int> banners;
    for (int f = 0; f < 3000 && c.displayLevelUp == 1; ++f) {
      // Tick 1 of the hold comes once per banner, with the captions fully faded in, so every
      // banner is sampled a single time.
      if (c.displayLevelUpPart == 3 && c.displayLevelUpTick == 1) {
        // The banner announces the level after the last one shown: its captions, in order.
        banners.push_back(c.preRunLevelDisplay + 1);
        r.clearCalls();
        scr_level_up_banner_draw_gui(c);
        std::vector<std::string> drawn;
        double lastY = 0;
        for (const auto& d : r.calls())
          for (int i = 0; i < levelUnlockCount(c, c.preRunLevelDisplay + 1); ++i)
            if (d.kind == plat::gfx::DrawCall::Kind::Sprite &&
                d.sprite == r.sprite(levelUnlockAt(c, c.preRunLevelDisplay + 1, i))) {
              drawn.push_back(levelUnlockAt(c, c.preRunLevelDisplay + 1, i));
              EXPECT_GT(d.y, lastY);
              lastY = d.y;
            }
        // An equal count rules out missing and repeated captions, and must hold before the loop
        // below indexes drawn.
        ASSERT_EQ(static_cast<int>(drawn.size()), levelUnlockCount(c, c.preRunLevelDisplay + 1));
        for (int i = 0; i < static_cast<int>(drawn.size()); ++i)
          EXPECT_EQ(drawn[i], levelUnlockAt(c, c.preRunLevelDisplay + 1, i));
      }
      scr_level_up_banner_update(c);
    }
    r.setRecording(false);
    std::vector<int> expected;
    // Going from 3 to 5 expects banners for 4 and 5: one for each level passed, not just the last.
    for (int l = k.from + 1; l <= k.to; ++l) expected.push_back(l);
    EXPECT_EQ(banners, expected) << k.from;
    EXPECT_EQ(c.displayLevelUp, 0) << k.from;
    EXPECT_EQ(c.preRunLevelDisplay, k.to) << k.from;
    EXPECT_EQ(LessonLog::started(), k.lessons) << k.from;
  }
}

TEST_F(Banners, SecondWindLessonPausesTheBannersUntilItEnds) {
  LessonLog::holdSecond = true;
  obj_ctrl& c = afterRun(4, 6);
  // Stops on the update that moves the shown level to 5, which is also when lesson 2 starts and
  // raises its flag.
  for (int f = 0; f < 1000 && c.preRunLevelDisplay < 5; ++f) scr_level_up_banner_update(c);
  ASSERT_EQ(c.preRunLevelDisplay, 5);
  EXPECT_EQ(LessonLog::started(), std::vector<int>{2});
  EXPECT_EQ(c.displayLevelUp, 1);  // level 6's banner waits
  // 500 updates would play a whole 257-update banner; part 0 with the offset still at 800 shows
  // that not even the fly-in began.
  for (int f = 0; f < 500; ++f) scr_level_up_banner_update(c);
  EXPECT_EQ(c.displayLevelUpPart, 0);
  EXPECT_EQ(c.displayLevelUpOffset, 800);
  c.fullScreenTutorialSecondAnimation = 0;  // the lesson has slid out
  for (int f = 0; f < 1000 && c.displayLevelUp == 1; ++f) scr_level_up_banner_update(c);
  EXPECT_EQ(c.preRunLevelDisplay, 6);
  EXPECT_EQ(c.displayLevelUp, 0);
}
