#pragma once
// The game's one random generator. Our own generator and distributions, so a seed gives the
// same run on every standard library.
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace plat {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { setSeed(seed); }

  void setSeed(std::uint64_t seed);
  std::uint64_t seed() const { return seed_; }
  // Seeds from the wall clock: only for play. A fixed seed (tests, replays) makes every later
  // randomize() take that seed instead, so the game's own reseeding stays repeatable.
  void randomize();
  void fixSeed(std::uint64_t seed) {
    fixed_ = true;
    fixedSeed_ = seed;
    setSeed(seed);
  }

  std::uint64_t next();           // 64 random bits
  double random(double n);        // real in [0, n)
  double randomRange(double a, double b);  // real in [a, b)
  long irandom(long n);           // integer in [0, n], inclusive
  long irandomRange(long a, long b);       // integer in [a, b], inclusive (either order)
  double gaussian(double mean, double deviation);

  template <class T>
  T choose(std::initializer_list<T> options) {
    return chooseFrom(std::vector<T>(options));
  }
  template <class T>
  T chooseFrom(const std::vector<T>& options) {
    if (options.empty()) throw std::invalid_argument("choose from nothing");
    return options[static_cast<std::size_t>(irandom(static_cast<long>(options.size()) - 1))];
  }

 private:
  std::uint64_t seed_ = 1;
  std::uint64_t s_[4]{};
  bool fixed_ = false;
  std::uint64_t fixedSeed_ = 0;
  bool haveSpare_ = false;
  double spare_ = 0;
};

}  // namespace plat
