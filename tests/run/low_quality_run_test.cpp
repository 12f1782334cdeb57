// Played through touches and keys as a person would: a slow device switched into the
// low-quality mode during its first run and told so afterwards, and the debug keys of a
// debug-mode run (and the same keys without debug mode).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/global.h"
#include "controller/fps_test.h"
#include "controller/obj_ctrl.h"
#include "controller/options.h"
#include "game/room.h"
#include "platform/device/device.h"
#include "platform/engine.h"
#include "platform/files/files.h"
#include "platform/gfx/renderer.h"
#include "platform/input/input.h"
#include "platform/services/message_box.h"
#include "profile/save_map.h"
#include "support/scripted_player.h"
#include "support/temp_dir.h"
#include "world/blocks.h"
#include "world/character.h"
#include "world/diamond_shuriken.h"

namespace {

using support::PlayerPhase;
using support::ScriptedPlayer;

class LowQualityRunTest : public ::testing::Test {
 protected:
  void launch(bool debug = false) {
    // The old engine goes first, so two never work on the same directory. What it saved stays
    // there for the next launch to read.
    engine_.reset();
    plat::EngineOptions o;
    o.headless = true;
    o.dataDir = dir_;
    o.seed = 20240611;
    o.manualClock = true;
    o.unthrottled = true;
    o.debug = debug;
    // Globals outlive the engine. Without this reset, a mode still set from the previous launch
    // could pass for one read back from the options file.
    resetGlobals();
    engine_ = std::make_unique<plat::Engine>(o);
    ASSERT_TRUE(engine_->ok()) << engine_->error();
    // The room is only set up here; tests call start() themselves, which leaves them room to
    // prepare the device first.
    game_setup_room(engine_->runtime());
  }
  // Looked up on each call and not kept, because a Replay restarts the room with a new controller.
  // One must exist, as the result is dereferenced unchecked.
  obj_ctrl& ctrl() { return *engine_->runtime().first<obj_ctrl>(); }
  bool hasNotice() {
    for (const auto& m : engine_->messages().shown())
      if (m.text == kFpsNotice) return true;
    return false;
  }
  double lowQualityStored() {
    // The default of -1 tells a missing key from a stored 0 or 1.
    return engine_->files().iniReadReal(opts::kFile, opts::kSection, opts::kLowQualityMode.name, -1);
  }
  void TearDown() override { engine_.reset(); }

  TempDir temp_;
  // Initialised from `temp_`, so it must stay declared after it. It is a separate member so that a
  // test can point launch() at another directory.
  std::filesystem::path dir_ = temp_.path;
  std::unique_ptr<plat::Engine> engine_;
};

TEST_F(LowQualityRunTest, ASlowDeviceSwitchesDuringItsFirstRunAndIsToldInThePostGameScreen) {
  launch();
  engine_->device().setFixedFps(30);  // slow from the first frame
  engine_->runtime().start();
  scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
  ScriptedPlayer player([this] { return engine_->step(); }, 7);
  ASSERT_TRUE(player.playUntil(PlayerPhase::Climbing, 3000));
  // Still off when the climb begins, so the switch found by the next loop happened in play and not
  // at launch.
  EXPECT_EQ(global.lowQualityMode, 0);
  for (int f = 0; f < 200 && global.lowQualityMode == 0; ++f) player.frame();
  ASSERT_EQ(global.lowQualityMode, 1) << "switched during the run";
  EXPECT_EQ(lowQualityStored(), 1);
  obj_character* ch = scr_player_character();
  ASSERT_NE(ch, nullptr);
  EXPECT_EQ(ch->destroyY, kFpsSwitchDestroyY);
  for (const obj_square* b : engine_->runtime().all<obj_square>())
    EXPECT_EQ(b->destroyY, kFpsSwitchDestroyY + engine_->gfx().guiHeight());
  EXPECT_FALSE(hasNotice()) << "not during play";

  for (long f = 0; f < 40000 && !hasNotice(); ++f) {
    player.frame();
    // Checked after every frame, including the one that ends the loop, so a notice shown outside
    // the post-game state is caught.
    if (ctrl().gameState != 4) EXPECT_FALSE(hasNotice());
  }
  ASSERT_TRUE(hasNotice());
  EXPECT_EQ(ctrl().gameState, 4);
  // The loop stops on the very frame the notice appears, so this is the timer's value at that
  // moment: one past the wait.
  EXPECT_EQ(ctrl().fpsTestNotifyTimer, kFpsNoticeWait + 1);

  ASSERT_TRUE(player.playUntil(PlayerPhase::PostGame, 3000));
  ASSERT_TRUE(player.replay(3000));
  EXPECT_EQ(ctrl().fpsTestActive, 0) << "Replay runs no test";

  // The same directory as before and no fixed frame rate, so the mode can only come from what the
  // first launch stored.
  launch();
  engine_->runtime().start();
  EXPECT_EQ(global.lowQualityMode, 1) << "the next launch reads the mode";
  EXPECT_EQ(ctrl().fpsTestActive, 0);
}

// X, Q, V, L, then W with a size typed into the engine's dialog, frames after Play.
constexpr const char* kKeyScript =
    "10 key x down\n11 key x up\n"
    "20 key q down\n21 key q up\n"
    "30 key v down\n31 key v up\n"
    "40 key l down\n41 key l up\n"
    "50 key w down\n51 key w up\n"
    "53 key 4 down\n53 key 4 up\n54 key 5 down\n54 key 5 up\n55 key 0 down\n55 key 0 up\n"
    "56 key enter down\n56 key enter up\n"
    "58 key 8 down\n58 key 8 up\n59 key 0 down\n59 key 0 up\n60 key 0 down\n60 key 0 up\n"
    "61 key enter down\n61 key enter up\n";

// A snapshot of what the keys can change. The test takes one per frame and subtracts neighbours.
struct Seen {
  double xp = 0, lavaSpeed = 0;
  int pickups = 0, squares = 0, windowW = 0, windowH = 0;
};

TEST_F(LowQualityRunTest, DebugKeysThroughAScriptActOnlyInDebugMode) {
  // The second pass is the control: the same seed and script, where each difference must be zero.
  for (bool debug : {true, false}) {
    TempDir own;
    dir_ = own.path;
    launch(debug);
    engine_->runtime().start();
    scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
    engine_->device().setDisplaySize(1920, 1200);
    ScriptedPlayer player([this] { return engine_->step(); }, 7);
    ASSERT_TRUE(player.playUntil(PlayerPhase::Climbing, 3000));
    // Loaded once the climb has begun, so that the script's frame 10 is the pass f = 10 of the
    // loop below.
    ASSERT_TRUE(engine_->scriptedInput()->loadText(kKeyScript));
    auto seen = [&] {
      Seen s;
      s.xp = scr_ds_check_file(ds::kGameFile, ds::kXp, 0);
      s.lavaSpeed = ctrl().lavaSpeed;
      s.pickups = engine_->runtime().count<obj_diamond_shuriken>();
      s.squares = engine_->runtime().count<obj_square>();
      s.windowW = engine_->device().windowWidth();
      s.windowH = engine_->device().windowHeight();
      return s;
    };
    // Frame by frame without touches, each key's frame bracketed by what it changes.
    const char* mode = debug ? "debug mode" : "without debug mode";
    Seen at[70];
    for (int f = 0; f < 70; ++f) {
      // Taken before the step, so the effect of frame f is at[f + 1] minus at[f]: the X pressed on
      // frame 10 shows as 5 more XP in at[11]. The 70 frames run past the script's last key on
      // frame 61.
      at[f] = seen();
      engine_->step();
    }
    const Seen end = seen();
    // The last frame has no later snapshot in the array, so `end` stands in for at[70].
    auto after = [&](int f) { return f + 1 < 70 ? at[f + 1] : end; };
    EXPECT_EQ(after(10).xp - at[10].xp, debug ? 5 : 0) << mode;
    EXPECT_EQ(after(20).pickups - at[20].pickups, debug ? 10 : 0) << mode;
    EXPECT_EQ(after(30).squares - at[30].squares, debug ? 1 : 0) << mode;
    EXPECT_DOUBLE_EQ(after(40).lavaSpeed - at[40].lavaSpeed, debug ? 10 : 0) << mode;
    // Read at the end, because the size is typed over several frames: 4, 5, 0, enter, then 8, 0,
    // 0, enter. Without debug mode the window keeps its 540 by 960.
    EXPECT_EQ(end.windowW, debug ? 450 : 540) << mode;
    EXPECT_EQ(end.windowH, debug ? 800 : 960) << mode;
    // Closed before `own` goes out of scope, so the engine is gone before its directory.
    engine_.reset();
  }
}

}  // namespace
