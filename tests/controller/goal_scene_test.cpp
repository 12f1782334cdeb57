// The zone's goal in a headless game played through touches: landed blocks just below the
// first zone's top line, the scripted player climbing onto them, the spawner's next block
// landing above the line with the goal on it, the player climbing into the beam, the flight
// and what follows it.
#include "fixture.h"
#include "support/scripted_player.h"
#include "world/blocks.h"
#include "world/character.h"
#include "world/objective_belt.h"

namespace {

using support::PlayerPhase;
using support::ScriptedPlayer;

struct SceneResult {
  bool goalMade = false, caught = false, flew = false;
  double goalX = 0, callingY = 0;
};

class GoalScene : public GameTest {
 protected:
  // A launched game whose tutorial is done, and a scripted player for it.
  Game& started() {
    Game& g = launch();
    g.start();
    scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
    return g;
  }
  static ScriptedPlayer playerOf(Game& g) {
    return ScriptedPlayer([&g] {
      g.step();
      return true;
    });
  }
  // A landed block placed by hand.
  static void landedBlock(Game& g, double x, double y) {
    auto* b = g.rt().create<obj_square>(x, y, -5);
    b->stickyMode = 1;
    b->alarm[4] = -1;
    b->sprite_index = g.engine->gfx().sprite("spr_block_blossom_1");
  }

  // Play, then the character moved up to a step on the left of a row of blocks whose centres
  // stand 50 px below the zone's top line: every block the spawner drops lands on the row.
  SceneResult play(Game& g, ScriptedPlayer& p) {
    SceneResult r;
    EXPECT_TRUE(p.playUntil(PlayerPhase::Climbing, 3000));
    obj_ctrl& c = g.ctrl();
    const double line = c.stageHeightConverted[0];
    for (double x : {415.0, 665.0, 915.0}) landedBlock(g, x, line + 50);
    landedBlock(g, 165, line + 300);
    c.spawnSetY = line + 50;  // as the row's landings would have set it
    obj_character* ch = g.rt().first<obj_character>();
    g.engine->physics().setPosition(ch->id, 165, line + 300 - 125 - 70);
    for (long f = 0; f < 4000 && !r.flew; ++f) {
      p.frame();
      if (auto* b = g.rt().first<obj_objective_belt>()) {
        r.goalMade = true;
        r.goalX = b->x;
        r.callingY = b->callingY;
        if (b->gone) r.caught = true;
        if (b->transition == 1) r.flew = true;
      }
    }
    // The flight's 41 frames.
    for (int i = 0; i < 45 && g.rt().exists<obj_objective_belt>(); ++i) p.frame();
    return r;
  }
};

TEST_F(GoalScene, ClimbIntoTheBeamFliesUpIntoTheCeremony) {
  Game& g = started();
  ScriptedPlayer p = playerOf(g);
  const SceneResult r = play(g, p);
  obj_ctrl& c = g.ctrl();
  ASSERT_TRUE(r.goalMade);
  EXPECT_LT(r.callingY, c.stageHeightConverted[0]);  // on a block that landed above the line
  ASSERT_TRUE(r.caught);
  ASSERT_TRUE(r.flew);
  EXPECT_FALSE(g.rt().exists<obj_objective_belt>());
  EXPECT_EQ(c.beltUpDisplay, 1);
  EXPECT_EQ(c.beltUpTransition, 1);
  EXPECT_EQ(c.gameState, 1);
  obj_character* ch = g.rt().first<obj_character>();
  ASSERT_NE(ch, nullptr);
  // Placed 800 px above the line; the frame's physics step still moves it before the pause.
  EXPECT_NEAR(ch->y, c.stageHeightConverted[0] - 800, 100);

  // The ceremony takes over from the flight: it is still showing a second later, with play held.
  for (int i = 0; i < 60; ++i) p.frame();
  EXPECT_EQ(c.beltUpDisplay, 1);
  EXPECT_EQ(c.gameState, 1);
}

TEST_F(GoalScene, OwnedBeltGoesStraightToTheTransition) {
  Game& g = started();
  ScriptedPlayer p = playerOf(g);
  scr_ds_replace_file(ds::kGameFile, ds::beltKey(g.ctrl().stageBelt[0]), 1);
  const SceneResult r = play(g, p);
  obj_ctrl& c = g.ctrl();
  ASSERT_TRUE(r.flew);
  EXPECT_EQ(c.beltUpDisplay, 0);
  EXPECT_EQ(c.transitionScreen, 1);
  EXPECT_EQ(c.transitionStage, 1);
  EXPECT_EQ(c.transitionName, c.stageName[1]);
  EXPECT_EQ(c.transitionRange, "200-500");
}

}  // namespace
