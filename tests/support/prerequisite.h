#pragma once
// What a test needs of the machine (OpenGL, the built assets, another user's rights). Without
// it the test is skipped on a developer's machine; in CI (CI=true) it fails, since there every
// test must run and a skip would pass unseen.
//
//   if (!g.ok()) MISSING_PREREQUISITE() << "no OpenGL: " << g.engine->error();
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace support {
inline bool inCi() {
  const char* v = std::getenv("CI");
  return v && (std::string_view(v) == "true" || std::string_view(v) == "1");
}
}  // namespace support

// Ends the test (as GTEST_SKIP() or FAIL() do) with the message streamed into it.
#define MISSING_PREREQUISITE()                                                                                    \
  return ::testing::internal::AssertHelper(                                                                       \
             ::support::inCi() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip,     \
             __FILE__, __LINE__,                                                                                  \
             ::support::inCi() ? "a test prerequisite is missing, and CI=true asks for every test" : "Skipped") = \
             ::testing::Message()
