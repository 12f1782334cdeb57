// An achievement count loads and saves the whole profile; a stage with a belt prize saves it
// three times more and rebuilds the store in between, all inside the frame that counted. Both
// are timed over a headless game on its title screen with a profile of some 200 keys.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "common/global.h"
#include "game/room.h"
#include "platform/engine.h"
#include "profile/achievements.h"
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
    o.seed = 99;
    o.manualClock = true;
    o.unthrottled = true;
    resetGlobals();
    engine = std::make_unique<plat::Engine>(o);
    game_setup_room(engine->runtime());
    engine->runtime().start();
    for (int i = 0; i < 700; ++i) engine->step();
    DsMap m;  // a played profile's size
    for (int i = 0; i < 180; ++i) m.set("filler_" + std::to_string(i), i * 3.25);
    m.save();
  }
};

void BM_IncrementPassingNothing(benchmark::State& state) {
  TitleGame g;
  for (auto _ : state) scr_achievement_increment("blockbreaker", 0);
  state.SetLabel("one load and save");
}
BENCHMARK(BM_IncrementPassingNothing)->Unit(benchmark::kMicrosecond);

void BM_IncrementPassingABeltStage(benchmark::State& state) {
  TitleGame g;
  for (auto _ : state) {
    state.PauseTiming();
    {
      DsMap m;
      m.set(ds::achievementProgressKey("blockbreaker"), 499);
      m.set(ds::achievementStageKey("blockbreaker"), 3);
      m.erase(ds::achievementPostKey(0));
      m.erase(ds::kAchievementPostNumber);
      m.save();
    }
    state.ResumeTiming();
    scr_achievement_increment("blockbreaker", 1);
  }
  state.SetLabel("belt 11, store rebuilt, post held");
}
BENCHMARK(BM_IncrementPassingABeltStage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
