/*
 * Pins down the order in which the runtime calls its instances. Most tests give named Logger
 * instances to a Runtime, run frames and compare the shared g_log with the expected list of calls;
 * small local types act from inside a pass to test changes made while it runs. Restarts are asked
 * for first and carried out by the next frame() call, so those tests look at the tail of the log,
 * after that frame's ordinary passes.
 */
#include "platform/core/runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using plat::Instance;
using plat::Runtime;

namespace {

std::vector<std::string> g_log;

// The name has to be set in the init function given to create(), which runs before onCreate; set
// afterwards, the create entry would carry no name.
struct Logger : Instance {
  std::string name;
  void log(const std::string& what) { g_log.push_back(name + ":" + what); }
  void onCreate() override { log("create"); }
  void onDestroy() override { log("destroy"); }
  void onRoomEnd() override { log("roomend"); }
  void onGameStart() override { log("gamestart"); }
  void onAlarm(int i) override { log("alarm" + std::to_string(i)); }
  void onUpdate() override { log("update"); }
  void onEndUpdate() override { log("endupdate"); }
  void onDraw() override { log("draw"); }
  void onDrawEnd() override { log("drawend"); }
  void onDrawGui() override { log("gui"); }
  void onAsync(const plat::AsyncEvent&) override { log("async"); }
};

// Adds nothing; it exists so that kind queries have a descendant to find.
struct Child : Logger {};

struct Hooks : plat::FrameHooks {
  void beginFrame() override { g_log.push_back("hooks:begin"); }
  void stepPhysics() override { g_log.push_back("hooks:physics"); }
  void instanceGone(Instance&) override { g_log.push_back("hooks:gone"); }
};

class RuntimeTest : public ::testing::Test {
 protected:
  // g_log is global and would otherwise carry entries from one test into the next.
  void SetUp() override { g_log.clear(); }
  Runtime rt;
};

TEST_F(RuntimeTest, FrameRunsThePassesInOrder) {
  Hooks hooks;
  rt.addHooks(&hooks);
  auto* a = rt.create<Logger>(0, 0, 0, [](Logger& l) { l.name = "a"; });
  // An alarm of 1 fires in the very next frame, which puts the alarm pass into the log.
  a->alarm[3] = 1;
  rt.start();
  g_log.clear();
  rt.postAsync({});
  rt.frame();
  const std::vector<std::string> want = {"hooks:begin", "a:async",  "a:alarm3", "a:update",
                                         "hooks:physics", "a:endupdate", "a:draw", "a:drawend",
                                         "a:gui"};
  EXPECT_EQ(g_log, want);
}

TEST_F(RuntimeTest, AlarmFiresAfterExactlyItsFrames) {
  struct Counter : Instance {
    std::vector<std::uint64_t> fired;
    // plat::rt() reaches the fixture's runtime, so this is the index of the frame now running.
    void onAlarm(int) override { fired.push_back(plat::rt().frameCount()); }
  };
  auto* c = rt.create<Counter>(0, 0);
  c->alarm[0] = 3;  // set before frame 0: fires in the third frame (frame index 2)
  for (int i = 0; i < 6; ++i) rt.frame();
  EXPECT_EQ(c->fired, (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(c->alarm[0], -1);
  // 0 and -1 never fire.
  c->alarm[1] = 0;
  for (int i = 0; i < 3; ++i) rt.frame();
  EXPECT_EQ(c->fired.size(), 1u);
}

TEST_F(RuntimeTest, AlarmHandlerCanRearmItselfCancelAndTestOthers) {
  struct Rearm : Instance {
    int count = 0;
    bool sawPending = false;
    void onAlarm(int i) override {
      if (i == 0) {
        ++count;
        // Looked at before the cancel below: alarm 5 started at 10 and must still be counting when
        // alarm 0 first fires.
        if (count == 1) sawPending = alarm[5] > 0;
        alarm[5] = -1;  // cancel a later alarm
        if (count < 3) alarm[0] = 2;
      }
      if (i == 5) ADD_FAILURE() << "a cancelled alarm fired";
    }
  };
  auto* r = rt.create<Rearm>(0, 0);
  r->alarm[0] = 1;
  r->alarm[5] = 10;
  // Twenty frames outlast both the three firings and the ten frames alarm 5 was given, so a failed
  // cancel would show.
  for (int i = 0; i < 20; ++i) rt.frame();
  EXPECT_EQ(r->count, 3);
  EXPECT_TRUE(r->sawPending);
}

TEST_F(RuntimeTest, AlarmsOfOneInstanceRunInIndexOrder) {
  auto* a = rt.create<Logger>(0, 0, 0, [](Logger& l) { l.name = "a"; });
  // Set in reverse, so the result shows that the index decides and not the order of setting.
  a->alarm[7] = 1;
  a->alarm[2] = 1;
  rt.frame();
  std::vector<std::string> alarms;
  for (auto& s : g_log)
    if (s.find("alarm") != std::string::npos) alarms.push_back(s);
  EXPECT_EQ(alarms, (std::vector<std::string>{"a:alarm2", "a:alarm7"}));
}

TEST_F(RuntimeTest, DestroyDuringUpdateSkipsTheVictimAndRunsDestroyOnce) {
  rt.start();
  struct Killer : Instance {
    int victim = plat::noone;
    void onUpdate() override {
      plat::rt().destroy(victim);
      // The second call names an instance that is already destroyed; it must do nothing, not even
      // log another destroy.
      plat::rt().destroy(victim);
    }
  };
  // Created first so that it updates before its victim. The other way round, v:update would be
  // logged before the destroy.
  auto* k = rt.create<Killer>(0, 0);
  auto* v = rt.create<Logger>(0, 0, 0, [](Logger& l) { l.name = "v"; });
  k->victim = v->id;
  const int vid = v->id;
  g_log.clear();
  rt.frame();
  // The whole frame leaves this one entry: the victim gets no update, end update or draw once
  // destroyed.
  EXPECT_EQ(g_log, (std::vector<std::string>{"v:destroy"}));
  EXPECT_FALSE(rt.exists(vid));
  EXPECT_EQ(rt.instanceCount(), 1);
}

TEST_F(RuntimeTest, InstancesCreatedDuringAPassJoinFromTheNextPass) {
  struct Spawner : Instance {
    bool done = false;
    void onUpdate() override {
      if (done) return;
      done = true;
      plat::rt().create<Logger>(0, 0, 0, [](Logger& l) { l.name = "n"; });
    }
  };
  rt.create<Spawner>(0, 0);
  rt.frame();
  // Created in update: its create ran, the update pass did not visit it, later passes did.
  EXPECT_EQ(g_log, (std::vector<std::string>{"n:create", "n:endupdate", "n:draw", "n:drawend", "n:gui"}));
}

TEST_F(RuntimeTest, InitRunsBeforeCreateAndFieldsSetAfterCreateSurviveToFirstUpdate) {
  struct F : Instance {
    int seenAtCreate = -1, seenAtUpdate = -1, value = 0;
    void onCreate() override { seenAtCreate = value; }
    void onUpdate() override { seenAtUpdate = value; }
  };
  // The value goes from 0 to 7 in init, which onCreate sees, and then to 9 before the frame, which
  // onUpdate sees.
  auto* f = rt.create<F>(5, 6, 0, [](F& i) { i.value = 7; });
  EXPECT_EQ(f->seenAtCreate, 7);
  f->value = 9;
  rt.frame();
  EXPECT_EQ(f->seenAtUpdate, 9);
  EXPECT_EQ(f->xstart, 5);
}

TEST_F(RuntimeTest, KindQueriesIncludeDescendants) {
  rt.create<Logger>(0, 0);
  rt.create<Child>(0, 0);
  EXPECT_EQ(rt.count<Logger>(), 2);
  EXPECT_EQ(rt.count<Child>(), 1);
  EXPECT_TRUE(rt.exists<Child>());
  EXPECT_EQ(rt.all<Logger>().size(), 2u);
  // The id is valid but belongs to a plain Logger, so asking for it as a Child gives null.
  EXPECT_EQ(rt.find<Child>(rt.first<Logger>()->id), nullptr);
  EXPECT_EQ(rt.find(plat::noone), nullptr);
  EXPECT_EQ(rt.find(123456789), nullptr);
}

TEST_F(RuntimeTest, DrawPassesGoDeepestFirstAndSkipInvisible) {
  // Greater depth draws first, so 100 comes before 0 and 0 before -10. The two at depth 0 keep
  // their order of creation.
  for (auto [name, depth] : {std::pair{"front", -10}, {"back", 100}, {"mid", 0}, {"mid2", 0}}) {
    rt.create<Logger>(0, 0, depth, [n = std::string(name)](Logger& l) { l.name = n; });
  }
  rt.create<Logger>(0, 0, 50, [](Logger& l) {
    l.name = "hidden";
    l.visible = false;
  });
  g_log.clear();
  rt.frame();
  std::vector<std::string> draws;
  for (auto& s : g_log)
    if (s.ends_with(":draw")) draws.push_back(s);
  EXPECT_EQ(draws, (std::vector<std::string>{"back:draw", "mid:draw", "mid2:draw", "front:draw"}));
}

TEST_F(RuntimeTest, RoomRestartEndsEveryInstanceAndRecreatesThePlacedOnes) {
  Hooks hooks;
  rt.addHooks(&hooks);
  int globalValue = 0;
  // A placed function runs at each start of the room, which is how "p" comes back after the
  // restart while "extra" does not.
  rt.room.placed.push_back([&] { rt.create<Logger>(0, 0, 0, [](Logger& l) { l.name = "p"; }); });
  rt.start();
  rt.create<Logger>(0, 0, 0, [](Logger& l) { l.name = "extra"; });
  globalValue = 42;
  g_log.clear();
  rt.roomRestart();
  rt.frame();
  std::vector<std::string> tail(g_log.end() - 5, g_log.end());
  // Each instance ends with its room end followed by the hook, and the new room is filled only
  // after all have ended.
  EXPECT_EQ(tail, (std::vector<std::string>{"p:roomend", "hooks:gone", "extra:roomend", "hooks:gone",
                                            "p:create"}));
  EXPECT_EQ(rt.instanceCount(), 1);
  EXPECT_EQ(globalValue, 42);
  // A restart tells instances through onRoomEnd alone; onDestroy is kept for destroy().
  for (auto& s : g_log) EXPECT_NE(s, "p:destroy");
  for (auto& s : g_log) EXPECT_NE(s, "p:gamestart");
}

TEST_F(RuntimeTest, APersistentInstanceOutlivesARoomRestartButNotAGameRestart) {
  rt.room.placed.push_back([&] { rt.create<Logger>(0, 0, 0, [](Logger& l) { l.name = "p"; }); });
  rt.start();
  auto* kept = rt.create<Logger>(0, 0, 0, [](Logger& l) { l.name = "kept"; });
  kept->persistent = true;
  kept->alarm[2] = 10;
  const int id = kept->id;
  g_log.clear();
  rt.roomRestart();
  rt.frame();
  for (const char* no : {"kept:roomend", "kept:create", "kept:destroy", "kept:gamestart"})
    EXPECT_EQ(std::find(g_log.begin(), g_log.end(), no), g_log.end()) << no;
  // The same object, not a copy made anew, so pointers to a persistent instance stay valid over a
  // room restart.
  ASSERT_EQ(rt.find<Logger>(id), kept);
  EXPECT_EQ(kept->alarm[2], 9);  // kept counting through the restart
  // It keeps its place before the new room's instances, and finding by id still works.
  const auto all = rt.all<Logger>();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], kept);
  EXPECT_EQ(rt.find<Logger>(all[1]->id), all[1]);

  g_log.clear();
  rt.gameRestart();
  rt.frame();
  // A game restart ends persistent instances too, leaving just the placed one.
  EXPECT_NE(std::find(g_log.begin(), g_log.end(), "kept:roomend"), g_log.end());
  EXPECT_EQ(rt.find(id), nullptr);
  EXPECT_EQ(rt.instanceCount(), 1);
}

// The controller hands a living character's run over before the character's own room end,
// so later instances must still be found while earlier ones end; ended ones are gone, and one
// made during room end ends too.
struct Finder : Logger {
  Runtime* rt = nullptr;
  void onRoomEnd() override {
    log("roomend sees " + std::to_string(rt->count<Logger>()));
    if (name == "a") rt->create<Logger>(0, 0, 0, [](Logger& l) { l.name = "late"; });
  }
};

TEST_F(RuntimeTest, RoomEndLeavesTheInstancesNotYetEndedFindable) {
  rt.start();
  for (const char* n : {"a", "b", "c"})
    rt.create<Finder>(0, 0, 0, [&](Finder& f) {
      f.name = n;
      f.rt = &rt;
    });
  g_log.clear();
  rt.roomRestart();
  rt.frame();
  const std::vector<std::string> tail(g_log.end() - 5, g_log.end());
  // "a" still counts itself, giving 3. It then makes "late" and is gone, so "b" sees b, c and
  // late, again 3, and "c" sees 2. "late" is a plain Logger, so its entry has no count.
  EXPECT_EQ(tail, (std::vector<std::string>{"a:roomend sees 3", "late:create", "b:roomend sees 3",
                                             "c:roomend sees 2", "late:roomend"}));
  EXPECT_EQ(rt.instanceCount(), 0);
}

TEST_F(RuntimeTest, GameStartRunsAtLaunchAndGameRestartOnly) {
  int resets = 0;
  rt.onGameRestart = [&] { ++resets; };
  rt.room.placed.push_back([&] { rt.create<Logger>(0, 0, 0, [](Logger& l) { l.name = "p"; }); });
  rt.start();
  EXPECT_EQ(g_log, (std::vector<std::string>{"p:create", "p:gamestart"}));
  rt.gameRestart();
  // Cleared after the request, which is harmless because the restart itself happens in the frame
  // below.
  g_log.clear();
  rt.frame();
  std::vector<std::string> tail(g_log.end() - 3, g_log.end());
  // Unlike a room restart, this one calls onGameStart again on the placed instances, and the reset
  // callback runs once.
  EXPECT_EQ(tail, (std::vector<std::string>{"p:roomend", "p:create", "p:gamestart"}));
  EXPECT_EQ(resets, 1);
}

TEST_F(RuntimeTest, PrintWritesEachValueWithABlankOnlyInDebugMode) {
  std::ostringstream out;
  rt.printStream = &out;
  rt.print("word", 1, 2.5);
  // With debugMode off the call leaves the stream untouched, without even a line end.
  EXPECT_EQ(out.str(), "");
  rt.debugMode = true;
  rt.print("word", 1, 2.5);
  EXPECT_EQ(out.str(), "word 1 2.5 \n");
}

}  // namespace
