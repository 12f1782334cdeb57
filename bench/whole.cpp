// The whole game's climbing play (the whole-game test's steps 1-4 over one launch, fixed seed) timed:
// headless (recording renderer) or in an offscreen window through the real renderer on Mesa.
// Reports frames, wall-clock frames per second and the process's peak memory.
//
//   bench_whole [headless|window]
//
// Peak memory is the process's high-water mark: one mode per process.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "support/temp_dir.h"
#include "support/whole_game.h"
#include "support/whole_game_climb.h"

namespace {

bool windowed = false;

class WholePlay : public ::testing::Test {
 public:
  void TestBody() override {
    TempDir temp;
    support::WholeGame g;
    g.dataDir = temp.path;
    g.windowed = windowed;
    ASSERT_TRUE(g.launch());
    const auto t0 = std::chrono::steady_clock::now();
    const std::uint64_t f0 = g.engine->runtime().frameCount();
    ASSERT_NO_FATAL_FAILURE(support::playFirstLaunch(g));
    ASSERT_NO_FATAL_FAILURE(support::climbFirstZone(g));
    ASSERT_NO_FATAL_FAILURE(support::climbToTheEndlessTop(g));
    ASSERT_NO_FATAL_FAILURE(support::endTheRuns(g));
    // The climbing steps play over one launch.
    const std::uint64_t frames = g.engine->runtime().frameCount() - f0;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    std::printf("whole game %s: %llu frames in %.2f s, %.0f frames per second, peak memory %ld MB\n",
                windowed ? "window" : "headless", static_cast<unsigned long long>(frames), s, frames / s,
                u.ru_maxrss / 1024);
    g.quit();
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  windowed = argc > 1 && std::strcmp(argv[1], "window") == 0;
  ::testing::RegisterTest("Bench", "WholeGame", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> ::testing::Test* { return new WholePlay; });
  return RUN_ALL_TESTS();
}
