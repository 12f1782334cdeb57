// A returning player's whole round through touches: the title with the high-score sign, a run
// whose climb fills the XP bar into a level-up, the post-game banners before the controls,
// Home, and the leaderboard signed in through the game service.
#include <gtest/gtest.h>

#include <memory>

#include "common/global.h"
#include "common/sprite_info.h"
#include "controller/obj_ctrl.h"
#include "game/room.h"
#include "platform/engine.h"
#include "platform/gfx/renderer.h"
#include "platform/platform.h"
#include "platform/services/game_service.h"
#include "profile/progression.h"
#include "profile/save_map.h"
#include "support/headless_launch.h"
#include "support/scripted_player.h"
#include "support/temp_dir.h"

namespace {

using support::PlayerPhase;
using support::ScriptedPlayer;

TEST(RoundTrip, SignRunLevelUpBannerHomeAndLeaderboard) {
  TempDir temp;
  auto first = support::launchHeadless(temp.path);  // the first launch, which hides the leaderboard
  const double need = scr_return_level_xp(1);
  {
    DsMap map;
    map.set(ds::kTutorialComplete, 1);
    map.set(ds::kScore, 150);
    map.set(ds::kLevel, 1);
    map.set(ds::kXp, need - 0.5);
    map.set(ds::kDiamond, 5);
    map.save();
  }
  first.reset();
  auto engine = support::launchHeadless(temp.path);
  plat::services::FakeGameService service;
  engine->runtime().addHooks(&service);
  plat::sys().gameService = &service;
  auto ctrl = [&] { return engine->runtime().first<obj_ctrl>(); };
  ScriptedPlayer player([&] { return engine->step(); }, 11);

  // The title shows the sign with the best height.
  ASSERT_TRUE(player.playUntil(PlayerPhase::Title, 3000));
  EXPECT_EQ(ctrl()->pregameHighscorePlaced, 1);
  EXPECT_TRUE(engine->gfx().surfaceExists(ctrl()->pregameHighscoreSurface));

  // Play; the climb fills the bar past the level and plays the bar's animation.
  ASSERT_TRUE(player.playUntil(PlayerPhase::Climbing, 3000));
  bool filled = false, animated = false;
  for (long f = 0; f < 40000 && player.phase() != PlayerPhase::Dead && player.phase() != PlayerPhase::PostGame;
       ++f) {
    ASSERT_TRUE(player.frame());
    obj_ctrl* c = ctrl();
    filled |= c->xpDisplayUIWidth > 0.9 * sprites::width("spr_level_bar_filler");
    animated |= c->levelUpDisplayUIPart >= 2 && c->gameState == 0;
  }
  EXPECT_TRUE(filled);
  EXPECT_TRUE(animated);
  EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::kLevel, -1), 2);

  // After the death the banner plays before the screen; the balance banner is in. Then the
  // player takes Home.
  player.setPostGameChoice(ScriptedPlayer::PostGameChoice::Home);
  bool bannerBeforeScreen = false, screenUnderBanner = false;
  while (player.phase() != PlayerPhase::PostGame) {
    ASSERT_TRUE(player.frame());
    const obj_ctrl* c = ctrl();
    if (c->displayLevelUp == 1 && c->postGameUIAlpha == 0) bannerBeforeScreen = true;
    if (c->displayLevelUp == 1 && c->postGameUIAlpha > 0) screenUnderBanner = true;
    ASSERT_LT(player.stats().frames, 50000) << "waited for the post-game screen";
  }
  EXPECT_TRUE(bannerBeforeScreen);
  EXPECT_FALSE(screenUnderBanner);
  EXPECT_EQ(ctrl()->preRunLevelDisplay, 2);
  EXPECT_GT(ctrl()->totalShurikenDisplayX, 40);

  // Home leads back to the title.
  ASSERT_TRUE(player.playUntil(PlayerPhase::Title, 600));
  EXPECT_EQ(ctrl()->gameState, 3);
  for (int i = 0; i < 3000 && ctrl()->camY < engine->runtime().room.height - ctrl()->viewH; ++i) engine->step();

  // The leaderboard signs in first, then shows the board.
  ASSERT_TRUE(player.tapRoomPoint(ctrl()->uiHighscore.X, ctrl()->uiHighscore.Y));
  EXPECT_EQ(service.signInCalls, 1);
  EXPECT_EQ(global.launchLeaderboard, 1);
  service.answerSignIn("local-1", "Climber");
  for (int i = 0; i < 70 && service.leaderboardShows == 0; ++i) engine->step();
  EXPECT_EQ(service.leaderboardShows, 1);
  EXPECT_EQ(global.launchLeaderboard, 0);

  engine->runtime().removeHooks(&service);
  plat::sys().gameService = &engine->gameService();
}

}  // namespace
