#pragma once
// Waiting on the game in a test: step until something holds, but never for ever. A wait that
// runs out fails with what it waited for, so a game that stops moving fails the test in
// seconds instead of hanging the suite.
//
//   ASSERT_TRUE(stepUntil(g, [&] { return c.beltUpWait >= 180; }, 400, "the belt's reveal"));
//
// `stepper` is anything with step() (a Game, a GlGame) or a callable that moves one frame.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>

template <class Stepper, class Done>
[[nodiscard]] ::testing::AssertionResult stepUntil(Stepper&& stepper, Done&& done, long limit,
                                                   const std::string& what) {
  for (long frame = 0; frame < limit; ++frame) {
    if (done()) return ::testing::AssertionSuccess();
    if constexpr (requires { stepper.step(); }) {
      // An engine that has stopped will never get there.
      if constexpr (std::is_same_v<decltype(stepper.step()), bool>) {
        if (!stepper.step())
          return ::testing::AssertionFailure()
                 << "the game stopped after " << frame + 1 << " frames of waiting for " << what;
      } else {
        stepper.step();
      }
    } else {
      stepper();
    }
  }
  if (done()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "waited " << limit << " frames for " << what << " in vain";
}
