// The loading screen: the start-up showing, the character, the closing, the spinner angles,
// the cloud result handlers and the applying of a loaded profile.
#include <string>

#include "../controller/fixture.h"
#include "controller/loading_screen.h"
#include "profile/outfits.h"
#include "services/cloud_save.h"

namespace {

Game& title(Game& g) {
  g.start();
  g.ctrl().alarm[10] = -1;
  scr_init_loading_screen(g.ctrl());
  return g;
}

plat::json recordWith(const plat::json& gameData) { return {{"id", "p"}, {"GameData", gameData}}; }

// Steps until the loading screen has closed (or a bound passes).
// A restart replaces the controller: it is looked up afresh each frame.
void untilClosed(Game& g, int bound = 400) {
  const int id = g.ctrl().id;
  for (int i = 0; i < bound && g.ctrl().id == id && g.ctrl().loadingScreen == 1; ++i) g.step();
}

}  // namespace

TEST_F(GameTest, StartUpCaptionsStepByTheirRuleAndNeverShowNothing) {
  Game& g = launch();
  g.start();
  obj_ctrl& c = g.ctrl();
  ASSERT_EQ(c.loadingScreen, 1);
  ASSERT_EQ(c.loadingScreenBeginGame, 1);
  g.step();
  const int offset = c.loadingScreenTextTopOffset;
  EXPECT_GE(offset, 1);
  EXPECT_LE(offset, 25);
  EXPECT_GE(c.loadingScreenTextBelow, 1);
  EXPECT_LE(c.loadingScreenTextBelow, 13);
  int changes = 0, rests = 0;
  for (int f = 1; f < 440; ++f) {
    const int code = c.loadingScreenTextTop, index = c.loadingScreenIndex;
    ASSERT_GE(code, 1) << f;
    ASSERT_LE(code, 25) << f;
    const bool resting = (code + offset) % 8 == 0;
    g.step();
    const bool due = index % (resting ? 265 : 5) == 0;
    EXPECT_EQ(c.loadingScreenTextTop, due ? code % 25 + 1 : code) << f;
    changes += due;
    rests += resting;
  }
  EXPECT_GT(changes, 3);
  EXPECT_GT(rests, 200);  // a caption rests for most of the showing
  EXPECT_EQ(c.loadingScreenTextTopOffset, offset);
}

TEST_F(GameTest, StatusScreensGetATipAndTheCharacterTurnsThroughThePresets) {
  Game& g = title(launch());
  obj_ctrl& c = g.ctrl();
  scr_loading_screen_open(c, loading::kSaveStarted);
  g.step();
  EXPECT_GE(c.loadingScreenTextBelow, 1);
  EXPECT_LE(c.loadingScreenTextBelow, 13);
  EXPECT_EQ(c.loadingScreenTextTop, 100);  // a status caption does not cycle
  const int preset = c.loadingScreenCharacterIndex;
  // The slow half turn, then the fast one into the next preset.
  g.step(178);
  EXPECT_LT(c.loadingScreenCharacterRotation, 180);
  EXPECT_NEAR(c.loadingScreenCharacterScaleX, 0.4, 0.01);
  EXPECT_NEAR(c.loadingScreenCharacterScaleY, 0.35, 0.01);
  EXPECT_GE(c.loadingScreenCharacterSprite, 0);
  int frames = 0;
  while (c.loadingScreenCharacterIndex == preset && frames < 40) {
    g.step();
    ++frames;
  }
  EXPECT_LE(frames, 22);
  EXPECT_LT(c.loadingScreenCharacterRotation, 20);
  const auto next = scr_return_random_outfit(preset + 1);
  EXPECT_EQ(c.loadingScreenCharacterIndex, static_cast<int>(scr_ds_check(next, "StartingIndex", -5)));
  EXPECT_EQ(c.loadingScreenCharacterClothing, static_cast<int>(scr_ds_check(next, "Clothing", -5)));
  EXPECT_EQ(c.loadingScreenTextTop, 100);
}

TEST_F(GameTest, StartUpScreenClosesAfterItsTimeAndShrinksAway) {
  Game& g = launch();
  g.start();
  obj_ctrl& c = g.ctrl();
  g.step(449);
  EXPECT_EQ(c.loadingScreen, 1);
  EXPECT_EQ(c.loadingScreenGone, 0);
  {
    // The character's picture holds its outfit: the outfit's own parts went once it was made;
    // the body is everyone's and stays.
    const auto& rel = g.engine->gfx().releasedTextures();
    auto released = [&](int s) { return std::find(rel.begin(), rel.end(), s) != rel.end(); };
    int parts = 0;
    for (int part : {scr_return_belt(c.loadingScreenCharacterBelt), scr_return_clothing(c.loadingScreenCharacterClothing),
                     scr_return_mask(c.loadingScreenCharacterMask)})
      if (part >= 0) {
        ++parts;
        EXPECT_TRUE(released(part)) << part;
      }
    EXPECT_GE(parts, 2);
    EXPECT_FALSE(released(g.engine->gfx().sprite("spr_character")));
    EXPECT_FALSE(released(g.engine->gfx().sprite("spr_loading_text"))) << "still showing";
  }
  g.engine->gfx().clearReleasedTextures();
  g.step(1);
  EXPECT_EQ(c.loadingScreenGone, 1);
  int frames = 0;
  while (c.loadingScreen == 1 && frames < 30) {
    g.step();
    ++frames;
  }
  EXPECT_LT(frames, 15);
  EXPECT_EQ(c.loadingScreen, 0);
  EXPECT_EQ(c.loadingScreenTextTop, 0);
  EXPECT_EQ(c.loadingScreenTextBelow, 0);
  EXPECT_EQ(c.loadingScreenCharacterSprite, -1);
  const auto& rel = g.engine->gfx().releasedTextures();
  for (const char* gone : {"spr_loading_screen_background", "spr_loading_text", "spr_loading_screen_protip"})
    EXPECT_NE(std::find(rel.begin(), rel.end(), g.engine->gfx().sprite(gone)), rel.end()) << gone;
}

TEST_F(GameTest, ALoadedProfileReplacesTheOldOneAndRestartsTheGame) {
  Game& g = title(launch());
  {
    DsMap map;
    map.set(ds::kScore, 900);
    map.set(ds::kXp, 3);
    map.save();
  }
  obj_ctrl& c = g.ctrl();
  c.xpDisplay = 77;  // the old run's values must not reach the loaded copy
  c.totalTimePlayed = 5555;
  const plat::files::ValueMap loaded = {
      {"Level", 7.0}, {"Xp", 12.0}, {"Time", 99.0}, {"Diamond", 50.0}, {"TutorialComplete", 1.0},
      {"clothesWearing", 3.0}, {"note", std::string("hi")}};
  scr_loading_screen_open(c, loading::kLoadStarted);
  g.step();
  // A save's failure and then the load's success: the last result decides.
  scr_cloud_failed_save(c);
  scr_cloud_successful_load(c, recordWith(*plat::files::mapToJson(loaded)));
  EXPECT_EQ(c.loadingScreenTextTop, 103);
  EXPECT_EQ(c.alarm[7], 120);
  g.step(110);
  {
    DsMap map;  // nothing applied before the screen has closed
    EXPECT_EQ(map.check(ds::kScore, -1), 900);
  }
  untilClosed(g);
  g.step();
  // A new game: its own start-up loading screen over the loaded profile.
  obj_ctrl& fresh = g.ctrl();
  EXPECT_EQ(fresh.loadingScreen, 1);
  EXPECT_EQ(fresh.loadingScreenBeginGame, 1);
  DsMap map;
  for (const auto& [k, v] : loaded) EXPECT_EQ(map.map().at(k), v) << k;
  EXPECT_FALSE(map.map().contains(ds::kScore));
  EXPECT_EQ(map.check(ds::kGameVerified, 0), 1);
  EXPECT_EQ(map.check(ds::kGameRuns, 0), 1);  // counted afresh from the loaded copy
  EXPECT_EQ(fresh.xpDisplay, 12);
}

TEST_F(GameTest, BadCloudRecordsFailAndKeepTheProfile) {
  const std::string big = "{\"k\":\"" + std::string(kCloudGameDataMax, 'x') + "\"}";
  struct Case {
    const char* name;
    plat::json record;
  } cases[] = {
      {"missing", plat::json{{"id", "p"}}},
      {"not text", recordWith(42)},
      {"not JSON", recordWith("{not json")},
      {"an array", recordWith("[1,2,3]")},
      {"nested", recordWith("{\"Level\":{\"a\":1}}")},
      {"oversized", recordWith(big)},
      {"not an object", plat::json::array()},
  };
  Game& g = title(launch());
  scr_ds_replace_file(ds::kGameFile, ds::kScore, 321);
  obj_ctrl& c = g.ctrl();
  for (const Case& k : cases) {
    scr_loading_screen_open(c, loading::kLoadStarted);
    g.step();
    scr_cloud_successful_load(c, k.record);
    EXPECT_EQ(c.loadingScreenTextTop, 102) << k.name;
    EXPECT_FALSE(c.loadingScreenMap.has_value()) << k.name;
    untilClosed(g);
    EXPECT_EQ(c.loadingScreen, 0) << k.name;
    EXPECT_EQ(g.rt().first<obj_ctrl>(), &c) << k.name;  // no restart
    EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::kScore, -1), 321) << k.name;
  }
}

TEST_F(GameTest, SaveResultsAndAFailedLoadCloseWithoutTouchingTheProfile) {
  struct Case {
    void (*handler)(obj_ctrl&);
    int caption;
  } cases[] = {{scr_cloud_successful_save, 104}, {scr_cloud_failed_save, 101}, {scr_cloud_failed_load, 102}};
  Game& g = title(launch());
  scr_ds_replace_file(ds::kGameFile, ds::kScore, 55);
  obj_ctrl& c = g.ctrl();
  for (const Case& k : cases) {
    scr_loading_screen_open(c, loading::kSaveStarted);
    g.step();
    k.handler(c);
    EXPECT_EQ(c.loadingScreenTextTop, k.caption);
    g.step(119);
    EXPECT_EQ(c.loadingScreenGone, 0) << k.caption;
    g.step();
    EXPECT_EQ(c.loadingScreenGone, 1) << k.caption;
    untilClosed(g);
    EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::kScore, -1), 55);
  }
}

TEST_F(GameTest, ALateCloudResultLeavesTheNextScreenAlone) {
  Game& g = title(launch());
  obj_ctrl& c = g.ctrl();
  scr_loading_screen_open(c, loading::kSaveStarted);
  g.step();
  scr_cloud_failed_save(c);
  untilClosed(g);
  ASSERT_EQ(c.loadingScreen, 0);
  // The second action's answer arrives after the screen closed: dropped, nothing held or armed.
  scr_cloud_successful_load(c, recordWith("{\"Level\":3}"));
  EXPECT_FALSE(c.loadingScreenMap.has_value());
  EXPECT_EQ(c.alarm[7], -1);
  EXPECT_EQ(c.loadingScreenTextTop, 0);
  c.alarm[7] = 1;  // an alarm running out with nothing showing does nothing either
  g.step();
  scr_loading_screen_open(c, loading::kLoadStarted);
  g.step(30);
  EXPECT_EQ(c.loadingScreen, 1);
  EXPECT_EQ(c.loadingScreenGone, 0);
  EXPECT_EQ(c.loadingScreenTextTop, 99);
}
