// The ad controller (every result code, the reload, the deferred offer, its life across room
// restarts), the video's volume, the leaderboard post and the rate link, per system.
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "controller/fixture.h"
#include "controller/special_popups.h"
#include "platform/platform.h"
#include "platform/services/game_service.h"
#include "platform/services/rewarded_video.h"
#include "services/ads.h"
#include "services/leaderboard.h"

namespace {

using plat::device::OsType;
namespace ps = plat::services;

// Test fixture that swaps the video and the game service for doubles. The doubles are members here
// while the game belongs to the base class, so they are destroyed before the base's members. That
// is why TearDown() must unhook them while the game still exists.
class AdsAndLinks : public GameTest {
 protected:
  // A game past its start, with the test doubles for the video and the game service. The
  // settings override (when given) is written before the launch.
  Game& ready(const std::string& settings = "", GameOptions o = {}) {
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // launch() runs.
    if (!settings.empty()) std::ofstream(dir_ / "settings.json") << settings;
    Game& g = launch(o);
    // The current platform is copied and only two pointers are replaced, so the other services
    // stay as launch() set them. This has to happen before start(), because the game start already
    // asks for a video load and that request must reach ads_.
    plat::Platform p = plat::sys();
    p.ads = &ads_;
    p.gameService = &service_;
    plat::install(p);
    g.rt().addHooks(&ads_);
    g.rt().addHooks(&service_);
    g.start();
    g.ctrl().loadingScreen = 0;
    g.step();
    return g;
  }
  void TearDown() override {
    // Tests that run a table of systems reset game_ at the end of each row, so there may be no
    // game left to unhook from here.
    if (game_) {
      game_->rt().removeHooks(&ads_);
      game_->rt().removeHooks(&service_);
    }
    GameTest::TearDown();
  }
  // Looked up on each call instead of being kept, because a game restart replaces the instance
  // while a room restart keeps it.
  o_game* ad() { return game().rt().first<o_game>(); }
  ps::FakeRewardedVideo ads_;
  ps::FakeGameService service_;
};

TEST_F(AdsAndLinks, EveryResultCode) {
  Game& g = ready();
  obj_ctrl& c = g.ctrl();
  struct Case {
    const char* name;
    plat::json result;
    int cached;    // rewardCached after
    bool reload;   // alarm 2 armed
    bool granted;  // the boost
  };
  // Codes and the reward flag count only as numbers: the texts "614" and "1" change nothing, and
  // neither does a result that is not an object. Only 615 arms the reload, and only 619 with a
  // numeric 1 grants the boost.
  const Case cases[] = {
      {"loaded", {{"type", 614}}, 1, false, false},
      {"failed", {{"type", 615}}, -1, true, false},
      {"completed with the reward", {{"type", 619}, {"rewarded", 1}}, 0, false, true},
      {"completed without it", {{"type", 619}, {"rewarded", 0}}, 0, false, false},
      {"completed, reward flag as text", {{"type", 619}, {"rewarded", "1"}}, 0, false, false},
      {"completed without a flag", {{"type", 619}}, 0, false, false},
      {"shown", {{"type", 613}}, 0, false, false},
      {"ended", {{"type", 616}}, 0, false, false},
      {"clicked", {{"type", 617}}, 0, false, false},
      {"type as text", {{"type", "614"}}, 0, false, false},
      {"unknown code", {{"type", 999}}, 0, false, false},
      {"no type", {{"rewarded", 1}}, 0, false, false},
      {"not an object", plat::json::array({614}), 0, false, false},
  };
  for (const Case& k : cases) {
    // All rows share one game, so everything a row can change is put back first, including the
    // boost stored in the game file. Otherwise the granted row would leave its boost and closed
    // popup to the rows after it.
    global.rewardCached = 0;
    ad()->alarm[o_game::kReloadAlarm] = -1;
    scr_ds_replace_file(ds::kGameFile, ds::kDoubleShurikens, 0);
    c.doubleShurikens = 0;
    c.purchaseConfirmation = 0;
    c.specialPopup = 1;
    c.specialPopupIndex = kPopupWatchAd;
    // The result is only queued here; the step delivers it to the controller.
    g.rt().postAsync({plat::AsyncKind::Ad, k.result});
    g.step();
    EXPECT_EQ(global.rewardCached, k.cached) << k.name;
    // An idle alarm is -1. Only the sign is checked, so the test does not depend on how far the
    // alarm has already counted.
    EXPECT_EQ(ad()->alarm[o_game::kReloadAlarm] > 0, k.reload) << k.name;
    EXPECT_EQ(c.doubleShurikens, k.granted ? 1 : 0) << k.name;
    EXPECT_EQ(c.purchaseConfirmation, k.granted ? 1 : 0) << k.name;
    EXPECT_EQ(c.specialPopup, k.granted ? 0 : 1) << k.name;  // the reward closes the offer
  }
}

TEST_F(AdsAndLinks, TheReloadRepeatsWithoutLimitAndSurvivesARestart) {
  Game& g = ready(R"({"ads": {"rewardedUnit": {"windows": "desktop-unit"}}})");
  ASSERT_EQ(ads_.loads, std::vector<std::string>{"desktop-unit"});  // the game start's load
  const int id = ad()->id;
  ads_.answerLoad(false);
  g.step();
  EXPECT_EQ(global.rewardCached, -1);
  for (int attempt = 2; attempt <= 4; ++attempt) {
    // The wait is counted to the frame. The step that delivered the failure is the first, then
    // come kRetryFrames - 100, the restart's step, 97 and a last one: 1 + (kRetryFrames - 100) + 1
    // + 97 + 1 = kRetryFrames. The load must appear on that last step and not one earlier.
    g.step(o_game::kRetryFrames - 100);
    // A Home or Replay in the middle of the wait does not lose it.
    g.rt().roomRestart();
    g.step();
    EXPECT_EQ(g.rt().count<o_game>(), 1);
    EXPECT_EQ(ad()->id, id);
    g.step(97);
    EXPECT_EQ(ads_.loads.size(), static_cast<std::size_t>(attempt - 1));
    g.step();
    ASSERT_EQ(ads_.loads.size(), static_cast<std::size_t>(attempt));
    ads_.answerLoad(false);
    g.step();
  }
  ads_.answerLoad(true);
  // Longer than a full retry wait, so an alarm still armed after the success would show up as a
  // fifth load.
  g.step(o_game::kRetryFrames + 10);
  EXPECT_EQ(global.rewardCached, 1);
  EXPECT_EQ(ads_.loads.size(), 4u);  // loaded: no further attempt

  // A game restart ends it with everything else; the new game has a new one.
  g.rt().gameRestart();
  g.step();
  ASSERT_EQ(g.rt().count<o_game>(), 1);
  EXPECT_NE(ad()->id, id);
  // The wait for a retry belongs to the old instance and is not carried into the new game.
  EXPECT_EQ(ad()->alarm[o_game::kReloadAlarm], -1);
}

TEST_F(AdsAndLinks, TheDeferredOfferWaitsForAVideoAndTheTitle) {
  Game& g = ready();
  obj_ctrl& c = g.ctrl();
  global.rewardCached = 0;
  // The rate popup is left open on purpose: as long as its index stays, the video offer has not
  // opened.
  scr_special_popup_open(c, kPopupRate);
  scr_rewarded_video_offer_later();
  struct Wait {
    const char* name;
    int state;
    int cached;
  };
  // Not loaded yet on the title; loaded, but a run, then the store.
  for (const Wait& w : {Wait{"loading", 3, 0}, Wait{"in a run", 0, 1}, Wait{"in the store", 2, 1}}) {
    global.rewardCached = w.cached;
    c.gameState = w.state;
    // One full interval, so the alarm runs out in each row. Finding it above zero afterwards means
    // it was armed again because the offer could not open yet.
    g.step(o_game::kOfferFrames);
    EXPECT_EQ(c.specialPopupIndex, kPopupRate) << w.name;
    EXPECT_GT(ad()->alarm[o_game::kOfferAlarm], 0) << w.name;
  }
  // A Replay in the meantime: the offer is still there in the new room.
  g.rt().roomRestart();
  g.step();
  // The controller is fetched again because c refers to the one from before the restart. Its
  // loading screen has to be cleared again too.
  obj_ctrl& next = g.ctrl();
  next.loadingScreen = 0;
  ASSERT_GT(ad()->alarm[o_game::kOfferAlarm], 0);
  global.rewardCached = 1;
  next.gameState = 3;
  scr_special_popup_open(next, kPopupRate);
  g.step(o_game::kOfferFrames);
  EXPECT_EQ(next.specialPopup, 1);
  EXPECT_EQ(next.specialPopupIndex, kPopupWatchAd);  // in place of the rate popup
  EXPECT_EQ(ad()->alarm[o_game::kOfferAlarm], -1);   // done once it has opened
}

TEST_F(AdsAndLinks, APlacedCopyFindsTheLivingOneAndGoes) {
  Game& g = ready();
  const int id = ad()->id;
  // The duplicate ends itself during creation. The pointer is read at once, before another step
  // could dispose of the dead instance.
  o_game* copy = g.rt().create<o_game>(0, 0, 0);
  EXPECT_FALSE(copy->alive());
  EXPECT_EQ(g.rt().count<o_game>(), 1);
  EXPECT_EQ(ad()->id, id);
}

TEST_F(AdsAndLinks, TheVideoPlaysAtTheLouderOfTheTwoVolumes) {
  Game& g = ready();
  (void)g;
  ads_.ready = true;
  // Settings run from 0 to 1 and the video's volume from 0 to 100, so 0.2 and 0.9 give 90. With
  // both at zero the video still plays, silently.
  for (auto [music, sfx, want] : {std::tuple{0.2, 0.9, 90.0}, std::tuple{0.6, 0.1, 60.0}, std::tuple{0.0, 0.0, 0.0}}) {
    global.settingsMusic = music;
    global.settingsSoundFX = sfx;
    const int shows = ads_.showCalls;
    scr_launch_rewarded_video();
    ASSERT_FALSE(ads_.volumes.empty());
    EXPECT_DOUBLE_EQ(ads_.volumes.back(), want);
    EXPECT_EQ(ads_.showCalls, shows + 1);
  }
}

TEST_F(AdsAndLinks, ScoresPerSystemOnlyWhenSignedIn) {
  struct Case {
    const char* name;
    OsType os;
    const char* settings;
    bool signedIn;
    double score;  // -1: never finished a run
    const char* board;  // nullptr: nothing posted
  };
  const Case cases[] = {
      {"android", OsType::Android, R"({"leaderboard": {"android": "CgkI-board"}})", true, 320, "CgkI-board"},
      {"android signed out", OsType::Android, R"({"leaderboard": {"android": "CgkI-board"}})", false, 320, nullptr},
      {"android without a board", OsType::Android, "", true, 320, nullptr},
      {"ios", OsType::iOS, "", true, 150, kIosLeaderboard},
      {"ios, no run finished yet", OsType::iOS, "", true, -1, kIosLeaderboard},
      {"desktop, shipped settings", OsType::Windows, "", true, 150, nullptr},
      {"desktop naming a board", OsType::Windows, R"({"leaderboard": {"windows": "local"}})", true, 150, "local"},
  };
  for (const Case& k : cases) {
    // ready() writes the file only for a non-empty override, so rows with the shipped settings
    // need any earlier file gone.
    std::filesystem::remove(dir_ / "settings.json");
    ready(k.settings, GameOptions{k.os});
    service_.setSignedIn(k.signedIn);
    // A score of -1 skips the write. The game file then has no score and the post is expected to
    // carry 0.
    if (k.score >= 0) scr_ds_replace_file(ds::kGameFile, ds::kScore, k.score);
    // The double outlives each row's game, so posts from earlier rows or from the launch are
    // dropped before the call under test.
    service_.scorePosts.clear();
    scr_post_scores();
    if (!k.board) {
      EXPECT_TRUE(service_.scorePosts.empty()) << k.name;
    } else {
      ASSERT_EQ(service_.scorePosts.size(), 1u) << k.name;
      EXPECT_EQ(service_.scorePosts[0].first, k.board) << k.name;
      EXPECT_EQ(service_.scorePosts[0].second, k.score < 0 ? 0 : k.score) << k.name;
    }
    // The game goes first, then its folder, so it cannot write into the next row's data. The
    // folder is made again because the next launch expects it.
    game_.reset();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
}

TEST_F(AdsAndLinks, TheRateLinkPerSystemAlwaysSavesTheRating) {
  struct Case {
    const char* name;
    OsType os;
    const char* settings;
    const char* opened;  // nullptr: nothing opened
  };
  const Case cases[] = {
      {"android", OsType::Android, R"({"storePage": {"android": "https://play.example.test/app"}})",
       "https://play.example.test/app"},
      {"ios", OsType::iOS, R"({"storePage": {"ios": "https://apps.example.test/app"}})",
       "https://apps.example.test/app"},
      {"android without a page", OsType::Android, "", nullptr},
      {"desktop, shipped settings", OsType::Windows, "", nullptr},
      {"desktop naming a page", OsType::Windows, R"({"storePage": {"windows": "http://example.test/rate"}})",
       "http://example.test/rate"},
      {"a page the opener refuses", OsType::Android, R"({"storePage": {"android": "file:///etc/passwd"}})",
       nullptr},
      {"a page with a blank", OsType::iOS, R"({"storePage": {"ios": "https://a.test/x y"}})", nullptr},
  };
  for (const Case& k : cases) {
    std::filesystem::remove(dir_ / "settings.json");
    Game& g = ready(k.settings, GameOptions{k.os});
    // Opening the page and saving the rating are independent: with no page set, or with an address
    // the opener refuses, nothing opens but the rating is still stored.
    scr_launch_store();
    const auto& urls = g.engine->device().openedUrls();
    if (!k.opened) {
      EXPECT_TRUE(urls.empty()) << k.name;
    } else {
      ASSERT_EQ(urls.size(), 1u) << k.name;
      EXPECT_EQ(urls[0], k.opened) << k.name;
    }
    // Checked outside the branch, so it holds for the rows where nothing was opened as well.
    EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::kHasRated, 0), 1) << k.name;
    game_.reset();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
}

}  // namespace
