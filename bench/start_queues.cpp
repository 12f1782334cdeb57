// A game start, headless, over a data folder that has piled up work for it: N pending reminders
// (the start cancels them all and schedules four anew), or a profile holding N achievement posts
// (the start signs in and posts them all). Times the start from the engine's creation to the
// frame after which that work is done, for several N, so a cost that grows faster than N shows
// as the ratio between rows growing faster than the ratio of their N. Medians of several runs
// with their min-max.
//
//   bench_start_queues [runs] [largest N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_engine.h"
#include "common/global.h"
#include "game/room.h"
#include "platform/engine.h"
#include "platform/files/files.h"
#include "platform/platform.h"
#include "platform/services/notifications.h"
#include "profile/save_map.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

plat::EngineOptions options(const TempDir& temp) { return benchEngineOptions(temp.path, 7); }

// A profile the start takes as its own (verified, past the tutorial).
plat::files::ValueMap baseProfile() {
  return {{ds::kGameVerified, 1.0}, {ds::kTutorialComplete, 1.0}, {ds::kGameLaunches, 3.0}};
}

// Frames until done() holds (at most `limit`); the milliseconds from the engine's creation.
template <class Done>
double timeStart(const TempDir& temp, int limit, Done done) {
  const auto t0 = Clock::now();
  resetGlobals();
  plat::Engine engine(options(temp));
  if (!engine.ok()) {
    std::fprintf(stderr, "engine: %s\n", engine.error().c_str());
    std::exit(1);
  }
  game_setup_room(engine.runtime());
  engine.runtime().start();
  int f = 0;
  for (; f < limit && !done(); ++f) engine.step();
  if (!done()) {
    std::fprintf(stderr, "the start's work was not done in %d frames\n", limit);
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double reminders(int n) {
  TempDir temp;
  {
    plat::files::Files files(temp.path);
    files.saveMap(ds::kGameFile, baseProfile());
  }
  nlohmann::json pending = nlohmann::json::array();
  for (int i = 1; i <= n; ++i)
    pending.push_back({{"id", i}, {"at", 4e9 + i}, {"title", "Your Ninja Misses You!"},
                       {"text", "Come climb with him!"}, {"tag", "oneHour"}});
  std::ofstream(temp.path / plat::services::DesktopNotifications::kScheduleFile)
      << nlohmann::json{{"nextId", n + 1}, {"pending", pending}}.dump();
  return timeStart(temp, 30, [] {
    const auto* s = plat::sys().notifications;
    if (!s) return false;
    const auto p = s->pending();
    return p.size() == 4 && p.front().at < 4e9;
  });
}

double heldPosts(int n) {
  TempDir temp;
  {
    plat::files::Files files(temp.path);
    plat::files::ValueMap m = baseProfile();
    m[ds::kLoggedIn] = 1.0;  // signs in at the start, which posts the queue
    for (int i = 0; i < n; ++i) m[ds::achievementPostKey(i)] = "ach_" + std::to_string(i);
    m[ds::kAchievementPostNumber] = static_cast<double>(n);
    files.saveMap(ds::kGameFile, m);
  }
  return timeStart(temp, 60, [] {
    plat::files::Files* f = plat::sys().files;
    if (!f) return false;
    const auto m = f->loadMap(ds::kGameFile);
    return m && !m->count(ds::achievementPostKey(0));
  });
}

struct Stats {
  double median, min, max;
};
Stats stats(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.front(), v.back()};
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int largest = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2000;
  struct Kind {
    const char* name;
    double (*start)(int n);
  };
  for (const Kind& k : {Kind{"pending reminders", reminders}, Kind{"held posts", heldPosts}}) {
    const char* name = k.name;
    double first = 0;
    int firstN = 0;
    for (int n = largest / 8; n <= largest; n *= 2) {
      std::vector<double> ms;
      for (int r = 0; r < runs; ++r) ms.push_back(k.start(n));
      const Stats s = stats(ms);
      if (!firstN) {
        first = s.median;
        firstN = n;
      }
      std::printf("%-17s N=%5d: start %8.1f ms (min %.1f, max %.1f; %d runs), x%.1f for x%d of N\n",
                  name, n, s.median, s.min, s.max, runs, s.median / first, n / firstN);
      std::fflush(stdout);
    }
  }
  return 0;
}
