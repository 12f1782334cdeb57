/*
 * Checks the random generator by its properties: equal seeds give equal sequences, ranges keep to
 * their bounds, and large samples show the expected spread.
 */
#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

TEST(Random, SameSeedSameSequenceAndRangesAreInclusive) {
  plat::Random a(7), b(7);
  std::set<long> seen;
  for (int i = 0; i < 2000; ++i) {
    // Both generators must draw once per turn to stay in step.
    const long v = a.irandomRange(3, 5);
    EXPECT_EQ(v, b.irandomRange(3, 5));
    ASSERT_GE(v, 3);
    ASSERT_LE(v, 5);
    seen.insert(v);
  }
  EXPECT_EQ(seen, (std::set<long>{3, 4, 5}));
  EXPECT_EQ(a.irandomRange(9, 9), 9);
  for (int i = 0; i < 100; ++i) {
    const long v = a.irandomRange(5, -5);  // either order
    ASSERT_GE(v, -5);
    ASSERT_LE(v, 5);
    const double r = a.random(2.0);
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 2.0);
  }
}

TEST(Random, ChooseAndGaussianLookRight) {
  plat::Random r(11);
  std::set<int> picks;
  for (int i = 0; i < 300; ++i) picks.insert(r.choose({2, 4, 8}));
  EXPECT_EQ(picks, (std::set<int>{2, 4, 8}));
  double sum = 0, sq = 0;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    const double g = r.gaussian(10, 2);
    sum += g;
    sq += g * g;
  }
  // The spread is the root of the mean square less the squared mean. With 20000 draws the mean
  // strays by about 0.014, far inside 0.1.
  const double mean = sum / n, sd = std::sqrt(sq / n - mean * mean);
  EXPECT_NEAR(mean, 10, 0.1);
  EXPECT_NEAR(sd, 2, 0.1);
  EXPECT_THROW(r.chooseFrom(std::vector<int>{}), std::invalid_argument);
}
