/*
 * Converts between a count of seconds since 1970 and calendar dates, and between such counts and
 * ISO 8601 text. Both text directions split the time into a whole day number and a second of the
 * day, and leave the calendar to one pair of mutually inverse functions. Formatting goes from
 * seconds to milliseconds to days and rest, while parsing walks a cursor over the text, checks
 * ranges and then joins the parts. Bad input is answered with an empty string or nullopt, not an
 * exception. Apart from the system clock there is no shared state.
 */
#include "platform/time/datetime.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace plat::time {

namespace {

constexpr std::int64_t kDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so January and February belong to the year before and the leap
  // day comes last, where it shifts no other month.
  y -= m <= 2;
  // Division truncates towards zero, so negative years are moved down first to get a floor: year
  // -1 falls in era -1, not 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // March counts as month 0. For m > 2 the -3 wraps as unsigned and the addition wraps back, so 1
  // March gives day 0.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  std::int64_t y;
  unsigned m, d;
};
// Inverse of daysFromCivil. For 11017 the shifted count is 730485, exactly 5 eras of 146097 days,
// so every remainder is 0 and the result is 1 March 2000.
constexpr Civil civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Taking out the leap days passed so far leaves years of 365 days, so the division yields 0..399
  // even on the last day of an era.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

static_assert(daysFromCivil(1970, 1, 1) == 0);
static_assert(daysFromCivil(2000, 3, 1) == 11017);
static_assert(civilFromDays(11017).m == 3);

constexpr bool leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned daysInMonth(std::int64_t y, unsigned m) {
  static constexpr unsigned len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1..12, because it indexes the table unchecked.
  return m == 2 && leap(y) ? 29 : len[m - 1];
}

// A small cursor over the text; each read takes exactly the digits it asks for.
struct Reader {
  // A reference, not a copy: the text must outlive the reader.
  const std::string& s;
  std::size_t i = 0;
  // On failure the cursor stays after the digits already taken, so a failed read cannot be retried
  // from its start.
  bool digits(int n, int& out) {
    out = 0;
    for (int k = 0; k < n; ++k) {
      if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
      out = out * 10 + (s[i++] - '0');
    }
    return true;
  }
  bool lit(char c) {
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  bool done() const { return i == s.size(); }
};

}  // namespace

DateTime SystemClock::now() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

DateTime incSeconds(DateTime t, double n) { return t + n; }
DateTime incMinutes(DateTime t, double n) { return t + n * 60.0; }
DateTime incHours(DateTime t, double n) { return t + n * 3600.0; }
// UTC has no daylight saving, so a day is always 86400 seconds.
DateTime incDays(DateTime t, double n) { return t + n * static_cast<double>(kDay); }
double secondSpan(DateTime a, DateTime b) { return b - a; }
int compare(DateTime a, DateTime b) { return a < b ? -1 : (a > b ? 1 : 0); }

std::string toIso(DateTime t) {
  // Years outside 0000..9999 have no four-digit form; such times are not dates we meet.
  if (!std::isfinite(t) || t < -62167219200.0 || t >= 253402300800.0) return {};
  // Rounding to whole milliseconds comes before the split, so a carry reaches the seconds and the
  // date.
  const auto ms = static_cast<std::int64_t>(std::llround(t * 1000.0));
  std::int64_t secs = ms / 1000;
  std::int64_t frac = ms % 1000;
  // Remainders of negative times are negative, so one unit is borrowed here and again for the
  // days. -0.25 gives -250 ms, then second -1 with 750 ms, then day -1 with second 86399:
  // 1969-12-31T23:59:59.750Z.
  if (frac < 0) {
    frac += 1000;
    secs -= 1;
  }
  std::int64_t days = secs / kDay;
  std::int64_t rem = secs % kDay;
  if (rem < 0) {
    rem += kDay;
    days -= 1;
  }
  const Civil c = civilFromDays(days);
  char buf[40];
  const int hh = static_cast<int>(rem / 3600), mi = static_cast<int>(rem / 60 % 60),
            ss = static_cast<int>(rem % 60);
  if (frac == 0)
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02d:%02d:%02dZ",
                  static_cast<long long>(c.y), c.m, c.d, hh, mi, ss);
  else
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02d:%02d:%02d.%03lldZ",
                  static_cast<long long>(c.y), c.m, c.d, hh, mi, ss,
                  static_cast<long long>(frac));
  return buf;
}

std::optional<DateTime> fromIso(const std::string& text) {
  Reader r{text};
  int y, mo, d, h, mi, s;
  if (!r.digits(4, y) || !r.lit('-') || !r.digits(2, mo) || !r.lit('-') || !r.digits(2, d))
    return std::nullopt;
  if (!(r.lit('T') || r.lit('t'))) return std::nullopt;
  if (!r.digits(2, h) || !r.lit(':') || !r.digits(2, mi) || !r.lit(':') || !r.digits(2, s))
    return std::nullopt;
  // The month is tested before daysInMonth uses it as an index. A leap second (":60") is refused.
  if (mo < 1 || mo > 12 || d < 1 || static_cast<unsigned>(d) > daysInMonth(y, mo) || h > 23 ||
      mi > 59 || s > 59)
    return std::nullopt;

  double fraction = 0;
  if (r.lit('.') || r.lit(',')) {
    std::string digits = "0.";
    while (r.i < text.size() && text[r.i] >= '0' && text[r.i] <= '9') digits += text[r.i++];
    // Only the "0." put in above: a separator without digits is invalid.
    if (digits.size() == 2) return std::nullopt;
    std::from_chars(digits.data(), digits.data() + digits.size(), fraction);
  }

  int offset = 0;  // seconds east of UTC
  if (r.lit('Z') || r.lit('z')) {
  } else if (r.i < text.size() && (text[r.i] == '+' || text[r.i] == '-')) {
    const int sign = text[r.i++] == '-' ? -1 : 1;
    int oh, om;
    if (!r.digits(2, oh)) return std::nullopt;
    // The result is ignored on purpose, so "+0200" reads like "+02:00".
    r.lit(':');
    if (!r.digits(2, om) || oh > 23 || om > 59) return std::nullopt;
    offset = sign * (oh * 3600 + om * 60);
  } else {
    return std::nullopt;  // a time without a zone is no particular moment
  }
  if (!r.done()) return std::nullopt;

  const std::int64_t days = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
  // Local time minus its offset is UTC: 12:00:00+02:00 becomes 10:00:00Z. The fraction is added
  // afterwards and counts forwards before 1970 too.
  const std::int64_t secs = days * kDay + h * 3600 + mi * 60 + s - offset;
  return static_cast<double>(secs) + fraction;
}

}  // namespace plat::time
