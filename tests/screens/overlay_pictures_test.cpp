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
  void shot(const std::string& name) {
    const std::string path = picturePath(name);
    ASSERT_TRUE(engine_->writeScreenshot(path)) << path;
    plat::gfx::Image img;
    ASSERT_TRUE(plat::gfx::loadPng(path, img)) << path;
    EXPECT_GT(img.width, 0);
    EXPECT_GT(img.height, img.width);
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
  shot("achievements-menu.png");
  ctrl().achievementMenu = 0;

  // The popup as its stamp lands.
  setAchievement("shareninja", 1, 1);
  scr_achievement_increment("shareninja", 1);
  for (int i = 0; i < 200 && ctrl().achievementPopupPart < 2; ++i) step();
  ASSERT_EQ(ctrl().achievementPopupPart, 2);
  shot("achievement-popup.png");

  // A run, then the boost's popup over it.
  for (int i = 0; i < 300 && ctrl().achievementPopup; ++i) step();
  support::ScriptedPlayer player([this] { return engine_->step(); }, 11);
  ASSERT_TRUE(player.playUntil(support::PlayerPhase::Climbing, 3000));
  for (int i = 0; i < 400 && player.phase() == support::PlayerPhase::Climbing; ++i) player.frame();
  ASSERT_EQ(ctrl().gameState, 0);
  scr_double_shurikens_init(1, 60);
  step(40);
  shot("reward-popup.png");
}

TEST_F(OverlayPictures, LoadingScreenAndSettingsPanel) {
  if (!picturesAsked()) GTEST_SKIP() << "set TUMBLECREST_UPDATE_DOCS=1 or TUMBLECREST_PICTURES=1";
  if (!launch()) MISSING_PREREQUISITE() << "no OpenGL here: " << engine_->error();
  scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
  ASSERT_TRUE(launch());
  // The start-up screen once its character has grown in.
  step(90);
  ASSERT_EQ(ctrl().loadingScreen, 1);
  shot("loading.png");

  for (int i = 0; i < 900 && ctrl().loadingScreen; ++i) step();
  step(30);
  ctrl().settingsMenu = 1;
  scr_init_settings(ctrl());
  step(40);
  shot("settings.png");
  ctrl().settingsMenu = 0;
  step(10);

  support::ScriptedPlayer player([this] { return engine_->step(); }, 11);
  ASSERT_TRUE(player.playUntil(support::PlayerPhase::Climbing, 3000));
  step(60);
  scr_launch_settings();
  step(40);
  ASSERT_EQ(ctrl().settingsMenu, 1);
  shot("settings-pause.png");
}

TEST_F(OverlayPictures, SpecialPopups) {
  if (!picturesAsked()) GTEST_SKIP() << "set TUMBLECREST_UPDATE_DOCS=1 or TUMBLECREST_PICTURES=1";
  if (!launch()) MISSING_PREREQUISITE() << "no OpenGL here: " << engine_->error();
  scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
  ASSERT_TRUE(launch());
  step(700);  // past the loading screen and the intro pan, on the title
  for (auto [index, name] : {std::pair{kPopupRate, "rate-popup.png"}, std::pair{kPopupWatchAd, "watch-ad-popup.png"},
                             std::pair{kPopupConsent, "consent-popup.png"}}) {
    scr_special_popup_open(ctrl(), index);
    step(3);
    shot(name);
    scr_special_popup_close(ctrl());
  }
}

}  // namespace
