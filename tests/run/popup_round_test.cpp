// Whole rounds through touches with the popups that follow a run: a Replay that brings the
// rewarded-video offer (an ad unit named for the desktop), the clip and the boost it grants;
// and a rate run whose confirm opens the store page, after which no rate popup comes again.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "common/global.h"
#include "controller/obj_ctrl.h"
#include "controller/special_popups.h"
#include "game/room.h"
#include "platform/engine.h"
#include "platform/input/input.h"
#include "platform/services/rewarded_video.h"
#include "profile/save_map.h"
#include "support/headless_launch.h"
#include "support/scripted_player.h"
#include "support/temp_dir.h"
#include "world/character.h"

namespace {

using support::PlayerPhase;
using support::ScriptedPlayer;

// A returning player whose next room restart is the given count.
std::unique_ptr<plat::Engine> returning(const std::filesystem::path& dir, const std::string& settings,
                                        double nextRestart) {
  std::ofstream(dir / "settings.json") << settings;
  auto first = support::launchHeadless(dir);
  {
    DsMap map;
    map.set(ds::kTutorialComplete, 1);
    map.set(ds::kGameLaunches, 10);
    // This launch adds one to each; the Replay adds a run.
    map.set(ds::kGameRuns, 10 + nextRestart - 1);
    map.save();
  }
  first.reset();
  return support::launchHeadless(dir);
}

class PopupRound : public ::testing::Test {
 protected:
  obj_ctrl& ctrl() { return *engine->runtime().first<obj_ctrl>(); }
  void tap(const ui::Button& b) {
    engine->input().press(0, b.X, b.Y);
    engine->step();
    engine->input().release(0, b.X, b.Y);
    engine->step();
  }
  // Plays a run to its end and takes Replay; returns once the new room's choice has run.
  void runAndReplay(ScriptedPlayer& player) {
    ASSERT_TRUE(player.playUntil(PlayerPhase::PostGame, 60000));
    player.resetStats();
    const int old = ctrl().id;
    for (int i = 0; i < 600 && ctrl().id == old; ++i) ASSERT_TRUE(player.frame());
    ASSERT_NE(ctrl().id, old);
    for (int i = 0; i < 3; ++i) engine->step();
  }
  TempDir temp;
  std::unique_ptr<plat::Engine> engine;
};

TEST_F(PopupRound, AReplayBringsTheVideoOfferAndItsBoostDoublesThePlayClock) {
  engine = returning(temp.path, R"({"ads": {"rewardedUnit": {"windows": "desktop-unit"}}})", 8);
  ScriptedPlayer player([&] { return engine->step(); }, 5);
  ASSERT_TRUE(player.playUntil(PlayerPhase::Climbing, 3000));
  EXPECT_EQ(global.rewardCached, 1);  // the game start's load
  runAndReplay(player);

  // Over the title; the automatic start waits for it.
  obj_ctrl& c = ctrl();
  EXPECT_EQ(c.gameState, 3);
  ASSERT_EQ(c.specialPopup, 1);
  EXPECT_EQ(c.specialPopupIndex, kPopupWatchAd);
  for (int i = 0; i < 30; ++i) engine->step();
  EXPECT_EQ(c.gameState, 3);
  EXPECT_GT(c.alarm[8], 0);

  // Confirm plays the clip, which takes the screen's touches while it runs.
  tap(c.specialPopupPlayConfirm);
  EXPECT_TRUE(engine->ads().clip().showing);
  EXPECT_EQ(c.alarm[8], -1);
  tap(c.specialPopupPlayCancel);  // under the clip: not the popup's
  EXPECT_EQ(c.specialPopup, 1);
  for (int i = 0; i < 400 && engine->ads().clip().showing; ++i) engine->step();
  engine->step(), engine->step();

  // The boost runs, the reward popup shows, the offer has closed and no run has started.
  EXPECT_EQ(c.doubleShurikens, 1);
  EXPECT_EQ(c.purchaseConfirmation, 1);
  EXPECT_EQ(c.specialPopup, 0);
  EXPECT_EQ(c.gameState, 3);
  for (int i = 0; i < 60; ++i) engine->step();
  tap(c.purchaseConfirmationExit);
  ASSERT_EQ(c.purchaseConfirmation, 0);

  // Play: the run's play clock counts double.
  ASSERT_TRUE(player.playUntil(PlayerPhase::Climbing, 3000));
  const double before = ctrl().totalTimePlayed;
  int played = 0;
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(player.frame());
    if (ctrl().gameState == 0) ++played;
  }
  ASSERT_EQ(played, 60);
  EXPECT_NEAR(ctrl().totalTimePlayed - before, 2.0, 1e-9);
}

TEST_F(PopupRound, TheRatePopupOpensTheStorePageAndNeverComesAgain) {
  constexpr const char* kPage = "https://store.example.test/tumblecrest";
  engine = returning(temp.path, std::string(R"({"storePage": {"windows": ")") + kPage + R"("}})", 13);
  ScriptedPlayer player([&] { return engine->step(); }, 9);
  ASSERT_TRUE(player.playUntil(PlayerPhase::Climbing, 3000));
  runAndReplay(player);
  obj_ctrl& c = ctrl();
  ASSERT_EQ(c.specialPopup, 1);
  ASSERT_EQ(c.specialPopupIndex, kPopupRate);
  tap(c.specialPopupRateConfirm);
  EXPECT_EQ(c.specialPopup, 0);
  ASSERT_EQ(engine->device().openedUrls().size(), 1u);
  EXPECT_EQ(engine->device().openedUrls()[0], kPage);
  EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::kHasRated, 0), 1);
  for (int i = 0; i < 60; ++i) engine->step();
  EXPECT_EQ(c.gameState, 3);  // the confirm called off the Replay's start

  // The next rate run (the hundredth restart) brings no popup; the Replay's run starts.
  {
    DsMap map;
    map.set(ds::kGameRuns, map.check(ds::kGameLaunches, 0) + 99);
    map.save();
  }
  ASSERT_TRUE(player.playUntil(PlayerPhase::Climbing, 3000));
  runAndReplay(player);
  EXPECT_EQ(ctrl().specialPopup, 0);
  for (int i = 0; i < 30; ++i) engine->step();
  EXPECT_NE(ctrl().gameState, 3);
}

}  // namespace
