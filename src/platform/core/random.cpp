/*
 * Generates random bits with xoshiro256** and shapes them into reals, integers and normally
 * distributed values. setSeed spreads one seed over the four state words through splitmix, and
 * next() advances that state, so the same seed with the same order of calls repeats the same
 * results.
 */
#include "platform/core/random.h"

#include <chrono>
#include <cmath>

namespace plat {

namespace {
std::uint64_t splitmix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::setSeed(std::uint64_t seed) {
  seed_ = seed;
  std::uint64_t x = seed;
  for (auto& s : s_) s = splitmix(x);
  // A spare kept from before would otherwise carry the old sequence into the new one.
  haveSpare_ = false;
}

void Random::randomize() {
  if (fixed_) {
    setSeed(fixedSeed_);
    return;
  }
  setSeed(static_cast<std::uint64_t>(
      std::chrono::system_clock::now().time_since_epoch().count()));
}

// xoshiro256**
std::uint64_t Random::next() {
  const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

double Random::random(double n) {
  // The top 53 bits are as many as a double holds exactly.
  const double unit = static_cast<double>(next() >> 11) * 0x1.0p-53;  // [0, 1)
  return unit * n;
}

double Random::randomRange(double a, double b) { return a + random(b - a); }

long Random::irandom(long n) {
  if (n == 0) return 0;
  const bool negative = n < 0;
  // The number of possible results: n = 5 gives 6, and the remainder is 0 to 5. For n = -5 the
  // result is negated, giving -5 to 0.
  const std::uint64_t span = static_cast<std::uint64_t>(negative ? -n : n) + 1;
  // Rejection keeps every value equally likely.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  std::uint64_t v;
  do v = next(); while (v >= limit);
  const long r = static_cast<long>(v % span);
  return negative ? -r : r;
}

long Random::irandomRange(long a, long b) {
  if (a > b) std::swap(a, b);
  return a + irandom(b - a);
}

double Random::gaussian(double mean, double deviation) {
  if (haveSpare_) {
    haveSpare_ = false;
    return mean + deviation * spare_;
  }
  // Polar method: points are drawn until one falls inside the unit circle but not at its centre,
  // where the logarithm has no value. Each point yields two results; the second waits for the next
  // call.
  double u, v, s;
  do {
    u = random(2.0) - 1.0;
    v = random(2.0) - 1.0;
    s = u * u + v * v;
  } while (s >= 1.0 || s == 0.0);
  const double f = std::sqrt(-2.0 * std::log(s) / s);
  spare_ = v * f;
  haveSpare_ = true;
  return mean + deviation * u * f;
}

}  // namespace plat
