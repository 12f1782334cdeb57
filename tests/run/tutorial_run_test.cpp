// The first run of a new profile is the guided tutorial, played through touches on both looks
// of the first zone's ground: Play, the guided parts and the how-to-jump lesson (whose taps move
// only the practice dummy), three end zones climbed to, the guide crushed by the last block (the
// only way out of its last part), the spirit, the tutorial goal, the belt-up ceremony with belt
// 2 and the tutorial's XP once; then an ordinary run, and the next run is no tutorial.
#include <gtest/gtest.h>

#include "profile/save_map.h"
#include "support/temp_dir.h"
#include "support/tutorial_play.h"
#include "support/whole_game.h"
#include "tutorial/obj_character_tutorial.h"
#include "world/objective_belt.h"

namespace {

using support::PlayerPhase;

class TutorialRun : public ::testing::TestWithParam<int> {};

TEST_P(TutorialRun, ThroughTouchesFromPlayToTheNextOrdinaryRun) {
  const int look = GetParam();
  TempDir temp;
  support::WholeGame g;
  g.dataDir = temp.path;
  ASSERT_TRUE(g.launch());
  // Each room start swaps the first zone's look (a new profile's first saved one is blossom):
  // relaunch till the title stands on the look asked for.
  for (int i = 0; i < 3 && g.ctrl()->stageStarting != look; ++i) {
    ASSERT_TRUE(g.player->playUntil(PlayerPhase::Title, 4000));
    ASSERT_TRUE(g.launch());
  }
  ASSERT_EQ(g.ctrl()->stageStarting, look);
  const support::TutorialPlay t = support::playTutorial(g);
  EXPECT_EQ(t.stoppedAt, "");
  EXPECT_TRUE(t.tutorialStarted);
  EXPECT_EQ(t.groundLook, look);
  EXPECT_TRUE(t.lessonAsked);
  EXPECT_GT(t.lessonTaps, 2);
  EXPECT_GT(t.dummyJumps, 0) << "the dummy answers the player's taps";
  EXPECT_TRUE(t.playerStillInLesson) << "the player's own character does not move";
  EXPECT_EQ(t.lessonLastPart, 13) << "the lesson plays in full";
  EXPECT_TRUE(t.lessonEndedInState5);
  EXPECT_EQ(t.zonesReached, 3);
  EXPECT_TRUE(t.pauseRefusedInPart9) << "no pause in the tutorial states";
  EXPECT_TRUE(t.guideCrushed) << "the crush is the only way out of the last part";
  EXPECT_TRUE(t.spiritSeen);
  EXPECT_TRUE(t.ghostSeen);
  EXPECT_TRUE(t.goalClimbed);
  EXPECT_TRUE(t.beltTwoCeremony);
  EXPECT_TRUE(t.ordinaryAfter);
  EXPECT_NEAR(t.xpAfter - t.xpBefore, obj_objective_belt::kTutorialXp, 1e-9);
  {
    DsMap map;
    EXPECT_EQ(map.check(ds::kTutorialComplete, 0), 1);
  }
  ASSERT_TRUE(t.ordinaryAfter);

  // The ordinary run goes on till the player falls; Replay starts a run that is no tutorial.
  g.player->resetStats();
  ASSERT_TRUE(g.player->replay(40000));
  obj_ctrl* c = g.ctrl();
  EXPECT_EQ(c->gameState, 0);
  EXPECT_FALSE(plat::rt().exists<obj_character_tutorial>());
  {
    DsMap map;
    EXPECT_EQ(map.check(ds::kTutorialComplete, 0), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(BothGrounds, TutorialRun, ::testing::Values(1, 0),
                         [](const auto& info) { return info.param == 1 ? std::string("Blossom") : std::string("Grassy"); });

}  // namespace
