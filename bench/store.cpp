// The store's build loads the profile once for its 45 items and lays out the screen; every
// controller creation runs it. Timed over a headless game on its title with a profile of 200
// keys, beside a whole controller creation (a room restart and its start-up frames are
// bench_restart's).
#include <benchmark/benchmark.h>

#include "controller/obj_ctrl.h"
#include "bench_util.h"
#include "title_game.h"

namespace {

obj_ctrl& ctrl(TitleGame& g) { return *g.engine->runtime().first<obj_ctrl>(); }

// A couple of owned items among the profile's keys.
void ownSome() {
  DsMap m;
  m.set("belt_1", 1);
  m.set("clothes_3", 1);
  m.save();
}

void BM_StoreInit200Keys(benchmark::State& state) {
  TitleGame g(30, 190);
  ownSome();
  obj_ctrl& c = ctrl(g);
  for (auto _ : state) {
    scr_store_init(c);
    benchmark::DoNotOptimize(c.storeOwnedDisplay);
  }
  benchFrames(state, 0, static_cast<double>(g.engine->runtime().frameCount()));
}
BENCHMARK(BM_StoreInit200Keys)->Unit(benchmark::kMicrosecond);

// A room restart's frame: the old controller goes and a new one runs its create handler.
void BM_ControllerCreation200Keys(benchmark::State& state) {
  TitleGame g(30, 190);
  ownSome();
  for (auto _ : state) {
    g.engine->runtime().roomRestart();
    g.engine->step();
  }
  benchFrames(state, 0, static_cast<double>(g.engine->runtime().frameCount()));
}
BENCHMARK(BM_ControllerCreation200Keys)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
