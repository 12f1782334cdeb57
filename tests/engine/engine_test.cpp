/*
 * Builds whole engines from plat::EngineOptions, mostly headless and over a temporary folder, and
 * checks what they leave behind in memory, on disk and on stderr. Small instances placed in the
 * room act as probes: they note the frames in which input arrives, save counters, open the number
 * dialog or raise a signal. Some tests let run() drive the loop, others call start() on the
 * runtime and then step() by hand to look between frames. The probes reach the running engine
 * through plat::sys() and plat::rt(), so inner scopes decide when an engine is gone and its final
 * effects can be checked.
 */
#include "platform/engine.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/files/files.h"
#include "platform/input/input.h"
#include "platform/device/device.h"
#include "platform/gfx/recorder.h"
#include "platform/platform.h"
#include "platform/services/number_dialog.h"
#include "support/temp_dir.h"

namespace {


// Notes the frame number of each press of pointer 0, which lets a test compare presses with the
// frame numbers in its script.
struct TouchWatcher : plat::Instance {
  std::vector<std::uint64_t> pressedAt;
  void onUpdate() override {
    if (plat::sys().input->pressed(0)) pressedAt.push_back(plat::rt().frameCount());
  }
};

TEST(Engine, HeadlessRunsTheFramesAndInstallsEveryPart) {
  TempDir temp;
  const auto dir = temp.path;
  plat::EngineOptions o;
  o.headless = true;
  o.frames = 30;
  o.dataDir = dir;
  o.seed = 5;
  o.manualClock = true;
  {
    // The engine lives in its own scope because the last check needs its destructor to have run.
    plat::Engine e(o);
    ASSERT_TRUE(e.ok()) << e.error();
    auto& s = plat::sys();
    for (const void* part : {static_cast<const void*>(s.files), static_cast<const void*>(s.clock),
                             static_cast<const void*>(s.input), static_cast<const void*>(s.gfx),
                             static_cast<const void*>(s.audio), static_cast<const void*>(s.physics),
                             static_cast<const void*>(s.http), static_cast<const void*>(s.messages),
                             static_cast<const void*>(s.gameService), static_cast<const void*>(s.ads),
                             static_cast<const void*>(s.analytics), static_cast<const void*>(s.notifications),
                             static_cast<const void*>(s.share)})
      EXPECT_NE(part, nullptr);
    EXPECT_NE(e.recorder(), nullptr);
    EXPECT_EQ(e.glRenderer(), nullptr);
    EXPECT_EQ(e.run(), 0);
    EXPECT_EQ(e.runtime().frameCount(), 30u);
  }
  // The engine leaves nothing installed behind it.
  EXPECT_EQ(plat::sys().files, nullptr);
}

// Headless and in a window alike (the benchmarks of the real renderer play scripts).
TEST(Engine, ScriptedInputFileReachesInstances) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  for (const bool headless : {true, false}) {
    SCOPED_TRACE(headless ? "headless" : "window");
    TempDir temp;
    const auto dir = temp.path;
    const auto script = dir / "input.txt";
    // Each line gives a frame, a pointer action, the pointer number and a position. The second tap
    // goes down and up within frame 10, so a press must be seen even when its release comes in the
    // same frame.
    std::ofstream(script) << "# tap twice\n3 down 0 100 200\n4 up 0 100 200\n10 down 0 5 5\n10 up 0 5 5\n";
    plat::EngineOptions o;
    o.headless = headless;
    o.unthrottled = true;
    o.frames = 15;
    o.dataDir = dir / "data";
    o.inputFile = script.string();
    plat::Engine e(o);
    ASSERT_TRUE(e.ok()) << e.error();
    auto* w = e.runtime().create<TouchWatcher>(0, 0);
    e.run();
    // The pointer is still down after frame 3 and lifts in frame 4, yet only the frame it went
    // down counts as a press.
    EXPECT_EQ(w->pressedAt, (std::vector<std::uint64_t>{3, 10}));
  }
}

TEST(Engine, ReportsABadInputFile) {
  TempDir temp;
  const auto dir = temp.path;
  plat::EngineOptions o;
  o.headless = true;
  o.dataDir = dir;
  o.inputFile = (dir / "missing.txt").string();
  plat::Engine e(o);
  EXPECT_FALSE(e.ok());
  EXPECT_NE(e.error().find("missing.txt"), std::string::npos);
}

// A screenshot that cannot be written names its path as every other message does: quoted,
// escaped and cut short, so a hostile path cannot flood or drive the terminal.
TEST(Engine, AScreenshotThatCannotBeWrittenIsSaidWithItsPathQuoted) {
  TempDir temp;
  plat::EngineOptions o;
  o.headless = true;
  o.dataDir = temp.path / "data";
  o.frames = 1;
  // The parent folder does not exist and its name is longer than common file systems allow, so the
  // write must fail. The escape byte and the 5000 letters test the quoting.
  o.screenshot = (temp.path / ("no\x1b[2Jsuch" + std::string(5000, 'x')) / "shot.png").string();
  std::ostringstream err;
  // Standard error is captured until the engine is destroyed. The old buffer has to go back before
  // err leaves scope, or std::cerr would write into a dead object.
  std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
  int rc = 0;
  {
    plat::Engine e(o);
    // -1 keeps an engine that failed to start apart from the 1 expected of a failed screenshot.
    rc = e.ok() ? e.run() : -1;
  }
  std::cerr.rdbuf(old);
  EXPECT_EQ(rc, 1);
  const std::string said = err.str();
  EXPECT_NE(said.find("could not write the screenshot \"" + temp.path.string()), std::string::npos) << said;
  EXPECT_NE(said.find("\\x1b[2J"), std::string::npos) << said;
  EXPECT_EQ(said.find('\x1b'), std::string::npos);
  EXPECT_LT(said.size(), 400u);
}

// Saves a counter from its update (while asked to) and from its room end.
struct ProfileWriter : plat::Instance {
  // Static, so the test can switch it without holding an instance, and the instance made after a
  // room restart obeys it too.
  static inline bool writeInUpdate = false;
  // Reads the whole map, adds one to a single key and saves the map again, leaving the other
  // counters as they were. A missing file counts as an empty map and a value that is not a number
  // as 0, so the first save of a key stores 1.
  void save(const char* key) {
    auto& f = *plat::sys().files;
    auto m = f.loadMap("GameFiles.json").value_or(plat::files::ValueMap{});
    auto& v = m[key];
    v = (std::holds_alternative<double>(v) ? std::get<double>(v) : 0) + 1;
    f.saveMap("GameFiles.json", m);
  }
  void onUpdate() override {
    if (writeInUpdate) save("updates");
  }
  void onRoomEnd() override { save("roomEnds"); }
};

// What another process (the next launch) finds on disk.
double onDisk(const std::filesystem::path& dir, const char* key) {
  // A separate Files object reads the folder afresh, so changes the engine still holds in memory
  // do not show. A missing file or key gives 0.
  const auto m = plat::files::Files(dir).loadMap("GameFiles.json");
  if (!m || !m->count(key)) return 0;
  return std::get<double>(m->at(key));
}

TEST(Engine, ProfileChangesAreOnDiskAfterTheirFrameARoomEndAndTheExit) {
  TempDir temp;
  plat::EngineOptions o;
  o.headless = true;
  o.dataDir = temp.path;
  {
    plat::Engine e(o);
    ASSERT_TRUE(e.ok()) << e.error();
    // The room's list holds creators rather than instances, so the restart further down can place
    // a new writer.
    e.runtime().room.placed = {[&] { e.runtime().create<ProfileWriter>(0, 0); }};
    e.runtime().start();
    ProfileWriter::writeInUpdate = true;
    e.step();
    e.step();
    EXPECT_EQ(onDisk(temp.path, "updates"), 2);
    // Switched off before the restart so that the update counter must stay at 2 while the room end
    // adds its own.
    ProfileWriter::writeInUpdate = false;
    e.runtime().roomRestart();
    e.step();
    EXPECT_EQ(onDisk(temp.path, "roomEnds"), 1);
    EXPECT_EQ(onDisk(temp.path, "updates"), 2);
    // A change made outside any frame reaches the disk when the game goes.
    e.runtime().first<ProfileWriter>()->save("atExit");
    // Still 0 here, since no frame has ended after the save; the engine's destructor brings it to
    // 1.
    EXPECT_EQ(onDisk(temp.path, "atExit"), 0);
  }
  EXPECT_EQ(onDisk(temp.path, "atExit"), 1);
}

TEST(Engine, ASecondCopyOverTheSameFolderIsRefused) {
  TempDir temp;
  // Holds the folder's lock for the whole test, standing in for a game that is already running.
  plat::files::Files running(temp.path);
  ASSERT_TRUE(running.lockDir());
  plat::EngineOptions o;
  o.headless = true;
  o.dataDir = temp.path;
  {
    plat::Engine e(o);
    EXPECT_FALSE(e.ok());
    EXPECT_NE(e.error().find("already running with that folder"), std::string::npos) << e.error();
    EXPECT_NE(e.error().find(temp.path.string()), std::string::npos) << e.error();
  }
  // Checked after the refused engine is destroyed, because its shutdown must not write into the
  // other copy's folder either.
  EXPECT_FALSE(std::filesystem::exists(temp.path / "GameFiles.json"));
}

}  // namespace

namespace {

TEST(Engine, RefusesAFolderAsTheInputScript) {
  TempDir temp;
  plat::EngineOptions o;
  o.headless = true;
  o.dataDir = temp.path / "data";
  // This path exists, so the refusal has to come from the kind of file it is, unlike the missing
  // script above.
  o.inputFile = temp.path.string();
  plat::Engine e(o);
  EXPECT_FALSE(e.ok());
  EXPECT_NE(e.error().find("not a regular file"), std::string::npos) << e.error();
}

// Opens the number dialog on W with 540 as the default, and collects both the dialog's answers and
// the digit presses that reach the game.
struct DialogAsker : plat::Instance {
  std::vector<plat::json> answers;
  std::vector<std::uint64_t> keysSeenAt;
  void onUpdate() override {
    auto* in = plat::sys().input;
    if (in->keyPressed(plat::input::Key::W)) plat::sys().numberDialog->ask("Window Width", 540);
    for (int d = 0; d <= 9; ++d)
      if (in->keyPressed(plat::input::digitKey(d))) keysSeenAt.push_back(plat::rt().frameCount());
  }
  void onAsync(const plat::AsyncEvent& e) override {
    if (e.kind == plat::AsyncKind::Dialog) answers.push_back(e.data);
  }
};

TEST(Engine, TheNumberDialogTakesScriptedTypingAndTheOverlayDrawsIt) {
  TempDir temp;
  const auto script = temp.path / "input.txt";
  // W opens the dialog in frame 1, Backspace and 7 edit it, and Enter closes it in frame 6. The 3
  // in frame 8 is for the game. Were Backspace to remove just one digit, 540 would become 54 and
  // the answer 547 instead of 7.
  std::ofstream(script) << "1 key w down\n2 key w up\n"
                           "3 key backspace down\n3 key backspace up\n"
                           "4 key 7 down\n4 key 7 up\n"
                           "6 key enter down\n6 key enter up\n"
                           "8 key 3 down\n8 key 3 up\n";
  plat::EngineOptions o;
  o.headless = true;
  o.frames = 10;
  o.dataDir = temp.path / "data";
  o.inputFile = script.string();
  plat::Engine e(o);
  ASSERT_TRUE(e.ok()) << e.error();
  auto* a = e.runtime().create<DialogAsker>(0, 0);
  e.runtime().start();
  bool drawn = false;
  for (int f = 0; f < 10; ++f) {
    e.step();
    // The recorder keeps draw calls as data, so the title can be looked for after each step
    // without a screen. It is asked for as "Window Width" but drawn in capitals.
    for (const auto& c : e.recorder()->callsOf(plat::gfx::DrawCall::Kind::Text))
      if (c.text == "WINDOW WIDTH") drawn = true;
  }
  EXPECT_TRUE(drawn);
  ASSERT_EQ(a->answers.size(), 1u);
  EXPECT_EQ(a->answers[0]["value"], 7);  // Backspace cleared the default
  // Digits typed into the dialog never reached the game; the one after it closed did.
  EXPECT_EQ(a->keysSeenAt, (std::vector<std::uint64_t>{8}));
}

TEST(Engine, HeadlessFramesReportTheNominalRateAndResizeTheRecordedWindow) {
  TempDir temp;
  plat::EngineOptions o;
  o.headless = true;
  o.dataDir = temp.path;
  o.windowWidth = 540;
  o.windowHeight = 960;
  plat::Engine e(o);
  ASSERT_TRUE(e.ok()) << e.error();
  e.runtime().start();
  // However slow the frames are on this machine, the game is told the nominal rate.
  for (int f = 0; f < 5; ++f) {
    e.step();
    // Five ticks of half a second make 2.5 seconds, enough for a measuring device to report about
    // 2 frames per second.
    e.device().tick(0.5);
  }
  EXPECT_EQ(e.device().fps(), 60);
  EXPECT_TRUE(e.device().resizeWindow(500, 900));
  EXPECT_EQ(e.device().windowWidth(), 500);
  EXPECT_EQ(e.device().windowHeight(), 900);
  EXPECT_FALSE(e.device().resizeWindow(541, 900));  // larger than the display
}

}  // namespace

// Counts what happens to the room's one placed instance; it may ask for a stop signal.
struct RoomWatch {
  // Static counters outlive the instances they count, so they can be read after the room has
  // ended. They also carry over between tests, so a test has to reset those it relies on.
  static inline int roomEnds = 0, destroys = 0;
  // A frame count is not negative, so -1 means no signal is raised.
  static inline int signalAt = -1, signal = 0;
};
struct Watcher : plat::Instance {
  void onUpdate() override {
    // std::raise returns after the handler has run, so the stop request arrives in the middle of a
    // frame and that frame still finishes.
    if (static_cast<int>(plat::rt().frameCount()) == RoomWatch::signalAt) std::raise(RoomWatch::signal);
  }
  void onRoomEnd() override { ++RoomWatch::roomEnds; }
  void onDestroy() override { ++RoomWatch::destroys; }
};

TEST(Engine, AStopSignalEndsTheRoomThenTheLoopButRunningOutOfFramesDoesNot) {
  struct Case {
    int signal;
    long frames;
    int signalAt;
    std::uint64_t framesRun;
    int roomEnds;
  } cases[] = {
      {SIGINT, -1, 5, 6, 1},
      {SIGTERM, 100, 3, 4, 1},
      {0, 12, -1, 12, 0},  // the frames run out: the room stays for the caller to read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    TempDir temp;
    plat::EngineOptions o;
    o.headless = true;
    o.frames = c.frames;
    o.dataDir = temp.path;
    RoomWatch::roomEnds = RoomWatch::destroys = 0;
    RoomWatch::signalAt = c.signalAt;
    RoomWatch::signal = c.signal;
    plat::Engine e(o);
    ASSERT_TRUE(e.ok()) << e.error();
    // Placed before run(), which starts the room itself.
    e.runtime().room.placed.push_back([] { plat::rt().create<Watcher>(0, 0); });
    EXPECT_EQ(e.run(), 0);
    EXPECT_EQ(e.runtime().frameCount(), c.framesRun);
    EXPECT_EQ(RoomWatch::roomEnds, c.roomEnds);
    EXPECT_EQ(RoomWatch::destroys, 0);
    // A room that ended has dropped its instance without a destroy event; otherwise the one
    // instance is still there.
    EXPECT_EQ(e.runtime().instanceCount(), 1 - c.roomEnds);
    EXPECT_EQ(e.quitRequested(), c.signal != 0);
  }
  // The handlers are the process's own again once the loop is over.
  struct sigaction now {};
  // With a null new action, sigaction only reports the current handler.
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);

  // A stop ends only the run it came in: an engine stepped by hand afterwards keeps stepping.
  TempDir temp;
  plat::EngineOptions o;
  o.headless = true;
  o.dataDir = temp.path;
  // Raises the signal in the very first frame, so a stop left over from it would show at once in
  // the next engine.
  RoomWatch::signalAt = 0;
  RoomWatch::signal = SIGTERM;
  {
    plat::Engine e(o);
    ASSERT_TRUE(e.ok()) << e.error();
    e.runtime().room.placed.push_back([] { plat::rt().create<Watcher>(0, 0); });
    EXPECT_EQ(e.run(), 0);
    EXPECT_TRUE(e.quitRequested());
  }
  // The first engine is gone by now and has given up the folder, which admits one engine at a
  // time. No Watcher is placed here, so the settings above raise nothing more.
  plat::Engine next(o);
  ASSERT_TRUE(next.ok()) << next.error();
  next.runtime().start();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(next.step()) << "frame " << i;
  EXPECT_FALSE(next.quitRequested());
}

namespace {

// A driver that steps the engine by hand quits as a closed window does: the room ends once,
// with room ends and no destroys, and no frame runs after it.
TEST(Engine, QuitEndsTheRoomOnceAndStopsTheFrames) {
  TempDir temp;
  plat::EngineOptions o;
  o.headless = true;
  o.dataDir = temp.path;
  RoomWatch::roomEnds = RoomWatch::destroys = 0;
  // Clears the signal frame that an earlier test may have left set.
  RoomWatch::signalAt = -1;
  plat::Engine e(o);
  ASSERT_TRUE(e.ok()) << e.error();
  e.runtime().room.placed.push_back([] { plat::rt().create<Watcher>(0, 0); });
  e.runtime().start();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(e.step());
  e.quit();
  EXPECT_TRUE(e.quitRequested());
  EXPECT_EQ(RoomWatch::roomEnds, 1);
  EXPECT_EQ(RoomWatch::destroys, 0);
  EXPECT_EQ(e.runtime().instanceCount(), 0);
  // After quit() a step reports false and leaves the frame count at 5.
  EXPECT_FALSE(e.step());
  EXPECT_EQ(e.runtime().frameCount(), 5u);
  // A second quit() must change nothing, so the room end count stays at 1.
  e.quit();
  EXPECT_EQ(RoomWatch::roomEnds, 1);
}

}  // namespace
