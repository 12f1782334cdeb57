#pragma once
// The physics world of a room, on Box2D 2.4.
//
// Units the game sees
//   positions, points, shapes   room pixels; Box2D works in metres, 1 px = metresPerPixel m
//                               (0.1 by default). Box2D's axes are used unflipped (y down), so
//   rotation                    degrees, positive clockwise on screen (Box2D's angle as is)
//   angular velocity            degrees per second, positive clockwise
//   speeds set or read          pixels per frame (frame = 1 / framesPerSecond s)
//   density                     kg per square metre of the shape in metres; 0 = static
//   forces                      newtons (kg m/s^2), i.e. Box2D's own unit; the point a force or
//                               impulse acts at is in room pixels and is scaled to metres
//   impulses                    newton-seconds; angular impulses kg m^2/s, positive clockwise
//   joint reaction force        newtons, room orientation
// Why forces are not scaled by the pixel scale: with the game's numbers (a 96 x 134 px
// character of density 0.65 is 83.6 kg; its own gravity 370 x 350 = 129500 N; a jump
// 370 x 55 = 20350 N s) unscaled forces give a fall of 4.3 px/frame^2 and a jump of
// 40.6 px/frame that rises about 190 px, one and a half bodies. Scaling forces by 0.1 would give
// a 19 px hop that could never climb a block; scaling by 10 would put every jump at Box2D's
// speed cap. See docs/physics-notes.md for the figures.
//
// A force acts over the whole frame in which it was applied: forces gathered during a frame
// are applied at every Box2D step of that frame (2 or 3) and cleared after the frame, so a force
// applied every frame is a constant force. An impulse changes the velocity at once.
//
// Stepping: stepPhysics() (a FrameHooks call the runtime makes after the update pass) runs
// updatesPerSecond / framesPerSecond steps per frame as a fixed pattern (150 / 60: 2, 3, 2, 3 ...),
// each of 1 / updatesPerSecond s with `iterations` velocity and position iterations. Then every
// bound instance's x, y is set to its body's position, and then the contact handlers run.
// Box2D's limit of 2 m of travel per step stays: at 150 steps per second no body moves faster than
// 300 m/s = 50 px per frame (at 0.1 m per pixel and 60 frames per second).
//
// Pause: setPaused(true) stops stepping and contact dispatch. Forces applied while paused are
// dropped (and any gathered force is cleared), so nothing kicks on resume. Impulses, velocities
// and moves still take effect while paused (the game launches a body with an impulse just before
// resuming).
//
// Contacts: two bodies touch only when a rule exists between their kinds (addContactRule<A, B>(),
// a kind's rule covering its descendants); two static bodies never touch. For every touching
// pair with a rule, once per frame while they touch at any step of that frame, BOTH instances'
// onContact run: first the instance of the pair that the rule's A side matched (or the pair's
// first body if both sides match both), then the other, each with the other instance and with
// the normal pointing from its own body toward the other. Handlers run after all the frame's
// steps, outside Box2D, so they may create, move and destroy bodies and instances; a pair whose
// instance was destroyed earlier in the same dispatch is skipped.
//
// Bodies are keyed by instance id; an instance's first fixture makes its body at the instance's
// x, y, rotation 0. An instance that goes (destroyed or room end, FrameHooks::instanceGone) loses
// its body and the body's joints. Writing an instance's x or y does not move its body: use
// setPosition. Calls with an id that has no body do nothing and read as 0 (false).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/runtime.h"
#include "platform/physics/contact.h"

namespace plat::physics {

struct Vec {
  double x = 0, y = 0;
};

// A fixture's shape, in pixels relative to the body's origin.
struct Shape {
  enum class Kind { Polygon, Circle, Edge };
  Kind kind = Kind::Polygon;
  std::vector<Vec> points;  // polygon: 3..8 corners of a convex polygon; edge: its two ends
  Vec centre;               // circle
  double radius = 0;        // circle

  static Shape box(double halfWidth, double halfHeight);
  // The box with opposite corners (x1, y1) and (x2, y2).
  static Shape boxCorners(double x1, double y1, double x2, double y2);
  static Shape polygon(std::vector<Vec> corners);
  static Shape circle(double radius, double cx = 0, double cy = 0);
  // A two-sided edge.
  static Shape edge(double x1, double y1, double x2, double y2);
};

struct FixtureDef {
  Shape shape;
  double density = 0.5;  // 0 on every fixture of a body makes it static
  double friction = 0.2;
  double restitution = 0.1;
  // Body-wide; the last fixture bound sets them.
  double linearDamping = 0.1;
  double angularDamping = 0.1;
};

struct WorldSettings {
  double metresPerPixel = 0.1;
  double gravityX = 0, gravityY = 0;  // m/s^2, room orientation
  int iterations = 15;                // velocity and position iterations per step
  int updatesPerSecond = 150;
  int framesPerSecond = 60;
};

class World : public FrameHooks {
 public:
  // Registers itself with the runtime's frame hooks; unregisters on destruction.
  explicit World(Runtime& runtime, const WorldSettings& settings = {});
  ~World() override;
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Applies new settings (the game "creates the world" at each controller creation): gravity,
  // iterations and rates take effect at once, the step pattern starts over and the world runs
  // (not paused). The pixel scale changes only while no body exists; returns false when a
  // requested scale change was refused. Settings out of range (non-positive scale, rates or
  // iterations, non-finite values) are refused whole.
  bool configure(const WorldSettings& settings);
  const WorldSettings& settings() const;

  void setPaused(bool paused);
  bool paused() const;

  // The number of Box2D steps the next unpaused frame takes (2 or 3 at 150 / 60).
  int stepsNextFrame() const;

  // ---- contact rules
  template <class A, class B>
  void addContactRule() {
    addRule(&isKind<A>, &isKind<B>);
  }

  // ---- bodies and fixtures
  // Binds a fixture to the instance's body, making the body at the instance's position when it
  // has none. Returns the fixture's id, or -1 for a shape Box2D cannot take (a polygon that is
  // not 3..8 distinct corners with an area, a radius or edge length of 0, non-finite numbers).
  int bindFixture(Instance& inst, const FixtureDef& def);
  int bindFixture(int instanceId, const FixtureDef& def);
  bool hasBody(int id) const;
  void destroyBody(int id);
  int bodyCount() const;
  bool isStatic(int id) const;

  bool setFriction(int fixtureId, double friction);
  double friction(int fixtureId) const;

  Vec position(int id) const;                   // phy_position_x / _y
  void setPosition(int id, double x, double y);  // teleport; the instance's x, y follow at once
  double rotation(int id) const;                // phy_rotation
  void setRotation(int id, double degrees);
  Vec speed(int id) const;                      // phy_speed_x / _y, px per frame
  void setSpeed(int id, double vx, double vy);
  void setSpeedX(int id, double vx);
  void setSpeedY(int id, double vy);
  double angularVelocity(int id) const;  // phy_angular_velocity, degrees per second
  void setAngularVelocity(int id, double degreesPerSecond);
  bool fixedRotation(int id) const;  // phy_fixed_rotation
  void setFixedRotation(int id, bool fixed);
  Vec centreOfMass(int id) const;  // phy_com_x / _y
  double mass(int id) const;       // kg

  // Forces and impulses. A point is in room pixels; vectors in room orientation (y down).
  void applyForce(int id, double px, double py, double fx, double fy);
  void applyForceAtCentre(int id, double fx, double fy);
  void applyImpulse(int id, double px, double py, double ix, double iy);
  void applyImpulseAtCentre(int id, double ix, double iy);
  void applyAngularImpulse(int id, double impulse);

  // ---- rope joints
  // Ties two bodies with the anchors at room points (ax, ay) on A and (bx, by) on B: the anchors
  // may come as close as they like but never further apart than maxLength px. Returns the
  // joint's id, or -1 when either body is missing, they are the same, or maxLength is not > 0.
  int createRopeJoint(int idA, int idB, double ax, double ay, double bx, double by,
                      double maxLength, bool collideConnected = false);
  bool jointExists(int jointId) const;
  // Safe for an id that is gone (destroyed with one of its bodies): returns false.
  bool destroyJoint(int jointId);
  // Reaction force on body B at its anchor in the last step, newtons; 0 for a missing joint.
  Vec jointReactionForce(int jointId) const;
  // Present distance between the anchors, px; -1 for a missing joint.
  double jointLength(int jointId) const;
  int jointCount() const;

  // ---- overlap tests (no body needed)
  // Would `shape`, placed at (x, y) turned by `rotation` degrees clockwise, overlap a body of an
  // instance of K or a descendant? The body of `exceptId` (if any) is left out.
  template <class K>
  bool overlaps(const Shape& shape, double x, double y, double rotation = 0,
                int exceptId = noone) const {
    return overlapsShape(shape, x, y, rotation, exceptId, &isKind<K>);
  }
  // Would the body of `id`, with its present rotation, placed at (x, y) overlap a body of K?
  // Its own body is left out; false when it has no body.
  template <class K>
  bool bodyOverlapsAt(int id, double x, double y) const {
    return bodyOverlaps(id, x, y, &isKind<K>);
  }
  // Is the room point inside a fixture of a body of K (edges have no inside)?
  template <class K>
  bool pointInside(double x, double y) const {
    return pointIn(x, y, &isKind<K>);
  }

  // ---- frame hooks
  void stepPhysics() override;
  void instanceGone(Instance& inst) override;

  using KindTest = bool (*)(const Instance&);

 private:
  template <class K>
  static bool isKind(const Instance& i) {
    return dynamic_cast<const K*>(&i) != nullptr;
  }
  void addRule(KindTest a, KindTest b);
  bool overlapsShape(const Shape& shape, double x, double y, double rotation, int exceptId,
                     KindTest kind) const;
  bool bodyOverlaps(int id, double x, double y, KindTest kind) const;
  bool pointIn(double x, double y, KindTest kind) const;

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat::physics
