// The post-game lessons as a player meets them, through touches only: a short run that crosses
// level 5 ends in its banner, the second-wind lesson and then a post-game screen that takes
// taps; one that crosses level 10 plays the rainbow lesson while Replay takes a tap beneath it.
#include "profile/progression.h"
#include "screen_helpers.h"
#include "support/wait.h"
#include "world/character.h"

namespace {

void tap(Game& g, const ui::Button& b) { g.tap(b.X, b.Y); }

// From the title: Play, a few jumps once the camera follows, then End Run from the pause panel.
void shortRun(Game& g) {
  obj_ctrl& c = g.ctrl();
  landOnTitle(g);
  const GuiPoint play = toGui(g, c.nextLevel.X, c.nextLevel.Y);
  g.tap(play.x, play.y);
  for (int i = 0; i < 600 && !(c.gameState == 0 && c.cameraState == 0); ++i) g.step();
  ASSERT_EQ(c.gameState, 0);
  for (int j = 0; j < 4; ++j) {
    g.tap(540, 1200);
    g.step(20);
  }
  const double W = g.engine->gfx().guiWidth();
  g.tap(W - 100, 100);  // the pause corner
  ASSERT_EQ(c.settingsMenu, 1);
  tap(g, c.settingsEndRun);
  for (int i = 0; i < 10 && c.gameState != 4; ++i) g.step();
  ASSERT_EQ(c.gameState, 4);
}

// A profile a sliver of XP short of the next level (the controller saves its XP as it goes).
void justShortOf(Game& g, int level) {
  const double xp = scr_return_level_xp(level - 1) - 0.01;
  DsMap map;
  map.set(ds::kLevel, level - 1);
  map.set(ds::kXp, xp);
  map.save();
  g.ctrl().xpDisplay = xp;
}

}  // namespace

TEST_F(GameTest, ShortRunIntoLevelFiveShowsTheBannerThenSecondWindThenTakesTaps) {
  {
    Game& g = launch();
    g.start();
    justShortOf(g, 5);
  }
  Game& g = title(launch());
  obj_ctrl& c = g.ctrl();
  shortRun(g);
  EXPECT_EQ(c.displayLevelUp, 1);
  ASSERT_TRUE(stepUntil(
      g, [&] { return c.fullScreenTutorialSecondAnimation != 0; }, 2000, "the second-wind lesson to start"));
  ASSERT_EQ(c.fullScreenTutorialSecondAnimation, 1) << "lesson 2 after the banner";
  EXPECT_EQ(c.preRunLevelDisplay, 5);
  // The screen waits beneath it: a tap on Home does nothing.
  tap(g, c.postGameHome);
  EXPECT_EQ(c.postGameUIAlpha, 0);
  ASSERT_TRUE(stepUntil(
      g, [&] { return c.fullScreenTutorialSecondAnimation != 1; }, 3000, "the second-wind lesson to end"));
  ASSERT_TRUE(stepUntil(
      g, [&] { return c.postGameUIAlpha >= 1; }, 3000, "the post-game screen to fade in"));
  ASSERT_EQ(c.postGameUIAlpha, 1);
  const int before = c.id;
  tap(g, c.postGameHome);
  EXPECT_NE(g.ctrl().id, before) << "Home restarted the room";
}

TEST_F(GameTest, ShortRunIntoLevelTenPlaysTheRainbowLessonWhileReplayTakesATap) {
  {
    Game& g = launch();
    g.start();
    justShortOf(g, 10);
  }
  Game& g = title(launch());
  obj_ctrl& c = g.ctrl();
  shortRun(g);
  ASSERT_TRUE(stepUntil(
      g, [&] { return c.fullScreenTutorialThirdAnimation != 0; }, 2000, "the rainbow lesson to start"));
  ASSERT_EQ(c.fullScreenTutorialThirdAnimation, 1);
  ASSERT_TRUE(stepUntil(
      g, [&] { return c.postGameUIAlpha >= 1; }, 3000, "the post-game screen to fade in"));
  ASSERT_EQ(c.postGameUIAlpha, 1);
  ASSERT_EQ(c.fullScreenTutorialThirdAnimation, 1) << "the screen came up beneath the lesson";
  const int before = c.id;
  tap(g, c.postGameReplay);
  EXPECT_NE(g.ctrl().id, before) << "Replay restarted the room";
  g.step(6);
  EXPECT_EQ(g.ctrl().gameState, 0) << "and the next run started by itself";
}
