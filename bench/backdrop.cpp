// The backdrop's blurs under Mesa at 1080 x 1920: whole frames of a game with an overlay open,
// keeping its snapshot (the baseline), taking a new one every frame in either quality, and
// composing the transition's blurred zone picture every frame. The difference from the
// baseline is what one blur costs. Runs without a display through SDL's offscreen driver.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "common/global.h"
#include "controller/obj_ctrl.h"
#include "game/room.h"
#include "platform/engine.h"
#include "platform/gfx/renderer.h"
#include "profile/save_map.h"
#include "bench_util.h"
#include "window_game.h"

namespace {

// An overlay open over the title.
struct Game : WindowGame {
  bool open() {
    if (!WindowGame::open()) return false;
    for (int i = 0; i < 3; ++i) engine->step();
    c->specialPopup = 1;
    engine->step();
    return true;
  }
};

enum class Mode { Kept, Blur, BlurLow, TransitionPicture };

void frames(benchmark::State& state, Mode mode) {
  Game g;
  if (!g.open()) {
    state.SkipWithError("no OpenGL");
    return;
  }
  plat::gfx::Renderer& r = g.engine->gfx();
  global.lowQualityMode = mode == Mode::BlurLow ? 1 : 0;
  if (mode == Mode::TransitionPicture) {
    g.c->transitionScreen = 1;
    g.c->transitionStage = 1;
    g.c->transitionScreenWait = 0;
  }
  for (auto _ : state) {
    if (mode == Mode::Blur || mode == Mode::BlurLow) {
      r.surfaceFree(g.c->mainGaussianBack);
      g.c->mainGaussianBack = -1;
    }
    if (mode == Mode::TransitionPicture) {
      r.surfaceFree(g.c->transitionScreenSurface);
      g.c->transitionScreenSurface = -1;
      g.c->transitionScreenWait = 0;  // keep the screen from ending
    }
    g.engine->step();
  }
  benchFrames(state, 0, static_cast<double>(g.engine->runtime().frameCount()));
}

void BM_FrameOverlayKept(benchmark::State& s) { frames(s, Mode::Kept); }
void BM_FrameSnapshotBlur(benchmark::State& s) { frames(s, Mode::Blur); }
void BM_FrameSnapshotBlurLowQuality(benchmark::State& s) { frames(s, Mode::BlurLow); }
void BM_FrameTransitionPicture(benchmark::State& s) { frames(s, Mode::TransitionPicture); }
BENCHMARK(BM_FrameOverlayKept)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));
BENCHMARK(BM_FrameSnapshotBlur)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));
BENCHMARK(BM_FrameSnapshotBlurLowQuality)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));
BENCHMARK(BM_FrameTransitionPicture)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));

}  // namespace

BENCHMARK_MAIN();
