#pragma once
// How the benchmarks start a game and sum up their timings.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/engine.h"

// A benchmark's engine: its own data folder, a fixed seed, date-times from a clock only the
// benchmark moves, and no waiting between frames. Headless unless a window size is given.
inline plat::EngineOptions benchEngineOptions(const std::filesystem::path& dataDir, std::uint64_t seed,
                                              int windowW = 0, int windowH = 0) {
  plat::EngineOptions o;
  o.headless = windowW <= 0 || windowH <= 0;
  o.dataDir = dataDir;
  o.seed = seed;
  o.manualClock = true;
  o.unthrottled = true;
  if (!o.headless) {
    o.windowWidth = windowW;
    o.windowHeight = windowH;
  }
  return o;
}

// The middle of the timings (between the two middle ones of an even count); 0 for none.
inline double benchMedian(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
