// Whole runs played by the scripted player, timed: 20000 frames headless (recording renderer)
// and the same through the OpenGL renderer on Mesa (540 x 960 unless a window size is given).
// Runs that end are replayed from the post-game screen and every popup on the way is answered.
// Each frame is timed on its own: frames per second and CPU time per frame count the frames of
// play only (a character in the run); the frames between runs (title, post-game, popups) are
// reported apart, with the longest stretch without play, and the process's peak memory.
//
//   bench_run [headless|gl|both] [frames] [WxH]
//   bench_run startup [gl|headless] [WxH]    engine construction and the first frame, timed
//   bench_run shot FILE.png [climb-frames]   a picture of a run in progress, real renderer
//
// Peak memory is the process's high-water mark, so run one mode per process for a clean figure.
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_engine.h"
#include "bench_util.h"
#include "common/global.h"
#include "game/room.h"
#include "platform/engine.h"
#include "platform/gfx/gl_renderer.h"
#include "profile/save_map.h"
// The scripted player and the temporary folder come from the tests' support library.
#include "support/scripted_player.h"
#include "support/temp_dir.h"

namespace {

struct Result {
  long frames = 0;
  long played = 0;            // of them, frames with a character in the run
  double seconds = 0;         // over the frames of play
  double cpuSeconds = 0;      // the whole process's CPU time over the frames of play
  double idleSeconds = 0, idleCpuSeconds = 0;  // the same over the frames between runs
  long longestIdle = 0;       // the longest stretch of frames without play
  int runs = 0;
  double bestHeight = 0;
  long peakKb = 0;
};

// Stops a run of the real renderer after `climbFrames` frames of climbing and saves the picture.
struct Shot {
  std::string path;
  long climbFrames = 0;
};

double cpuNow() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

int windowW = 540, windowH = 960;

Result play(bool headless, long frames, const Shot* shot = nullptr) {
  TempDir temp;
  const std::filesystem::path dir = temp.path;
  Result r;
  {
    const plat::EngineOptions o =
        benchEngineOptions(dir, 20240611, headless ? 0 : windowW, headless ? 0 : windowH);
    resetGlobals();
    plat::Engine engine(o);
    if (!engine.ok()) {
      std::fprintf(stderr, "engine: %s\n", engine.error().c_str());
      return {};
    }
    game_setup_room(engine.runtime());
    // A best height to beat and the top level, read as the controller starts: runs climb
    // through the new-best tape, and the play clock is three seconds from a shuriken pickup.
    scr_ds_replace_file(ds::kGameFile, ds::kScore, 100);
    scr_ds_replace_file(ds::kGameFile, ds::kLevel, 14);
    scr_ds_replace_file(ds::kGameFile, ds::kTime, 113);
    engine.runtime().start();
    scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
    support::ScriptedPlayer player([&engine] { return engine.step(); }, 7);
    player.setAnswerPopups(true);
    long climbSeen = 0, idleStretch = 0;
    while (r.frames < frames) {
      const support::PlayerPhase before = player.phase();
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = cpuNow();
      if (!player.frame()) break;
      const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      const double dc = cpuNow() - c0;
      ++r.frames;
      if (player.stats().climbFrames != climbSeen) {
        ++r.played;
        r.seconds += dt;
        r.cpuSeconds += dc;
        idleStretch = 0;
      } else {
        r.idleSeconds += dt;
        r.idleCpuSeconds += dc;
        r.longestIdle = std::max(r.longestIdle, ++idleStretch);
      }
      climbSeen = player.stats().climbFrames;
      if (shot && player.stats().climbFrames >= shot->climbFrames) {
        engine.step();  // the picture of a finished frame
        if (!engine.writeScreenshot(shot->path)) std::fprintf(stderr, "screenshot failed\n");
        break;
      }
      if (player.phase() == support::PlayerPhase::PostGame && before != support::PlayerPhase::PostGame) {
        ++r.runs;
        if (player.stats().maxHeight > r.bestHeight) r.bestHeight = player.stats().maxHeight;
        player.resetStats();
        climbSeen = 0;
      }
    }
    if (auto* gl = engine.glRenderer())
      std::printf("textures: %d pictures on the GPU, %d atlas pages of 2048 x 1024, %.1f MB in textures of their own\n",
                  gl->picturesOnGpu(), gl->texturePages(), gl->ownTextureBytes() / 1048576.0);
  }
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  r.peakKb = u.ru_maxrss;
  return r;
}

void report(const char* name, const Result& r) {
  const long idle = r.frames - r.played;
  std::printf("%-8s %dx%d %ld frames of play in %.2f s: %.0f frames/s, %.3f ms CPU a frame, %d runs ended (best %.1f ft), "
              "peak memory %.1f MB\n",
              name, windowW, windowH, r.played, r.seconds, r.seconds > 0 ? r.played / r.seconds : 0.0,
              r.played > 0 ? r.cpuSeconds * 1000 / r.played : 0.0, r.runs, r.bestHeight, r.peakKb / 1024.0);
  std::printf("%-8s ran %ld frames: %ld of play, %ld idle between runs (%.3f ms CPU a frame), longest without play %ld\n",
              name, r.frames, r.played, idle, idle > 0 ? r.idleCpuSeconds * 1000 / idle : 0.0, r.longestIdle);
  // A popup or screen the player does not answer leaves it idle for the rest of the run.
  if (r.longestIdle > 3600) std::printf("%-8s the player stood idle %ld frames: a screen it does not answer?\n", name, r.longestIdle);
}

// Start-up as a player sees it: from nothing to the first frame shown.
void startup(bool headless) {
  TempDir temp;
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = cpuNow();
  plat::EngineOptions o;
  o.headless = headless;
  o.dataDir = temp.path;
  o.seed = 20240611;
  o.unthrottled = true;
  o.windowWidth = windowW;
  o.windowHeight = windowH;
  resetGlobals();
  plat::Engine engine(o);
  if (!engine.ok()) {
    std::fprintf(stderr, "engine: %s\n", engine.error().c_str());
    return;
  }
  const auto t1 = std::chrono::steady_clock::now();
  game_setup_room(engine.runtime());
  engine.runtime().start();
  engine.step();
  const auto t2 = std::chrono::steady_clock::now();
  auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
  std::printf("startup  %s %dx%d: engine %.1f ms, room and first frame %.1f ms, first frame shown at %.1f ms "
              "(%.1f ms of CPU)\n",
              headless ? "headless" : "gl", windowW, windowH, ms(t0, t1), ms(t1, t2), ms(t0, t2), (cpuNow() - c0) * 1000);
}

bool parseSize(const char* s) { return std::sscanf(s, "%dx%d", &windowW, &windowH) == 2 && windowW > 0 && windowH > 0; }

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "both";
  if (mode == "shot") {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const Shot shot{argc > 2 ? argv[2] : "run.png", argc > 3 ? std::atol(argv[3]) : 1500};
    report("shot", play(false, 100000, &shot));
    return 0;
  }
  if (mode == "startup") {
    const bool headless = argc > 2 && std::string(argv[2]) == "headless";
    if (argc > 3 && !parseSize(argv[3])) return 2;
    if (!headless) ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    startup(headless);
    return 0;
  }
  const long frames = argc > 2 ? std::atol(argv[2]) : benchCount(20000, 300);
  if (argc > 3 && !parseSize(argv[3])) return 2;
  if (mode == "headless" || mode == "both") report("headless", play(true, frames));
  if (mode == "gl" || mode == "both") {
    // Mesa's software OpenGL through SDL's offscreen driver: no window system needed.
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    report("gl", play(false, frames));
  }
  return 0;
}
