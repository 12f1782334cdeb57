#pragma once
// Small object kinds for the physics suite and bench: the same family tree the game has
// (a wall family with blocks under it, characters, and kinds with no contact rule).
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/runtime.h"
#include "platform/physics/world.h"

namespace physics_test {

struct Hit {
  std::uint64_t frame;
  int other;
  plat::Contact contact;
  double selfX, selfY;  // the instance's x, y when its handler ran
};

// Records its contacts; optional behaviour for update and contact.
struct Recorder : plat::Instance {
  std::vector<Hit> hits;
  bool keepHits = true;
  std::function<void(Recorder&)> update;
  std::function<void(Recorder&, plat::Instance&, const plat::Contact&)> touched;
  void onUpdate() override {
    if (update) update(*this);
  }
  void onContact(plat::Instance& other, const plat::Contact& c) override {
    if (keepHits) hits.push_back({plat::rt().frameCount(), other.id, c, x, y});
    if (touched) touched(*this, other, c);
  }
  int hitsInFrame(std::uint64_t f) const {
    int n = 0;
    for (const auto& h : hits) n += h.frame == f;
    return n;
  }
};

struct WallParent : Recorder {};
struct Ground : WallParent {};
struct BlockParent : WallParent {};
struct Square : BlockParent {};
struct CharacterParent : Recorder {};
struct Character : CharacterParent {};
struct Ghost : Recorder {};

inline plat::physics::FixtureDef characterFixture() {
  plat::physics::FixtureDef d;
  d.shape = plat::physics::Shape::boxCorners(-48, -67, 48, 67);
  d.density = 0.65;
  d.friction = 0.95;
  d.restitution = 0;
  d.linearDamping = 0.7;
  d.angularDamping = 0.005;
  return d;
}

inline plat::physics::FixtureDef blockFixture(double w, double density) {
  plat::physics::FixtureDef d;
  d.shape = plat::physics::Shape::box(w / 2, w / 2);
  d.density = density;
  d.friction = 0.95;
  d.restitution = 0;
  d.linearDamping = 1;
  d.angularDamping = 0.8;
  return d;
}

inline plat::physics::FixtureDef groundFixture(double halfLength) {
  plat::physics::FixtureDef d;
  d.shape = plat::physics::Shape::edge(-halfLength, 0, halfLength, 0);
  d.density = 0;
  d.friction = 0.9;
  d.restitution = 0;
  return d;
}

// The character's own gravity: 370 x 350 N straight down, 20 px above the centre of mass.
inline void ownGravity(plat::physics::World& w, int id) {
  const auto c = w.centreOfMass(id);
  w.applyForce(id, c.x, c.y - 20, 0, 370.0 * 350.0);
}

inline void addGameRules(plat::physics::World& w) {
  w.addContactRule<CharacterParent, WallParent>();
  w.addContactRule<BlockParent, WallParent>();
}

}  // namespace physics_test
