// The profile is loaded and saved whole at every access (forty-odd times while the
// controller starts), so one load-change-save cycle of a full profile is the cost to watch, and
// the file work of a room restart (22 loads and 4 saves) written at once or once at frame end.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/files/files.h"

namespace fs = std::filesystem;
using plat::files::Files;
using plat::files::ValueMap;

namespace {

struct Dir {
  fs::path path;
  Dir() {
    std::string t = (fs::temp_directory_path() / "tc-bench-files-XXXXXX").string();
    if (!::mkdtemp(t.data())) std::abort();
    path = t;
  }
  ~Dir() { fs::remove_all(path); }
};

ValueMap profile200() {
  ValueMap m;
  for (int i = 0; i < 200; ++i) {
    const std::string k = "achievement_key_" + std::to_string(i);
    if (i % 4 == 3) m[k] = "CgkIpost" + std::to_string(i * 7919);
    else m[k] = i * 12.345 + (i % 3 == 0 ? 1767225600.0 : 0.0);
  }
  return m;
}

void BM_LoadChangeSave(benchmark::State& state) {
  Dir dir;
  Files files(dir.path);
  files.saveMap("GameFiles.json", profile200());
  double n = 0;
  for (auto _ : state) {
    auto m = files.loadMap("GameFiles.json");
    if (!m) {
      state.SkipWithError("load failed");
      break;
    }
    (*m)["Diamond"] = ++n;
    if (!files.saveMap("GameFiles.json", *m)) {
      state.SkipWithError("save failed");
      break;
    }
  }
  state.SetLabel("200 keys, fsync + rename per save");
}
BENCHMARK(BM_LoadChangeSave)->Unit(benchmark::kMicrosecond);

void BM_Load(benchmark::State& state) {
  Dir dir;
  Files files(dir.path);
  files.saveMap("GameFiles.json", profile200());
  for (auto _ : state) benchmark::DoNotOptimize(files.loadMap("GameFiles.json"));
}
BENCHMARK(BM_Load)->Unit(benchmark::kMicrosecond);

// A room restart's profile work: 22 loads and 4 saves, then the frame's end. Written at once
// (range 0: every save is durable on its own) or behind (range 1: one flush at the frame's end).
void BM_RestartFileWork(benchmark::State& state) {
  Dir dir;
  Files files(dir.path);
  files.saveMap("GameFiles.json", profile200());
  files.setWriteBehind(state.range(0) == 1);
  double n = 0;
  for (auto _ : state) {
    for (int i = 0; i < 22; ++i) {
      auto m = files.loadMap("GameFiles.json");
      if (i % 6 == 5) {
        (*m)["Diamond"] = ++n;
        files.saveMap("GameFiles.json", *m);
      }
    }
    files.flush();
  }
  state.SetLabel(state.range(0) == 1 ? "in memory, one write at frame end" : "every save written");
}
BENCHMARK(BM_RestartFileWork)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
