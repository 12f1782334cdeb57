// The playing state's smaller duties: the rainbow-roll meter, the pause the system asks for, and
// the shuriken pickups that never come above the current zone's top.
#include <cmath>

#include "common/sprite_info.h"
#include "fixture.h"
#include "world/character.h"
#include "world/objective_belt.h"
#include "world/diamond_shuriken.h"

using plat::gfx::DrawCall;

namespace {

// A run in progress: past the loading screen, playing, with the timers that would start
// spawning or pausing on their own held back.
obj_ctrl& playing(Game& g) {
  g.start();
  scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
  obj_ctrl& c = g.ctrl();
  c.loadingScreen = 0;
  c.alarm[10] = -1;
  g.step(3);
  c.gameState = 0;
  c.cameraState = 0;
  for (int a : {0, 1, 4, 11}) c.alarm[a] = -1;
  return c;
}

}  // namespace

TEST_F(GameTest, RainbowMeterEasesToEachRollCountAndTheHudDrawsWhatItWorkedOut) {
  Game& g = launch();
  obj_ctrl& c = playing(g);
  c.levelDisplayUI = 10;  // the meter shows from level 10
  const double w = sprites::width("spr_level_bar_rainbow_filler");
  ASSERT_GT(w, 0);
  const int filler = g.engine->gfx().sprite("spr_level_bar_rainbow_filler");
  g.engine->gfx().setRecording(true);

  // Rolls left, in the order a player spends and wins them back, and the fill each one shows.
  struct Step {
    int rolls;
    double target;
  } steps[] = {{3, 100}, {2, 70}, {1, 40}, {0, 0}, {2, 70}, {5, 0}};
  for (const Step& s : steps) {
    c.rainbowJumpsLeft = s.rolls;
    const double from = c.rainbowJumpsNumber;
    g.step();
    if (from != s.target) EXPECT_NEAR(c.rainbowJumpsNumber, from + 0.1 * (s.target - from), 1e-9) << s.rolls;
    int frames = 1;
    for (; c.rainbowJumpsLeftDisplay != s.rolls && frames < 300; ++frames) g.step();
    ASSERT_EQ(c.rainbowJumpsLeftDisplay, s.rolls) << "the meter never settled on " << s.rolls << " rolls";
    EXPECT_EQ(c.rainbowJumpsNumber, s.target) << "snapped to the target within 0.05";
    EXPECT_NEAR(c.rainbowDisplayWidth, w * s.target / 100, 1e-9);
    EXPECT_NEAR(c.rainbowDisplayLeft, w * (1 - s.target / 100), 1e-9);

    // The HUD draws the filler's part from the worked-out left edge, as wide as worked out.
    c.levelDisplayUI = 10;
    g.step();
    const DrawCall* part = nullptr;
    for (const DrawCall& d : g.engine->gfx().calls())
      if (d.kind == DrawCall::Kind::SpritePart && d.sprite == filler) part = &d;
    if (s.target == 0) {
      EXPECT_EQ(part, nullptr) << "an empty meter draws no filler";
    } else {
      ASSERT_NE(part, nullptr) << s.rolls;
      EXPECT_NEAR(part->left, c.rainbowDisplayLeft, 1e-9);
      EXPECT_NEAR(part->width, c.rainbowDisplayWidth, 1e-9);
    }
  }

  // Paused, the meter holds where it is.
  c.gameState = 1;
  c.rainbowJumpsLeft = 3;
  const double held = c.rainbowJumpsNumber;
  g.step(5);
  EXPECT_EQ(c.rainbowJumpsNumber, held);
  EXPECT_NE(c.rainbowJumpsLeftDisplay, 3);
}

TEST_F(GameTest, TheSystemsPauseOpensThePauseMenuUnlessACeremonyATransitionOrLessonTwoShows) {
  enum Blocker { kNone, kCeremony, kTransition, kLessonTwo, kGoalFlyUp };
  for (Blocker b : {kNone, kCeremony, kTransition, kLessonTwo, kGoalFlyUp}) {
    Game& g = launch();
    obj_ctrl& c = playing(g);
    if (b == kCeremony) c.beltUpDisplay = 1;
    if (b == kTransition) c.transitionScreen = 1;
    if (b == kLessonTwo) c.fullScreenTutorialSecondAnimation = 1;
    if (b == kGoalFlyUp) {
      // The corner's pause waits for a goal flight; the system's pause does not.
      obj_objective_belt* goal = g.rt().create<obj_objective_belt>(540, c.camY - 2000, -3);
      goal->transition = 1;
    }
    g.engine->device().setPaused(true);
    g.step();
    const bool opens = b == kNone || b == kGoalFlyUp;
    EXPECT_EQ(c.settingsMenu, opens ? 1 : 0) << b;
    EXPECT_EQ(c.gameState, opens ? 1 : 0) << b;
    EXPECT_EQ(g.engine->physics().paused(), opens) << b;
    g.engine->device().setPaused(false);
  }
}

TEST_F(GameTest, ShurikensAreRefusedAboveTheZonesTopAndTriedAgainASecondLater) {
  Game& g = launch();
  obj_ctrl& c = playing(g);
  const double top = zoneAt(c.stageHeightConverted, 0);
  struct Case {
    double viewY;
    bool spawns;
  } cases[] = {{top + 201, true}, {top + 200, false}, {top - 5000, false}};
  for (const Case& k : cases) {
    for (auto* p : g.rt().all<obj_diamond_shuriken>()) g.rt().destroy(p);
    g.step();
    c.alarm[4] = -1;
    c.totalTimePlayed = 123;
    scr_ds_replace_file(ds::kGameFile, ds::kTime, 0);
    c.viewY = k.viewY;
    c.shurikenSpawn();
    const auto pickups = g.rt().all<obj_diamond_shuriken>();
    DsMap map;
    if (k.spawns) {
      ASSERT_EQ(pickups.size(), 1u) << k.viewY;
      EXPECT_EQ(pickups[0]->y, k.viewY - 200);
      EXPECT_GE(pickups[0]->x, 75);
      EXPECT_LE(pickups[0]->x, g.rt().room.width - 75);
      EXPECT_EQ(pickups[0]->depth, -2);
      EXPECT_EQ(map.check(ds::kTime, 0), 123) << "the play clock is saved with the spawn";
      EXPECT_EQ(c.alarm[4], -1);
    } else {
      EXPECT_TRUE(pickups.empty()) << k.viewY;
      EXPECT_EQ(map.check(ds::kTime, 0), 0);
      EXPECT_EQ(c.alarm[4], 60) << "tried again a second later";
    }
  }

  // In the last zone, once its top has moved to the room's top, every spawn point qualifies.
  c.stageNumberOn = 4;
  const double zoneTop4 = zoneAt(c.stageHeightConverted, 4);
  zoneAt(c.stageHeightConverted, 4) = 0;
  c.viewY = zoneTop4 - 5000;
  c.shurikenSpawn();
  EXPECT_EQ(g.rt().count<obj_diamond_shuriken>(), 1);
}
