// The automatic frame-rate test and the switch into the low-quality mode.
#include <functional>
#include <string>
#include <vector>

#include "controller/fps_test.h"
#include "controller/options.h"
#include "controller/settings.h"
#include "controller/world_links.h"
#include "fixture.h"
#include "platform/device/device.h"
#include "platform/services/message_box.h"
#include "world/blocks.h"
#include "world/character.h"

namespace {

bool iniHas(Game& g) {
  return g.engine->files().iniKeyExists(opts::kFile, opts::kSection, opts::kLowQualityMode.name);
}
// The default of -1 differs from both stored values, so an absent key cannot be taken for normal
// quality.
double iniGet(Game& g) {
  return g.engine->files().iniReadReal(opts::kFile, opts::kSection, opts::kLowQualityMode.name, -1);
}
std::vector<std::string> notices(Game& g) {
  std::vector<std::string> texts;
  for (const auto& m : g.engine->messages().shown()) texts.push_back(m.text);
  return texts;
}

// Runs the test alone for n frames at the given rates (frame i at rate(i)); returns the frame
// (1-based) after which the mode switched on, or 0.
int sample(Game& g, int n, const std::function<double(int)>& rate) {
  // Calls the update directly, once per frame, so nothing else in the game moves or changes the
  // state. A mode that was already on before the first call gives 0, since only a change from 0 to
  // 1 counts.
  obj_ctrl& c = g.ctrl();
  int switched = 0;
  for (int i = 0; i < n; ++i) {
    const int before = global.lowQualityMode;
    g.engine->device().setFixedFps(rate(i));
    scr_fps_test_update(c);
    if (switched == 0 && before == 0 && global.lowQualityMode == 1) switched = i + 1;
  }
  return switched;
}

// Tests here need to know whether the options file exists, so every fresh() takes a new folder.
// The folders are kept in dirs_, which lets one test start several games in turn.
class LowQualityTest : public GameTest {
 protected:
  // A first launch over a new data folder (no options file).
  Game& fresh() {
    dirs_.push_back(std::make_unique<TempDir>());
    // Assigning alone would build the new game while the old one still existed.
    game_.reset();
    game_ = std::make_unique<Game>(dirs_.back()->path);
    game_->start();
    return *game_;
  }
  // The test is armed; the run is in play.
  Game& playing() {
    Game& g = fresh();
    // A new folder has no stored quality, and that is what arms the test at start.
    EXPECT_EQ(g.ctrl().fpsTestActive, 1);
    g.ctrl().gameState = 0;
    return g;
  }
  std::vector<std::unique_ptr<TempDir>> dirs_;
};

// A sample is taken on every 15th slow frame, and the average of six decides, so the earliest
// switch is after 90. With every third frame slow, the 90th slow one has index 267, which is frame
// 268. Three samples of 30 and three of 45 average 37.5, above the limit of 35, and pass.
TEST_F(LowQualityTest, RatesDecideTheSwitchAfterSixSamplesOfSlowFrames) {
  struct Case {
    const char* name;
    int frames;
    std::function<double(int)> rate;
    int switchedAfter;  // 0: never
  } cases[] = {
      {"steady 30 switches after 90 frames", 200, [](int) { return 30.0; }, 90},
      {"steady 40 is sampled but passes", 400, [](int) { return 40.0; }, 0},
      {"at 50 or more nothing counts", 400, [](int i) { return i % 2 ? 50.0 : 60.0; }, 0},
      {"slow frames spread among fast ones", 400, [](int i) { return i % 3 == 0 ? 30.0 : 60.0; }, 268},
      {"average 37.5 of 30s and 45s passes", 400, [](int i) { return i < 45 ? 30.0 : 45.0; }, 0},
      {"just under the line switches", 200, [](int) { return 34.9; }, 90},
      {"on the line passes", 400, [](int) { return 35.0; }, 0},
  };
  for (const Case& k : cases) {
    Game& g = playing();
    EXPECT_EQ(sample(g, k.frames, k.rate), k.switchedAfter) << k.name;
    obj_ctrl& c = g.ctrl();
    if (k.switchedAfter == 0) {
      EXPECT_FALSE(iniHas(g)) << k.name;  // a device that passes writes nothing
      EXPECT_EQ(c.fpsTestNotify, 0) << k.name;
      // A round that passes goes back to zero samples, so a passing device is never left with a
      // full set.
      EXPECT_LT(c.fpsTests, kFpsSamples) << k.name;
    } else {
      EXPECT_EQ(iniGet(g), 1) << k.name;
      EXPECT_EQ(c.fpsTestNotify, 1) << k.name;
    }
  }
}

TEST_F(LowQualityTest, APassingRoundStartsOverAndFastFramesTouchNothing) {
  Game& g = playing();
  obj_ctrl& c = g.ctrl();
  // One frame short of a full round: samples fell on slow frames 15, 30, 45, 60 and 75, and five
  // times 40 makes the sum of 200.
  sample(g, 89, [](int) { return 40.0; });
  EXPECT_EQ(c.fpsTestTimer, 89);
  EXPECT_EQ(c.fpsTests, 5);
  EXPECT_DOUBLE_EQ(c.fpsTest, 200);
  sample(g, 500, [](int) { return 60.0; });  // neither counts nor resets
  EXPECT_EQ(c.fpsTestTimer, 89);
  // The 90th slow frame completes the round. Its average of 40 passes, so the timer, the number of
  // samples and the sum all return to zero.
  sample(g, 1, [](int) { return 40.0; });
  EXPECT_EQ(c.fpsTestTimer, 0);
  EXPECT_EQ(c.fpsTests, 0);
  EXPECT_EQ(c.fpsTest, 0);
  // A new round that is slow enough switches.
  EXPECT_EQ(sample(g, 90, [](int) { return 20.0; }), 90);
}

TEST_F(LowQualityTest, OnlyPlayAndThePostGameScreenAreSampledAndNeverWhilePaused) {
  Game& g = playing();
  obj_ctrl& c = g.ctrl();
  for (int state : {1, 2, 3, 5, 6}) {
    // At 10 frames a second, 200 frames would be more than enough to switch if this state were
    // sampled.
    c.gameState = state;
    sample(g, 200, [](int) { return 10.0; });
    EXPECT_EQ(c.fpsTestTimer, 0) << state;
  }
  c.gameState = 4;
  sample(g, 10, [](int) { return 10.0; });
  EXPECT_EQ(c.fpsTestTimer, 10);
  // A pause freezes the timer at 10 and does not reset it, so sampling can go on afterwards where
  // it stopped.
  g.engine->device().setPaused(true);
  sample(g, 500, [](int) { return 10.0; });
  EXPECT_EQ(c.fpsTestTimer, 10);
  EXPECT_EQ(global.lowQualityMode, 0);
}

TEST_F(LowQualityTest, TheSwitchSetsTheDepthsOfWhatExistsAndWhatComesLater) {
  Game& g = playing();
  // The player character has to exist before its depth can be read.
  g.step(2);
  obj_character* ch = scr_player_character();
  ASSERT_NE(ch, nullptr);
  EXPECT_EQ(ch->destroyY, 3000);
  const double y = g.rt().room.height - 3000;
  auto* before = g.rt().find<obj_square>(ctrl_world::createBlock(BlockKind::Square, 300, y, 5));
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->destroyY, 3000);
  // Set again after the steps, because only play and the post-game screen are sampled.
  g.ctrl().gameState = 0;
  ASSERT_EQ(sample(g, 90, [](int) { return 30.0; }), 90);
  const double layerH = g.engine->gfx().guiHeight();
  // The switch gives existing objects other depths than creation does: 2250 for the character and
  // 2250 plus the layer's height for a block, against 1750 for a block made later.
  EXPECT_EQ(ch->destroyY, 2250);
  EXPECT_EQ(before->destroyY, 2250 + layerH);
  // Made after the switch: the low-quality depth at creation.
  auto* after = g.rt().find<obj_square>(ctrl_world::createBlock(BlockKind::Square, 600, y, 5));
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->destroyY, 1750);
  // The switch happens once: the mode is on, the test is over.
  sample(g, 300, [](int) { return 10.0; });
  EXPECT_EQ(g.ctrl().fpsTestTimer, 0);
}

TEST_F(LowQualityTest, ASwitchInThePostGameScreenLeavesTheMissingCharacterAlone) {
  Game& g = playing();
  g.step(2);
  g.rt().destroy(scr_player_character());
  // The removal is given a frame to take effect, and the assertion after it makes sure that the
  // switch really meets a game without a character.
  g.step();
  ASSERT_EQ(scr_player_character(), nullptr);
  const double y = g.rt().room.height - 3000;
  auto* block = g.rt().find<obj_square>(ctrl_world::createBlock(BlockKind::Square, 300, y, 5));
  ASSERT_NE(block, nullptr);
  g.ctrl().gameState = 4;
  ASSERT_EQ(sample(g, 90, [](int) { return 30.0; }), 90);
  EXPECT_EQ(block->destroyY, 2250 + g.engine->gfx().guiHeight());
}

TEST_F(LowQualityTest, TheNoticeWaitsForThePostGameScreenAndShowsOnItsThirtyFirstFrame) {
  Game& g = playing();
  obj_ctrl& c = g.ctrl();
  ASSERT_EQ(sample(g, 90, [](int) { return 30.0; }), 90);
  // The wait for the notice starts only in the post-game screen, so its timer stays at 0 however
  // long play goes on.
  sample(g, 200, [](int) { return 30.0; });  // still playing: no notice
  EXPECT_TRUE(notices(g).empty());
  EXPECT_EQ(c.fpsTestNotifyTimer, 0);
  c.gameState = 4;
  sample(g, 30, [](int) { return 60.0; });
  EXPECT_TRUE(notices(g).empty());
  sample(g, 1, [](int) { return 60.0; });
  EXPECT_EQ(notices(g), (std::vector<std::string>{kFpsNotice}));
  // Clearing the flag is what keeps the notice from coming back in the 100 frames that follow.
  EXPECT_EQ(c.fpsTestNotify, 0);
  sample(g, 100, [](int) { return 60.0; });
  EXPECT_EQ(g.engine->messages().shown().size(), 1u);  // once
}

TEST_F(LowQualityTest, NoTestWithTheKeyPresentAfterARoomRestartOrAfterTheSettingsToggle) {
  // The key present, either value: no test at the next start.
  for (double stored : {0.0, 1.0}) {
    // The first game only writes the key. The test is decided at start, so a second launch is
    // needed to see the effect. A stored 0 stops it just as a 1 does.
    Game& g = launch();
    g.start();
    opts::write(opts::kLowQualityMode, stored);
    Game& again = launch();
    again.start();
    EXPECT_EQ(again.ctrl().fpsTestActive, 0) << stored;
    EXPECT_EQ(global.lowQualityMode, static_cast<int>(stored));
    again.ctrl().gameState = 0;
    sample(again, 200, [](int) { return 10.0; });
    EXPECT_EQ(again.ctrl().fpsTestTimer, 0) << stored;
    EXPECT_EQ(iniGet(again), stored);
  }
  // A room restart (Replay, Home) ends the test until the next game start.
  {
    Game& g = fresh();
    // Makes sure the test was armed, or the check after the restart would prove nothing.
    ASSERT_EQ(g.ctrl().fpsTestActive, 1);
    g.rt().roomRestart();
    g.step();
    EXPECT_EQ(g.ctrl().fpsTestActive, 0);
    g.ctrl().gameState = 0;
    EXPECT_EQ(sample(g, 200, [](int) { return 10.0; }), 0);
  }
  // The settings toggle stops it, and its notice.
  {
    Game& g = fresh();
    obj_ctrl& c = g.ctrl();
    c.alarm[10] = -1;
    scr_init_loading_screen(c);
    g.step(2);
    // Set by hand, so that the toggle has a pending notice to cancel.
    c.fpsTestNotify = 1;
    c.settingsMenu = 1;
    scr_init_settings(c);
    // Two taps end in normal quality again, which shows that the toggle itself stops the test,
    // whichever mode is left on.
    g.tap(c.settingsPerformance.X, c.settingsPerformance.Y);
    g.tap(c.settingsPerformance.X, c.settingsPerformance.Y);  // and back to normal quality
    EXPECT_EQ(global.lowQualityMode, 0);
    EXPECT_EQ(c.fpsTestActive, 0);
    EXPECT_EQ(c.fpsTestNotify, 0);
    // The post-game screen is where both sampling and the notice could still happen, and 200
    // frames are enough for either.
    c.gameState = 4;
    EXPECT_EQ(sample(g, 200, [](int) { return 10.0; }), 0);
    EXPECT_TRUE(g.engine->messages().shown().empty());
  }
}

}  // namespace
