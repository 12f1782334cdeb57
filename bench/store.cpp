// The store's build loads the profile once for its 45 items and lays out the screen; every
// controller creation runs it. Timed over a headless game on its title with a profile of 200
// keys, beside a whole controller creation (a room restart and its start-up frames are
// bench_restart's).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "common/global.h"
#include "controller/obj_ctrl.h"
#include "game/room.h"
#include "platform/engine.h"
#include "profile/save_map.h"
#include "support/temp_dir.h"

namespace {

struct TitleGame {
  TempDir temp;
  std::unique_ptr<plat::Engine> engine;
  TitleGame() {
    plat::EngineOptions o;
    o.headless = true;
    o.dataDir = temp.path;
    o.seed = 5;
    o.manualClock = true;
    o.unthrottled = true;
    resetGlobals();
    engine = std::make_unique<plat::Engine>(o);
    game_setup_room(engine->runtime());
    engine->runtime().start();
    for (int i = 0; i < 30; ++i) engine->step();
    DsMap m;
    for (int i = 0; static_cast<int>(m.map().size()) < 200; ++i) m.set("bench_key_" + std::to_string(i), i * 1.5);
    m.set("belt_1", 1);
    m.set("clothes_3", 1);
    m.save();
  }
  obj_ctrl& ctrl() { return *engine->runtime().first<obj_ctrl>(); }
};

void BM_StoreInit200Keys(benchmark::State& state) {
  TitleGame g;
  obj_ctrl& c = g.ctrl();
  for (auto _ : state) {
    scr_store_init(c);
    benchmark::DoNotOptimize(c.storeOwnedDisplay);
  }
}
BENCHMARK(BM_StoreInit200Keys)->Unit(benchmark::kMicrosecond);

// A room restart's frame: the old controller goes and a new one runs its create handler.
void BM_ControllerCreation200Keys(benchmark::State& state) {
  TitleGame g;
  for (auto _ : state) {
    g.engine->runtime().roomRestart();
    g.engine->step();
  }
}
BENCHMARK(BM_ControllerCreation200Keys)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
