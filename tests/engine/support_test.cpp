// The suite's own helpers for waiting on the game and for what a test needs of the machine.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/engine.h"
#include "support/prerequisite.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace {

plat::EngineOptions headless(const TempDir& temp) {
  plat::EngineOptions o;
  o.headless = true;
  o.dataDir = temp.path;
  o.manualClock = true;
  return o;
}

// A wait on something that never comes (a hung game) fails with what it waited for, after
// exactly its limit of frames; one that comes stops stepping at once.
TEST(StepUntil, AWaitThatNeverEndsFailsWithItsMessageWithinItsLimit) {
  TempDir temp;
  plat::Engine e(headless(temp));
  ASSERT_TRUE(e.ok()) << e.error();
  e.runtime().start();
  const auto hung = stepUntil(e, [] { return false; }, 120, "the door to open");
  EXPECT_FALSE(hung);
  EXPECT_EQ(std::string(hung.message()), "waited 120 frames for the door to open in vain");
  EXPECT_EQ(e.runtime().frameCount(), 120u);

  EXPECT_TRUE(stepUntil(e, [&] { return e.runtime().frameCount() >= 130; }, 120, "frame 130"));
  EXPECT_EQ(e.runtime().frameCount(), 130u);

  int calls = 0;
  EXPECT_FALSE(stepUntil([&] { ++calls; }, [] { return false; }, 7, "nothing"));
  EXPECT_EQ(calls, 7);
}

TEST(StepUntil, AWaitOnAStoppedGameFailsAtOnce) {
  TempDir temp;
  plat::Engine e(headless(temp));
  ASSERT_TRUE(e.ok()) << e.error();
  e.runtime().start();
  e.quit();
  const auto stopped = stepUntil(e, [] { return false; }, 100000, "the title");
  EXPECT_FALSE(stopped);
  EXPECT_EQ(std::string(stopped.message()), "the game stopped after 1 frames of waiting for the title");
}

void needsSomething() { MISSING_PREREQUISITE() << "no widget here"; }

// A missing prerequisite is a skip on a developer's machine and a failure in CI.
TEST(MissingPrerequisite, SkipsOutsideCiAndFailsInIt) {
  const char* was = std::getenv("CI");
  const std::optional<std::string> saved = was ? std::optional<std::string>(was) : std::nullopt;
  for (const char* ci : {"", "true"}) {
    SCOPED_TRACE(ci);
    ::setenv("CI", ci, 1);
    ::testing::TestPartResultArray results;
    {
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
      needsSomething();
    }
    ASSERT_EQ(results.size(), 1);
    const auto& r = results.GetTestPartResult(0);
    EXPECT_EQ(r.type(), *ci ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip);
    EXPECT_NE(std::string(r.message()).find("no widget here"), std::string::npos) << r.message();
  }
  if (saved) ::setenv("CI", saved->c_str(), 1);
  else ::unsetenv("CI");
}

}  // namespace
