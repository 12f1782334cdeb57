/*
 * Keeps a rewarded video ready and turns the ad service's events into game state. Load results
 * arrive in o_game::onAsync, which records them in global.rewardCached: 1 for a loaded video, -1
 * for a failed load. The two alarms of o_game read that value, one to load again, the other to
 * open the offer popup. Without an ad service the load, volume and launch scripts do nothing.
 */
#include "services/ads.h"

#include <algorithm>
#include <string>

#include "common/global.h"
#include "controller/obj_ctrl.h"
#include "platform/core/runtime.h"
#include "platform/platform.h"
#include "platform/services/rewarded_video.h"
#include "profile/progression.h"
#include "services/service_ids.h"

namespace {

// Whether the result's field holds this number; a field of another type never does.
bool isNumber(const plat::json& d, const char* key, double value) {
  auto it = d.find(key);
  return it != d.end() && it->is_number() && it->get<double>() == value;
}

}  // namespace

void scr_rewarded_video_load() {
  plat::Platform& p = plat::sys();
  if (!p.ads || !p.settings) return;
  const std::string unit = services::setting(p.settings->rewardedAdUnit);
  if (!unit.empty()) p.ads->load(unit);
}

// Settings of 0.5 for music and 0.8 for sound give 100 * 0.8 = 80.
void scr_rewarded_video_volume() {
  if (plat::services::RewardedVideo* ads = plat::sys().ads)
    ads->setVolume(100 * std::max(global.settingsMusic, global.settingsSoundFX));
}

void scr_launch_rewarded_video() {
  scr_rewarded_video_volume();
  if (plat::services::RewardedVideo* ads = plat::sys().ads) ads->show();
}

void scr_rewarded_video_offer_later() {
  if (o_game* ad = plat::rt().first<o_game>()) ad->alarm[o_game::kOfferAlarm] = o_game::kOfferFrames;
}

void o_game::onCreate() {
  for (o_game* other : plat::rt().all<o_game>())
    if (other != this) {
      plat::rt().destroy(this);
      // Returning here keeps the destroyed copy from being marked persistent.
      return;
    }
  persistent = true;
}

void o_game::onAlarm(int index) {
  if (index == kReloadAlarm) {
    // A video that loaded since the failure has set the value to 1, and then no second load is
    // asked for.
    if (global.rewardCached == -1) scr_rewarded_video_load();
  } else if (index == kOfferAlarm) {
    obj_ctrl* c = plat::rt().first<obj_ctrl>();
    if (global.rewardCached == 1 && c && c->gameState == 3) {
      c->specialPopup = 1;
      c->specialPopupIndex = 1;
    } else {
      // Setting the alarm again gives another 180 frames, so the offer keeps checking until both
      // conditions hold.
      alarm[kOfferAlarm] = kOfferFrames;
    }
  }
}

void o_game::onAsync(const plat::AsyncEvent& event) {
  if (event.kind != plat::AsyncKind::Ad || !event.data.is_object()) return;
  const plat::json& d = event.data;
  namespace ps = plat::services;
  // Shown, ended and clicked need nothing; other codes are not ours.
  if (isNumber(d, "type", ps::kAdLoaded)) {
    global.rewardCached = 1;
  } else if (isNumber(d, "type", ps::kAdLoadFailed)) {
    global.rewardCached = -1;
    alarm[kReloadAlarm] = kRetryFrames;
  } else if (isNumber(d, "type", ps::kAdCompleted)) {
    // Only an earned reward counts; a video closed early says "rewarded" 0.
    if (isNumber(d, "rewarded", 1)) scr_double_shurikens_init(1, 60);
  }
}
