// Whole runs played by the scripted player, timed: 20000 frames headless (recording renderer)
// and the same through the OpenGL renderer on Mesa at 540 x 960, each reporting frames per
// second and the process's peak memory. Runs that end are replayed from the post-game screen.
//
//   bench_run [headless|gl|both] [frames]
//   bench_run shot FILE.png [climb-frames]   a picture of a run in progress, real renderer
//
// Peak memory is the process's high-water mark, so run one mode per process for a clean figure.
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "common/global.h"
#include "game/room.h"
#include "platform/engine.h"
#include "profile/save_map.h"
// The scripted player and the temporary folder come from the tests' support library.
#include "support/scripted_player.h"
#include "support/temp_dir.h"

namespace {

struct Result {
  long frames = 0;
  double seconds = 0;
  int runs = 0;
  double bestHeight = 0;
  long peakKb = 0;
};

// Stops a run of the real renderer after `climbFrames` frames of climbing and saves the picture.
struct Shot {
  std::string path;
  long climbFrames = 0;
};

Result play(bool headless, long frames, const Shot* shot = nullptr) {
  TempDir temp;
  const std::filesystem::path dir = temp.path;
  Result r;
  {
    plat::EngineOptions o;
    o.headless = headless;
    o.dataDir = dir;
    o.seed = 20240611;
    o.manualClock = true;
    o.unthrottled = true;
    o.windowWidth = 540;
    o.windowHeight = 960;
    resetGlobals();
    plat::Engine engine(o);
    if (!engine.ok()) {
      std::fprintf(stderr, "engine: %s\n", engine.error().c_str());
      return {};
    }
    game_setup_room(engine.runtime());
    engine.runtime().start();
    scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
    support::ScriptedPlayer player([&engine] { return engine.step(); }, 7);
    const auto t0 = std::chrono::steady_clock::now();
    while (r.frames < frames) {
      const support::PlayerPhase before = player.phase();
      if (!player.frame()) break;
      ++r.frames;
      if (shot && player.stats().climbFrames >= shot->climbFrames) {
        engine.step();  // the picture of a finished frame
        if (!engine.writeScreenshot(shot->path)) std::fprintf(stderr, "screenshot failed\n");
        break;
      }
      if (player.phase() == support::PlayerPhase::PostGame && before != support::PlayerPhase::PostGame) {
        ++r.runs;
        if (player.stats().maxHeight > r.bestHeight) r.bestHeight = player.stats().maxHeight;
        player.resetStats();
      }
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  r.peakKb = u.ru_maxrss;
  return r;
}

void report(const char* name, const Result& r) {
  std::printf("%-8s %ld frames in %.2f s: %.0f frames/s, %d runs ended (best %.1f ft), peak memory %.1f MB\n", name,
              r.frames, r.seconds, r.seconds > 0 ? r.frames / r.seconds : 0.0, r.runs, r.bestHeight,
              r.peakKb / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "both";
  if (mode == "shot") {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const Shot shot{argc > 2 ? argv[2] : "run.png", argc > 3 ? std::atol(argv[3]) : 1500};
    report("shot", play(false, 100000, &shot));
    return 0;
  }
  const long frames = argc > 2 ? std::atol(argv[2]) : 20000;
  if (mode == "headless" || mode == "both") report("headless", play(true, frames));
  if (mode == "gl" || mode == "both") {
    // Mesa's software OpenGL through SDL's offscreen driver: no window system needed.
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    report("gl", play(false, frames));
  }
  return 0;
}
