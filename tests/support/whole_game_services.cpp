// Steps 7 to 9 of the whole game: the settings with the cloud road against a local HTTPS peer,
// the popups of the room restarts with the share and the reminders, and the launch that finds
// everything where the last one left it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/global.h"
#include "controller/options.h"
#include "peer/backend_peer.h"
#include "peer/peer.h"
#include "platform/audio/audio.h"
#include "platform/files/files.h"
#include "platform/gfx/image.h"
#include "platform/services/analytics.h"
#include "platform/services/notifications.h"
#include "platform/services/share_sheet.h"
#include "profile/save_map.h"
#include "support/ui_taps.h"
#include "support/whole_game_menus.h"
#include "world/character.h"

namespace support {

namespace {

constexpr const char* kGameId = "GAMEWHOLE0000001";
constexpr const char* kGameKey = "WHOLEKEY00000001";
constexpr const char* kAdUnit = "desktop-unit";
constexpr const char* kTrackingId = "UA-WHOLE-1";
constexpr const char* kStorePage = "https://store.example.test/tumblecrest";
constexpr long kScreenFrames = 600;
constexpr int kNetMs = 1;  // a frame's wait for real HTTPS answers

// What every game start writes, so a loaded or relaunched profile differs only there.
const std::set<std::string> kStartWrites = {ds::kGameLaunches, ds::kGameRuns,  ds::kStartingStage, "belt_0",
                                            "clothes_0",       ds::kSixHoursEnd, ds::kOneDayEnd,    ds::kThreeDaysEnd};

plat::files::ValueMap profileNow() {
  DsMap map;
  return map.map();
}

double option(WholeGame& g, const opts::Key& k) {
  return g.engine->files().iniReadReal(opts::kFile, opts::kSection, k.name, -99);
}

// The data directory's settings override, merged with what is there already.
void writeOverride(const std::filesystem::path& dir, const nlohmann::json& add) {
  const auto path = dir / "settings.json";
  nlohmann::json s = nlohmann::json::object();
  if (std::ifstream in(path); in) s = nlohmann::json::parse(in, nullptr, false);
  if (!s.is_object()) s = nlohmann::json::object();
  s.merge_patch(add);
  std::ofstream(path) << s.dump(2);
}

bool openSettings(WholeGame& g) {
  obj_ctrl& c = *g.ctrl();
  tapButton(g, c.uiSettings);
  g.frames(20);
  return c.settingsMenu == 1;
}
bool closeSettings(WholeGame& g) {
  obj_ctrl& c = *g.ctrl();
  tapButton(g, c.settingsButton);
  return framesUntil(g, [&] { return c.settingsMenu == 0; }, kScreenFrames);
}

// Taps a cloud button and follows the loading screen of this controller until it has closed
// (or the game restarted after a load); the captions it showed, in order, without repeats.
std::vector<int> cloudRoad(WholeGame& g, const ui::Button& button) {
  obj_ctrl& c = *g.ctrl();
  const int id = c.id;
  std::vector<int> captions;
  tapButton(g, button);
  auto note = [&] {
    obj_ctrl* now = g.ctrl();
    if (!now || now->id != id) return true;
    if (now->loadingScreen == 1 && (captions.empty() || captions.back() != now->loadingScreenTextTop))
      captions.push_back(now->loadingScreenTextTop);
    return now->loadingScreen == 0 && !captions.empty();
  };
  EXPECT_TRUE(framesUntil(g, note, 12000, kNetMs)) << "the loading screen never closed";
  return captions;
}

struct Shown {
  std::vector<std::vector<int>> owned;  // per tab and catalogue position, as the store shows it
  int clothing = -2, mask = -2, belt = -2;  // the title figure
  int level = 0;
  double best = -1;
  double soundFX = -1, music = -1;
  int analytics = -1, reminders = -1, lowQuality = -1;
};

// What the screens show of the profile and the options: the store's owned marks, the figure,
// the level, the best height, the settings panel.
Shown readScreens(WholeGame& g) {
  Shown s;
  obj_ctrl& c = *g.ctrl();
  EXPECT_TRUE(tapRoomButton(g, c.storeButton));
  framesUntil(g, [&] { return c.storeScrollExpand > 0.99 && c.pedistalScaleX == 1; }, kScreenFrames);
  for (std::size_t w = 0; w < 3; ++w)
    s.owned.emplace_back(c.storeOwnedDisplay[w].begin(), c.storeOwnedDisplay[w].begin() + c.storeNumber[w]);
  tapButton(g, c.storeBack);
  EXPECT_TRUE(waitForTitle(g));
  if (const obj_character* ch = g.engine->runtime().first<obj_character>()) {
    s.clothing = ch->clothingID;
    s.mask = ch->maskID;
    s.belt = ch->beltID;
  }
  s.level = c.levelDisplay;
  s.best = scr_ds_check_file(ds::kGameFile, ds::kScore, -1);  // the title sign's best height
  EXPECT_TRUE(openSettings(g));
  s.soundFX = global.settingsSoundFX;
  s.music = global.settingsMusic;
  s.analytics = c.settingsAnalyticsOn.Index;
  s.reminders = c.settingsNotifications.Index;
  s.lowQuality = c.settingsPerformance.Index;
  EXPECT_TRUE(closeSettings(g));
  EXPECT_TRUE(waitForTitle(g));
  return s;
}

}  // namespace

// ---- 7. settings and the cloud ----

void stepSettings(WholeGame& g) {
  ASSERT_TRUE(waitForTitle(g)) << "the settings step starts on the title";
  auto web = std::make_unique<peer::Peer>();
  auto backend = std::make_unique<peer::BackendPeer>(*web, kGameId, kGameKey);
  writeOverride(g.dataDir, {{"backend", {{"host", backend->host()}, {"gameId", kGameId}, {"gameKey", kGameKey}}},
                            {"net", {{"caFile", web->caFile()}}},
                            {"ads", {{"rewardedUnit", {{"windows", kAdUnit}}}}},
                            {"analytics", {{"trackingId", kTrackingId}}},
                            {"storePage", {{"windows", kStorePage}}}});
  ASSERT_TRUE(g.launch());
  ASSERT_TRUE(waitForTitle(g));
  obj_ctrl* c = g.ctrl();

  // Both sliders: the values follow the thumb, reach the mixer and are written at the lift.
  ASSERT_TRUE(openSettings(g));
  ASSERT_TRUE(dragSlider(g, c->settingsSoundFX, global.settingsSoundFX, 0.6));
  EXPECT_NEAR(global.settingsSoundFX, 0.6, 0.02);
  EXPECT_NEAR(option(g, opts::kSoundFX), global.settingsSoundFX, 1e-9);
  ASSERT_TRUE(dragSlider(g, c->settingsMusic, global.settingsMusic, 0.35));
  EXPECT_NEAR(global.settingsMusic, 0.35, 0.02);
  EXPECT_NEAR(option(g, opts::kMusic), global.settingsMusic, 1e-9);
  EXPECT_NEAR(g.engine->audio().groupGain(plat::audio::kMusicGroup), global.settingsMusic, 1e-9);
  EXPECT_NEAR(option(g, opts::kSoundFX), 0.6, 0.02) << "the music slider moved the sound one";

  // Each toggle flips, is written, and flips back.
  const int analytics = c->settingsAnalyticsOn.Index;
  tapButton(g, c->settingsAnalyticsOn);
  EXPECT_EQ(c->settingsAnalyticsOn.Index, 1 - analytics);
  EXPECT_EQ(option(g, opts::kAnalytics), 1 - analytics);
  EXPECT_EQ(g.engine->analytics().started(), analytics == 0);
  tapButton(g, c->settingsAnalyticsOn);
  EXPECT_EQ(option(g, opts::kAnalytics), analytics);
  EXPECT_EQ(g.engine->analytics().started(), analytics == 1);

  ASSERT_EQ(c->settingsNotifications.Index, 1) << "reminders are on from the start";
  tapButton(g, c->settingsNotifications);
  EXPECT_EQ(option(g, opts::kPushNotifications), 0);
  EXPECT_TRUE(g.engine->notifications().pending().empty()) << "reminders off cancels them";
  tapButton(g, c->settingsNotifications);
  EXPECT_EQ(option(g, opts::kPushNotifications), 1);
  EXPECT_TRUE(framesUntil(g, [&] { return g.engine->notifications().pending().size() == 4; }, 3000, kNetMs))
      << "reminders on schedules four from the service's time";

  // Low-quality mode on and off, whichever it is now (a slow window may have switched it on).
  for (int flip = 0; flip < 2; ++flip) {
    const int was = c->settingsPerformance.Index;
    tapButton(g, c->settingsPerformance);
    EXPECT_EQ(c->settingsPerformance.Index, 1 - was);
    EXPECT_EQ(global.lowQualityMode, 1 - was);
    EXPECT_EQ(option(g, opts::kLowQualityMode), 1 - was);
  }

  // Cloud save: sign-in, login, the upload; the peer holds the profile whole.
  EXPECT_EQ(cloudRoad(g, c->settingsCloudSave), (std::vector<int>{100, 104}));
  const auto stored = backend->record("key", global.OurId);
  ASSERT_TRUE(stored.has_value()) << "no cloud record for " << global.OurId;
  const auto saved = plat::files::mapFromJson(stored->value("GameData", ""));
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(*saved, profileNow());
  ASSERT_TRUE(closeSettings(g));
  ASSERT_TRUE(waitForTitle(g));

  // A run changes the profile; the cloud load brings the saved copy back and starts again.
  ASSERT_TRUE(playShortRun(g));
  ASSERT_TRUE(goHome(g));
  ASSERT_NE(profileNow(), *saved);
  c = g.ctrl();
  ASSERT_TRUE(openSettings(g));
  const std::vector<int> load = cloudRoad(g, c->settingsCloudLoad);
  EXPECT_EQ(load, (std::vector<int>{99, 103}));
  ASSERT_TRUE(waitForTitle(g)) << "the game did not start again after the load";
  const auto now = profileNow();
  for (const auto& [key, value] : *saved) {
    if (kStartWrites.count(key)) continue;
    EXPECT_EQ(now.count(key) ? now.at(key) : plat::files::Value{-1.0}, value) << key;
  }
  for (const auto& [key, value] : now) {
    if (kStartWrites.count(key)) continue;
    EXPECT_TRUE(saved->count(key)) << key << " was not in the saved copy";
  }

  // The peer goes down while the player is logged in (a save logs this new game in): each
  // cloud button still closes its loading screen, on its failure.
  c = g.ctrl();
  ASSERT_TRUE(openSettings(g));
  EXPECT_EQ(cloudRoad(g, c->settingsCloudSave), (std::vector<int>{100, 104}));
  backend.reset();
  web.reset();
  std::vector<int> failed = cloudRoad(g, c->settingsCloudSave);
  ASSERT_FALSE(failed.empty());
  EXPECT_EQ(failed.back(), 101) << "a failed save ends on its caption";
  EXPECT_EQ(g.ctrl()->id, c->id);
  failed = cloudRoad(g, c->settingsCloudLoad);
  ASSERT_FALSE(failed.empty());
  EXPECT_EQ(failed.back(), 102) << "a failed load ends on its caption";
  EXPECT_EQ(g.ctrl()->id, c->id) << "a failed load restarted the game";
  ASSERT_TRUE(closeSettings(g));
  ASSERT_TRUE(waitForTitle(g));
  // The peer's authority went with it: later launches keep the address but trust the system's.
  writeOverride(g.dataDir, {{"net", {{"caFile", nullptr}}}});
  g.stepEnded("settings");
}

// ---- 8. popups, share, reminders ----

void stepPopupsAndShare(WholeGame& g) {
  ASSERT_TRUE(waitForTitle(g)) << "the popups step starts on the title";
  EXPECT_EQ(global.rewardCached, 1) << "the desktop ad unit's clip is loaded";

  // A running boost (the title's badge) holds the video offer back until its hour is over, and
  // a spent one is cleared only by a run: the player comes back after it and plays.
  if (g.ctrl()->doubleShurikens == 1 && !answeredPopups(g).watchAd) {
    const double end = g.ctrl()->doubleShurikenEndTime;
    ASSERT_GT(end, g.engine->clock().now());
    g.clockStart = end + 60;
    ASSERT_TRUE(g.launch());
    ASSERT_TRUE(waitForTitle(g));
    ASSERT_TRUE(playShortRun(g));
    EXPECT_EQ(g.ctrl()->doubleShurikens, 0) << "the spent boost was not cleared by the run";
    ASSERT_TRUE(goHome(g));
  }

  // Short runs and Home until every popup a restart brings has been answered: the video offer
  // at every eighth restart, the rate request at the 13th (or, past it, the 40th).
  bool shared = false;
  for (int run = 0; run < 48 && !(answeredPopups(g).watchAd && answeredPopups(g).rate); ++run) {
    ASSERT_TRUE(playShortRun(g)) << "run " << run;
    obj_ctrl& c = *g.ctrl();
    if (!shared) {
      const auto folder = g.dataDir / plat::services::DesktopShareSheet::kFolder;
      tapButton(g, c.postGameShare);
      EXPECT_TRUE(framesUntil(g, [&] { return c.shareWaiting == 0 && g.engine->share().finished(); }, kScreenFrames));
      const auto png = g.engine->share().lastSaved();
      EXPECT_EQ(png.parent_path(), folder);
      plat::gfx::Image pic;
      EXPECT_TRUE(plat::gfx::loadPng(png.string(), pic)) << png;
      EXPECT_EQ(pic.width, 1080);
      EXPECT_EQ(pic.height, 1080);
      shared = true;
    }
    ASSERT_TRUE(goHome(g)) << "run " << run;
  }
  EXPECT_GE(answeredPopups(g).consent + g.consentAnsweredInPlay, 1) << "the consent question of an early restart";
  EXPECT_GE(answeredPopups(g).watchAd, 1);
  EXPECT_EQ(answeredPopups(g).rate, 1) << "the rate request comes once, and never after a rating";
  EXPECT_EQ(option(g, opts::kAnalytics), 1) << "consent given";
  EXPECT_TRUE(g.engine->analytics().started());
  const auto& urls = g.engine->device().openedUrls();
  EXPECT_NE(std::find(urls.begin(), urls.end(), kStorePage), urls.end()) << "the rate link opened no store page";
  EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::kHasRated, 0), 1);

  // The reminders this launch scheduled, as the desktop keeps them.
  const auto pending = g.engine->notifications().pending();
  std::vector<std::string> tags;
  for (const auto& n : pending) tags.push_back(n.tag);
  ASSERT_EQ(tags, (std::vector<std::string>{"oneHour", "sixHours", "oneDay", "threeDays"}));
  const double oneDay = pending[2].at;
  EXPECT_NEAR(oneDay - g.engine->clock().now(), 86400, 3600);

  // A day later the player opens the one-day reminder: the launch grants the boost.
  g.clockStart = oneDay + 60;
  ASSERT_TRUE(g.launch("oneDay"));
  obj_ctrl& c = *g.ctrl();
  ASSERT_TRUE(framesUntil(g, [&] { return c.pushHasHappened == 1; }, 60)) << "the opened reminder did not arrive";
  EXPECT_EQ(c.doubleShurikens, 1);
  EXPECT_EQ(c.purchaseConfirmation, 1);
  EXPECT_EQ(c.purchaseConfirmationIsReward, 1);
  EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::kDoubleShurikensEnd, -1), oneDay + 60 + 3600);
  ASSERT_TRUE(framesUntil(g, [&] { return c.loadingScreen == 0; }, 2000));
  tapButton(g, c.purchaseConfirmationExit);
  EXPECT_EQ(c.purchaseConfirmation, 0);
  ASSERT_TRUE(waitForTitle(g));
  g.stepEnded("popups");
}

// ---- 9. quit and launch again ----

void stepRelaunch(WholeGame& g) {
  ASSERT_TRUE(waitForTitle(g)) << "the relaunch step starts on the title";
  const Shown before = readScreens(g);
  const auto profile = profileNow();
  g.quit();
  ASSERT_TRUE(g.launch());
  ASSERT_TRUE(waitForTitle(g));
  const Shown after = readScreens(g);
  EXPECT_EQ(after.owned, before.owned) << "owned items and belts";
  EXPECT_EQ(after.clothing, before.clothing);
  EXPECT_EQ(after.mask, before.mask);
  EXPECT_EQ(after.belt, before.belt);
  EXPECT_EQ(after.level, before.level);
  EXPECT_EQ(after.best, before.best);
  EXPECT_DOUBLE_EQ(after.soundFX, before.soundFX);
  EXPECT_DOUBLE_EQ(after.music, before.music);
  EXPECT_EQ(after.analytics, before.analytics);
  EXPECT_EQ(after.reminders, before.reminders);
  EXPECT_EQ(after.lowQuality, before.lowQuality);
  const auto now = profileNow();
  for (const auto& [key, value] : profile) {
    if (kStartWrites.count(key)) continue;
    EXPECT_EQ(now.count(key) ? now.at(key) : plat::files::Value{-1.0}, value) << key;
  }
  g.stepEnded("relaunch");
}

}  // namespace support
