// A room restart, headless: the frame that restarts the room and the frames after it that do
// the new room's start-up work, with the profile holding 20 and then 200 keys. Prints, over
// several restarts, the median of the frames' total time, the median of the slowest frame, and
// the time of the restart frame alone, and the CPU time of the frames (what is not CPU is mostly
// waiting for the disk).
//
//   bench_restart [restarts]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <time.h>

#include "bench_engine.h"
#include "bench_util.h"
#include "common/global.h"
#include "game/room.h"
#include "platform/engine.h"
#include "profile/save_map.h"
#include "support/temp_dir.h"

namespace {

// The restart frame and the frames that follow it up to the post-run popup choice.
constexpr int kFramesPerRestart = 4;

double cpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void measure(int keys, int restarts) {
  TempDir temp;
  resetGlobals();
  plat::Engine engine(benchEngineOptions(temp.path, 7));
  if (!engine.ok()) {
    std::fprintf(stderr, "engine: %s\n", engine.error().c_str());
    std::exit(1);
  }
  game_setup_room(engine.runtime());
  engine.runtime().start();
  {
    // The start-up already wrote a dozen keys; fill up to the size asked for.
    DsMap map;
    for (int i = 0; static_cast<int>(map.map().size()) < keys; ++i)
      map.set("bench_key_" + std::to_string(i), i * 1.5);
    map.save();
  }
  for (int i = 0; i < 30; ++i) engine.step();

  std::vector<double> totals, slowest, first, cpu;
  for (int r = 0; r < restarts; ++r) {
    engine.runtime().roomRestart();
    double total = 0, worst = 0;
    const double c0 = cpuMs();
    for (int f = 0; f < kFramesPerRestart; ++f) {
      const auto t0 = std::chrono::steady_clock::now();
      engine.step();
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      total += ms;
      worst = std::max(worst, ms);
      if (f == 0) first.push_back(ms);
    }
    cpu.push_back(cpuMs() - c0);
    totals.push_back(total);
    slowest.push_back(worst);
    for (int i = 0; i < 10; ++i) engine.step();
  }
  std::printf("%3d keys: restart frames %.2f ms in total, slowest frame %.2f ms, restart frame %.2f ms,"
              " CPU %.2f ms (medians of %d restarts)\n",
              keys, benchMedian(totals), benchMedian(slowest), benchMedian(first), benchMedian(cpu), restarts);
  std::printf("%3d keys: ran %llu frames: 0 of play, all idle on the title (%d timed a restart)\n", keys,
              static_cast<unsigned long long>(engine.runtime().frameCount()), kFramesPerRestart);
}

}  // namespace

int main(int argc, char** argv) {
  const int restarts = argc > 1 ? std::max(1, std::atoi(argv[1])) : static_cast<int>(benchCount(15, 2));
  for (int keys : {20, 200}) measure(keys, restarts);
  return 0;
}
