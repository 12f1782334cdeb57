// The share picture under Mesa: a whole frame of the post-game state in which the picture is
// composed, read back and encoded as a PNG, beside an ordinary frame of the same state (the
// baseline). The difference is what one share costs the frame it happens in. Runs without a
// display through SDL's offscreen driver.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "common/global.h"
#include "controller/obj_ctrl.h"
#include "controller/share_picture.h"
#include "game/room.h"
#include "platform/engine.h"
#include "profile/save_map.h"
#include "services/share_ctrl.h"
#include "support/temp_dir.h"

namespace {

struct Game {
  TempDir temp;
  std::unique_ptr<plat::Engine> engine;
  obj_ctrl* c = nullptr;

  bool open() {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    plat::EngineOptions o;
    o.dataDir = temp.path;
    o.seed = 7;
    o.manualClock = true;
    o.unthrottled = true;
    o.windowWidth = 1080;
    o.windowHeight = 1920;
    resetGlobals();
    engine = std::make_unique<plat::Engine>(o);
    if (!engine->ok()) return false;
    game_setup_room(engine->runtime());
    engine->runtime().start();
    c = engine->runtime().first<obj_ctrl>();
    c->loadingScreen = 0;
    c->alarm[10] = -1;
    scr_ds_replace_file(ds::kGameFile, ds::kScore, 1234);
    for (int i = 0; i < 3; ++i) engine->step();
    c->gameState = 4;
    c->stageNumberOn = 2;
    return true;
  }
};

void frames(benchmark::State& state, bool share) {
  Game g;
  if (!g.open()) {
    state.SkipWithError("no OpenGL");
    return;
  }
  obj_share_ctrl* s = g.engine->runtime().first<obj_share_ctrl>();
  for (auto _ : state) {
    if (share) {
      // The composing frame only: the flags as the third frame after a tap finds them.
      g.c->shareWaiting = 1;
      g.c->shareLaunch = 1;
      s->alarm[0] = kShareComposeAt + 1;
    }
    g.engine->step();
    if (share) g.c->shareWaiting = 0;
  }
}

void BM_FramePostGame(benchmark::State& s) { frames(s, false); }
void BM_FrameComposingTheSharePicture(benchmark::State& s) { frames(s, true); }
BENCHMARK(BM_FramePostGame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FrameComposingTheSharePicture)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
