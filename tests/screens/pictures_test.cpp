// The title, the level-up banner and the post-game screen drawn by the real renderer (OpenGL on
// Mesa through SDL's offscreen driver), for the pictures under docs/.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/global.h"
#include "controller/obj_ctrl.h"
#include "game/room.h"
#include "platform/engine.h"
#include "platform/gfx/gl_renderer.h"
#include "platform/services/message_box.h"
#include "profile/progression.h"
#include "profile/save_map.h"
#include "support/picture_checks.h"
#include "support/temp_dir.h"
#include "world/character.h"
#include "support/prerequisite.h"

namespace {

class ScreenPictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }
  void TearDown() override { engine_.reset(); }

  // A windowed game; false when no OpenGL context can be had here.
  bool launch(bool headless = false) {
    engine_.reset();
    plat::EngineOptions o;
    o.headless = headless;
    o.dataDir = temp_.path;
    o.seed = 77;
    o.manualClock = true;
    o.unthrottled = true;
    resetGlobals();
    engine_ = std::make_unique<plat::Engine>(o);
    if (!engine_->ok()) return false;
    // The software renderer is slow; the frame-rate test must not switch the game it draws.
    engine_->device().setFixedFps(60);
    game_setup_room(engine_->runtime());
    engine_->runtime().start();
    return true;
  }
  obj_ctrl& ctrl() { return *engine_->runtime().first<obj_ctrl>(); }
  void step(int n) {
    for (int i = 0; i < n; ++i) engine_->step();
  }
  // Past the loading screen, with the camera landed on the title.
  void onTitle() {
    obj_ctrl& c = ctrl();
    c.loadingScreen = 0;
    c.alarm[10] = -1;
    c.camY = engine_->runtime().room.height - c.viewH;
    step(3);
  }
  // The character has died for good in `zone` after a climb of `feet`.
  void dieIn(int zone, double feet) {
    obj_ctrl& c = ctrl();
    c.gameState = 0;
    c.stageNumberOn = zone;
    c.maxHeight = c.maxHeightDisplay = feet;
    c.uiAlpha = c.uiCharacterAlpha = c.uiHeightAlpha = 1;
    c.mainScreenUIAlpha = 0;
    if (obj_character* ch = engine_->runtime().first<obj_character>()) engine_->runtime().destroy(ch);
    c.gameState = 4;
    // The world behind stays the title's: the ground with the first zone's sky.
    c.stageNumberOn = 0;
  }
  // Checks that each of `shown` (pictures of the manifest) is on the screen where the game put
  // it, and saves the frame.
  void save(const std::string& name, std::initializer_list<const char*> shown, plat::gfx::Image* screen = nullptr) {
    const char* update = std::getenv("TUMBLECREST_UPDATE_DOCS");
    const std::string out = update && std::string(update) == "1"
                                ? std::string(TUMBLECREST_SOURCE_DIR) + "/docs/" + name
                                : (std::filesystem::temp_directory_path() / ("tumblecrest-" + name)).string();
    support::shootAndCheck(*engine_, out, shown, screen);
  }
  void returningProfile(double best, double diamonds) {
    ASSERT_TRUE(launch(true));  // the first launch hides the leaderboard
    {
      DsMap map;
      map.set(ds::kTutorialComplete, 1);
      map.set(ds::kScore, best);
      map.set(ds::kDiamond, diamonds);
      map.set(ds::kNewStoreDisplay, 1);
      map.save();
    }
    engine_.reset();
  }

  TempDir temp_;
  std::unique_ptr<plat::Engine> engine_;
};

TEST_F(ScreenPictures, TitleWithTheSignAndBothBadges) {
  returningProfile(487, 120);
  if (!launch()) MISSING_PREREQUISITE() << "no OpenGL here";
  onTitle();
  ctrl().doubleShurikens = 1;
  step(2);
  ASSERT_EQ(ctrl().pregameHighscorePlaced, 1);
  save("title.png", {"spr_game_logo", "spr_pregame_ui_settings", "spr_pregame_ui_achievements",
                      "spr_pregame_ui_double_shuriken"});
}

TEST_F(ScreenPictures, LevelUpBannerAndPostGameWithTheRetryOffer) {
  returningProfile(487, 120);
  if (!launch()) MISSING_PREREQUISITE() << "no OpenGL here";
  onTitle();
  obj_ctrl& c = ctrl();
  dieIn(1, 312);
  // The run took the player from level 4 to 5.
  c.preRunLevelDisplay = 4;
  c.levelDisplay = c.levelDisplayUI = 5;
  c.xpMaxDisplay = scr_return_level_xp(5);
  c.displayLevelUp = 1;
  for (int i = 0; i < 400 && c.displayLevelUpPart < 3; ++i) step(1);
  step(20);
  ASSERT_EQ(c.displayLevelUpPart, 3);
  save("level-up.png", {"spr_level_up_banner", "spr_level_unlock_spare_life", "spr_level_bar"});

  for (int i = 0; i < 1000 && c.postGameUIAlpha < 1; ++i) step(1);
  step(60);  // the retry offer slides up
  ASSERT_EQ(c.postGameRetry, 1);
  ASSERT_EQ(c.totalShurikenDisplayX, 50);
  // Every button stays in sight with the retry offer up.
  save("post-game.png", {"spr_post_game_button_home", "spr_post_game_button_replay", "spr_post_game_button_share",
                         "spr_post_game_rate_us", "spr_post_game_retry_zone", "spr_post_game_retry_zone_confirm"});
}

TEST_F(ScreenPictures, MessageBoxWithPunctuationAndAPath) {
  returningProfile(487, 120);
  if (!launch()) MISSING_PREREQUISITE() << "no OpenGL here";
  onTitle();
  engine_->messages().show("Performance mode activated, feel free to change back in the settings!");
  engine_->messages().show("The picture was saved to \"/home/player/.local/share/tumblecrest/shared/share-0001.png\".");
  step(2);
  // Both boxes show at the top: dark behind their white words, over the title's logo.
  plat::gfx::Image screen;
  save("message-box.png", {}, &screen);
  for (double top : {90.0, 250.0}) {
    const plat::gfx::Rgba box = support::meanColour(engine_->gfx(), screen, 80, top, 920, 130);
    EXPECT_LT((box.r + box.g + box.b) / 3, 130) << "the box at " << top;
    EXPECT_TRUE(support::regionHasDetail(engine_->gfx(), screen, 80, top, 920, 130, 120)) << "the words at " << top;
  }
}

}  // namespace
