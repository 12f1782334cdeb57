// The reminder notifications in a headless game: the schedule from a base, cancelling, the
// start-up, the settings toggle against the test peer's time (late and crossing answers), an
// opened reminder, the reward check, and two launches over one data directory.
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "controller/fixture.h"
#include "controller/options.h"
#include "peer/backend_peer.h"
#include "peer/peer.h"
#include "platform/platform.h"
#include "platform/services/analytics.h"
#include "support/analytics_print.h"
#include "platform/services/notifications.h"
#include "platform/time/datetime.h"
#include "services/backend_ctrl.h"
#include "services/reminders.h"

namespace {

using plat::services::AnalyticsEvent;
using plat::services::FakeAnalytics;
using plat::services::Notification;

constexpr const char* kGameId = "GAME0123456789AB";
constexpr const char* kGameKey = "SECRETKEY0123456";
constexpr const char* kServiceIso = "2026-03-05T04:07:09Z";
// The same instant as kServiceIso in Unix seconds: 1772668800 for midnight on 5 March 2026 plus
// 14829 for 04:07:09. Change both together, because the peer is set with the text while the
// schedules are compared with this number.
constexpr double kServiceTime = 1772683629.0;
constexpr double kHour = 3600;

// A notifications service that records the order of its cancels.
class RecordingNotifications final : public plat::services::Notifications {
 public:
  int schedule(plat::time::DateTime at, const std::string& title, const std::string& text,
               const std::string& tag) override {
    // Entries stay in the order they were scheduled and ids count up from 1, so three calls on a
    // fresh instance get 1, 2 and 3.
    list.push_back({next, at, title, text, tag});
    return next++;
  }
  // Returns a copy, so a caller can go on walking its list while cancel() removes entries from
  // this one.
  std::vector<Notification> pending() const override { return list; }
  bool cancel(int id) override {
    // Logged before the list is touched, so an id that isn't pending is recorded as well and still
    // returns true.
    cancelled.push_back(id);
    std::erase_if(list, [&](const Notification& n) { return n.id == id; });
    return true;
  }
  std::vector<Notification> list;
  std::vector<int> cancelled;
  int next = 1;
};

// Keeps the list's order, so comparing with fromBase() also checks that the reminders stand from
// soonest to latest.
std::vector<double> times(const std::vector<Notification>& list) {
  std::vector<double> out;
  for (const auto& n : list) out.push_back(n.at);
  return out;
}
// The four due times expected for a base, in seconds: 1.8e9 gives 1800003600, 1800021600,
// 1800086400 and 1800259200. Whole seconds of this size are exact in a double, so the tests can
// compare with plain equality.
std::vector<double> fromBase(double base) {
  return {base + kHour, base + 6 * kHour, base + 24 * kHour, base + 72 * kHour};
}

class RemindersTest : public GameTest {
 protected:
  // Points the game's backend at the local peer through the settings file in the data directory.
  // The tests that need it call it before started(), so the file is there when the game launches.
  void nameThePeer() {
    nlohmann::json s = {{"backend", {{"host", backendPeer.host()}, {"gameId", kGameId}, {"gameKey", kGameKey}}},
                        {"net", {{"caFile", peer.caFile()}}}};
    std::ofstream(dir_ / "settings.json") << s.dump();
  }
  // A started game on the title, its start-up done; events go to `events`.
  Game& started(GameOptions o = {}) {
    Game& g = launch(o);
    g.start();
    scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
    g.ctrl().loadingScreen = 0;
    g.ctrl().alarm[10] = -1;
    g.step(2);
    events.start("UA-test");
    // Swapped in only after the start-up frames, so `events` holds what a test does next and not
    // what the launch itself sent.
    plat::sys().analytics = &events;
    return g;
  }
  template <class F>
  bool stepUntil(Game& g, F done, int frames = 3000) {
    // Frames in a headless game can pass faster than a real answer arrives, so each one is
    // followed by a millisecond's sleep; the default 3000 frames allow at least three seconds.
    // `done` is asked before each step and once more at the end, so it must be free of side
    // effects.
    for (int i = 0; i < frames && !done(); ++i) {
      g.step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  // Reads the engine's own service, not whatever plat::sys() points to at the moment; a test that
  // swaps the service has to look at its replacement directly.
  std::vector<Notification> pending() { return game().engine->notifications().pending(); }
  void toggleReminders(Game& g) {
    obj_ctrl& c = g.ctrl();
    // The menu is opened only when it isn't showing yet, so repeated calls are plain taps on the
    // same button, each flipping the option.
    if (c.settingsMenu != 1) {
      c.settingsMenu = 1;
      scr_init_settings(c);
    }
    g.tap(c.settingsNotifications.X, c.settingsNotifications.Y);
  }

  peer::Peer peer;
  // Built on a reference to `peer`, so it has to stay declared after it: members are constructed
  // in this order and destroyed in reverse.
  peer::BackendPeer backendPeer{peer, kGameId, kGameKey};
  FakeAnalytics events;
};

}  // namespace

TEST_F(RemindersTest, FourRemindersFromABaseReplaceWhateverWasPending) {
  Game& g = started();
  auto& n = g.engine->notifications();
  // An old reminder that shares a tag with a new one. If the launch only added its own, the count
  // below would be five instead of four.
  n.schedule(2e9, "old", "old", "oneHour");
  const double base = 1.8e9;
  scr_push_notification_launch(base);

  const auto list = pending();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(times(list), fromBase(base));
  const char* tags[] = {"oneHour", "sixHours", "oneDay", "threeDays"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(list[i].tag, tags[i]);
    EXPECT_EQ(list[i].title, "Your Ninja Misses You!");
    EXPECT_EQ(list[i].text, i == 0 ? "Come climb with him!" : "Come enjoy DOUBLE shurikens for an hour!");
  }
  // A fresh map reads what the launch stored. The three later reminders each leave their due time
  // in the profile, and scr_compare_pushes() works from these same keys.
  DsMap map;
  EXPECT_EQ(map.check(ds::kSixHoursEnd, 0), base + 6 * kHour);
  EXPECT_EQ(map.check(ds::kOneDayEnd, 0), base + 24 * kHour);
  EXPECT_EQ(map.check(ds::kThreeDaysEnd, 0), base + 72 * kHour);

  // Switched off, a base schedules nothing.
  opts::write(opts::kPushNotifications, 0);
  // The four from the first base are still pending here. Without this cancel, an empty list could
  // not show that the second launch call scheduled nothing.
  scr_push_notification_cancel_all();
  scr_push_notification_launch(base + 10);
  EXPECT_TRUE(pending().empty());
}

TEST_F(RemindersTest, CancelAllWalksThePendingFromFirstToLast) {
  started();
  RecordingNotifications rec;
  plat::sys().notifications = &rec;
  for (int i = 0; i < 3; ++i) rec.schedule(100 + i, "t", "x", "a");
  scr_push_notification_cancel_all();
  // The order matters as well as the set: a walk from the end would record 3, 2, 1, and an index
  // moving over the shrinking list would cancel 1, then 3, and leave 2 behind.
  EXPECT_EQ(rec.cancelled, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(rec.list.empty());
  // `rec` is local to this test, so the global pointer must go back to the engine's service before
  // it is destroyed.
  plat::sys().notifications = &game().engine->notifications();
}

TEST_F(RemindersTest, StartUpSchedulesFromTheDeviceTimeOnlyWhenOnAndNothingIsPending) {
  struct Case {
    const char* name;
    int option;  // -1: no options file
    std::size_t before, after;
  } cases[] = {
      {"no options file", -1, 2, 4},
      {"on", 1, 0, 4},
      {"off", 0, 3, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TempDir dir;
    dir_ = dir.path;
    if (k.option >= 0) std::ofstream(dir.path / "Options.ini") << "[Settings]\nPushNotifications=" << k.option << "\n";
    {
      // Planted through a separate service on the same directory, which is closed before the
      // launch, so the game meets them as reminders left by an earlier run. Their time, 2e9, lies
      // well after the clock's 1.7e9, so they are not yet due.
      plat::services::DesktopNotifications n(dir.path);
      for (std::size_t i = 0; i < k.before; ++i) n.schedule(2e9 + i, "t", "x", "oneHour");
    }
    Game& g = launch({.clockStart = 1.7e9});
    g.start();
    g.step(3);
    const auto list = pending();
    EXPECT_EQ(list.size(), k.after);
    // The count alone could come from two planted reminders plus two new ones; the times show that
    // the planted ones are gone.
    if (k.after == 4) EXPECT_EQ(times(list), fromBase(1.7e9));
    // Ends the game before `dir` goes out of scope, so that the engine never outlives its data
    // directory.
    game_.reset();
  }

  // Something pending when the start-up runs: it leaves it alone.
  Game& g = started();
  scr_push_notification_cancel_all();
  // A single reminder tells the outcomes apart: one means left alone, four would mean replaced and
  // five added to.
  g.engine->notifications().schedule(2e9, "t", "x", "oneHour");
  scr_push_notification_startup();
  EXPECT_EQ(pending().size(), 1u);
}

TEST_F(RemindersTest, TheToggleSchedulesFromTheServiceTimeAndCancelsWhenOff) {
  nameThePeer();
  backendPeer.setTime(kServiceIso);
  // The device clock is some 72.7 million seconds behind the service's time, so a schedule shows
  // at once which of the two it was based on.
  Game& g = started({.clockStart = 1.7e9});
  ASSERT_EQ(times(pending()), fromBase(1.7e9));

  toggleReminders(g);  // off
  EXPECT_TRUE(pending().empty());
  toggleReminders(g);  // on: nothing until the service answers
  EXPECT_TRUE(pending().empty());
  ASSERT_TRUE(stepUntil(g, [&] { return !pending().empty(); }));
  // The wait ends as soon as something is pending; a few more frames would bring out a second set
  // scheduled on top.
  g.step(5);
  EXPECT_EQ(times(pending()), fromBase(kServiceTime));

  // The same instant as the device's time schedules the same.
  const auto fromService = pending();
  // The start-up leaves pending reminders alone, so without this cancel the old list would be
  // compared with itself.
  scr_push_notification_cancel_all();
  g.engine->manualClock()->set(*plat::time::fromIso(kServiceIso));
  scr_push_notification_startup();
  EXPECT_EQ(times(pending()), times(fromService));
}

TEST_F(RemindersTest, LateAndCrossingServiceAnswers) {
  nameThePeer();
  backendPeer.setFault([](const peer::Recorded& r) -> std::optional<peer::Reply> {
    if (r.path.find("/time") == std::string::npos) return std::nullopt;
    peer::Reply reply = peer::Reply::json(nlohmann::json{{"time", kServiceIso}}.dump());
    // Long enough for the taps below to land before the answer does, yet well inside the three
    // seconds or more that stepUntil() allows.
    reply.delay = std::chrono::milliseconds(800);
    return reply;
  });
  Game& g = started();
  toggleReminders(g);  // off

  // On, then off before the answer: the late answer schedules nothing.
  toggleReminders(g);
  toggleReminders(g);
  // Waits for the client to be idle and not for a reminder, because the right outcome here is that
  // none appears.
  ASSERT_TRUE(stepUntil(g, [&] { return backend_client().inFlight() == 0; }));
  g.step(3);
  EXPECT_TRUE(pending().empty());

  // On, off, on: two answers come back, and one set of four stands.
  toggleReminders(g);
  toggleReminders(g);
  toggleReminders(g);
  // Switching off neither sends a request nor calls back the one under way, so only the two "on"
  // taps count.
  EXPECT_EQ(backend_client().inFlight(), 2);
  ASSERT_TRUE(stepUntil(g, [&] { return backend_client().inFlight() == 0; }));
  g.step(3);
  // Were each answer to add its set, eight reminders would stand here.
  EXPECT_EQ(times(pending()), fromBase(kServiceTime));
}

TEST_F(RemindersTest, AnOpenedReminderByTag) {
  const std::vector<AnalyticsEvent> none;
  auto ev = [](const char* a, const char* l = "", double v = 0, bool lv = false) {
    return AnalyticsEvent{"Notifications", a, l, v, lv};
  };
  // An opening that grants the boost sends three events in this order: the opening itself, the
  // play count at zero, then the reward. The one-hour reminder grants nothing and so has its own
  // shorter list.
  auto boosted = [&](const char* action) {
    return std::vector<AnalyticsEvent>{ev(action, "Async", 1, true), ev("PlaysAfterLaunched", "0", 1, true),
                                       ev(action, "Reward", 1, true)};
  };
  struct Case {
    const char* name;
    plat::json data;
    std::vector<AnalyticsEvent> events;
    int pushHasHappened;
    bool boost;
  } cases[] = {
      {"oneHour", plat::services::notificationOpenedData("oneHour"),
       {ev("OneHour_Async"), ev("PlaysAfterLaunched", "0", 1, true)}, 1, false},
      {"sixHours", plat::services::notificationOpenedData("sixHours"), boosted("SixHours"), 1, true},
      {"oneDay", plat::services::notificationOpenedData("oneDay"), boosted("OneDay"), 1, true},
      {"threeDays", plat::services::notificationOpenedData("threeDays"), boosted("ThreeDays"), 1, true},
      {"failure", {{"type", "local"}, {"status", 0}, {"data", "sixHours"}}, none, 0, false},
      {"register", {{"type", "register"}, {"status", 1}, {"data", "sixHours"}}, none, 0, false},
      {"unknown tag", plat::services::notificationOpenedData("twoWeeks"), none, 0, false},
      {"status as text", {{"type", "local"}, {"status", "1"}, {"data", "sixHours"}}, none, 0, false},
      {"data not a text", {{"type", "local"}, {"status", 1}, {"data", 6}}, none, 0, false},
      {"no status", {{"type", "local"}, {"data", "sixHours"}}, none, 0, false},
  };
  // The six rejected cases each spoil a single part of an acceptable payload (type, status or
  // tag), so a failure points at the check that let it through.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TempDir dir;
    dir_ = dir.path;
    Game& g = started();
    events.events.clear();
    obj_ctrl& c = g.ctrl();
    // A boost already running is restarted for a full hour from now.
    const double now = g.engine->clock().now();
    scr_ds_replace_file(ds::kGameFile, ds::kDoubleShurikensStart, now - 3000);
    scr_ds_replace_file(ds::kGameFile, ds::kDoubleShurikensEnd, now + 600);
    // Handed straight to the controller with no frame stepped since `now` was read, which is what
    // allows the exact comparison of the end time.
    c.onAsync({plat::AsyncKind::Notification, k.data});
    EXPECT_EQ(events.events, k.events);
    EXPECT_EQ(c.pushHasHappened, k.pushHasHappened);
    DsMap map;
    // A restart and not an extension: adding an hour to the running boost would give now + 4200.
    // Cases without a boost must leave the stored now + 600 untouched.
    EXPECT_EQ(map.check(ds::kDoubleShurikensEnd, 0), k.boost ? now + kHour : now + 600);
    EXPECT_EQ(c.purchaseConfirmation, k.boost ? 1 : 0);

    // Run starts count on from the opening.
    events.events.clear();
    c.purchaseConfirmation = 0;
    c.runStart();
    // The label is the flag's value before it moves on: the opening sends "0" and sets 1, the
    // first run start sends "1" and sets 2. At 0 a run start sends nothing.
    if (k.pushHasHappened == 1) {
      EXPECT_EQ(events.events, (std::vector<AnalyticsEvent>{ev("PlaysAfterLaunched", "1", 1, true)}));
      EXPECT_EQ(c.pushHasHappened, 2);
    } else {
      EXPECT_EQ(events.events, none);
    }
    plat::sys().analytics = &g.engine->analytics();
    game_.reset();
  }
}

TEST_F(RemindersTest, CompareGrantsEachReachedRewardOnce) {
  nameThePeer();
  // Matters only for the last wait, which looks for a first reminder at kServiceTime + 3600, since
  // a bare count of four could be met by the start-up's own schedule.
  backendPeer.setTime(kServiceIso);
  Game& g = started();
  obj_ctrl& c = g.ctrl();
  const double T = 1.9e9;
  auto diamonds = [] { return DsMap().check(ds::kDiamond, 0); };
  // Nothing stored: nothing is due, however late.
  {
    DsMap map;
    // Scheduling stores these due times, so the start-up inside started() can have left some; with
    // them in place the check at 4e9 would find rewards due.
    map.erase(ds::kSixHoursEnd);
    map.erase(ds::kOneDayEnd);
    map.erase(ds::kThreeDaysEnd);
    map.save();
  }
  scr_compare_pushes(4e9);
  EXPECT_TRUE(events.events.empty());

  struct Case {
    const char* key;
    const char* action;
    double shurikens;
    const char* picture;
  } cases[] = {
      {ds::kSixHoursEnd, "SixHours", 0, "spr_pregame_ui_double_shuriken"},
      {ds::kOneDayEnd, "OneDay", 5, "spr_reward_one_day"},
      {ds::kThreeDaysEnd, "ThreeDays", 15, "spr_reward_three_days"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.key);
    scr_ds_replace_file(ds::kGameFile, k.key, T);
    events.events.clear();
    c.purchaseConfirmation = 0;
    const double before = diamonds();
    // The limit is inclusive: one second before T grants nothing, T itself does.
    scr_compare_pushes(T - 1);
    EXPECT_TRUE(events.events.empty());
    scr_compare_pushes(T);
    EXPECT_EQ(events.events, (std::vector<AnalyticsEvent>{{"Notifications", k.action, "Reward", 1, true}}));
    EXPECT_EQ(diamonds(), before + k.shurikens);
    EXPECT_EQ(c.purchaseConfirmation, 1);
    EXPECT_EQ(c.purchaseConfirmationItem1, g.engine->gfx().sprite(k.picture));
    EXPECT_EQ(DsMap().check(k.key, 0), -1);
    // Once: a later date reaches the -1 too, and grants nothing.
    events.events.clear();
    scr_compare_pushes(T + 1e6);
    EXPECT_TRUE(events.events.empty());
    EXPECT_EQ(diamonds(), before + k.shurikens);
  }
  // The three-day reward schedules the reminders anew from the service's time.
  ASSERT_TRUE(stepUntil(g, [&] { return pending().size() == 4 && pending()[0].at == kServiceTime + kHour; }));
}

// Two launches over one data directory with a settable clock, then a launch from the opened
// six-hour reminder after it was shown.
TEST_F(RemindersTest, LaunchesMoveTheScheduleAndAnOpenedReminderGrantsTheBoost) {
  // The second launch comes 5000 seconds after the first, past its one-hour reminder but short of
  // the six-hour one at 21600.
  const double t0 = 1.8e9, t1 = t0 + 5000;
  for (double t : {t0, t1}) {
    Game& g = launch({.clockStart = t});
    g.start();
    g.step(3);
    EXPECT_EQ(times(pending()), fromBase(t));
  }
  game_.reset();

  // One minute after the second launch's six-hour reminder fell due, so it has been shown, while
  // the one-day and three-day ones were still ahead.
  const double t2 = t1 + 6 * kHour + 60;
  Game& g = started({.notificationTag = "sixHours", .clockStart = t2});
  obj_ctrl& c = g.ctrl();
  EXPECT_EQ(c.pushHasHappened, 1);
  EXPECT_EQ(c.purchaseConfirmation, 1);
  EXPECT_EQ(c.doubleShurikens, 1);
  EXPECT_EQ(c.doubleShurikenEndTime, t2 + kHour);
  // The opened one is gone; the start-up scheduled four from this launch's time.
  EXPECT_EQ(times(pending()), fromBase(t2));

  c.purchaseConfirmation = 0;
  c.runStart();
  // Only the run start is seen: the opening's own events went out during the launch, before
  // started() put `events` in place.
  EXPECT_EQ(events.events, (std::vector<AnalyticsEvent>{{"Notifications", "PlaysAfterLaunched", "1", 1, true}}));

  // Opening it again on the next launch opens nothing: it was opened already.
  game_.reset();
  Game& again = started({.notificationTag = "sixHours", .clockStart = t2 + 60});
  EXPECT_EQ(again.ctrl().pushHasHappened, 0);
}
