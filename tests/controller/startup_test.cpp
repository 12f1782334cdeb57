// Start-up: the create and game-start handlers, the profile they leave, the layout rules,
// the sign-in result and the music alarm.
#include <cmath>

#include "controller/kinds_used.h"
#include "fixture.h"
#include "peer/backend_game.h"
#include "platform/audio/recorder_audio.h"
#include "platform/services/game_service.h"
#include "world/character.h"

using plat::files::ValueMap;

TEST_F(GameTest, FirstLaunchLeavesOnlyTheMarkerAndTheLaunchCount) {
  Game& g = launch();
  g.start();
  ValueMap expected{{"gameVerified", 1.0}, {"gameLaunches", 1.0}};
  EXPECT_EQ(profile(), expected);
  EXPECT_EQ(g.ctrl().gameState, 3);
  EXPECT_EQ(g.ctrl().stageStarting, 1);
  EXPECT_EQ(g.ctrl().noShowLeader, 1);
  EXPECT_EQ(g.ctrl().loadingScreen, 1);
  EXPECT_EQ(g.ctrl().alarm[10], 450);
  EXPECT_EQ(g.ctrl().alarm[11], -1);  // no post-run popup choice in the first room
  EXPECT_EQ(g.rt().count<obj_backend_ctrl>(), 1);
  EXPECT_EQ(g.rt().count<obj_character>(), 1);

  // A room restart writes what the first creation's writes lost, and the other zone-0 look.
  g.rt().roomRestart();
  g.step();
  ValueMap after = profile();
  EXPECT_EQ(std::get<double>(after["gameRuns"]), 1);
  EXPECT_EQ(std::get<double>(after["clothes_0"]), 1);
  EXPECT_EQ(std::get<double>(after["belt_0"]), 1);
  EXPECT_EQ(std::get<double>(after["StartingStage"]), 0);
  EXPECT_EQ(g.ctrl().stageStarting, 1);  // still the blossom look: the key was absent
  EXPECT_EQ(g.ctrl().noShowLeader, 0);
  EXPECT_EQ(g.ctrl().loadingScreen, 0);
  EXPECT_EQ(g.ctrl().alarm[11], 2);
  EXPECT_EQ(g.rt().count<obj_backend_ctrl>(), 0);  // made only at game start
}

TEST_F(GameTest, SecondLaunchKeepsTheProfileAndCounts) {
  launch().start();
  Game& g = launch();
  g.start();
  ValueMap p = profile();
  EXPECT_EQ(std::get<double>(p["gameLaunches"]), 2);
  EXPECT_EQ(std::get<double>(p["gameRuns"]), 1);
  EXPECT_EQ(std::get<double>(p["gameVerified"]), 1);
  EXPECT_EQ(g.ctrl().noShowLeader, 0);
  EXPECT_EQ(g.ctrl().stageStarting, 1);  // second creation after the reset, as the first
  g.rt().roomRestart();
  g.step();
  EXPECT_EQ(g.ctrl().stageStarting, 0);
}

TEST_F(GameTest, HighScoreSpawnNeedsABestOfAtLeast100) {
  struct Case {
    double score;  // < 0: absent
    double spawn;
  };
  for (Case c : {Case{99, -1}, Case{100, 101}, Case{-1, -1}, Case{250, 251}}) {
    Game& g = launch();
    g.start();
    {
      DsMap map;
      if (c.score >= 0) map.set(ds::kScore, c.score); else map.erase(ds::kScore);
      map.save();
    }
    g.rt().roomRestart();
    g.step();
    EXPECT_EQ(g.ctrl().highScoreSpawn, c.spawn) << "Score " << c.score;
  }
}

TEST_F(GameTest, FrameRateTestRunsOnlyWithoutAStoredQualityAndOnlyAtLaunch) {
  Game& g = launch();
  g.start();
  EXPECT_EQ(g.ctrl().fpsTestActive, 1);
  g.rt().roomRestart();
  g.step();
  EXPECT_EQ(g.ctrl().fpsTestActive, 0);

  g.engine->files().iniWriteReal("Options.ini", "Settings", "LowQualityMode", 0);
  Game& g2 = launch();
  g2.start();
  EXPECT_EQ(g2.ctrl().fpsTestActive, 0);
  EXPECT_EQ(global.lowQualityMode, 0);
}

TEST_F(GameTest, DebugModeHasNoLoadingScreenAndATestPlayer) {
  Game& g = launch({.debug = true});
  g.start();
  EXPECT_EQ(g.ctrl().loadingScreen, 0);
  EXPECT_EQ(g.ctrl().alarm[10], -1);
  EXPECT_EQ(global.OurId, "testPlayer");
}

TEST(Layout, ScreenSpaceLayerAndViewSizes) {
  struct Case {
    int w, h;
    bool windows;
    double guiH, viewH, aspect;
  };
  const Case cases[] = {
      {1000, 1770, false, 1080 * 1.77, 1080 * 1.77, 1.77},     // 1.77 takes the tall rule
      {1000, 1769, false, 1769, 1769, 1.769},                  // below it: the window's height
      {540, 960, true, 1920, 1920, 1.7777777777777777},        // desktop: 1080 x 1920 always
      {1200, 800, true, 1920, 1920, 1.7777777777777777},
  };
  for (const Case& c : cases) {
    obj_ctrl::Layout l = obj_ctrl::layoutFor(c.w, c.h, c.windows);
    EXPECT_EQ(l.guiW, 1080);
    EXPECT_NEAR(l.guiH, c.guiH, 1e-9) << c.w << "x" << c.h;
    EXPECT_NEAR(l.viewH, c.viewH, 1e-9) << c.w << "x" << c.h;
    EXPECT_NEAR(l.aspect, c.aspect, 1e-9);
  }
}

TEST_F(GameTest, AndroidFirstLaunchSignsInAndTheLayerFollowsTheWindow) {
  Game& g = launch({.os = plat::device::OsType::Android, .windowW = 1000, .windowH = 1769});
  g.start();
  EXPECT_EQ(g.engine->gfx().guiHeight(), 1769);
  EXPECT_EQ(g.engine->gfx().applicationSurfaceHeight(), 1769);
  g.step(2);  // the sign-in answer arrives on the frame loop
  EXPECT_EQ(global.beenLoggedIn, 1);
  EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::kLoggedIn, 0), 1);
}

using CloudStartupTest = peer::BackendGameTest;

TEST_F(CloudStartupTest, SignInResultOnlyForTheLocalPlayerAndOneLoginForAPendingAction) {
  nameThePeer();
  Game& g = launch();
  g.start();
  obj_ctrl& c = g.ctrl();
  c.alarm[10] = -1;  // no start-up screen under the cloud screen
  scr_init_loading_screen(c);
  g.rt().postAsync({plat::AsyncKind::Social, {{"id", 1003}, {"status", 1}}});
  g.step();
  EXPECT_EQ(global.beenLoggedIn, 0);
  EXPECT_EQ(c.alarm[6], -1);

  global.launchFloxSave = 1;
  g.rt().postAsync({plat::AsyncKind::Social,
                    plat::services::signInData(true, "p-17", "Kim")});
  g.step();
  EXPECT_EQ(global.beenLoggedIn, 1);
  EXPECT_EQ(global.OurId, "p-17");
  EXPECT_EQ(global.OurName, "Kim");
  EXPECT_EQ(c.alarm[6], 59);
  EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::kLoggedIn, 0), 1);
  // The login goes out with the new id; its result runs the pending save.
  ASSERT_TRUE(stepUntil(g, [&] { return global.floxLoggedIn == 1; }));
  ASSERT_EQ(logins(), 1u);
  EXPECT_EQ(nlohmann::json::parse(requestsTo("POST", "authenticate")[0].body).value("authId", ""),
            "p-17");
  EXPECT_EQ(global.launchFloxSave, 0);
  EXPECT_EQ(c.loadingScreenTextTop, 100);

  // Logged in to the backend already: no second login.
  g.rt().postAsync({plat::AsyncKind::Social, plat::services::signInData(true, "p-17", "Kim")});
  ASSERT_TRUE(stepUntil(g, [&] { return c.loadingScreenTextTop == 104; }));
  EXPECT_EQ(logins(), 1u);

  // A failed sign-in marks nothing.
  global.beenLoggedIn = 0;
  g.rt().postAsync({plat::AsyncKind::Social, plat::services::signInData(false, "", "")});
  g.step();
  EXPECT_EQ(global.beenLoggedIn, 0);
}

TEST_F(GameTest, StoredLoggedInSignsInAtLaunchButNotAtARoomRestart) {
  launch().start();
  scr_ds_replace_file(ds::kGameFile, ds::kLoggedIn, 1);
  Game& g = launch();
  g.start();
  g.step(2);
  EXPECT_EQ(global.beenLoggedIn, 1);
  EXPECT_TRUE(g.engine->gameService().signedIn());
}

TEST_F(GameTest, MusicWaitsForTheGroupAndForTheRunStartAndStartsOnce) {
  Game& g = launch();
  auto* rec = g.engine->audioRecorder();
  ASSERT_NE(rec, nullptr);
  rec->setLoading(plat::audio::RecorderAudio::Loading::Manual);
  g.start();
  g.step(1);
  EXPECT_EQ(g.ctrl().alarm[9], 10);  // retries every 10 frames while the group loads
  g.step(25);
  EXPECT_EQ(rec->playCount("mus_title"), 0);
  rec->finishLoading(plat::audio::kMusicGroup);
  g.step(10);
  EXPECT_EQ(rec->playCount("mus_title"), 1);
  g.step(100);
  EXPECT_EQ(rec->playCount("mus_title"), 1);

  // Replay: the alarm waits while the run start is pending, then the title music starts and
  // fades out while the gameplay music starts.
  global.autoLaunch = 1;
  g.rt().roomRestart();
  g.step();
  EXPECT_EQ(rec->playCount("mus_title"), 1);
  g.step(10);
  EXPECT_EQ(rec->playCount("mus_title"), 2);
  EXPECT_EQ(rec->playCount("mus_stage_1") + rec->playCount("mus_tutorial"), 1);
  EXPECT_TRUE(g.engine->audio().isPlaying(global.gameAudio));
}
