#pragma once
// What the benchmarks share: the smoke run CI makes of each one, and the frames each reports it
// ran.
//
// Under TUMBLECREST_BENCH_SMOKE=1 every benchmark runs once, over a few frames, to show that it
// still builds and runs; its figures then mean nothing. (Google Benchmark's own flags can be set
// the same way: BENCHMARK_MIN_TIME=0.001.)
#include <benchmark/benchmark.h>

#include <cstdlib>

inline bool benchSmoke() {
  const char* e = std::getenv("TUMBLECREST_BENCH_SMOKE");
  return e && *e && *e != '0';
}
// A timing's minimum time and iterations, or the least of them under a smoke run.
inline double benchMinTime(double seconds) { return benchSmoke() ? 1e-6 : seconds; }
inline benchmark::IterationCount benchIterations(benchmark::IterationCount n) { return benchSmoke() ? 1 : n; }
// A count of frames, or a few under a smoke run.
inline long benchCount(long normal, long smoke) { return benchSmoke() ? smoke : normal; }

// The game frames a benchmark stepped, set-up and timed alike: of play (a character in a run)
// and idle (the title, screens and overlays with no run going on).
inline void benchFrames(benchmark::State& state, double played, double idle) {
  state.counters["frames_played"] = played;
  state.counters["frames_idle"] = idle;
}
