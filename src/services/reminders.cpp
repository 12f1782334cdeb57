/*
 * Schedules the table's reminders from a base time, stores their due times in the profile, and
 * hands out rewards for them. Two roads lead to scheduling: the backend's time answer, and a
 * start-up check that uses the device clock. Both end in the same launch routine, which clears the
 * old schedule first. Rewards are granted either by comparing a given time with the stored due
 * times or by reading the tag of an opened notification.
 */
#include "services/reminders.h"

#include <string>

#include "controller/obj_ctrl.h"
#include "controller/options.h"
#include "controller/reward_popup.h"
#include "platform/assets/registry.h"
#include "platform/core/runtime.h"
#include "platform/platform.h"
#include "platform/services/analytics.h"
#include "platform/services/notifications.h"
#include "profile/progression.h"
#include "profile/save_map.h"
#include "services/backend_ctrl.h"

namespace {

// The platform's clock wins when one is set; the system clock stands in otherwise, so a caller
// gets a time either way.
plat::time::DateTime deviceNow() {
  static const plat::time::SystemClock system;
  const plat::time::Clock* clock = plat::sys().clock;
  return clock ? clock->now() : system.now();
}

void event(const char* category, const char* action) {
  if (plat::services::Analytics* a = plat::sys().analytics) a->event(category, action);
}
void event(const char* category, const char* action, const std::string& label, double value) {
  if (plat::services::Analytics* a = plat::sys().analytics) a->event(category, action, label, value);
}

obj_ctrl* controller() { return plat::Runtime::hasCurrent() ? plat::rt().first<obj_ctrl>() : nullptr; }

// Yields -1 when there is no asset registry to look the name up in.
int picture(const char* name) {
  const plat::assets::Registry* reg = plat::sys().assets;
  return reg ? reg->sprite(name) : -1;
}

// The reward popup with one picture, when a controller is there to show it.
void rewardPopup(const char* name) {
  if (obj_ctrl* c = controller()) scr_purchase_confirmation_popup_init(*c, picture(name), -1, 1);
}

}  // namespace

void scr_push_notification_launch(plat::time::DateTime base) {
  plat::services::Notifications* n = plat::sys().notifications;
  // The option is read again here because a server-time answer can arrive after the player has
  // switched it off.
  if (!n || opts::readFlag(opts::kPushNotifications) != 1) return;
  scr_push_notification_cancel_all();
  for (const ReminderRow& row : kReminders) {
    // Each row counts from the same base, not from the row before: with a base of Monday noon, the
    // 24-hour row falls on Tuesday noon and the 72-hour row on Thursday noon.
    const plat::time::DateTime at = plat::time::incHours(base, row.hours);
    if (row.profileKey) scr_ds_replace_file(ds::kGameFile, row.profileKey, at);
    n->schedule(at, kReminderTitle, row.text, row.tag);
  }
}

void scr_push_notification_cancel_all() {
  plat::services::Notifications* n = plat::sys().notifications;
  // One change of the schedule, however long it has grown.
  if (n) n->cancelAll();
}

void scr_init_push_notifications() {
  backend_ops().serverTime(
      [](const backend::Outcome& o) { scr_push_notification_launch(o.time); }, {});
}

void scr_compare_pushes(plat::time::DateTime now) {
  // A stored due time only: absent keys and the -1 of a reward already given never fall due.
  auto due = [&](const char* key) {
    // The map is built anew on each call, so a check sees what earlier branches have already
    // written to the profile.
    DsMap map;
    if (!map.has(key)) return false;
    const double at = map.check(key, -1);
    // The -1 needs its own test: as a plain time it lies before any present-day `now`, so the
    // comparison alone would grant the reward again.
    return at != -1 && plat::time::compare(now, at) >= 0;
  };
  auto spent = [](const char* key) { scr_ds_replace_file(ds::kGameFile, key, -1); };

  // The three checks are independent: 80 hours after the base, one call can grant all three
  // rewards.
  if (due(ds::kSixHoursEnd)) {
    scr_double_shurikens_init(1, 60);
    event("Notifications", "SixHours", "Reward", 1);
    spent(ds::kSixHoursEnd);
  }
  if (due(ds::kOneDayEnd)) {
    scr_diamond_increment(5);
    rewardPopup("spr_reward_one_day");
    event("Notifications", "OneDay", "Reward", 1);
    spent(ds::kOneDayEnd);
  }
  if (due(ds::kThreeDaysEnd)) {
    scr_diamond_increment(15);
    rewardPopup("spr_reward_three_days");
    event("Notifications", "ThreeDays", "Reward", 1);
    // Marked before the new schedule's answer can write a fresh due time.
    spent(ds::kThreeDaysEnd);
    scr_init_push_notifications();
  }
}

void scr_push_notification_startup() {
  plat::services::Notifications* n = plat::sys().notifications;
  // A schedule still pending is kept, since launching again would cancel it and push its due times
  // back.
  if (!n || opts::readFlag(opts::kPushNotifications) != 1 || !n->pending().empty()) return;
  scr_push_notification_launch(deviceNow());
}

void scr_push_notification_opened(obj_ctrl& c, const plat::json& data) {
  if (!data.is_object()) return;
  const auto status = data.find("status");
  if (status == data.end() || !status->is_number() || status->get<double>() == 0) return;
  const auto type = data.find("type");
  // Only a text type of "register" is turned away; a result with no type goes on to the tag.
  if (type != data.end() && type->is_string() && type->get<std::string>() == "register") return;
  const auto tagIt = data.find("data");
  if (tagIt == data.end() || !tagIt->is_string()) return;
  const std::string tag = tagIt->get<std::string>();

  // This tag is recorded but earns no shurikens, hence the early return.
  if (tag == "oneHour") {
    event("Notifications", "OneHour_Async");
    c.pushHasHappened = 1;
    event("Notifications", "PlaysAfterLaunched", "0", 1);
    return;
  }
  const char* action = tag == "sixHours" ? "SixHours"
                       : tag == "oneDay"  ? "OneDay"
                       : tag == "threeDays" ? "ThreeDays"
                                            : nullptr;
  // An unknown tag leaves no trace: no event, no flag, no reward.
  if (!action) return;
  event("Notifications", action, "Async", 1);
  c.pushHasHappened = 1;
  event("Notifications", "PlaysAfterLaunched", "0", 1);
  scr_double_shurikens_init(1, 60);
  event("Notifications", action, "Reward", 1);
}
