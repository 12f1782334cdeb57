// The whole game played end to end by one scripted player over one data directory, through
// touches and keys, with a fixed seed: each step starts where the one before left the game.
// Windowed (TUMBLECREST_TOUR=1 or TUMBLECREST_UPDATE_DOCS=1), the same play draws with the
// real renderer and leaves a picture at the end of each step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "support/whole_game.h"
#include "support/whole_game_climb.h"
#include "support/whole_game_menus.h"

namespace {

bool envIs(const char* name, const char* value) {
  const char* v = std::getenv(name);
  return v && std::string(v) == value;
}

// Headless, and in a window with a picture at each step's end: the pictures go to tour/ in the
// build folder (wherever the test is run from), or to docs/tour/ when TUMBLECREST_UPDATE_DOCS=1.
void playTheWholeGame(bool windowed) {
  TempDir temp;
  support::WholeGame g;
  g.dataDir = temp.path;
  g.windowed = windowed;
  std::filesystem::path pictures;
  if (windowed) {
    pictures = envIs("TUMBLECREST_UPDATE_DOCS", "1") ? std::filesystem::path(TUMBLECREST_SOURCE_DIR) / "docs/tour"
                                                      : std::filesystem::path(TUMBLECREST_BUILD_DIR) / "tour";
    std::filesystem::create_directories(pictures);
    g.onStepEnd = [&](const std::string& step) {
      const std::string file = (pictures / (step + ".png")).string();
      EXPECT_TRUE(g.engine->writeScreenshot(file)) << file;
    };
  }
  ASSERT_TRUE(g.launch()) << g.engine->error();
  ASSERT_NO_FATAL_FAILURE(support::playFirstLaunch(g));
  ASSERT_NO_FATAL_FAILURE(support::climbFirstZone(g));
  ASSERT_NO_FATAL_FAILURE(support::climbToTheEndlessTop(g));
  ASSERT_NO_FATAL_FAILURE(support::endTheRuns(g));
  ASSERT_TRUE(support::waitForTitle(g));
  ASSERT_NO_FATAL_FAILURE(support::stepStore(g));
  ASSERT_NO_FATAL_FAILURE(support::stepAchievements(g));
  ASSERT_NO_FATAL_FAILURE(support::stepSettings(g));
  ASSERT_NO_FATAL_FAILURE(support::stepPopupsAndShare(g));
  ASSERT_NO_FATAL_FAILURE(support::stepRelaunch(g));
  g.quit();
}

TEST(WholeGame, PlayedEndToEnd) { playTheWholeGame(false); }

TEST(WholeGame, TourInAWindow) {
  if (!envIs("TUMBLECREST_TOUR", "1") && !envIs("TUMBLECREST_UPDATE_DOCS", "1"))
    GTEST_SKIP() << "set TUMBLECREST_TOUR=1 (or TUMBLECREST_UPDATE_DOCS=1) to play the tour in a window";
  playTheWholeGame(true);
}

}  // namespace
