// The menu steps of the whole game on their own, from a returning player that a short real run
// has brought near where the climbs would leave one: the tutorial done (a prepared profile: the
// guided tutorial is a step of its own), a finished run and its restart behind, and the
// shurikens and the running boost that the zone climbs would have earned (prepared: a short
// scripted run picks up only a few).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/time/datetime.h"
#include "profile/save_map.h"
#include "support/temp_dir.h"
#include "support/ui_taps.h"
#include "support/whole_game_menus.h"

namespace {

class WholeGameMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    g.dataDir = temp.path;
    ASSERT_TRUE(g.launch());
    {
      DsMap map;
      map.set(ds::kTutorialComplete, 1);
      map.save();
    }
    ASSERT_TRUE(g.launch());
    ASSERT_TRUE(support::waitForTitle(g));
    // A real climb until the character dies, then Home.
    g.player->setPostGameChoice(support::ScriptedPlayer::PostGameChoice::Home);
    ASSERT_TRUE(g.player->playUntil(support::PlayerPhase::Climbing, 3000));
    ASSERT_TRUE(g.player->playUntil(support::PlayerPhase::PostGame, 60000));
    ASSERT_TRUE(support::goHome(g));
    {
      DsMap map;
      map.set(ds::kDiamond, map.check(ds::kDiamond, 0) + 400);
      // The collector's second prize, an hour of double shurikens, won on the climbs.
      const double now = g.engine->clock().now();
      map.set(ds::kDoubleShurikens, 1);
      map.set(ds::kDoubleShurikensStart, now);
      map.set(ds::kDoubleShurikensEnd, now + 3600);
      map.save();
    }
    ASSERT_TRUE(g.launch());
    ASSERT_TRUE(support::waitForTitle(g));
  }
  void TearDown() override { g.quit(); }
  TempDir temp;
  support::WholeGame g;
};

// Steps 5 to 9 in their order, over one data directory.
TEST_F(WholeGameMenus, StoreAchievementsSettingsPopupsAndRelaunch) {
  std::vector<std::string> ended;
  g.onStepEnd = [&](const std::string& step) { ended.push_back(step); };
  support::stepStore(g);
  if (HasFatalFailure()) return;
  support::stepAchievements(g);
  if (HasFatalFailure()) return;
  support::stepSettings(g);
  if (HasFatalFailure()) return;
  support::stepPopupsAndShare(g);
  if (HasFatalFailure()) return;
  support::stepRelaunch(g);
  EXPECT_EQ(ended, (std::vector<std::string>{"store", "achievements", "settings", "popups", "relaunch"}));
}

}  // namespace
