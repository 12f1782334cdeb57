/*
 * Simulates particle systems and hands their particles to a draw callback. Systems and types are
 * named by integer ids that pack a slot with a reuse count, so an id kept after its object is
 * destroyed is turned away by the lookup and the call does nothing. Types hold the shared settings
 * and particles refer to them by id; emitters belong to one system and are named by their index in
 * it. Bursts and streams both go through emit and spawn. systemUpdate ages and moves particles
 * before the streams add new ones, and systemDraw works out size, angle and alpha without changing
 * the system.
 */
#include "platform/gfx/particles.h"

#include <algorithm>
#include <cmath>

namespace plat::gfx {

namespace {
constexpr double kPi = 3.14159265358979323846;
// Updates in one full swing: each turns the wiggle by 360 / 16 = 22.5 degrees, so a particle is
// back at its starting phase after 16.
constexpr double kWigglePeriod = 16.0;  // frames of one wiggle swing
double lerp(double a, double b, double t) { return a + (b - a) * t; }
}  // namespace

// Opacity at the particle's age, blended between the type's stops. With three stops and a life of
// 40, age 10 gives f = 0.25, halfway from the first stop to the second, and age 30 halfway from
// the second to the third. It reads the type through t, which is null in stored particles;
// systemDraw sets it on a copy first.
double Particle::alpha() const {
  if (!t) return 1;
  double f = life > 0 ? std::clamp(static_cast<double>(age) / life, 0.0, 1.0) : 1.0;
  if (t->alphaStops <= 1) return t->alpha[0];
  if (t->alphaStops == 2) return lerp(t->alpha[0], t->alpha[1], f);
  return f < 0.5 ? lerp(t->alpha[0], t->alpha[1], f * 2) : lerp(t->alpha[1], t->alpha[2], (f - 0.5) * 2);
}

// Gives a slot for a new object, a freed one before a fresh one, and writes its id into ids. On a
// fresh slot only ids grows here, so the caller must extend its own list to match. Gives -1 when
// every slot is taken.
int Particles::takeSlot(std::vector<int>& freeSlots, std::vector<int>& ids) {
  if (!freeSlots.empty()) {
    const int slot = freeSlots.back();
    freeSlots.pop_back();
    // The same slot under its next id; after some hundred thousand reuses the count starts over.
    const int reuse = (ids[slot] >> kSlotBits) + 1;
    // The bound keeps the shifted count within 31 bits, so an id stays non-negative and -1 can
    // mean none.
    ids[slot] = reuse < (1 << (31 - kSlotBits)) ? (reuse << kSlotBits) | slot : slot;
    return slot;
  }
  if (static_cast<int>(ids.size()) >= kMaxSlots) return -1;
  ids.push_back(static_cast<int>(ids.size()));
  return static_cast<int>(ids.size()) - 1;
}

// The slot behind an id, or -1. The id comparison turns away ids from before a reuse; the alive
// flag is needed as well, since a destroyed slot keeps its old id until it is taken again.
int Particles::systemSlot(int s) const {
  if (s < 0) return -1;
  const int slot = slotOf(s);
  if (slot >= static_cast<int>(systems_.size()) || systemIds_[slot] != s || !systems_[slot].alive) return -1;
  return slot;
}

int Particles::typeSlot(int t) const {
  if (t < 0) return -1;
  const int slot = slotOf(t);
  if (slot >= static_cast<int>(types_.size()) || typeIds_[slot] != t || !typeAlive_[slot]) return -1;
  return slot;
}

int Particles::systemCreate() {
  const int slot = takeSlot(freeSystems_, systemIds_);
  if (slot < 0) return -1;
  // A slot equal to the size is one takeSlot has just added, so systems_ and systemIds_ stay the
  // same length.
  if (slot == static_cast<int>(systems_.size())) systems_.emplace_back();
  systems_[slot] = ParticleSystem{};
  const int id = systemIds_[slot];
  // live_ holds the ids in order of creation, and systems() reports them in that order.
  live_.push_back(id);
  return id;
}
ParticleSystem* Particles::sys(int s) {
  const int slot = systemSlot(s);
  return slot < 0 ? nullptr : &systems_[slot];
}
const ParticleSystem* Particles::sys(int s) const {
  const int slot = systemSlot(s);
  return slot < 0 ? nullptr : &systems_[slot];
}
void Particles::systemDestroy(int s) {
  const int slot = systemSlot(s);
  if (slot < 0) return;
  // Its particles and emitters go with it: the slot keeps no memory for the next system.
  systems_[slot] = ParticleSystem{};
  systems_[slot].alive = false;
  freeSystems_.push_back(slot);
  // The lookup above has shown that s is live, so find cannot miss and the erase is valid.
  live_.erase(std::find(live_.begin(), live_.end(), s));
}
bool Particles::systemExists(int s) const { return sys(s) != nullptr; }
void Particles::systemDepth(int s, int depth) {
  if (auto* p = sys(s)) p->depth = depth;
}
// Just stores the flag: systemUpdate and systemDraw do not look at it or at autoUpdate, so calling
// them directly works whatever the flags say.
void Particles::systemAutomaticDraw(int s, bool on) {
  if (auto* p = sys(s)) p->autoDraw = on;
}
void Particles::systemAutomaticUpdate(int s, bool on) {
  if (auto* p = sys(s)) p->autoUpdate = on;
}
void Particles::systemDrawOrder(int s, bool oldOnTop) {
  if (auto* p = sys(s)) p->oldOnTop = oldOnTop;
}
// Drops the particles but keeps the emitters, so streams go on filling the system at the next
// update.
void Particles::systemClear(int s) {
  if (auto* p = sys(s)) p->particles.clear();
}
int Particles::count(int s) const {
  auto* p = sys(s);
  return p ? static_cast<int>(p->particles.size()) : 0;
}
// Null for an id that is not live. Don't keep the pointer past systemDestroy, as the slot may then
// go to another system.
const ParticleSystem* Particles::system(int s) const { return sys(s); }
// Returned by value, so a caller can create or destroy systems while walking the list.
std::vector<int> Particles::systems() const { return live_; }

int Particles::typeCreate() {
  const int slot = takeSlot(freeTypes_, typeIds_);
  if (slot < 0) return -1;
  if (slot == static_cast<int>(types_.size())) {
    types_.emplace_back();
    typeAlive_.push_back(true);
  }
  types_[slot] = ParticleType{};
  typeAlive_[slot] = true;
  return typeIds_[slot];
}
// Streams set to this type are left in place; systemUpdate skips them because the type no longer
// exists.
void Particles::typeDestroy(int t) {
  const int slot = typeSlot(t);
  if (slot < 0) return;
  typeAlive_[slot] = false;
  freeTypes_.push_back(slot);
  // Particles of a destroyed type vanish with it, so none points at a dead type.
  for (int id : live_) {
    // live_ holds live ids only, so the slot can be used without another lookup.
    auto& ps = systems_[slotOf(id)].particles;
    ps.erase(std::remove_if(ps.begin(), ps.end(), [t](const Particle& p) { return p.type == t; }), ps.end());
  }
}
bool Particles::typeExists(int t) const { return typeSlot(t) >= 0; }
// Particles look their type up by id at each update and draw, so changed increments, wiggles,
// scale, colour or alpha also reach particles already in flight. The min and max ranges are read
// at spawn and affect new ones only.
ParticleType* Particles::type(int t) {
  const int slot = typeSlot(t);
  return slot < 0 ? nullptr : &types_[slot];
}

void Particles::typeSprite(int t, int sprite, bool animate, bool stretch, bool randomFrame) {
  if (auto* p = type(t)) {
    p->sprite = sprite;
    p->animate = animate;
    p->stretch = stretch;
    p->randomFrame = randomFrame;
  }
}
void Particles::typeLife(int t, int mn, int mx) {
  if (auto* p = type(t)) {
    // Takes the bounds in either order and raises each to at least 1: (30, 0) becomes 1 to 30. A
    // life of 1 or more lets a new particle last until the next update.
    p->lifeMin = std::max(1, std::min(mn, mx));
    p->lifeMax = std::max(1, std::max(mn, mx));
  }
}
void Particles::typeSpeed(int t, double mn, double mx, double incr, double wiggle) {
  if (auto* p = type(t)) {
    p->speedMin = mn;
    p->speedMax = mx;
    p->speedIncr = incr;
    p->speedWiggle = wiggle;
  }
}
void Particles::typeDirection(int t, double mn, double mx, double incr, double wiggle) {
  if (auto* p = type(t)) {
    p->dirMin = mn;
    p->dirMax = mx;
    p->dirIncr = incr;
    p->dirWiggle = wiggle;
  }
}
void Particles::typeGravity(int t, double amount, double dir) {
  if (auto* p = type(t)) {
    p->gravity = amount;
    p->gravityDir = dir;
  }
}
void Particles::typeSize(int t, double mn, double mx, double incr, double wiggle) {
  if (auto* p = type(t)) {
    p->sizeMin = mn;
    p->sizeMax = mx;
    p->sizeIncr = incr;
    p->sizeWiggle = wiggle;
  }
}
void Particles::typeScale(int t, double xs, double ys) {
  if (auto* p = type(t)) {
    p->xscale = xs;
    p->yscale = ys;
  }
}
void Particles::typeOrientation(int t, double mn, double mx, double incr, double wiggle, bool relative) {
  if (auto* p = type(t)) {
    p->angMin = mn;
    p->angMax = mx;
    p->angIncr = incr;
    p->angWiggle = wiggle;
    p->angRelative = relative;
  }
}
void Particles::typeAlpha1(int t, double a) {
  if (auto* p = type(t)) {
    p->alphaStops = 1;
    p->alpha[0] = p->alpha[1] = p->alpha[2] = a;
  }
}
void Particles::typeAlpha2(int t, double a1, double a2) {
  if (auto* p = type(t)) {
    p->alphaStops = 2;
    p->alpha[0] = a1;
    p->alpha[1] = p->alpha[2] = a2;
  }
}
void Particles::typeAlpha3(int t, double a1, double a2, double a3) {
  if (auto* p = type(t)) {
    p->alphaStops = 3;
    p->alpha[0] = a1;
    p->alpha[1] = a2;
    p->alpha[2] = a3;
  }
}
void Particles::typeColour(int t, std::uint32_t c) {
  if (auto* p = type(t)) p->colour = c;
}
void Particles::typeBlend(int t, bool additive) {
  if (auto* p = type(t)) p->additive = additive;
}

// The handle is the index in the system's list. Destroyed emitters keep their place there, so the
// other handles stay valid.
int Particles::emitterCreate(int s) {
  auto* p = sys(s);
  if (!p) return -1;
  p->emitters.push_back(Emitter{});
  return static_cast<int>(p->emitters.size()) - 1;
}
Emitter* Particles::em(int s, int e) {
  auto* p = sys(s);
  if (!p || e < 0 || e >= static_cast<int>(p->emitters.size()) || !p->emitters[e].alive) return nullptr;
  return &p->emitters[e];
}
void Particles::emitterDestroy(int s, int e) {
  if (auto* p = em(s, e)) {
    *p = Emitter{};
    p->alive = false;
  }
}
void Particles::emitterDestroyAll(int s) {
  if (auto* p = sys(s))
    for (auto& e : p->emitters) {
      e = Emitter{};
      e.alive = false;
    }
}
// em only reads here, so casting away const changes nothing.
bool Particles::emitterExists(int s, int e) const { return const_cast<Particles*>(this)->em(s, e) != nullptr; }
void Particles::emitterRegion(int s, int e, double xmin, double xmax, double ymin, double ymax, EmitterShape shape,
                              Distribution dist) {
  if (auto* p = em(s, e)) {
    // Kept as given: a line runs from its first end to its second, and the other shapes are
    // symmetric about the centre either way.
    p->xmin = xmin;
    p->xmax = xmax;
    p->ymin = ymin;
    p->ymax = ymax;
    p->shape = shape;
    p->dist = dist;
  }
}
void Particles::emitterBurst(int s, int e, int t, double number) {
  auto* p = em(s, e);
  if (!p || !typeExists(t)) return;
  // em has already found the system, so sys(s) cannot be null.
  emit(*sys(s), *p, t, number);
}
// The amount applies to each systemUpdate. Zero stops the stream, and a negative number -n means
// one particle with a chance of 1 in n. The type is not checked here but at each update.
void Particles::emitterStream(int s, int e, int t, double number) {
  if (auto* p = em(s, e)) {
    p->streamType = t;
    p->streamNumber = number;
  }
}
void Particles::emitterStreamChance(int s, int e, int t, double probability) {
  if (probability <= 0) return emitterStream(s, e, t, 0);
  if (probability >= 1) return emitterStream(s, e, t, 1);
  // A probability of 0.25 is stored as -4, which emit turns back into a chance of 1 in 4.
  emitterStream(s, e, t, -1.0 / probability);
}

double Particles::spread(Distribution d) {
  // A value in -1..1.
  switch (d) {
    case Distribution::Uniform:
      return rng_.randomRange(-1, 1);
    case Distribution::Gaussian:
      // With a deviation of a third, the clamp cuts in at three deviations, so few values land
      // exactly on the ends.
      return std::clamp(rng_.gaussian(0, 1.0 / 3.0), -1.0, 1.0);
    case Distribution::InvGaussian: {
      double g = std::clamp(rng_.gaussian(0, 1.0 / 3.0), -1.0, 1.0);
      // Turns the bell inside out: 0.1 becomes 0.9 and -0.1 becomes -0.9, so values crowd at the
      // ends and thin out at the centre.
      return g >= 0 ? 1 - g : -1 - g;
    }
  }
  return 0;
}

void Particles::emit(ParticleSystem& s, const Emitter& e, int t, double number) {
  int n = 0;
  if (number < 0) {
    n = rng_.random(1.0) < 1.0 / -number ? 1 : 0;
  } else {
    // The fraction is dropped: 2.9 makes two particles and 0.5 makes none.
    n = static_cast<int>(number);
  }
  double cx = (e.xmin + e.xmax) / 2, cy = (e.ymin + e.ymax) / 2;
  // Half extents may be negative and still work: xmin 100 and xmax 0 give a centre of 50 and hw of
  // -50, so an offset of -1 lands on 100, the first end.
  double hw = (e.xmax - e.xmin) / 2, hh = (e.ymax - e.ymin) / 2;
  for (int i = 0; i < n; ++i) {
    double dx = 0, dy = 0;
    switch (e.shape) {
      case EmitterShape::Rectangle:
        dx = spread(e.dist);
        dy = spread(e.dist);
        break;
      case EmitterShape::Ellipse:
        // Draws again until the point falls in the unit circle; (0.9, 0.9) gives 1.62 and is
        // refused. Scaling by hw and hh afterwards makes the circle an ellipse.
        do {
          dx = spread(e.dist);
          dy = spread(e.dist);
        } while (dx * dx + dy * dy > 1);
        break;
      case EmitterShape::Diamond:
        do {
          dx = spread(e.dist);
          dy = spread(e.dist);
        } while (std::fabs(dx) + std::fabs(dy) > 1);
        break;
      case EmitterShape::Line:
        dx = spread(e.dist);
        // One value for both axes keeps the point on the line from (xmin, ymin) to (xmax, ymax).
        dy = dx;
        break;
    }
    spawn(s, cx + dx * hw, cy + dy * hh, t);
  }
}

void Particles::spawn(ParticleSystem& s, double x, double y, int t) {
  const ParticleType* ty = type(t);
  if (!ty) return;
  Particle p;
  p.type = t;
  // Stays null in storage, since a type's slot can pass to another type; the id in p.type is what
  // lasts.
  p.t = nullptr;
  p.x = x;
  p.y = y;
  p.life = static_cast<int>(rng_.irandomRange(ty->lifeMin, ty->lifeMax));
  // The tiny addition keeps the upper bound just above the lower when a type gives the same value
  // for both.
  p.speed = rng_.randomRange(ty->speedMin, ty->speedMax + 1e-12);
  p.dir = rng_.randomRange(ty->dirMin, ty->dirMax + 1e-12);
  p.size = rng_.randomRange(ty->sizeMin, ty->sizeMax + 1e-12);
  p.ang = rng_.randomRange(ty->angMin, ty->angMax + 1e-12);
  p.phase = rng_.random(2 * kPi);
  p.wiggleSin = std::sin(p.phase);
  p.wiggleCos = std::cos(p.phase);
  // Records the angle the cosine and sine below belong to, so systemUpdate can skip the
  // trigonometry while the direction holds still.
  p.dirFor = p.dir;
  p.dirCos = std::cos(p.dir * kPi / 180);
  p.dirSin = std::sin(p.dir * kPi / 180);
  int frames = std::max(1, spriteFrames(ty->sprite));
  p.frame = ty->randomFrame ? static_cast<int>(rng_.irandom(frames - 1)) : 0;
  s.particles.push_back(p);
}

void Particles::create(int s, double x, double y, int t, int number) {
  auto* p = sys(s);
  if (!p || !typeExists(t)) return;
  for (int i = 0; i < number; ++i) spawn(*p, x, y, t);
}

// Values shared by all particles of a type, worked out once per update. The entry last used is
// kept at the back, where the next particle of a run finds it at once. The type must exist, as its
// slot is used unchecked, and the reference holds only until the next call, which may move
// entries.
const Particles::TypeStep& Particles::typeStep(int t) {
  // A system holds particles of one type or a few, mostly in runs of the same type.
  if (!steps_.empty() && steps_.back().type == t) return steps_.back();
  for (auto it = steps_.begin(); it != steps_.end(); ++it)
    if (it->type == t) {
      std::iter_swap(it, steps_.end() - 1);
      return steps_.back();
    }
  const ParticleType& ty = types_[static_cast<std::size_t>(slotOf(t))];
  TypeStep& k = steps_.emplace_back();
  k.type = t;
  k.gx = ty.gravity * std::cos(ty.gravityDir * kPi / 180);
  k.gy = ty.gravity * std::sin(ty.gravityDir * kPi / 180);
  k.frames = ty.animate ? std::max(1, spriteFrames(ty.sprite)) : 1;
  return k;
}

void Particles::systemUpdate(int s) {
  auto* p = sys(s);
  if (!p) return;
  // A type may have changed since the last update: its shared values are worked out afresh.
  steps_.clear();
  static const double kWiggleStepSin = std::sin(2 * kPi / kWigglePeriod), kWiggleStepCos = std::cos(2 * kPi / kWigglePeriod);
  // Age and move what exists, then let the streams add this frame's particles.
  auto& ps = p->particles;
  for (auto& q : ps) {
    const ParticleType* ty = type(q.type);
    if (!ty) continue;
    const TypeStep& k = typeStep(q.type);
    ++q.age;
    // Increments change the stored speed for good, while the wiggle is added to a local value
    // further down; storing it too would make the swings pile up.
    q.speed = std::max(0.0, q.speed + ty->speedIncr);
    q.dir += ty->dirIncr;
    q.size = std::max(0.0, q.size + ty->sizeIncr);
    if (!ty->angRelative) q.ang += ty->angIncr;
    // sin(phase + age * 2 pi / period), one step further round.
    const double ws = q.wiggleSin * kWiggleStepCos + q.wiggleCos * kWiggleStepSin;
    q.wiggleCos = q.wiggleCos * kWiggleStepCos - q.wiggleSin * kWiggleStepSin;
    q.wiggleSin = ws;
    const double dirDeg = q.dir + ty->dirWiggle * ws;
    if (dirDeg != q.dirFor) {
      q.dirFor = dirDeg;
      q.dirCos = std::cos(dirDeg * kPi / 180);
      q.dirSin = std::sin(dirDeg * kPi / 180);
    }
    const double speed = std::max(0.0, q.speed + ty->speedWiggle * ws);
    // Gravity builds up in its own velocity, apart from speed and direction, so turning a particle
    // does not turn its fall. Since y grows downwards and angles run anticlockwise, direction 90
    // moves up and gravity towards 270 pulls down.
    q.vx += k.gx;
    q.vy -= k.gy;
    q.x += speed * q.dirCos + q.vx;
    q.y -= speed * q.dirSin - q.vy;
    if (ty->animate) {
      const int frames = k.frames;
      // Stretched, the animation spans the life: with 8 frames and a life of 40, age 10 shows
      // frame 2 and age 39 frame 7. At age 40 the quotient is 8, which the min holds to 7.
      // Otherwise the frame advances by one per update and wraps.
      q.frame = ty->stretch ? std::min(frames - 1, q.age * frames / std::max(1, q.life)) : (q.frame + 1) % frames;
    }
  }
  // Removal keeps the order of the rest, oldest first, which systemDraw relies on.
  ps.erase(std::remove_if(ps.begin(), ps.end(), [](const Particle& q) { return q.age >= q.life; }), ps.end());
  for (std::size_t i = 0; i < p->emitters.size(); ++i) {
    const Emitter e = p->emitters[i];
    if (e.alive && e.streamType >= 0 && e.streamNumber != 0 && typeExists(e.streamType))
      emit(*p, e, e.streamType, e.streamNumber);
  }
}

// Passes each particle with a live type and a sprite to draw. Size wiggle is applied here and not
// stored, so drawing twice gives the same result.
void Particles::systemDraw(int s, const ParticleDrawFn& draw) const {
  auto* p = sys(s);
  if (!p) return;
  auto one = [&](const Particle& q) {
    const int slot = typeSlot(q.type);
    if (slot < 0) return;
    const ParticleType& ty = types_[slot];
    if (ty.sprite < 0) return;
    const double w = q.wiggleSin;
    double size = std::max(0.0, q.size + ty.sizeWiggle * w);
    // A relative angle is an offset from the direction of travel; the type's angle wiggle applies
    // only to absolute angles.
    double ang = ty.angRelative ? q.dir + q.ang : q.ang + ty.angWiggle * w;
    Particle tmp = q;
    tmp.t = &ty;
    draw(ty.sprite, q.frame, q.x, q.y, size * ty.xscale, size * ty.yscale, ang, ty.colour, tmp.alpha(), ty.additive);
  };
  // What is drawn later covers what came before, so walking from newest to oldest leaves the
  // oldest on top.
  if (p->oldOnTop)
    for (auto it = p->particles.rbegin(); it != p->particles.rend(); ++it) one(*it);
  else
    for (const auto& q : p->particles) one(q);
}

}  // namespace plat::gfx
