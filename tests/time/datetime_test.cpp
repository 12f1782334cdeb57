/*
 * Pins down how times convert between ISO text and a double holding seconds since
 * 1970-01-01T00:00:00Z, negative before that date. Parsing is checked against known second counts
 * and against text it must refuse, and formatting against exact strings. Two round-trip tests then
 * feed the output of one direction into the other. The arithmetic and clock tests rely on both
 * conversions to state their inputs and results as readable dates.
 */
#include "platform/time/datetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace plat::time;

namespace {

TEST(DateTimeIso, ParsesZonesAndFractions) {
  struct Case {
    const char* text;
    double expected;
  };
  // A zone offset is subtracted to reach UTC: 13:00 at +01:00 and 06:30 at -05:30 both name
  // 12:00Z, so they share 1798372800.
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"2026-01-01T00:00:00Z", 1767225600},
      {"2026-12-27T12:00:00Z", 1798372800},
      {"2026-12-27T13:00:00+01:00", 1798372800},
      {"2026-12-27T06:30:00-05:30", 1798372800},
      {"2026-12-27T17:30:00+0530", 1798372800},
      {"2026-12-27T12:00:00z", 1798372800},
      {"2026-12-27t12:00:00+00:00", 1798372800},
      {"2000-02-29T00:00:00Z", 951782400},
      {"1969-12-31T23:59:59Z", -1},
      {"1970-01-01T00:00:00.5Z", 0.5},
      {"1970-01-01T00:00:00.123456Z", 0.123456},
      {"1970-01-01T00:00:01,25Z", 1.25},
      {"2025-12-31T23:59:59.999Z", 1767225599.999},
      {"2026-01-01T00:30:00+00:30", 1767225600},
  };
  for (const Case& c : cases) {
    const auto t = fromIso(c.text);
    // Stops the test on a failed parse, since the next line dereferences the result.
    ASSERT_TRUE(t) << c.text;
    EXPECT_NEAR(*t, c.expected, 1e-6) << c.text;
  }
}

TEST(DateTimeIso, RejectsMalformedText) {
  // Near misses of the accepted form: 1900 is no leap year (divisible by 100 but not 400), second
  // 60 is refused, and so is a missing zone or any stray character at either end.
  for (const char* bad : {
           "",
           "junk",
           "2026-13-01T00:00:00Z",
           "2026-00-01T00:00:00Z",
           "2026-04-31T00:00:00Z",
           "2026-02-29T00:00:00Z",
           "1900-02-29T00:00:00Z",
           "2026-01-00T00:00:00Z",
           "2026-01-01T24:00:00Z",
           "2026-01-01T00:60:00Z",
           "2026-01-01T00:00:60Z",
           "2026-01-01T00:00:00",
           "2026-01-01 00:00:00Z",
           "2026-1-01T00:00:00Z",
           "26-01-01T00:00:00Z",
           "2026-01-01T00:00Z",
           "2026-01-01T00:00:00.Z",
           "2026-01-01T00:00:00+24:00",
           "2026-01-01T00:00:00+05:60",
           "2026-01-01T00:00:00+05:3",
           "2026-01-01T00:00:00+5",
           "2026-01-01T00:00:00ZZ",
           "2026-01-01T00:00:00Z ",
           " 2026-01-01T00:00:00Z",
           "2026-01-01T00:00:00Zjunk",
           "2026-01-01T00:00:00-",
           "+2026-01-01T00:00:00Z",
       })
    EXPECT_FALSE(fromIso(bad)) << bad;
}

TEST(DateTimeIso, FormatsUtcWithMillisecondsOnlyWhenPresent) {
  EXPECT_EQ(toIso(0), "1970-01-01T00:00:00Z");
  EXPECT_EQ(toIso(1798372800), "2026-12-27T12:00:00Z");
  EXPECT_EQ(toIso(1767225600.5), "2026-01-01T00:00:00.500Z");
  // Fractions count up from the second below, so -0.25 is second -1 plus 750 ms.
  EXPECT_EQ(toIso(-0.25), "1969-12-31T23:59:59.750Z");
  EXPECT_EQ(toIso(59.9996), "1970-01-01T00:01:00Z");  // rounding carries into the minute
  EXPECT_EQ(toIso(951868800), "2000-03-01T00:00:00Z");
  EXPECT_EQ(toIso(std::nan("")), "");
  EXPECT_EQ(toIso(INFINITY), "");
}

// Walks the calendar day by day with its own month lengths, so an off-by-one anywhere in the
// day arithmetic (leap centuries, month ends, dates before 1970) shows up.
TEST(DateTimeIso, EveryDayFrom1600To2400RoundTrips) {
  auto leap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
  const int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const double start = -11676096000;  // 1600-01-01
  int y = 1600, m = 1, d = 1;
  char expected[96];
  for (long day = 0; y < 2400; ++day) {
    // The time advances one second per day, so day 3661 is checked at 01:01:01. The 292194 days
    // walked exceed 86400, so every second of the day gets covered.
    const double t = start + day * 86400.0 + (day % 86400);  // a different time of day each day
    const long sod = day % 86400;
    std::snprintf(expected, sizeof expected, "%04d-%02d-%02dT%02ld:%02ld:%02ldZ", y, m, d,
                  sod / 3600, sod / 60 % 60, sod % 60);
    ASSERT_EQ(toIso(t), expected);
    // Exact equality holds because whole seconds of this size fit a double without rounding.
    ASSERT_EQ(fromIso(expected), t) << expected;
    // The bool adds 1 in a leap February, making its limit 29.
    if (++d > len[m - 1] + (m == 2 && leap(y))) {
      d = 1;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
  }
}

TEST(DateTimeIso, FractionalTimesRoundTripToTheMillisecond) {
  for (double t : {1767225600.001, 1767225600.999, -86399.5, 4102444799.123}) {
    const auto back = fromIso(toIso(t));
    ASSERT_TRUE(back) << toIso(t);
    EXPECT_NEAR(*back, t, 1e-6);
    // Comparing text as well catches a parsed value that lands just under a millisecond and would
    // format differently.
    EXPECT_EQ(toIso(*back), toIso(t));
  }
}

TEST(DateTimeArithmetic, AddSpanAndCompare) {
  const DateTime t = *fromIso("2026-02-28T23:30:00Z");
  EXPECT_EQ(toIso(incSeconds(t, 90)), "2026-02-28T23:31:30Z");
  EXPECT_EQ(toIso(incMinutes(t, 45)), "2026-03-01T00:15:00Z");
  EXPECT_EQ(toIso(incHours(t, -24)), "2026-02-27T23:30:00Z");
  EXPECT_EQ(toIso(incDays(t, 3)), "2026-03-03T23:30:00Z");
  EXPECT_EQ(toIso(incDays(t, 0.5)), "2026-03-01T11:30:00Z");
  // The span is the second argument minus the first, hence negative when the later time comes
  // first.
  EXPECT_EQ(secondSpan(t, incHours(t, 6)), 21600);
  EXPECT_EQ(secondSpan(incDays(t, 1), t), -86400);
  EXPECT_EQ(compare(t, incSeconds(t, 0.001)), -1);
  EXPECT_EQ(compare(incSeconds(t, 1), t), 1);
  EXPECT_EQ(compare(t, t), 0);
}

TEST(Clocks, ManualClockMovesOnlyWhenToldAndSystemClockIsNow) {
  ManualClock c;
  EXPECT_EQ(toIso(c.now()), "2026-01-01T00:00:00Z");
  c.advance(3600);
  EXPECT_EQ(toIso(c.now()), "2026-01-01T01:00:00Z");
  c.set(0);
  EXPECT_EQ(c.now(), 0);
  // Real time can't be predicted, so only a lower bound is checked.
  EXPECT_GT(SystemClock().now(), *fromIso("2024-01-01T00:00:00Z"));
}

}  // namespace
