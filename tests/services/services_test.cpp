/*
 * Runs the desktop services and two of their test doubles against a temporary folder and a live
 * runtime. A service call changes the service's own state at once, while its answer is delivered
 * as an async event when rt.frame() runs; a listener in the room records these events and the
 * tests pick them out by kind. A service must therefore be hooked into the runtime before the
 * frame that is to deliver its answer. What has to outlast the process is checked by opening a
 * second object over the same folder, and damaged files are written by hand before the service is
 * constructed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "platform/core/runtime.h"
#include "platform/input/input.h"
#include "platform/services/analytics.h"
#include "platform/services/game_service.h"
#include "platform/services/message_box.h"
#include "platform/services/number_dialog.h"
#include "platform/services/notifications.h"
#include "platform/services/rewarded_video.h"
#include "platform/services/share_sheet.h"
#include "support/deep_json.h"
#include "support/temp_dir.h"

using namespace plat::services;
using plat::AsyncKind;
using plat::json;

namespace {

// Keeps async events in order of arrival and doesn't clear them between frames, so indexes and
// counts in a test run on from its earlier steps.
struct Listener : plat::Instance {
  std::vector<plat::AsyncEvent> events;
  void onAsync(const plat::AsyncEvent& e) override { events.push_back(e); }
};

// A runtime with one listener; stand-ins are added as hooks and removed before they go.
class ServicesTest : public ::testing::Test {
 protected:
  ServicesTest() {
    // Registered before start() so that the first room already has its listener. This is the one
    // place that sets the pointer, and of() follows it without a null check.
    rt.room.placed.push_back([this] { listener = rt.create<Listener>(0, 0); });
    rt.start();
  }
  ~ServicesTest() override {
    for (auto* h : added) rt.removeHooks(h);
  }
  // Stores the address, not a copy, and hands the same object back; from here on each frame of the
  // runtime drives it.
  template <class T>
  T& hook(T& t) {
    rt.addHooks(&t);
    added.push_back(&t);
    return t;
  }
  // Returns a snapshot: events of a later frame show up only in a new call, which is why tests
  // call it again after rt.frame().
  std::vector<plat::AsyncEvent> of(AsyncKind kind) const {
    std::vector<plat::AsyncEvent> out;
    for (const auto& e : listener->events)
      if (e.kind == kind) out.push_back(e);
    return out;
  }

  // Declared before the runtime, so the folder is destroyed after it.
  TempDir dir;
  plat::Runtime rt;
  Listener* listener = nullptr;
  std::vector<plat::FrameHooks*> added;
};

// ---- analytics --------------------------------------------------------------------------

TEST_F(ServicesTest, AnalyticsLogsOnlyWhileStarted) {
  DesktopAnalytics a(dir.path);
  // An event before start() must leave no trace at all, so the check is that the log file was not
  // even created.
  a.event("Before", "Start");
  EXPECT_FALSE(std::filesystem::exists(dir.path / DesktopAnalytics::kLogFile));

  a.start("UA-TEST-1");
  EXPECT_TRUE(a.started());
  a.event("Share", "Cancel");
  a.event("Share", "Complete", "Mail", 1);
  // An empty tracking id stops the tracker again; the event after it must be missing from the log.
  a.start("");
  EXPECT_FALSE(a.started());
  a.event("After", "Stop", "x", 2);

  // The last field tells whether a value was passed. The two-argument call reads back with an
  // empty label, 0 and false, so a value of 0 that was really sent can be told from none.
  std::vector<AnalyticsEvent> want = {{"Share", "Cancel", "", 0, false},
                                      {"Share", "Complete", "Mail", 1, true}};
  EXPECT_EQ(a.events(), want);
  // A new tracker over the same folder reads the same log: it is the record tests look at.
  EXPECT_EQ(DesktopAnalytics(dir.path).events(), want);
  struct stat st {};
  ASSERT_EQ(::stat((dir.path / DesktopAnalytics::kLogFile).c_str(), &st), 0);
  // 0077 masks the permission bits of group and others: a log with mode 0600 gives 0, one with
  // 0644 gives 044 and fails. The log is for its owner alone.
  EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(ServicesTest, AnalyticsLinesAreJsonEvenForAwkwardTexts) {
  DesktopAnalytics a(dir.path);
  a.start("id");
  // The raw newline would cut the record in two if it were written unescaped, and the byte 0xff
  // can't occur in valid UTF-8, so the writer has to replace or escape both to keep one valid JSON
  // object per line.
  a.event("Quote\"and\nnewline", "bad\xff utf8", "l", 0.5);
  auto text = std::ifstream(dir.path / DesktopAnalytics::kLogFile);
  std::string line;
  int lines = 0;
  while (std::getline(text, line)) {
    ++lines;
    EXPECT_TRUE(json::accept(line)) << line;
  }
  EXPECT_EQ(lines, 1);
  ASSERT_EQ(a.events().size(), 1u);
  // The escaping must also be undone on reading: the category comes back with its quote and
  // newline intact.
  EXPECT_EQ(a.events()[0].category, "Quote\"and\nnewline");
}

// ---- notifications ----------------------------------------------------------------------

TEST_F(ServicesTest, NotificationsSurviveARestartOfTheGame) {
  int first, second;
  {
    // The inner block ends this object before the next one opens, so what the second one knows can
    // come only from the file.
    DesktopNotifications n(dir.path);
    first = n.schedule(1000, "Your Ninja Misses You!", "Come climb with him!", "oneHour");
    second = n.schedule(2000, "Your Ninja Misses You!", "Come enjoy DOUBLE shurikens for an hour!",
                        "sixHours");
    n.schedule(3000, "t", "x", "oneDay");
    EXPECT_TRUE(n.cancel(second));
    // The first cancel removed the entry, so a second one for the same id finds nothing and
    // reports false.
    EXPECT_FALSE(n.cancel(second));
  }
  DesktopNotifications again(dir.path);
  auto p = again.pending();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].id, first);
  EXPECT_EQ(p[0].at, 1000);
  EXPECT_EQ(p[0].title, "Your Ninja Misses You!");
  EXPECT_EQ(p[0].text, "Come climb with him!");
  EXPECT_EQ(p[0].tag, "oneHour");
  EXPECT_EQ(p[1].tag, "oneDay");
  // Ids are never reused, even across restarts.
  EXPECT_GT(again.schedule(4000, "t", "x", "threeDays"), p[1].id);
  // Checked through a fresh object, since clearing the list in memory alone would let the
  // reminders return at the next launch.
  again.cancelAll();
  EXPECT_TRUE(DesktopNotifications(dir.path).pending().empty());
}

TEST_F(ServicesTest, NotificationsWhoseTimeHasComeAreNoLongerPending) {
  plat::time::ManualClock clock(1000);
  DesktopNotifications n(dir.path, &clock);
  n.schedule(1500, "t", "a", "soon");
  n.schedule(5000, "t", "b", "later");
  EXPECT_EQ(n.pending().size(), 2u);
  // The clock stands exactly on the first reminder's time, so this pins the boundary: an entry
  // counts as shown at its instant, not one second later.
  clock.set(1500);
  ASSERT_EQ(n.pending().size(), 1u);
  EXPECT_EQ(n.pending()[0].tag, "later");
  // Cancelling everything pending leaves what was shown: the player may still open it.
  EXPECT_TRUE(n.cancelAll());
  // A new object has just the file to go by, so Opened here means that the shown reminder was kept
  // there through cancelAll().
  DesktopNotifications again(dir.path, &clock);
  EXPECT_TRUE(again.pending().empty());
  EXPECT_EQ(again.opened("soon"), DesktopNotifications::Open::Opened);
}

TEST_F(ServicesTest, DamagedScheduleStartsEmpty) {
  // The valid rest of an entry. Joined with a bad id it makes a file in which the id is the sole
  // reason for rejection.
  const std::string entry = R"("at": 5, "title": "t", "text": "x", "tag": "a")";
  const std::string damaged[] = {
      R"({"nextId": 3, "pending": [{"id": 1}]})",
      // Ids that schedule() never hands out; the top of int would overflow at the next id.
      R"({"nextId": 3, "pending": [{"id": 2147483647, )" + entry + "}]}",
      R"({"nextId": 2147483648, "pending": []})",
      R"({"nextId": 3, "pending": [{"id": 0, )" + entry + "}]}",
      R"({"nextId": 3, "pending": [{"id": -4, )" + entry + "}]}",
      R"({"nextId": 3, "pending": [{"id": 10000000000, )" + entry + "}]}",
      R"({"nextId": -9223372036854775808, "pending": []})",
      R"({"nextId": 3, "pending": [{"id": 1, "at": 1e999, "title": "t", "text": "x", "tag": "a"}]})",
      R"({"nextId": 1e999, "pending": []})",
      R"({"nextId": 3, "pending": [)" + support::deepJson(100000) + "]}",
  };
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text);
    // Opening the stream truncates the file, so each round starts from its own damaged text and
    // not from what schedule() saved in the round before.
    std::ofstream(dir.path / DesktopNotifications::kScheduleFile) << text;
    DesktopNotifications n(dir.path);
    EXPECT_TRUE(n.pending().empty());
    // Id 1 shows that a rejected file is dropped whole: the texts that name a nextId of 3 don't
    // pass that count on to the new schedule.
    EXPECT_EQ(n.schedule(10, "t", "x", "a"), 1);
  }
  // The last id there is can be given out once; after it, scheduling fails instead of wrapping,
  // and the file that says so still loads.
  std::ofstream(dir.path / DesktopNotifications::kScheduleFile)
      << R"({"nextId": 2147483646, "pending": []})";
  DesktopNotifications n(dir.path);
  EXPECT_EQ(n.schedule(10, "t", "x", "a"), DesktopNotifications::kMaxId);
  // The failed call must not add an entry either, so one stays pending, and the reloaded schedule
  // still refuses instead of starting over at 1.
  EXPECT_EQ(n.schedule(11, "t", "x", "b"), -1);
  EXPECT_EQ(n.pending().size(), 1u);
  DesktopNotifications again(dir.path);
  EXPECT_EQ(again.pending().size(), 1u);
  EXPECT_EQ(again.schedule(12, "t", "x", "c"), -1);
}

// The binary's --notification TAG, as a phone would have it: only a reminder that was
// scheduled, has been shown (its time has come) and was not opened yet opens; it opens once,
// on the next frame, and leaves the schedule. Anything else delivers nothing.
TEST_F(ServicesTest, OpeningANotificationDeliversOnlyAShownOne) {
  using Open = DesktopNotifications::Open;
  plat::time::ManualClock clock(1000);
  DesktopNotifications n(dir.path, &clock);
  hook(n);
  n.schedule(1500, "t", "x", "sixHours");
  n.schedule(1200, "t", "x", "sixHours");  // the earlier of two opens first
  n.schedule(5000, "t", "x", "oneDay");
  // Its time, 1100, has passed by the time the clock reads 1600, so the NotScheduled answer below
  // can come only from the cancellation.
  const int cancelled = n.schedule(1100, "t", "x", "threeDays");
  n.cancel(cancelled);
  // Makes the reminders at 1200 and 1500 due and leaves the one at 5000 in the future.
  clock.set(1600);

  struct Case {
    std::string tag;
    Open want;
  } cases[] = {
      {"oneDay", Open::NotDue},
      {"threeDays", Open::NotScheduled},
      {"oneHour", Open::NotScheduled},
      {"bad\ntag", Open::BadTag},
      {std::string(1000, 'a'), Open::BadTag},
      {"sixHours", Open::Opened},
      {"sixHours", Open::Opened},
      {"sixHours", Open::NotScheduled},
  };
  // The cases share one schedule, so their order matters. Two sixHours reminders are due: the
  // first two openings use up one each and the third finds none left.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.tag.substr(0, 20));
    EXPECT_EQ(n.opened(k.tag), k.want);
    const std::string why = DesktopNotifications::why(k.want, k.tag);
    // The explanation is empty exactly when the opening succeeded. It must stay on one line even
    // for the tag that contains a newline itself.
    EXPECT_EQ(why.empty(), k.want == Open::Opened);
    EXPECT_EQ(why.find('\n'), std::string::npos);
  }
  // Opening only queues the event; the frame below delivers it.
  EXPECT_TRUE(of(AsyncKind::Notification).empty());
  rt.frame();
  auto got = of(AsyncKind::Notification);
  // Eight openings were tried and two succeeded, so two events arrive.
  ASSERT_EQ(got.size(), 2u);
  for (const auto& e : got) {
    EXPECT_EQ(e.data["type"], "local");
    EXPECT_EQ(e.data["status"], 1);
    EXPECT_EQ(e.data["data"], "sixHours");
  }
  // What is left of the schedule, in the file too: the unshown one, its instant also in UTC.
  ASSERT_EQ(n.pending().size(), 1u);
  EXPECT_EQ(n.pending()[0].tag, "oneDay");
  auto file = plat::json::parse(std::ifstream(dir.path / DesktopNotifications::kScheduleFile));
  ASSERT_EQ(file["pending"].size(), 1u);
  // 5000 seconds after the epoch is 3600 + 23 * 60 + 20, hence 01:23:20.
  EXPECT_EQ(file["pending"][0]["atUtc"], "1970-01-01T01:23:20Z");
  // A further frame must not deliver the same openings again, so the count stays at two.
  rt.frame();
  EXPECT_EQ(of(AsyncKind::Notification).size(), 2u);
}

// ---- game service -----------------------------------------------------------------------

TEST_F(ServicesTest, SignInAnswersOnTheNextFrameWithAPlayerKeptOnDisk) {
  FakeMessageBox box;
  std::string id;
  {
    DesktopGameService g(dir.path, &box);
    hook(g);
    g.signIn();
    // The answer never arrives inside signIn() itself, so a caller can finish its own frame first.
    EXPECT_TRUE(of(AsyncKind::Social).empty());
    rt.frame();
    auto got = of(AsyncKind::Social);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].data["id"], kLocalPlayerResult);
    EXPECT_EQ(got[0].data["status"], 1);
    id = got[0].data["playerid"];
    EXPECT_EQ(id.rfind("local-", 0), 0u);
    EXPECT_FALSE(got[0].data["name"].get<std::string>().empty());
    EXPECT_TRUE(g.signedIn());
    EXPECT_TRUE(g.achievementsAvailable());
    // The service ends with this block while the runtime lives on, so it is unhooked by hand;
    // clearing the list keeps the fixture's destructor from removing it a second time.
    rt.removeHooks(&g);
    added.clear();
  }
  DesktopGameService again(dir.path);
  // The player's id is kept on disk but the signed-in state is not: each launch has to sign in
  // anew.
  EXPECT_FALSE(again.signedIn());
  again.signIn();
  // No frame has run here: the id is available as soon as signIn() returns, and only the event
  // waits.
  EXPECT_EQ(again.playerId(), id);
}

TEST_F(ServicesTest, DamagedPlayerFileRefusesSignInRatherThanMakingANewPlayer) {
  std::ofstream(dir.path / DesktopGameService::kPlayerFile) << "{broken";
  DesktopGameService g(dir.path);
  hook(g);
  g.signIn();
  rt.frame();
  auto got = of(AsyncKind::Social);
  ASSERT_EQ(got.size(), 1u);
  // A refusal is answered too, with status 0, so whoever waits for the sign-in is not left
  // hanging.
  EXPECT_EQ(got[0].data["status"], 0);
  EXPECT_FALSE(g.signedIn());
  std::ifstream in(dir.path / DesktopGameService::kPlayerFile);
  // The broken file must stay byte for byte as it was. A new player written over it would lose the
  // old id for good.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{broken");
}

TEST_F(ServicesTest, LeaderboardAndAchievementsAreKeptOnlyWhenSignedIn) {
  FakeMessageBox box;
  DesktopGameService g(dir.path, &box);
  // Signed out, both posts are dropped; the exact contents compared further down would show them
  // if they had been kept for later.
  g.postScore("board", 10);
  g.postAchievement("ach_bb1", 100);
  g.showLeaderboard();
  ASSERT_EQ(box.texts.size(), 1u);
  EXPECT_NE(box.texts[0].find("no leaderboard"), std::string::npos) << box.texts[0];

  g.signIn();
  // Four posts leave three scores: the repeated 120 is stored once, and the list is ordered from
  // high to low as 3500, 120, 40.
  for (double s : {120.0, 3500.0, 120.0, 40.0}) g.postScore("board", s);
  g.postAchievement("ach_bb1", 100);
  g.postAchievement("ach_bb1", 20);  // a later, lower report does not undo it
  // An achievement without an id is ignored, so the map below holds a single entry.
  g.postAchievement("", 100);
  EXPECT_EQ(g.scores()["board"], (std::vector<double>{3500, 120, 40}));
  EXPECT_EQ(g.achievements(), (std::map<std::string, double>{{"ach_bb1", 100}}));

  g.showLeaderboard();
  ASSERT_EQ(box.texts.size(), 2u);
  EXPECT_NE(box.texts[1].find("1. "), std::string::npos);
  EXPECT_NE(box.texts[1].find("3500"), std::string::npos);
  // Compares positions in the text: the better score has to be printed first.
  EXPECT_LT(box.texts[1].find("3500"), box.texts[1].find("120"));
}

// A service file that is not what the service writes (nested 100 000 levels, not an object,
// not JSON) is reported once, naming why, and kept as it is: nothing is written over it and
// the other files go on working. A damaged player file refuses the sign-in.
TEST_F(ServicesTest, DamagedServiceFilesAreReportedOnceAndKept) {
  const std::string deep = R"({"board":)" + support::deepJson(100000) + "}";
  // The broken leaderboard text is 13 characters long and stops after the comma, so the parser
  // fails at byte 14, where it meets the end of the input. The deeply nested texts are well-formed
  // JSON, so what rejects them is the depth limit.
  struct Case {
    const char* file;
    std::string text;
    std::string why;
  } cases[] = {
      {DesktopGameService::kLeaderboardFile, deep, "nested deeper than 32 levels"},
      {DesktopGameService::kAchievementsFile, deep, "nested deeper than 32 levels"},
      {DesktopGameService::kAchievementsFile, "[100]", "not an object"},
      {DesktopGameService::kLeaderboardFile, "{\"board\": [1,", "not valid JSON (at byte 14)"},
      {DesktopGameService::kPlayerFile, R"({"playerid":"local-1","name":)" + support::deepJson(100000) + "}",
       "nested deeper than 32 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.why);
    TempDir d;
    // A good player file comes first so that sign-in works while another file is damaged. When the
    // player file is the damaged one, the next line replaces this text.
    std::ofstream(d.path / DesktopGameService::kPlayerFile) << R"({"playerid":"local-1","name":"P"})";
    std::ofstream(d.path / c.file) << c.text;
    const bool playerDamaged = std::string(c.file) == DesktopGameService::kPlayerFile;
    // Capturing starts before the service is constructed, so a report is caught whether the file
    // is read then or at first use.
    testing::internal::CaptureStderr();
    FakeMessageBox box;
    DesktopGameService g(d.path, &box);
    g.signIn();
    EXPECT_EQ(g.signedIn(), !playerDamaged);
    // The second round gives the service a chance to report the damage again or to write over the
    // file; neither may happen.
    for (int i = 0; i < 2; ++i) {
      g.postScore("board", 10 + i);
      g.postAchievement("ach_bb1", 100);
      g.showLeaderboard();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "is damaged (" + c.why + ")";
    const auto at = err.find(line);
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find(line, at + 1), std::string::npos) << err;  // once
    // Bounds the whole output, so a report can't echo the contents of a file nested 100000 levels
    // deep.
    EXPECT_LT(err.size(), 400u);
    std::ifstream in(d.path / c.file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.text);
    // Without a sign-in nothing is stored, so the checks of the other two files don't apply.
    if (playerDamaged) continue;
    const bool boardDamaged = std::string(c.file) == DesktopGameService::kLeaderboardFile;
    // Of the two stores, the damaged one stays empty while the intact one has taken its posts.
    EXPECT_EQ(g.scores().empty(), boardDamaged);
    EXPECT_EQ(g.achievements().empty(), !boardDamaged);
  }
}

// ---- rewarded video ---------------------------------------------------------------------

TEST_F(ServicesTest, RewardedVideoLoadsShowsAClipAndRewards) {
  DesktopRewardedVideo ad(/*clipFrames=*/5);
  hook(ad);
  // Nothing has been loaded yet, so there is no clip to show.
  EXPECT_FALSE(ad.show());
  // An empty unit id is not refused on the spot: the failure comes as an event on the next frame,
  // just as a success does.
  ad.load("");
  rt.frame();
  ASSERT_EQ(of(AsyncKind::Ad).size(), 1u);
  EXPECT_EQ(of(AsyncKind::Ad)[0].data["type"], kAdLoadFailed);

  ad.load("unit-1");
  // Volume is limited to 100, which the clip reports below in place of 250.
  ad.setVolume(250);
  rt.frame();
  EXPECT_EQ(of(AsyncKind::Ad).back().data["type"], kAdLoaded);
  EXPECT_TRUE(ad.show());
  EXPECT_FALSE(ad.show());  // one at a time
  std::vector<double> progress;
  for (int i = 0; i < 5; ++i) {
    // Read before each frame, so the fifth reading is taken after four of the clip's five frames:
    // progress is still under 1 and the clip is still showing. The fifth frame then ends it.
    progress.push_back(ad.clip().progress);
    EXPECT_TRUE(ad.clip().showing);
    EXPECT_EQ(ad.clip().volume, 100);
    rt.frame();
  }
  EXPECT_FALSE(ad.clip().showing);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_LT(progress.back(), 1.0);

  std::vector<int> types;
  for (const auto& e : of(AsyncKind::Ad)) types.push_back(e.data["type"]);
  EXPECT_EQ(types, (std::vector<int>{kAdLoadFailed, kAdLoaded, kAdShown, kAdCompleted, kAdEnded}));
  // Index 3 is the completed event, counted from the failed load at 0. It carries the reward and
  // comes before the ended event.
  EXPECT_EQ(of(AsyncKind::Ad)[3].data["rewarded"], 1);
  EXPECT_TRUE(ad.ready());  // the next one is ready without another load
}

TEST_F(ServicesTest, TheDesktopClipTakesTheInputAndBackspaceEndsItWithoutTheReward) {
  plat::input::Input in;
  hook(in);
  DesktopRewardedVideo ad(/*clipFrames=*/50);
  // Gives the clip the input it captures while it is on screen.
  ad.setInput(&in);
  hook(ad);
  ad.load("unit-1");
  rt.frame();
  ASSERT_TRUE(ad.show());
  // This finger goes down during the clip and is not lifted in the test. The game must not see the
  // press, yet the finger must count as held once the capture is over.
  in.press(0, 100, 100);
  rt.frame();
  EXPECT_TRUE(in.captured());
  EXPECT_FALSE(in.pressed(0));
  in.keyDown(plat::input::Key::Backspace);
  rt.frame();
  // The Backspace that ends the clip is the clip's own.
  EXPECT_FALSE(in.keyPressed(plat::input::Key::Backspace));
  EXPECT_FALSE(ad.clip().showing);
  // The capture outlasts the clip until the key is up and another frame has run; otherwise the
  // game could take the same Backspace as its own.
  in.keyUp(plat::input::Key::Backspace);
  rt.frame();
  EXPECT_FALSE(in.captured());
  EXPECT_TRUE(in.held(0));
  const auto ads = of(AsyncKind::Ad);
  ASSERT_GE(ads.size(), 2u);
  // Ending early still sends a completed event, but one without the reward, followed by the ended
  // event, so a game waiting for the end gets the same closing sequence.
  EXPECT_EQ(ads[ads.size() - 2].data, adCompletedData(false));
  EXPECT_EQ(ads.back().data["type"], kAdEnded);
  EXPECT_TRUE(ad.show());  // ready for another
}

// ---- share sheet ------------------------------------------------------------------------

TEST_F(ServicesTest, ShareSavesPictureAndTextAndReportsForOneFrame) {
  // Not a real picture: the sheet copies the bytes without decoding them, so plain text is enough
  // to compare.
  std::ofstream(dir.path / "tempSharePic.png") << "PNGDATA";
  FakeMessageBox box;
  DesktopShareSheet share(dir.path, &box);
  hook(share);
  share.prepare();
  EXPECT_TRUE(share.addPicture("tempSharePic.png"));
  share.addText("I climbed 300 feet! https://example.test");
  EXPECT_TRUE(share.launch(0, 0, 100, 100));
  // launch() has already returned true, but the result is reported from the next frame on.
  EXPECT_FALSE(share.finished());
  rt.frame();
  EXPECT_TRUE(share.finished());
  EXPECT_TRUE(share.completed());
  EXPECT_EQ(share.activity(), DesktopShareSheet::kActivitySavedToFolder);
  EXPECT_EQ(share.activityText(), "Saved to folder");
  auto folder = dir.path / DesktopShareSheet::kFolder;
  std::ifstream png(folder / "share-0001.png"), txt(folder / "share-0001.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(png), {}), "PNGDATA");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(txt), {}),
            "I climbed 300 feet! https://example.test\n");
  // The player is told where the picture went.
  ASSERT_EQ(box.texts.size(), 1u);
  EXPECT_NE(box.texts[0].find((folder / "share-0001.png").string()), std::string::npos) << box.texts[0];
  // The report lasts a single frame. After it the activity is back at -1, so a game that polls
  // sees each share once.
  rt.frame();
  EXPECT_FALSE(share.finished());
  EXPECT_EQ(share.activity(), -1);

  // A second share gets new files; one with nothing to save ends without completing.
  share.launch(0, 0, 1, 1);
  // No prepare() came before this second launch, so it saves the picture added for the first share
  // again, under the next number.
  rt.frame();
  EXPECT_TRUE(std::filesystem::exists(folder / "share-0002.png"));
  // Drops the earlier picture and text. As both pictures below are refused, one missing and one
  // named by a path leading out of the folder, the launch has nothing to save.
  share.prepare();
  EXPECT_FALSE(share.addPicture("missing.png"));
  EXPECT_FALSE(share.addPicture("../../etc"));
  share.launch(0, 0, 1, 1);
  rt.frame();
  EXPECT_TRUE(share.finished());
  EXPECT_FALSE(share.completed());
  // The two boxes belong to the two shares that saved something.
  EXPECT_EQ(box.texts.size(), 2u);  // nothing saved, nothing said
}

// ---- message box ------------------------------------------------------------------------

TEST_F(ServicesTest, MessageBoxCountsDownAndAnswersWhenItCloses) {
  std::ostringstream printed;
  DesktopMessageBox box(/*framesOnScreen=*/3, &printed);
  hook(box);
  int a = box.show("File corruption detected, please load from cloud backup!");
  int b = box.show("second");
  EXPECT_NE(a, b);
  EXPECT_EQ(printed.str(),
            "[message] File corruption detected, please load from cloud backup!\n[message] second\n");
  ASSERT_EQ(box.shown().size(), 2u);
  EXPECT_EQ(box.shown()[0].framesLeft, 3);
  // Dismissing works once per box; the second try finds it gone and reports false.
  EXPECT_TRUE(box.dismiss(b));
  EXPECT_FALSE(box.dismiss(b));
  rt.frame();
  rt.frame();
  EXPECT_EQ(box.shown().size(), 1u);
  // The third frame uses up the remaining count of the first box, which then closes by itself.
  rt.frame();
  EXPECT_TRUE(box.shown().empty());
  auto got = of(AsyncKind::Dialog);
  ASSERT_EQ(got.size(), 2u);
  // Events follow the order of closing, not of showing: the second box was dismissed before the
  // first ran out.
  EXPECT_EQ(got[0].data["id"], b);
  EXPECT_EQ(got[1].data["id"], a);
}

// A result caused during a frame that ends in a room restart still reaches the next room.
TEST_F(ServicesTest, ResultsSurviveARoomRestartInTheFrameThatCausedThem) {
  // Asks from inside a frame's update and clears its pointer, so that there is one request and one
  // restart however many updates follow.
  struct Asker : plat::Instance {
    GameService* g = nullptr;
    void onUpdate() override {
      if (g) {
        g->signIn();
        g = nullptr;
        plat::rt().roomRestart();
      }
    }
  };
  DesktopGameService g(dir.path);
  hook(g);
  rt.create<Asker>(0, 0)->g = &g;
  rt.frame();  // sign-in asked, then the room restarts
  rt.frame();
  auto got = of(AsyncKind::Social);
  // Exactly one answer: the restart neither loses it nor delivers it twice.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].data["status"], 1);
}

TEST_F(ServicesTest, NumberDialogsTakeTypingInTurnAndAnswerOnTheNextFrame) {
  using plat::input::Key;
  DesktopNumberDialog d;
  hook(d);
  EXPECT_FALSE(d.type(Key::Num1));  // nothing open: the key is the game's
  const int w = d.ask("Window Width", 540);
  const int h = d.ask("Window Height", 960);
  // Both dialogs are open at once, and the ids are what tells their answers apart.
  EXPECT_NE(w, h);
  ASSERT_NE(d.current(), nullptr);
  EXPECT_EQ(d.current()->caption, "Window Width");
  EXPECT_EQ(d.current()->text, "540");
  EXPECT_FALSE(d.type(Key::A));  // not a key of the dialog
  // The text runs from 540 to 1, 12, back to 1 and then 18.
  EXPECT_TRUE(d.type(Key::Num1));  // the default is replaced by what is typed
  EXPECT_TRUE(d.type(Key::Num2));
  EXPECT_TRUE(d.type(Key::Backspace));
  EXPECT_TRUE(d.type(Key::Num8));
  EXPECT_EQ(d.current()->text, "18");
  EXPECT_TRUE(d.type(Key::Enter));
  EXPECT_EQ(d.current()->caption, "Window Height");  // the next one takes the typing
  // Twelve digits are typed but the text stops at kMaxDigits; those beyond it are dropped.
  for (int i = 0; i < 12; ++i) d.type(Key::Num9);
  EXPECT_EQ(d.current()->text.size(), DesktopNumberDialog::kMaxDigits);
  // Cancels the dialog: its answer has status 0 and no value, whatever had been typed.
  EXPECT_TRUE(d.type(Key::Escape));
  EXPECT_EQ(d.current(), nullptr);
  EXPECT_TRUE(of(AsyncKind::Dialog).empty());  // answers wait for the frame loop
  rt.frame();
  auto got = of(AsyncKind::Dialog);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(isNumberDialogEvent(got[0].data));
  EXPECT_EQ(got[0].data["id"], w);
  EXPECT_EQ(got[0].data["status"], 1);
  EXPECT_EQ(got[0].data["value"], 18);
  EXPECT_EQ(got[1].data["id"], h);
  EXPECT_EQ(got[1].data["status"], 0);
  EXPECT_FALSE(got[1].data.contains("value"));
  // Enter alone answers the default; a first Backspace clears it.
  const int e = d.ask("again", 75);
  d.type(Key::Enter);
  d.ask("cleared", 75);
  // The untouched default goes as a whole, so one Backspace turns 75 into an empty text, not into
  // 7.
  d.type(Key::Backspace);
  EXPECT_EQ(d.current()->text, "");
  d.type(Key::Escape);
  rt.frame();
  got = of(AsyncKind::Dialog);
  ASSERT_EQ(got.size(), 4u);
  // Indexes go on from 2 because the listener still holds the two answers from before.
  EXPECT_EQ(got[2].data["id"], e);
  EXPECT_EQ(got[2].data["value"], 75);
  // Emptied text answers without a value; message boxes' events are not number dialogs'.
  EXPECT_FALSE(numberAnsweredData(3, "").contains("value"));
  // Both kinds of box answer through AsyncKind::Dialog, so a receiver needs this test before it
  // reads a value.
  EXPECT_FALSE(isNumberDialogEvent(dialogClosedData(1)));
}

TEST_F(ServicesTest, FakeNumberDialogAnswersFromItsScriptInOrder) {
  FakeNumberDialog d;
  hook(d);
  // The answer is queued before any dialog is open and waits for the first ask().
  d.answer("1200");
  const int a = d.ask("Window Width", 540);
  const int b = d.ask("Window Height", 960);
  rt.frame();
  ASSERT_EQ(of(AsyncKind::Dialog).size(), 1u);  // the second waits for an answer
  // No value stands for a cancelled dialog and goes to the one still waiting from the frame
  // before; -5.5 then goes to the newest.
  d.answer(std::nullopt);
  d.answer("-5.5");
  const int c = d.ask("again", 0);
  rt.frame();
  auto got = of(AsyncKind::Dialog);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].data["id"], a);
  EXPECT_EQ(got[0].data["value"], 1200);
  EXPECT_EQ(got[1].data["id"], b);
  EXPECT_EQ(got[1].data["status"], 0);
  EXPECT_EQ(got[2].data["id"], c);
  EXPECT_EQ(got[2].data["value"], -5.5);
  EXPECT_EQ(d.asked.at(1).caption, "Window Height");
  EXPECT_EQ(d.asked.at(1).defaultValue, 960);
}

}  // namespace
