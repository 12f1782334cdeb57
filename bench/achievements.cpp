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
#include "bench_util.h"
#include "title_game.h"

namespace {

void BM_IncrementPassingNothing(benchmark::State& state) {
  TitleGame g;
  for (auto _ : state) scr_achievement_increment("blockbreaker", 0);
  state.SetLabel("one load and save");
  benchFrames(state, 0, static_cast<double>(g.engine->runtime().frameCount()));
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
  benchFrames(state, 0, static_cast<double>(g.engine->runtime().frameCount()));
}
BENCHMARK(BM_IncrementPassingABeltStage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
