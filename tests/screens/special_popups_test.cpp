// The popups after a room restart: the choice, each popup's buttons and Back key with their
// events, the watch-an-ad confirm lock, the consent's writes, the character picture's life, and
// the popup holding everything beneath it.
#include <algorithm>
#include <fstream>
#include <string>

#include "controller/options.h"
#include "controller/special_popups.h"
#include "platform/files/files.h"
#include "platform/gfx/recorder.h"
#include "platform/platform.h"
#include "platform/services/analytics.h"
#include "platform/services/rewarded_video.h"
#include "profile/progression.h"
#include "screen_helpers.h"
#include "services/ads.h"

namespace {

// Runs the real game through a fixture and checks the popups at three levels: which one a restart
// count picks, what each button does to the profile, options and events, and what is drawn or held
// back beneath. SpecialPopups launches twice and swaps in fake analytics and video services, which
// its helpers then query. Tests either call the choice script directly on prepared counts or open
// a popup by index, act with tap() or back(), and read the controller's fields. Loops over cases
// share one game, so each row resets what the previous one may have left.
constexpr const char* kStorePage = "https://store.example.test/tumblecrest";

class SpecialPopups : public GameTest {
 protected:
  // A returning player on the title, with the test doubles for analytics and the video, and a
  // settings override naming the desktop's store page and tracker.
  Game& ready() {
    // Written before the first launch, so the settings are already in place when either launch
    // starts.
    std::ofstream(dir_ / "settings.json")
        << R"({"storePage": {"windows": ")" << kStorePage << R"("}, "analytics": {"trackingId": "UA-test"}})";
    {
      // This launch exists only to leave a profile behind; the tests run in the second launch
      // below.
      Game& first = launch();
      first.start();
    }
    Game& g = title(launch());
    // The current platform is copied and only two members change, so the other services stay as
    // launch() set them up.
    plat::Platform p = plat::sys();
    p.analytics = &analytics_;
    p.ads = &ads_;
    plat::install(p);
    g.rt().addHooks(&ads_);
    analytics_.start("consented");
    g.step();
    return g;
  }
  void TearDown() override {
    // The runtime holds a pointer to ads_, a member of this fixture, so it is taken back before
    // the base class tears down. game_ is null when a test never launched.
    if (game_) game_->rt().removeHooks(&ads_);
    GameTest::TearDown();
  }
  bool sent(const std::string& category, const std::string& action) const {
    return std::any_of(analytics_.events.begin(), analytics_.events.end(),
                       [&](const auto& e) { return e.category == category && e.action == action; });
  }
  void tap(const ui::Button& b) { game().tap(b.X, b.Y); }
  // Takes two frames, one with the key down and one with it up, so two calls in a row count as two
  // separate presses.
  void back() {
    game().engine->input().keyDown(plat::input::Key::Backspace);
    game().step();
    game().engine->input().keyUp(plat::input::Key::Backspace);
    game().step();
  }
  // Skips the choice and its counts. The extra frame lets the popup update and draw once before a
  // test acts on it.
  void open(int index) {
    scr_special_popup_open(game().ctrl(), index);
    game().step();
  }
  // Runs and launches so far such that the restart count is r.
  void setRestarts(double r) {
    // The restart count is runs minus launches: for r = 13 this saves 23 runs and 10 launches.
    DsMap map;
    map.set(ds::kGameLaunches, 10);
    map.set(ds::kGameRuns, 10 + r);
    map.save();
  }
  // The recorder's list keeps growing until clearReleasedTextures(), so a loop must clear it for
  // each row or an earlier row's release would satisfy the check.
  bool released(const char* sprite) {
    const auto& r = game().engine->gfx().releasedTextures();
    return std::find(r.begin(), r.end(), game().engine->gfx().sprite(sprite)) != r.end();
  }
  // Counts sprite calls in the latest recorded frame only, so a test needs setRecording(true) and
  // a step before asking.
  int drawn(const char* sprite) {
    const auto& calls = game().engine->gfx().calls();
    const int id = game().engine->gfx().sprite(sprite);
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const plat::gfx::DrawCall& d) {
      return d.kind == plat::gfx::DrawCall::Kind::Sprite && d.sprite == id;
    }));
  }
  plat::services::FakeAnalytics analytics_;
  plat::services::FakeRewardedVideo ads_;
};

// Calls the choice script with no frame in between, so the alarm can be compared with its exact
// starting value.
TEST_F(SpecialPopups, TheChoice) {
  Game& g = ready();
  obj_ctrl& c = g.ctrl();
  o_game* ad = g.rt().first<o_game>();
  ASSERT_NE(ad, nullptr);
  struct Case {
    const char* name;
    double restarts;
    int boost, cached, rated;
    int index;  // -1: no popup
    bool offerLater;
  };
  // Multiples of 8 offer the video, unless a boost is running. With no video cached (0 or -1) the
  // offer is put on an alarm instead. 13, 40 and 100 ask for a rating until one is given. 40 is on
  // both lists, so the rating wins and a missing video still sets the alarm; 100 is 12 * 8 + 4, so
  // once rated it shows nothing.
  const Case cases[] = {
      {"no restart yet", 0, 0, 1, 0, -1, false},
      {"first restart: consent", 1, 0, 1, 0, kPopupConsent, false},
      {"second restart", 2, 0, 1, 0, -1, false},
      {"eighth with a video", 8, 0, 1, 0, kPopupWatchAd, false},
      {"eighth without a video", 8, 0, 0, 0, -1, true},
      {"eighth after a failed load", 8, 0, -1, 0, -1, true},
      {"sixteenth while the boost runs", 16, 1, 0, 0, -1, false},
      {"twenty-fourth with the boost and a video", 24, 1, 1, 0, -1, false},
      {"thirteenth", 13, 0, 1, 0, kPopupRate, false},
      {"thirteenth after a rating", 13, 0, 1, 1, -1, false},
      {"fortieth with a video: the rate popup wins", 40, 0, 1, 0, kPopupRate, false},
      {"fortieth without a video: rate now, the offer later", 40, 0, 0, 0, kPopupRate, true},
      {"fortieth after a rating: the video", 40, 0, 1, 1, kPopupWatchAd, false},
      {"hundredth", 100, 0, 0, 0, kPopupRate, false},
      {"hundredth after a rating", 100, 0, 1, 1, -1, false},
  };
  for (const Case& k : cases) {
    setRestarts(k.restarts);
    scr_ds_replace_file(ds::kGameFile, ds::kHasRated, k.rated);
    c.doubleShurikens = k.boost;
    global.rewardCached = k.cached;
    // Back to the idle values, so a popup or alarm from the previous row cannot pass for this
    // row's result.
    c.specialPopup = 0;
    c.specialPopupIndex = -1;
    ad->alarm[o_game::kOfferAlarm] = -1;
    scr_post_run_popup_choice(c);
    // specialPopup is only the open flag; specialPopupIndex says which popup, with -1 for none.
    EXPECT_EQ(c.specialPopup, k.index >= 0 ? 1 : 0) << k.name;
    EXPECT_EQ(c.specialPopupIndex, k.index) << k.name;
    EXPECT_EQ(ad->alarm[o_game::kOfferAlarm], k.offerLater ? o_game::kOfferFrames : -1) << k.name;
  }
}

TEST_F(SpecialPopups, TheFirstRoomOfAGameNeverChoosesAndTheFirstRestartDoes) {
  {
    Game& first = launch();
    first.start();
    setRestarts(13);  // the next launch adds one run and one launch: still 13
  }
  Game& g = title(launch());
  // Five frames go past the point where a restarted room would have chosen, so a 0 here means no
  // choice was made, even though 13 is a rating count.
  g.step(5);
  EXPECT_EQ(g.ctrl().specialPopup, 0);
  // The same count one restart later chooses the rate popup.
  scr_ds_replace_file(ds::kGameFile, ds::kGameRuns, scr_ds_check_file(ds::kGameFile, ds::kGameRuns, 0) - 1);
  // After the second launch there are 24 runs and 11 launches. The line above takes one run off
  // and the restart adds it back, so the count is 24 - 11 = 13 again.
  g.rt().roomRestart();
  g.step(3);  // the new room's choice, 2 frames after its creation
  EXPECT_EQ(g.ctrl().specialPopup, 1);
  EXPECT_EQ(g.ctrl().specialPopupIndex, kPopupRate);
}

// Only confirm leaves the game: it opens the store page, records the rating and drops the waiting
// run start. Decline and Back share the Cancel event and leave all three alone.
TEST_F(SpecialPopups, RateButtonsAndBack) {
  Game& g = ready();
  obj_ctrl& c = g.ctrl();
  struct Case {
    const char* name;
    int control;  // 0 confirm, 1 decline, 2 Back
    const char* action;
    bool opens;
  };
  for (const Case& k : {Case{"confirm", 0, "Confirm", true}, Case{"decline", 1, "Cancel", false},
                        Case{"back", 2, "Cancel", false}}) {
    analytics_.events.clear();
    g.engine->gfx().clearReleasedTextures();
    g.engine->device().setUrlMode(plat::device::Device::UrlMode::Record);
    // Opened addresses pile up across the rows, so each row compares with the count at its start.
    const std::size_t urls = g.engine->device().openedUrls().size();
    scr_ds_replace_file(ds::kGameFile, ds::kHasRated, 0);
    open(kPopupRate);
    c.alarm[8] = 50;  // a run start waiting for the popup
    if (k.control == 0) tap(c.specialPopupRateConfirm);
    if (k.control == 1) tap(c.specialPopupRateCancel);
    if (k.control == 2) back();
    EXPECT_EQ(c.specialPopup, 0) << k.name;
    EXPECT_TRUE(sent("Special_Popup_Rate", k.action)) << k.name;
    // -1 is an idle alarm. Confirm must clear it, while the other two must leave the run start
    // pending.
    EXPECT_EQ(c.alarm[8] == -1, k.opens) << k.name;
    EXPECT_EQ(g.engine->device().openedUrls().size(), urls + (k.opens ? 1 : 0)) << k.name;
    EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::kHasRated, 0), k.opens ? 1 : 0) << k.name;
    EXPECT_TRUE(released("spr_settings_background")) << k.name;
    EXPECT_TRUE(released("spr_special_offer_rate_game")) << k.name;
  }
  // Only the first row opens an address, so the last entry is still the one from confirm.
  EXPECT_EQ(g.engine->device().openedUrls().back(), kStorePage);
}

TEST_F(SpecialPopups, WatchAdConfirmLocksWithItsSpinnerAndStaysOpen) {
  Game& g = ready();
  obj_ctrl& c = g.ctrl();
  global.settingsMusic = 0.25;
  global.settingsSoundFX = 0.5;
  ads_.ready = true;
  open(kPopupWatchAd);
  c.alarm[8] = 50;
  tap(c.specialPopupPlayConfirm);
  EXPECT_EQ(ads_.showCalls, 1);
  ASSERT_FALSE(ads_.volumes.empty());
  // The volume is passed on a scale of 100: the sound setting of 0.5 gives 50, where the music
  // setting of 0.25 would give 25.
  EXPECT_DOUBLE_EQ(ads_.volumes.back(), 50);
  EXPECT_TRUE(sent("Special_Popup_Reward_Video", "Confirm"));
  EXPECT_EQ(c.alarm[8], -1);
  // Unlike the rating, confirming here keeps the popup open, though the waiting run start is
  // dropped just the same.
  EXPECT_EQ(c.specialPopup, 1);
  EXPECT_EQ(c.specialPopupPlayTimer, kPlayConfirmLockFrames);

  // Locked: drawn grey under the spinner, and a tap does nothing.
  g.engine->gfx().setRecording(true);
  g.step();
  const int grey = g.engine->gfx().shader("shd_black_and_white");
  const int button = g.engine->gfx().sprite("spr_special_offer_play_ad");
  bool greyButton = false;
  // Sprite and shader must match in the same call, so something else drawn grey does not count as
  // the locked button.
  for (const auto& d : g.engine->gfx().calls())
    greyButton |= d.kind == plat::gfx::DrawCall::Kind::Sprite && d.sprite == button && d.shader == grey;
  EXPECT_TRUE(greyButton);
  EXPECT_EQ(drawn("spr_load_spinner"), 1);
  tap(c.specialPopupPlayConfirm);
  EXPECT_EQ(ads_.showCalls, 1);

  // A video closed early leaves the popup; once the lock has run out the button works again.
  ads_.complete(false);
  g.step(kPlayConfirmLockFrames);
  EXPECT_EQ(c.specialPopup, 1);
  EXPECT_LE(c.specialPopupPlayTimer, 0);
  // One more frame with the timer already run out, because drawn() sees only the latest frame.
  g.step();
  EXPECT_EQ(drawn("spr_load_spinner"), 0);
  tap(c.specialPopupPlayConfirm);
  EXPECT_EQ(ads_.showCalls, 2);
}

// The picture is a sprite made at run time, so whatever closes the popup must free it and set the
// field back to -1. Otherwise each opening would add one more to liveMadeSprites().
TEST_F(SpecialPopups, TheCharacterPictureIsMadeOnceAndGoesOnEveryRoadOut) {
  Game& g = ready();
  obj_ctrl& c = g.ctrl();
  auto& gfx = g.engine->gfx();
  const int before = gfx.liveMadeSprites();
  struct Case {
    const char* name;
    int road;  // 0 close cross, 1 Back, 2 a granted boost
  };
  for (const Case& k : {Case{"close cross", 0}, Case{"back", 1}, Case{"boost", 2}}) {
    analytics_.events.clear();
    gfx.clearReleasedTextures();
    open(kPopupWatchAd);
    const int picture = c.specialOfferPlayAdCharacterSprite;
    ASSERT_GE(picture, 0) << k.name;
    g.step(3);
    EXPECT_EQ(c.specialOfferPlayAdCharacterSprite, picture) << k.name;
    // Exactly one more than the baseline after several frames: the picture is made on opening, not
    // once per frame.
    EXPECT_EQ(gfx.liveMadeSprites(), before + 1) << k.name;
    if (k.road == 0) tap(c.specialPopupPlayCancel);
    if (k.road == 1) back();
    if (k.road == 2) {
      // Granting the boost closes the popup by itself and raises the purchase confirmation. No
      // button was pressed, so no Cancel event is expected in this row.
      scr_double_shurikens_init(1, 60);
      EXPECT_EQ(c.purchaseConfirmation, 1);
      c.purchaseConfirmation = 0;
      c.doubleShurikens = 0;
    }
    EXPECT_EQ(c.specialPopup, 0) << k.name;
    EXPECT_EQ(c.specialOfferPlayAdCharacterSprite, -1) << k.name;
    EXPECT_EQ(gfx.liveMadeSprites(), before) << k.name;
    EXPECT_TRUE(released("spr_special_offer_play_ad")) << k.name;
    EXPECT_EQ(sent("Special_Popup_Reward_Video", "Cancel"), k.road != 2) << k.name;
  }
}

// The option has three states: absent, 0 and 1. A no always writes 0, even where nothing was
// stored, while Back writes nothing and so keeps an absent option absent.
TEST_F(SpecialPopups, ConsentWrites) {
  Game& g = ready();
  obj_ctrl& c = g.ctrl();
  auto& tracker = g.engine->analytics();
  struct Case {
    const char* name;
    int before;   // the option before: -1 absent
    int control;  // 0 yes, 1 no, 2 Back
    const char* action;
    int after;    // -1 absent
    bool tracking;
  };
  const Case cases[] = {
      {"yes", 0, 0, "Confirm", 1, true},
      {"no over an option that was on", 1, 1, "Cancel", 0, false},
      {"no with no option yet", -1, 1, "Cancel", 0, false},
      {"back leaves it on", 1, 2, "Cancel", 1, true},
      {"back leaves it absent", -1, 2, "Cancel", -1, false},
  };
  // The desktop tracker stands in for the real one here, so its start and stop are seen.
  plat::Platform p = plat::sys();
  p.analytics = &tracker;
  plat::install(p);
  for (const Case& k : cases) {
    if (k.before < 0)
      g.engine->files().remove(opts::kFile);
    else
      opts::write(opts::kAnalytics, k.before);
    tracker.start(k.before == 1 ? "UA-test" : "");
    // The option was written straight to the file, so the settings switch is set by hand to agree
    // with it.
    c.settingsAnalyticsOn.Index = k.before == 1 ? 1 : 0;
    // The tracker's log runs on through all rows; the search below starts here so that an earlier
    // answer is not counted.
    const std::size_t logged = tracker.events().size();
    open(kPopupConsent);
    if (k.control == 0) tap(c.specialPopupAnalyticsConfirm);
    if (k.control == 1) tap(c.specialPopupAnalyticsCancel);
    if (k.control == 2) back();
    EXPECT_EQ(c.specialPopup, 0) << k.name;
    EXPECT_EQ(opts::has(opts::kAnalytics), k.after >= 0) << k.name;
    if (k.after >= 0) EXPECT_EQ(opts::readFlag(opts::kAnalytics), k.after) << k.name;
    // The switch has only two positions, so an absent option shows as off, the same as 0.
    EXPECT_EQ(c.settingsAnalyticsOn.Index, k.after == 1 ? 1 : 0) << k.name;
    EXPECT_EQ(tracker.started(), k.tracking) << k.name;
    // The answer goes out through a tracker that was running: the yes is sent before the
    // tracker starts, the no before it stops.
    const auto events = tracker.events();
    const bool answered = std::any_of(events.begin() + static_cast<std::ptrdiff_t>(logged), events.end(),
                                      [&](const auto& e) {
                                        return e.category == "Special_Popup_Analytics" && e.action == k.action;
                                      });
    // In the yes row the option was 0, so the answer is not logged although tracking ends up on.
    // In the row where no replaces 1, it is logged although tracking ends up off.
    EXPECT_EQ(answered, k.before == 1) << k.name;
  }
}

TEST_F(SpecialPopups, NothingBeneathTakesTouchesOrBack) {
  Game& g = ready();
  obj_ctrl& c = g.ctrl();
  // The settings panel open on the title: one Back closes only the popup.
  g.tap(c.uiSettings.X, c.uiSettings.Y);
  ASSERT_EQ(c.settingsMenu, 1);
  open(kPopupRate);
  back();
  EXPECT_EQ(c.specialPopup, 0);
  EXPECT_EQ(c.settingsMenu, 1);
  // A tap on the panel's close cross under the popup does not reach it.
  open(kPopupConsent);
  tap(c.settingsButton);
  EXPECT_EQ(c.settingsMenu, 1);
  // The first Back closes the consent popup, and only the second reaches the settings panel.
  back();
  back();
  EXPECT_EQ(c.settingsMenu, 0);

  // The achievements menu, the same.
  c.achievementMenu = 1;
  open(kPopupRate);
  back();
  EXPECT_EQ(c.specialPopup, 0);
  EXPECT_EQ(c.achievementMenu, 1);
}

TEST_F(SpecialPopups, TheRunStartWaitsAndTheCloseCrossLetsItGo) {
  Game& g = ready();
  obj_ctrl& c = g.ctrl();
  landOnTitle(g);
  open(kPopupWatchAd);
  // Due on the very next frame, yet 30 frames later the alarm is still above 0 and the title still
  // shows: an open popup holds the run start.
  c.alarm[8] = 1;
  g.step(30);
  EXPECT_EQ(c.gameState, 3);
  EXPECT_GT(c.alarm[8], 0);
  tap(c.specialPopupPlayCancel);
  g.step();
  // Closing by the cross keeps the alarm, so the run starts within a frame or so. Confirm would
  // have cleared it.
  EXPECT_NE(c.gameState, 3);
}

TEST_F(SpecialPopups, DrawnOverTheLoadingScreenWithTheirArt) {
  Game& g = ready();
  obj_ctrl& c = g.ctrl();
  g.engine->gfx().setRecording(true);
  struct Case {
    int index;
    const char* pictures[4];
  };
  const Case cases[] = {
      {kPopupRate, {"spr_special_offer_rate_top_text", "spr_special_offer_rate_middle_text",
                    "spr_special_offer_rate_game", "spr_special_offer_rate_game_no"}},
      {kPopupWatchAd, {"spr_special_offer_play_ad_text", "spr_special_offer_play_ad", "spr_settings_x",
                       "spr_special_offer_shuriken"}},
      {kPopupConsent, {"spr_special_offer_analytics_text", "spr_special_offer_analytics_yes",
                       "spr_special_offer_analytics_no", "spr_settings_background"}},
  };
  c.loadingScreen = 1;
  for (const Case& k : cases) {
    open(k.index);
    for (const char* p : k.pictures) EXPECT_GE(drawn(p), 1) << k.index << " " << p;
    // The popup comes after the loading screen's panel.
    const auto& calls = g.engine->gfx().calls();
    const int loading = g.engine->gfx().sprite("spr_loading_screen_background");
    const int panel = g.engine->gfx().sprite("spr_settings_background");
    // lastLoading is overwritten at every match while firstPanel stops at its first. The
    // comparison then means that no loading panel is drawn after the popup's panel.
    std::ptrdiff_t lastLoading = -1, firstPanel = -1;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].sprite == loading) lastLoading = static_cast<std::ptrdiff_t>(i);
      if (calls[i].sprite == panel && firstPanel < 0) firstPanel = static_cast<std::ptrdiff_t>(i);
    }
    EXPECT_LT(lastLoading, firstPanel) << k.index;
    scr_special_popup_close(c);
  }
  // No frame has run since the last close, so this still reads the consent popup's frame and shows
  // that the video popup's art did not carry over.
  EXPECT_EQ(drawn("spr_special_offer_shuriken"), 0);
}

}  // namespace
