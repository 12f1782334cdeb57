#pragma once
// Date-time numbers: seconds since 1970-01-01T00:00:00Z as a double (fractions allowed).
// They are stored as plain numbers in the profile and compare as numbers.
#include <optional>
#include <string>

namespace plat::time {

using DateTime = double;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime now() const = 0;
};

class SystemClock final : public Clock {
 public:
  DateTime now() const override;
};

// A clock that only moves when told: for tests and headless runs.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(DateTime start = 1767225600.0 /* 2026-01-01T00:00:00Z */) : t_(start) {}
  DateTime now() const override { return t_; }
  void set(DateTime t) { t_ = t; }
  void advance(double seconds) { t_ += seconds; }

 private:
  DateTime t_;
};

DateTime incSeconds(DateTime t, double n);
DateTime incMinutes(DateTime t, double n);
DateTime incHours(DateTime t, double n);
DateTime incDays(DateTime t, double n);
// b - a in seconds.
double secondSpan(DateTime a, DateTime b);
// -1, 0 or 1.
int compare(DateTime a, DateTime b);

// "2026-12-27T12:00:00Z" (milliseconds appear when the time has a fraction).
std::string toIso(DateTime t);
// Accepts "Z" or "+hh:mm"/"-hh:mm" offsets and fractional seconds; nullopt for invalid text.
std::optional<DateTime> fromIso(const std::string& text);

}  // namespace plat::time
