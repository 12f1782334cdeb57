// The achievements menu, the achievement popup at its stamp, the reward popup over a run, the
// loading screen and the settings panel (over the title and as the pause menu), and the three
// popups after a run (rate, watch-an-ad, consent) over the title, drawn by the real renderer
// (OpenGL on Mesa through SDL's offscreen driver) into docs/. A
// minute of software rendering, so it runs only when asked: TUMBLECREST_UPDATE_DOCS=1 writes
// docs/, TUMBLECREST_PICTURES=1 writes the temporary folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/global.h"
#include "controller/obj_ctrl.h"
#include "controller/settings.h"
#include "controller/special_popups.h"
#include "game/room.h"
#include "platform/engine.h"
#include "platform/gfx/image.h"
#include "profile/achievements.h"
#include "profile/progression.h"
#include "profile/save_map.h"
#include "support/picture_checks.h"
#include "support/scripted_player.h"
#include "support/temp_dir.h"
#include "support/prerequisite.h"

namespace {

std::string picturePath(const std::string& name) {
  const char* update = std::getenv("TUMBLECREST_UPDATE_DOCS");
  return update && std::string(update) == "1"
             ? std::string(TUMBLECREST_SOURCE_DIR) + "/docs/" + name
             : (std::filesystem::temp_directory_path() / ("tumblecrest-" + name)).string();
}

bool picturesAsked() {
  const char* docs = std::getenv("TUMBLECREST_UPDATE_DOCS");
  const char* pictures = std::getenv("TUMBLECREST_PICTURES");
  return (docs && std::string(docs) == "1") || (pictures && std::string(pictures) == "1");
}

class OverlayPictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }
  // A game in a real (offscreen) window; false when this machine has no OpenGL.
  bool launch() {
    engine_.reset();
    plat::EngineOptions o;
    o.headless = false;
    o.dataDir = temp_.path;
    o.seed = 4242;
    o.manualClock = true;
    o.unthrottled = true;
    o.windowWidth = 1080;
    o.windowHeight = 1920;
    resetGlobals();
    engine_ = std::make_unique<plat::Engine>(o);
    if (!engine_->ok()) return false;
    game_setup_room(engine_->runtime());
    engine_->runtime().start();
    return true;
  }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) engine_->step();
  }
  obj_ctrl& ctrl() { return *engine_->runtime().first<obj_ctrl>(); }
  // Checks that each of `shown` is on the screen where the game put it, and saves the frame.
  void shot(const std::string& name, std::initializer_list<const char*> shown) {
    support::shootAndCheck(*engine_, picturePath(name), shown);
  }
  void setAchievement(const std::string& id, double progress, double stage) {
    scr_ds_replace_file(ds::kGameFile, ds::achievementProgressKey(id), progress);
    scr_ds_replace_file(ds::kGameFile, ds::achievementStageKey(id), stage);
  }
  void TearDown() override { engine_.reset(); }
  TempDir temp_;
  std::unique_ptr<plat::Engine> engine_;
};

TEST_F(OverlayPictures, MenuPopupAndRewardPopup) {
  if (!picturesAsked()) GTEST_SKIP() << "set TUMBLECREST_UPDATE_DOCS=1 or TUMBLECREST_PICTURES=1";
  if (!launch()) MISSING_PREREQUISITE() << "no OpenGL here: " << engine_->error();
  scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
  setAchievement("blockbreaker", 12, 1);
  setAchievement("climbking", 13000, 2);
  setAchievement("zoneclimber", 160, 4);
  setAchievement("shurikencollector", 250, 3);
  setAchievement("zonemaster", 3, 4);
  setAchievement("shareninja", 1, 1);
  ASSERT_TRUE(launch());  // a second launch: the title's buttons all show
  step(700);
  scr_achievement_init(ctrl());
  ctrl().achievementMenu = 1;
  step(2);
  shot("achievements-menu.png", {"spr_achievements_text", "spr_achievements_x", "spr_achievements_check",
                                  "spr_achievement_zoneclimber_done", "spr_achievement_prize_shurikens"});
  ctrl().achievementMenu = 0;

  // The popup as its stamp lands.
  setAchievement("shareninja", 1, 1);
  scr_achievement_increment("shareninja", 1);
  for (int i = 0; i < 200 && ctrl().achievementPopupPart < 2; ++i) step();
  ASSERT_EQ(ctrl().achievementPopupPart, 2);
  shot("achievement-popup.png", {"spr_achievements_container", "spr_achievement_shareninja_1", "spr_achievements_check"});

  // A run, then the boost's popup over it.
  for (int i = 0; i < 300 && ctrl().achievementPopup; ++i) step();
  support::ScriptedPlayer player([this] { return engine_->step(); }, 11);
  ASSERT_TRUE(player.playUntil(support::PlayerPhase::Climbing, 3000));
  for (int i = 0; i < 400 && player.phase() == support::PlayerPhase::Climbing; ++i) player.frame();
  ASSERT_EQ(ctrl().gameState, 0);
  scr_double_shurikens_init(1, 60);
  step(40);
  shot("reward-popup.png", {"spr_purchase_confirmation_reward", "spr_pregame_ui_double_shuriken"});
}

TEST_F(OverlayPictures, LoadingScreenAndSettingsPanel) {
  if (!picturesAsked()) GTEST_SKIP() << "set TUMBLECREST_UPDATE_DOCS=1 or TUMBLECREST_PICTURES=1";
  if (!launch()) MISSING_PREREQUISITE() << "no OpenGL here: " << engine_->error();
  scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
  ASSERT_TRUE(launch());
  // The start-up screen once its character has grown in.
  step(90);
  ASSERT_EQ(ctrl().loadingScreen, 1);
  shot("loading.png", {"spr_loading_screen_background", "spr_loading_text", "spr_loading_screen_protip"});

  for (int i = 0; i < 900 && ctrl().loadingScreen; ++i) step();
  step(30);
  ctrl().settingsMenu = 1;
  scr_init_settings(ctrl());
  step(40);
  shot("settings.png", {"spr_settings_x", "spr_settings_cloud_save", "spr_settings_cloud_load", "spr_settings_rate",
                         "spr_settings_slider_bar", "spr_settings_slider_handle"});
  ctrl().settingsMenu = 0;
  step(10);

  support::ScriptedPlayer player([this] { return engine_->step(); }, 11);
  ASSERT_TRUE(player.playUntil(support::PlayerPhase::Climbing, 3000));
  step(60);
  scr_launch_settings();
  step(40);
  ASSERT_EQ(ctrl().settingsMenu, 1);
  shot("settings-pause.png", {"spr_settings_pause_text", "spr_settings_x", "spr_settings_end_run", "spr_settings_rate"});
}

TEST_F(OverlayPictures, SpecialPopups) {
  if (!picturesAsked()) GTEST_SKIP() << "set TUMBLECREST_UPDATE_DOCS=1 or TUMBLECREST_PICTURES=1";
  if (!launch()) MISSING_PREREQUISITE() << "no OpenGL here: " << engine_->error();
  scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
  ASSERT_TRUE(launch());
  step(700);  // past the loading screen and the intro pan, on the title
  scr_special_popup_open(ctrl(), kPopupRate);
  step(3);
  shot("rate-popup.png", {"spr_settings_background", "spr_special_offer_rate_top_text", "spr_special_offer_rate_game",
                          "spr_special_offer_rate_game_no"});
  scr_special_popup_close(ctrl());
  scr_special_popup_open(ctrl(), kPopupWatchAd);
  step(3);
  shot("watch-ad-popup.png", {"spr_special_offer_play_ad_text", "spr_special_offer_play_ad", "spr_special_offer_shuriken",
                              "spr_settings_x"});
  scr_special_popup_close(ctrl());
  scr_special_popup_open(ctrl(), kPopupConsent);
  step(3);
  shot("consent-popup.png", {"spr_special_offer_analytics_text", "spr_special_offer_analytics_yes",
                             "spr_special_offer_analytics_no"});
  scr_special_popup_close(ctrl());
}

}  // namespace
