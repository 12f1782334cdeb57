#pragma once
// The reminder notifications: while "PushNotifications" is on, four local notifications call
// the player back 1 hour, 6 hours, 1 day and 3 days after a base time; opening one of the last
// three grants an hour of double shurikens.
//
// Every date-time here is an instant (seconds since 1970 in UTC, as platform/time holds it):
// the service's time and the device's are scheduled and compared the same way, never as local
// clock readings.
#include <array>

#include "platform/core/async.h"
#include "platform/time/datetime.h"

class obj_ctrl;

struct ReminderRow {
  const char* tag;
  double hours;            // after the base
  const char* text;
  const char* profileKey;  // written with the due time just before scheduling; null for none
};

inline constexpr const char* kReminderTitle = "Your Ninja Misses You!";
inline constexpr std::array<ReminderRow, 4> kReminders = {{
    {"oneHour", 1, "Come climb with him!", nullptr},
    {"sixHours", 6, "Come enjoy DOUBLE shurikens for an hour!", "sixHoursEnd"},
    {"oneDay", 24, "Come enjoy DOUBLE shurikens for an hour!", "oneDayEnd"},
    {"threeDays", 72, "Come enjoy DOUBLE shurikens for an hour!", "threeDaysEnd"},
}};

// Schedules the four reminders from `base`, in the table's order. Schedules nothing while the
// option is off, and first cancels whatever is pending, so a late or a second server-time
// answer never leaves more than one set, nor any set after the option was switched off.
void scr_push_notification_launch(plat::time::DateTime base);
// Cancels every pending local notification, first to last.
void scr_push_notification_cancel_all();
// Asks the backend for its time, with scr_push_notification_launch as the success handler and
// no error handler (the settings toggle's request).
void scr_init_push_notifications();
// Grants the reward of each reminder whose stored due time `now` has reached, once each
// (a granted key is set to -1; an absent key is never due). Nothing in the game calls it.
void scr_compare_pushes(plat::time::DateTime now);
// The start-up (the backend controller's alarm 0): with the option on and nothing pending,
// the reminders from the device's current time.
void scr_push_notification_startup();
// A local notification was opened: the controller's asynchronous notification result.
void scr_push_notification_opened(obj_ctrl& c, const plat::json& data);
