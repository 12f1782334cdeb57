#pragma once
// Particle systems, types and emitters, simulated on the CPU, one step per frame.
// Directions count degrees counter-clockwise from the right (screen y grows downward);
// speeds are pixels per frame; lives are frames. Every handle is range-checked: a stale or
// unknown id does nothing and queries return -1/0. A destroyed system's or type's slot serves
// the next one made, under a new id, so an id kept past its destroy never names the newcomer.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/random.h"

namespace plat::gfx {

enum class EmitterShape { Rectangle, Ellipse, Diamond, Line };
enum class Distribution { Uniform, Gaussian, InvGaussian };

struct ParticleType {
  int sprite = -1;
  bool animate = false, stretch = false, randomFrame = false;
  int lifeMin = 100, lifeMax = 100;
  double speedMin = 0, speedMax = 0, speedIncr = 0, speedWiggle = 0;
  double dirMin = 0, dirMax = 0, dirIncr = 0, dirWiggle = 0;
  double gravity = 0, gravityDir = 270;
  double sizeMin = 1, sizeMax = 1, sizeIncr = 0, sizeWiggle = 0;
  double xscale = 1, yscale = 1;
  double angMin = 0, angMax = 0, angIncr = 0, angWiggle = 0;
  bool angRelative = false;
  int alphaStops = 1;
  double alpha[3] = {1, 1, 1};
  std::uint32_t colour = 0xFFFFFF;
  bool additive = false;
};

struct Particle {
  int type = -1;
  double x = 0, y = 0;
  double speed = 0, dir = 0, ang = 0, size = 1;
  double vx = 0, vy = 0;  // gravity's accumulated motion
  int age = 0, life = 1;
  int frame = 0;
  double phase = 0;  // wiggle phase
  double alpha() const;
  const ParticleType* t = nullptr;
  // The wiggle's sine and cosine at the current age, turned on by a fixed step each frame, and
  // the cosine and sine of the direction they were last taken for: no trigonometry per frame
  // for a particle whose direction does not change.
  double wiggleSin = 0, wiggleCos = 1;
  double dirCos = 1, dirSin = 0, dirFor = 0;
};

struct Emitter {
  bool alive = true;
  // The region as given, unsorted: a line runs from (xmin, ymin) to (xmax, ymax).
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  EmitterShape shape = EmitterShape::Rectangle;
  Distribution dist = Distribution::Uniform;
  int streamType = -1;
  double streamNumber = 0;  // per frame; negative n: one particle with probability 1/|n|
};

struct ParticleSystem {
  bool alive = true;
  int depth = 0;
  bool autoDraw = true, autoUpdate = true;
  bool oldOnTop = true;
  std::vector<Particle> particles;
  std::vector<Emitter> emitters;
};

// Draws one particle: sprite, frame, x, y, xscale, yscale, angle, colour, alpha, additive.
using ParticleDrawFn =
    std::function<void(int, int, double, double, double, double, double, std::uint32_t, double, bool)>;

class Particles {
 public:
  explicit Particles(std::uint64_t seed = 0x7A57C0DE) : rng_(seed) {}
  // The sprite frame counts the types need for random frames and animation.
  std::function<int(int)> spriteFrames = [](int) { return 1; };

  // Systems.
  int systemCreate();
  void systemDestroy(int sys);
  bool systemExists(int sys) const;
  void systemDepth(int sys, int depth);
  void systemAutomaticDraw(int sys, bool on);
  void systemAutomaticUpdate(int sys, bool on);
  void systemDrawOrder(int sys, bool oldOnTop);
  void systemClear(int sys);  // removes its particles
  void systemUpdate(int sys);  // one step: emitters stream, particles move and age
  void systemDraw(int sys, const ParticleDrawFn& draw) const;
  int count(int sys) const;  // living particles, 0 for an unknown system
  const ParticleSystem* system(int sys) const;
  std::vector<int> systems() const;  // ids of every living system, oldest first
  int systemSlots() const { return static_cast<int>(systems_.size()); }  // living and free

  // Types.
  int typeCreate();
  void typeDestroy(int type);
  int typeSlots() const { return static_cast<int>(types_.size()); }  // living and free
  bool typeExists(int type) const;
  ParticleType* type(int t);  // null when unknown
  void typeSprite(int t, int sprite, bool animate, bool stretch, bool randomFrame);
  void typeLife(int t, int minFrames, int maxFrames);
  void typeSpeed(int t, double min, double max, double incr, double wiggle);
  void typeDirection(int t, double min, double max, double incr, double wiggle);
  void typeGravity(int t, double amount, double direction);
  void typeSize(int t, double min, double max, double incr, double wiggle);
  void typeScale(int t, double xs, double ys);
  void typeOrientation(int t, double min, double max, double incr, double wiggle, bool relative);
  void typeAlpha1(int t, double a);
  void typeAlpha2(int t, double a1, double a2);
  void typeAlpha3(int t, double a1, double a2, double a3);
  void typeColour(int t, std::uint32_t c);
  void typeBlend(int t, bool additive);

  // Emitters belong to a system.
  int emitterCreate(int sys);
  void emitterDestroy(int sys, int em);
  void emitterDestroyAll(int sys);
  bool emitterExists(int sys, int em) const;
  void emitterRegion(int sys, int em, double xmin, double xmax, double ymin, double ymax, EmitterShape shape,
                     Distribution dist);
  // number < 0: one particle with probability 1/|number| (for a burst, once; for a stream,
  // each frame). A stream of 0 stops it.
  void emitterBurst(int sys, int em, int type, double number);
  void emitterStream(int sys, int em, int type, double number);
  // The same with a probability between 0 and 1 of one particle.
  void emitterStreamChance(int sys, int em, int type, double probability);

  // Single particles at a point.
  void create(int sys, double x, double y, int type, int number);

  Random& rng() { return rng_; }

 private:
  ParticleSystem* sys(int s);
  const ParticleSystem* sys(int s) const;
  Emitter* em(int s, int e);
  void spawn(ParticleSystem& s, double x, double y, int type);
  void emit(ParticleSystem& s, const Emitter& e, int type, double number);
  double spread(Distribution d);

  // What a type's particles share in one update: worked out once per type, not per particle.
  struct TypeStep {
    int type = -1;
    double gx = 0, gy = 0;  // gravity's pull this frame (y up, as directions count)
    int frames = 1;         // the picture's frame count
  };
  // The shared values of one of the types the updating system holds particles of.
  const TypeStep& typeStep(int t);

  // Which slot an id names: its low bits; the rest counts the slot's reuses.
  static constexpr int kSlotBits = 14;
  static constexpr int kSlotMask = (1 << kSlotBits) - 1;
  static constexpr int kMaxSlots = 1 << kSlotBits;
  static int slotOf(int id) { return id & kSlotMask; }
  // A slot for a new system or type, a freed one first, with its new id in ids; -1 when all
  // are taken.
  static int takeSlot(std::vector<int>& freeSlots, std::vector<int>& ids);
  int systemSlot(int s) const;  // -1 unless s names a living system
  int typeSlot(int t) const;    // -1 unless t names a living type

  Random rng_;
  std::vector<ParticleSystem> systems_;
  std::vector<int> systemIds_;  // each slot's id, its last one while free
  std::vector<int> freeSystems_;
  std::vector<int> live_;       // living systems' ids, oldest first
  std::vector<ParticleType> types_;
  std::vector<bool> typeAlive_;
  std::vector<int> typeIds_;
  std::vector<int> freeTypes_;
  std::vector<TypeStep> steps_;  // the updating system's types only
};

}  // namespace plat::gfx
