// Long sessions, headless: whether a frame costs the same and the process holds the same memory
// after hours of play as in its first minute.
//   - restarts: room restarts from the title, one after another; after each, the idle title
//     frames that follow its start-up work are timed. Every `every` restarts it prints the median
//     game CPU of an idle title frame over those restarts and the resident memory.
//   - frames: the scripted player plays (answering every popup, replaying every run that ends);
//     every tenth of the frames it prints the game CPU a frame over that stretch, how many of its
//     frames were play, and the resident memory. A run that gains no height for a minute (the
//     lava can stop below a climber that cannot go on) is ended as the lava would end it, so the
//     frames stay frames of runs being played.
// Game CPU is the main thread's CPU time, so other threads' work does not blur the trend.
//
//   bench_long [restarts|frames|both] [restarts=1000] [frames=200000] [every=100]
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_engine.h"
#include "bench_util.h"
#include "common/global.h"
#include "controller/obj_ctrl.h"
#include "game/room.h"
#include "platform/engine.h"
#include "profile/save_map.h"
#include "support/scripted_player.h"
#include "support/temp_dir.h"
#include "world/character.h"

namespace {

// The restart frame and the start-up frames after it, then the idle title frames timed.
constexpr int kStartupFrames = 4;
constexpr int kIdleFrames = 10;
// Frames without a new best height after which a run counts as stalled.
constexpr long kStallFrames = 3600;

double threadCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double rssMb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1048576.0;
}

plat::EngineOptions options(const TempDir& temp, std::uint64_t seed) { return benchEngineOptions(temp.path, seed); }

void restarts(int count, int every) {
  TempDir temp;
  resetGlobals();
  plat::Engine engine(options(temp, 7));
  if (!engine.ok()) {
    std::fprintf(stderr, "engine: %s\n", engine.error().c_str());
    std::exit(1);
  }
  game_setup_room(engine.runtime());
  engine.runtime().start();
  for (int i = 0; i < 30; ++i) engine.step();
  std::printf("restarts: %d, each followed by %d start-up and %d idle title frames (no play)\n", count,
              kStartupFrames, kIdleFrames);
  std::printf("restarts: %8s %16s %8s\n", "restart", "idle frame (ms)", "RSS (MB)");
  std::printf("restarts: %8d %16s %8.1f\n", 0, "-", rssMb());
  std::vector<double> idle;
  long frames = 30;
  for (int r = 1; r <= count; ++r) {
    engine.runtime().roomRestart();
    for (int f = 0; f < kStartupFrames; ++f) engine.step();
    const double c0 = threadCpuMs();
    for (int f = 0; f < kIdleFrames; ++f) engine.step();
    idle.push_back((threadCpuMs() - c0) / kIdleFrames);
    frames += kStartupFrames + kIdleFrames;
    if (r % every == 0 || r == count) {
      std::printf("restarts: %8d %16.4f %8.1f\n", r, benchMedian(idle), rssMb());
      idle.clear();
    }
  }
  std::printf("restarts: ran %ld frames: 0 of play, %ld idle on the title\n", frames, frames);
}

void frames(long count) {
  TempDir temp;
  resetGlobals();
  plat::Engine engine(options(temp, 20240611));
  if (!engine.ok()) {
    std::fprintf(stderr, "engine: %s\n", engine.error().c_str());
    std::exit(1);
  }
  game_setup_room(engine.runtime());
  engine.runtime().start();
  scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
  support::ScriptedPlayer player([&engine] { return engine.step(); }, 7);
  player.setAnswerPopups(true);
  const long stretch = std::max(1L, count / 10);
  std::printf("frames: %ld frames of the scripted player, replaying every run, answering every popup\n", count);
  std::printf("frames: %8s %14s %10s %8s %6s\n", "frame", "CPU/frame (ms)", "of play", "RSS (MB)", "runs");
  std::printf("frames: %8d %14s %10s %8.1f %6s\n", 0, "-", "-", rssMb(), "-");
  long done = 0, played = 0, playedHere = 0, climbSeen = 0, sinceHigher = 0;
  double best = 0;
  int runs = 0, stalled = 0;
  double c0 = threadCpuMs();
  while (done < count) {
    const support::PlayerPhase before = player.phase();
    if (!player.frame()) break;
    ++done;
    const long climb = player.stats().climbFrames;
    if (climb != climbSeen) ++playedHere;
    climbSeen = climb;
    if (player.stats().maxHeight > best) best = player.stats().maxHeight, sinceHigher = 0;
    else if (player.phase() == support::PlayerPhase::Climbing && ++sinceHigher > kStallFrames)
      if (obj_character* ch = plat::rt().first<obj_character>()) {
        ch->hp = -1;
        ++stalled;
        sinceHigher = 0;
      }
    if (player.phase() == support::PlayerPhase::PostGame && before != support::PlayerPhase::PostGame) {
      ++runs;
      player.resetStats();
      climbSeen = 0;
      best = 0;
      sinceHigher = 0;
    }
    if (done % stretch == 0 || done == count) {
      const double c1 = threadCpuMs();
      const long n = done % stretch == 0 ? stretch : done % stretch;
      std::printf("frames: %8ld %14.4f %9.0f%% %8.1f %6d\n", done, (c1 - c0) / n, 100.0 * playedHere / n, rssMb(),
                  runs);
      played += playedHere;
      playedHere = 0;
      c0 = c1;
    }
  }
  std::printf("frames: ran %ld frames: %ld of play (a character in the run), %ld idle between runs, %d runs ended"
              " (%d of them stalled, ended by hand)\n",
              done, played, done - played, runs, stalled);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "both";
  const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : static_cast<int>(benchCount(1000, 3));
  const long frameCount = argc > 3 ? std::max(1L, std::atol(argv[3])) : benchCount(200000, 600);
  const int every = argc > 4 ? std::max(1, std::atoi(argv[4])) : static_cast<int>(benchCount(100, 1));
  if (mode == "restarts" || mode == "both") restarts(count, every);
  if (mode == "frames" || mode == "both") frames(frameCount);
  return 0;
}
