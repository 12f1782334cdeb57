// The zone's goal in a headless game played through touches: landed blocks just below the
// first zone's top line, the scripted player climbing onto them, the spawner's next block
// landing above the line with the goal on it, the player climbing into the beam, the flight
// and what follows it.
#include "goal_row.h"

namespace {

using support::PlayerPhase;
using support::ScriptedPlayer;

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
  GoalRun play(Game& g, ScriptedPlayer& p) {
    EXPECT_TRUE(p.playUntil(PlayerPhase::Climbing, 3000));
    return climbIntoTheFirstGoal(g, p);
  }
};

TEST_F(GoalScene, ClimbIntoTheBeamFliesUpIntoTheCeremony) {
  Game& g = started();
  ScriptedPlayer p = playerOf(g);
  const GoalRun r = play(g, p);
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
  const GoalRun r = play(g, p);
  obj_ctrl& c = g.ctrl();
  ASSERT_TRUE(r.flew);
  EXPECT_EQ(c.beltUpDisplay, 0);
  EXPECT_EQ(c.transitionScreen, 1);
  EXPECT_EQ(c.transitionStage, 1);
  EXPECT_EQ(c.transitionName, c.stageName[1]);
  EXPECT_EQ(c.transitionRange, "200-500");
}

}  // namespace
