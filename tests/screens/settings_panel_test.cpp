// The settings panel and "Options.ini": openings, closings, sliders, toggles, the cloud
// buttons' road, End Run and the popups drawn above the panel.
#include <string>
#include <vector>

#include "../controller/fixture.h"
#include "peer/backend_game.h"
#include "services/cloud_save.h"
#include "controller/options.h"
#include "platform/services/analytics.h"
#include "platform/services/notifications.h"
#include "platform/services/rewarded_video.h"
#include "platform/settings/settings.h"
#include "world/character.h"

namespace {

Game& title(Game& g) {
  g.start();
  scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
  g.ctrl().alarm[10] = -1;
  scr_init_loading_screen(g.ctrl());
  g.step(2);  // the character has its body (and its health) from its first frame
  return g;
}

void openOverTitle(Game& g) {
  obj_ctrl& c = g.ctrl();
  c.settingsMenu = 1;
  scr_init_settings(c);
}

void openAsPause(Game& g) {
  g.ctrl().gameState = 0;
  scr_launch_settings();
}

bool iniHas(Game& g, const char* key) {
  return g.engine->files().iniKeyExists(opts::kFile, opts::kSection, key);
}
double iniGet(Game& g, const char* key) {
  return g.engine->files().iniReadReal(opts::kFile, opts::kSection, key, -99);
}

void tap(Game& g, const ui::Button& b) { g.tap(b.X, b.Y); }

}  // namespace

TEST_F(GameTest, OptionsReadDefaultsForAMissingFileAndAPartialOne) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, double>> stored;
    int analytics, notifications, quality;
    double sfx, music;
  } cases[] = {
      {"no file", {}, 0, 1, 0, 1, 1},
      {"partial", {{"Music", 0.25}, {"LowQualityMode", 1}}, 0, 1, 1, 1, 0.25},
      {"all set", {{"Analytics", 1}, {"PushNotifications", 0}, {"LowQualityMode", 0}, {"SoundFX", 0.5}, {"Music", 0}},
       1, 0, 0, 0.5, 0},
  };
  for (const Case& k : cases) {
    TempDir dir;
    {
      plat::files::Files f(dir.path);
      for (auto [key, v] : k.stored) f.iniWriteReal(opts::kFile, opts::kSection, key, v);
    }
    dir_ = dir.path;
    Game& g = title(launch());
    openOverTitle(g);
    obj_ctrl& c = g.ctrl();
    EXPECT_EQ(c.settingsAnalyticsOn.Index, k.analytics) << k.name;
    EXPECT_EQ(c.settingsNotifications.Index, k.notifications) << k.name;
    EXPECT_EQ(c.settingsPerformance.Index, k.quality) << k.name;
    EXPECT_EQ(global.lowQualityMode, k.quality) << k.name;
    EXPECT_DOUBLE_EQ(global.settingsSoundFX, k.sfx) << k.name;
    EXPECT_DOUBLE_EQ(global.settingsMusic, k.music) << k.name;
    EXPECT_DOUBLE_EQ(g.engine->audio().groupGain(plat::audio::kSfxGroup), k.sfx) << k.name;
    EXPECT_DOUBLE_EQ(g.engine->audio().groupGain(plat::audio::kMusicGroup), k.music) << k.name;
    // The automatic frame-rate test runs only while the quality key is absent.
    const bool hasQuality = !k.stored.empty();
    EXPECT_EQ(c.fpsTestActive, hasQuality ? 0 : 1) << k.name;
    // Reading never writes: a missing file stays missing.
    if (k.stored.empty()) {
      EXPECT_FALSE(g.engine->files().exists(opts::kFile)) << k.name;
    }
    game_.reset();
  }
}

using CloudPanelTest = peer::BackendGameTest;

TEST_F(CloudPanelTest, PanelOpensOverTheTitleAndAsThePauseMenu) {
  nameThePeer();
  struct Case {
    const char* name;
    void (*open)(Game&);
    int state;
    bool paused;
    bool cloudLive;
  } cases[] = {{"title", openOverTitle, 3, false, true}, {"pause", openAsPause, 1, true, false}};
  double rateY[2] = {0, 0};
  int i = 0;
  for (const Case& k : cases) {
    Game& g = title(launch({.debug = true}));
    g.step();
    k.open(g);
    obj_ctrl& c = g.ctrl();
    EXPECT_EQ(c.settingsMenu, 1) << k.name;
    EXPECT_EQ(c.gameState, k.state) << k.name;
    EXPECT_EQ(g.engine->physics().paused(), k.paused) << k.name;
    rateY[i++] = c.settingsRate.Y;
    // Cloud buttons act only outside a run, End Run only in one.
    global.floxLoggedIn = 0;
    const std::size_t before = logins();
    tap(g, c.settingsCloudSave);
    EXPECT_EQ(global.launchFloxSave, k.cloudLive ? 1 : 0) << k.name;
    ASSERT_NE(g.rt().first<obj_character>(), nullptr);
    tap(g, c.settingsEndRun);
    // Looked up again: a character whose run ended may be gone.
    const auto* ch = g.rt().first<obj_character>();
    EXPECT_EQ(ch && ch->hp > 0, k.cloudLive) << k.name;
    if (k.cloudLive) {
      EXPECT_TRUE(stepUntil(g, [&] { return logins() == before + 1; })) << k.name;
    } else {
      settle(g);
      EXPECT_EQ(logins(), before) << k.name;
    }
    global.launchFloxSave = 0;
  }
  EXPECT_GT(rateY[1], rateY[0]);  // one step lower in the pause menu
}

TEST_F(GameTest, PanelClosesByEveryRoadButNotUnderTheLoadingScreen) {
  enum Road { CloseButton, BackKey, CharacterGone, NoHealth };
  for (Road road : {CloseButton, BackKey, CharacterGone, NoHealth}) {
    for (bool loading : {false, true}) {
      TempDir dir;
      dir_ = dir.path;
      Game& g = title(launch());
      openAsPause(g);
      obj_ctrl& c = g.ctrl();
      c.loadingScreen = loading ? 1 : 0;
      g.engine->gfx().clearReleasedTextures();
      auto* ch = g.rt().first<obj_character>();
      switch (road) {
        case CloseButton: tap(g, c.settingsButton); break;
        case BackKey:
          g.engine->input().keyDown(plat::input::Key::Backspace);
          g.step();
          g.engine->input().keyUp(plat::input::Key::Backspace);
          break;
        case CharacterGone: g.rt().destroy(ch); g.step(2); break;
        case NoHealth: ch->hp = 0; g.step(); break;
      }
      const std::string name = std::to_string(road) + (loading ? " under loading" : "");
      if (loading) {
        EXPECT_EQ(c.settingsMenu, 1) << name;
        EXPECT_EQ(c.gameState, 1) << name;
        game_.reset();
        continue;
      }
      EXPECT_EQ(c.settingsMenu, 0) << name;
      EXPECT_EQ(c.gameState, 0) << name;
      EXPECT_FALSE(g.engine->physics().paused()) << name;
      EXPECT_EQ(c.settingsSurface, -1) << name;
      // The background stays for the next opening's panel picture.
      const auto& rel = g.engine->gfx().releasedTextures();
      EXPECT_EQ(std::find(rel.begin(), rel.end(), g.engine->gfx().sprite("spr_settings_background")), rel.end())
          << name;
      game_.reset();
    }
  }
}

TEST_F(GameTest, SlidersFollowTheFingerAndEveryReleaseWritesBothVolumes) {
  Game& g = title(launch());
  openOverTitle(g);
  obj_ctrl& c = g.ctrl();
  plat::input::Input& in = g.engine->input();
  // A release that touched no slider still writes both volumes and the ad volume.
  g.tap(c.settingsX + 450, c.settingsY + 5);
  EXPECT_EQ(iniGet(g, "SoundFX"), 1);
  EXPECT_EQ(iniGet(g, "Music"), 1);
  EXPECT_DOUBLE_EQ(g.engine->ads().clip().volume, 100);

  const ui::Slider s = c.settingsMusic;
  in.press(0, s.L + 0.25 * (s.R - s.L), s.Y);
  g.step();
  EXPECT_NEAR(global.settingsMusic, 0.25, 1e-9);
  // Past the right end and out of the box: clamped, still following.
  in.move(0, s.R + 300, s.B + 400);
  g.step();
  EXPECT_DOUBLE_EQ(global.settingsMusic, 1);
  in.move(0, s.L - 300, s.T - 400);
  g.step();
  EXPECT_DOUBLE_EQ(global.settingsMusic, 0);
  EXPECT_DOUBLE_EQ(g.engine->audio().groupGain(plat::audio::kMusicGroup), 0);  // silent while held
  EXPECT_EQ(iniGet(g, "Music"), 1);  // not written before the release
  EXPECT_DOUBLE_EQ(global.settingsSoundFX, 1);  // the other slider did not move
  in.release(0, s.L - 300, s.T - 400);
  g.step();
  EXPECT_EQ(iniGet(g, "Music"), 0);
  EXPECT_EQ(iniGet(g, "SoundFX"), 1);
  EXPECT_EQ(c.settingsMusic.Started, 0);
  EXPECT_DOUBLE_EQ(g.engine->ads().clip().volume, 100);  // the larger of the two
  // A press outside the box moves nothing.
  in.press(0, s.L + 10, s.B + 200);
  g.step();
  in.move(0, s.R, s.Y);
  g.step();
  EXPECT_DOUBLE_EQ(global.settingsMusic, 0);
  in.release(0, s.R, s.Y);
  g.step();
}

TEST_F(GameTest, TogglesFlipWriteAndTakeEffect) {
  Game& g = title(launch());
  obj_ctrl& c = g.ctrl();
  c.fpsTestActive = c.fpsTestNotify = 1;
  g.engine->notifications().schedule(1e9, "t", "x", "oneHour");
  g.engine->settings().trackingId = "UA-test";
  openOverTitle(g);

  tap(g, c.settingsAnalyticsOn);
  EXPECT_EQ(c.settingsAnalyticsOn.Index, 1);
  EXPECT_EQ(iniGet(g, "Analytics"), 1);
  EXPECT_TRUE(g.engine->analytics().started());
  tap(g, c.settingsAnalyticsOn);
  EXPECT_EQ(iniGet(g, "Analytics"), 0);
  EXPECT_FALSE(g.engine->analytics().started());

  tap(g, c.settingsNotifications);  // on -> off
  EXPECT_EQ(iniGet(g, "PushNotifications"), 0);
  EXPECT_TRUE(g.engine->notifications().pending().empty());
  tap(g, c.settingsNotifications);  // off -> on asks the backend's time
  EXPECT_EQ(iniGet(g, "PushNotifications"), 1);
  // No backend answers here: the reminders wait for the service's time.
  g.step(5);
  EXPECT_TRUE(g.engine->notifications().pending().empty());

  tap(g, c.settingsPerformance);
  EXPECT_EQ(iniGet(g, "LowQualityMode"), 1);
  EXPECT_EQ(global.lowQualityMode, 1);
  EXPECT_EQ(c.fpsTestActive, 0);
  EXPECT_EQ(c.fpsTestNotify, 0);
  tap(g, c.settingsPerformance);
  EXPECT_EQ(global.lowQualityMode, 0);
  EXPECT_TRUE(iniHas(g, "LowQualityMode"));

  // The next launch reads them back, and the frame-rate test no longer runs.
  game_.reset();
  Game& g2 = title(launch());
  openOverTitle(g2);
  EXPECT_EQ(g2.ctrl().settingsAnalyticsOn.Index, 0);
  EXPECT_EQ(g2.ctrl().settingsNotifications.Index, 1);
  EXPECT_EQ(g2.ctrl().fpsTestActive, 0);
}

// A hand-edited consent other than 0 or 1 is shown as read, as set, and a tap clears it.
TEST_F(GameTest, AnalyticsToggleKeepsAHandEditedValueAndFlipsItToOff) {
  for (double stored : {2.0, 0.5, -3.0}) {
    TempDir dir;
    {
      plat::files::Files f(dir.path);
      f.iniWriteReal(opts::kFile, opts::kSection, "Analytics", stored);
    }
    dir_ = dir.path;
    Game& g = title(launch());
    g.engine->settings().trackingId = "UA-test";
    openOverTitle(g);
    obj_ctrl& c = g.ctrl();
    EXPECT_NE(c.settingsAnalyticsOn.Index, 0) << stored;
    tap(g, c.settingsAnalyticsOn);
    EXPECT_EQ(c.settingsAnalyticsOn.Index, 0) << stored;
    EXPECT_EQ(iniGet(g, "Analytics"), 0) << stored;
    EXPECT_FALSE(g.engine->analytics().started()) << stored;
    game_.reset();
  }
}

TEST_F(CloudPanelTest, CloudButtonsTakeTheSignInAndLoginRoad) {
  enum Who { SignedOut, SignedIn, LoggedIn, Debug };
  for (Who who : {SignedOut, SignedIn, LoggedIn, Debug}) {
    // The load first, while the player has no record on the service yet.
    for (bool load : {true, false}) {
      const std::string name = std::to_string(who) + (load ? " load" : " save");
      SCOPED_TRACE(name);
      TempDir dir;
      dir_ = dir.path;
      nameThePeer();
      Game& g = title(launch({.debug = who == Debug}));
      if (who == SignedIn || who == LoggedIn) {
        g.engine->gameService().signIn();
        g.step(2);
      }
      obj_ctrl& c = g.ctrl();
      if (who == LoggedIn) {
        // A login of its own first, as an earlier tap would have made.
        scr_flox_key_login(c, global.OurId);
        ASSERT_TRUE(stepUntil(g, [&] { return global.floxLoggedIn == 1; }));
      }
      openOverTitle(g);
      const std::size_t before = logins();
      const bool wasSignedIn = g.engine->gameService().signedIn();
      tap(g, load ? c.settingsCloudLoad : c.settingsCloudSave);
      const int other = load ? global.launchFloxSave : global.launchFloxLoad;
      EXPECT_EQ(other, 0);
      if (who == LoggedIn) {
        EXPECT_EQ(load ? global.launchFloxLoad : global.launchFloxSave, 0);
        EXPECT_EQ(c.loadingScreen, 1);
        EXPECT_EQ(c.loadingScreenTextTop, load ? 99 : 100);
      } else {
        // Nothing shows until the sign-in and the login have run the pending action.
        EXPECT_EQ(load ? global.launchFloxLoad : global.launchFloxSave, 1);
        EXPECT_EQ(c.loadingScreen, 0);
        if (who == SignedOut) {
          EXPECT_FALSE(wasSignedIn);
        }
        ASSERT_TRUE(stepUntil(g, [&] { return c.loadingScreen == 1; }));
        EXPECT_EQ(logins(), before + 1);
        EXPECT_EQ(load ? global.launchFloxLoad : global.launchFloxSave, 0);
      }
      // The record's route for this player: a load finds none yet, a save stores it.
      const std::string route = "entities/key/" + global.OurId;
      ASSERT_TRUE(stepUntil(g, [&] { return c.alarm[7] > 0; }));
      EXPECT_EQ(requestsTo(load ? "GET" : "PUT", route).size(), 1u);
      EXPECT_EQ(c.loadingScreenTextTop, load ? 102 : 104);
      EXPECT_EQ(logins(), before + (who == LoggedIn ? 0 : 1));
      g.step(140);
      EXPECT_EQ(c.loadingScreen, 0);
      game_.reset();
    }
  }
}

TEST_F(GameTest, WithTheShippedSettingsACloudTapEndsInItsFailureCaption) {
  // No backend is named: the sign-in works, every key login fails, and the tap must still end
  // on the loading screen with its failure, the profile as it was.
  for (bool load : {true, false}) {
    SCOPED_TRACE(load ? "load" : "save");
    TempDir dir;
    dir_ = dir.path;
    Game& g = title(launch());
    openOverTitle(g);
    obj_ctrl& c = g.ctrl();
    scr_ds_replace_file(ds::kGameFile, ds::kLevel, 4);
    const plat::files::ValueMap before = profile();
    tap(g, load ? c.settingsCloudLoad : c.settingsCloudSave);
    int shown = 0;
    for (int i = 0; i < 60 && shown == 0; ++i) {
      g.step();
      if (c.loadingScreen == 1 && c.alarm[7] > 0) shown = c.loadingScreenTextTop;
    }
    EXPECT_TRUE(g.engine->gameService().signedIn());
    EXPECT_EQ(shown, load ? 102 : 101);
    EXPECT_EQ(global.launchFloxLoad + global.launchFloxSave, 0);
    EXPECT_EQ(global.floxLoggedIn, 0);
    g.step(200);
    EXPECT_EQ(c.loadingScreen, 0);
    plat::files::ValueMap after = profile();
    after.erase(ds::kLoggedIn);  // the sign-in's own mark
    EXPECT_EQ(after, before);
    game_.reset();
  }
}

TEST_F(GameTest, PopupsAboveThePanelStopItsControls) {
  for (int which = 0; which < 2; ++which) {
    TempDir dir;
    dir_ = dir.path;
    Game& g = title(launch());
    openAsPause(g);
    obj_ctrl& c = g.ctrl();
    if (which == 0) c.purchaseConfirmation = 1;
    else c.specialPopup = 1;
    tap(g, c.settingsEndRun);
    ASSERT_NE(g.rt().first<obj_character>(), nullptr) << which;
    EXPECT_GT(g.rt().first<obj_character>()->hp, 0) << which;
    tap(g, c.settingsPerformance);
    EXPECT_EQ(c.settingsPerformance.Index, 0) << which;
    g.engine->input().keyDown(plat::input::Key::Backspace);
    g.step();
    g.engine->input().keyUp(plat::input::Key::Backspace);
    EXPECT_EQ(c.settingsMenu, 1) << which;
    EXPECT_FALSE(iniHas(g, "SoundFX")) << which;  // releases under the popup write nothing
    // Once the popup is gone End Run ends the run; the panel closes itself the frame after.
    c.purchaseConfirmation = c.specialPopup = 0;
    tap(g, c.settingsEndRun);
    g.step();
    EXPECT_EQ(c.settingsMenu, 0) << which;
    EXPECT_NE(c.gameState, 1) << which;
    game_.reset();
  }
}

// One launch through touches only: the start-up screen, Settings on the title, the music
// slider dragged to nothing and released, low quality on, the panel closed; Play, the pause
// corner, End Run and the post-game screen. The next launch finds the options where they were.
TEST_F(GameTest, ALaunchThroughTouchesSetsTheOptionsAndEndsARunFromThePause) {
  Game& g = launch();
  g.start();
  scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
  obj_ctrl& c = g.ctrl();
  plat::input::Input& in = g.engine->input();
  ASSERT_EQ(c.loadingScreen, 1);
  for (int i = 0; i < 900 && c.loadingScreen; ++i) g.step();
  ASSERT_EQ(c.loadingScreen, 0);
  const double roomH = g.rt().room.height;
  for (int i = 0; i < 3000 && c.camY != roomH - c.viewH; ++i) g.step();

  tap(g, c.uiSettings);
  ASSERT_EQ(c.settingsMenu, 1);
  const ui::Slider s = c.settingsMusic;
  in.press(0, s.R - 5, s.Y);
  g.step();
  in.move(0, s.L - 100, s.Y);
  g.step();
  EXPECT_DOUBLE_EQ(g.engine->audio().groupGain(plat::audio::kMusicGroup), 0);
  EXPECT_EQ(iniGet(g, "Music"), 1);  // written only at the release
  in.release(0, s.L - 100, s.Y);
  g.step();
  EXPECT_EQ(iniGet(g, "Music"), 0);
  EXPECT_EQ(iniGet(g, "SoundFX"), 1);
  tap(g, c.settingsPerformance);
  EXPECT_EQ(global.lowQualityMode, 1);
  tap(g, c.settingsButton);
  for (int i = 0; i < 120 && c.settingsMenu; ++i) g.step();
  ASSERT_EQ(c.settingsMenu, 0);
  EXPECT_EQ(c.gameState, 3);

  const plat::gfx::View& v = g.engine->gfx().view();
  const double gw = g.engine->gfx().guiWidth(), gh = g.engine->gfx().guiHeight();
  g.tap((c.nextLevel.X - v.x) * gw / v.w, (c.nextLevel.Y - v.y) * gh / v.h);
  for (int i = 0; i < 600 && !(c.gameState == 0 && c.cameraState == 0); ++i) g.step();
  ASSERT_EQ(c.gameState, 0);
  g.step(30);
  g.tap(gw - 100, 100);  // the pause corner
  ASSERT_EQ(c.gameState, 1);
  ASSERT_EQ(c.settingsMenu, 1);
  EXPECT_TRUE(g.engine->physics().paused());
  tap(g, c.settingsEndRun);
  for (int i = 0; i < 600 && c.gameState != 4; ++i) g.step();
  EXPECT_EQ(c.gameState, 4);
  EXPECT_EQ(c.settingsMenu, 0);

  game_.reset();
  Game& g2 = title(launch());
  openOverTitle(g2);
  EXPECT_EQ(global.lowQualityMode, 1);
  EXPECT_EQ(g2.ctrl().settingsPerformance.Index, 1);
  EXPECT_DOUBLE_EQ(global.settingsMusic, 0);
  EXPECT_DOUBLE_EQ(g2.engine->audio().groupGain(plat::audio::kMusicGroup), 0);
  EXPECT_DOUBLE_EQ(global.settingsSoundFX, 1);
}
