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
#include "bench_util.h"
#include "window_game.h"

namespace {

// The post-game state of a run in zone 2, with a best height.
struct Game : WindowGame {
  bool open() {
    if (!WindowGame::open()) return false;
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
  benchFrames(state, 0, static_cast<double>(g.engine->runtime().frameCount()));
}

void BM_FramePostGame(benchmark::State& s) { frames(s, false); }
void BM_FrameComposingTheSharePicture(benchmark::State& s) { frames(s, true); }
BENCHMARK(BM_FramePostGame)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));
BENCHMARK(BM_FrameComposingTheSharePicture)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));

}  // namespace

BENCHMARK_MAIN();
