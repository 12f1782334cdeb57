#include "platform/physics/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "physics/kinds.h"

using namespace physics_test;
using plat::Instance;
using plat::Runtime;
using plat::physics::FixtureDef;
using plat::physics::Shape;
using plat::physics::World;

namespace {

constexpr double kPxPerFrameToMps = 0.1 * 60;  // 1 px/frame at 0.1 m per pixel and 60 fps

class PhysicsTest : public ::testing::Test {
 protected:
  Runtime rt;
  World world{rt};

  template <class T>
  T* make(double x, double y, const FixtureDef& def) {
    T* t = rt.create<T>(x, y);
    EXPECT_GE(world.bindFixture(*t, def), 0);
    return t;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.frame();
  }
};

// ---------------------------------------------------------------- units and motion

TEST_F(PhysicsTest, ImpulseChangesVelocityByImpulseOverMass) {
  auto* c = make<Character>(500, 500, characterFixture());
  const double m = world.mass(c->id);
  EXPECT_NEAR(m, 9.6 * 13.4 * 0.65, 1e-3);

  // A jump: straight up at the centre of mass, no turn.
  world.applyImpulseAtCentre(c->id, 0, -370.0 * 55);
  EXPECT_NEAR(world.speed(c->id).y, -370.0 * 55 / m / kPxPerFrameToMps, 1e-3);
  EXPECT_NEAR(world.speed(c->id).x, 0, 1e-9);
  EXPECT_EQ(world.angularVelocity(c->id), 0);

  // Sideways at a point 20 px above the centre: the same linear change plus a clockwise turn
  // (a push to the right above the centre turns the top rightward) of r x J / I.
  world.setSpeed(c->id, 0, 0);
  const auto com = world.centreOfMass(c->id);
  world.applyImpulse(c->id, com.x, com.y - 20, 1000, 0);
  EXPECT_NEAR(world.speed(c->id).x, 1000 / m / kPxPerFrameToMps, 1e-4);
  const double inertia = m * (9.6 * 9.6 + 13.4 * 13.4) / 12;
  EXPECT_NEAR(world.angularVelocity(c->id), 2.0 * 1000 / inertia * 180 / M_PI, 1e-3)
      << "the top pushed rightward turns clockwise on screen";

  // Angular impulses are positive clockwise.
  world.setAngularVelocity(c->id, 0);
  world.applyAngularImpulse(c->id, 300 * 5.0);
  EXPECT_NEAR(world.angularVelocity(c->id), 1500 / inertia * 180 / M_PI, 1e-3);
}

// Box2D 2.4's integration of one free body, step by step: force, then damping, then the limit
// of 2 m of travel per step.
double modelFall(double force, double mass, double damping, int steps, double& v) {
  const double h = 1.0 / 150;
  double y = 0;
  v = 0;
  for (int i = 0; i < steps; ++i) {
    v += h * force / mass;
    v *= 1.0 / (1.0 + h * damping);
    if (std::abs(v * h) > 2.0) v = (v > 0 ? 2.0 : -2.0) / h;
    y += h * v;
  }
  return y;
}

TEST_F(PhysicsTest, OwnGravityAtAPointAboveTheCentreFallsAsComputed) {
  struct Case {
    double damping;
    int frames;
  };
  for (const Case& k : {Case{0, 10}, Case{0.7, 10}, Case{0.7, 40}}) {  // 40: past the speed cap
    SCOPED_TRACE(k.damping);
    SCOPED_TRACE(k.frames);
    FixtureDef def = characterFixture();
    def.linearDamping = k.damping;
    auto* c = make<Character>(500, 1000, def);
    c->update = [this](Recorder& r) { ownGravity(world, r.id); };
    frames(k.frames);
    double v = 0;
    // k.frames frames of 2, 3, 2, 3 ... steps
    const int steps = k.frames / 2 * 5 + (k.frames % 2) * 2;
    const double dy = modelFall(370.0 * 350, world.mass(c->id), k.damping, steps, v) / 0.1;
    EXPECT_NEAR(c->y - 1000, dy, std::abs(dy) * 1e-3 + 0.01) << "x, y follow the body";
    EXPECT_NEAR(world.speed(c->id).y, v / kPxPerFrameToMps, std::abs(v) * 1e-3);
    EXPECT_LE(world.speed(c->id).y, 50 + 1e-3);
    EXPECT_NEAR(world.rotation(c->id), 0, 1e-6) << "a force straight above the centre turns nothing";
    EXPECT_NEAR(c->x, 500, 1e-3);
    rt.destroy(c);
  }
}

TEST_F(PhysicsTest, SpeedsArePixelsPerFrameOverTheTwoThreeStepPattern) {
  FixtureDef def = blockFixture(50, 1);
  def.linearDamping = 0;
  auto* b = make<Square>(0, 0, def);
  world.setSpeed(b->id, 10, 0);
  std::vector<int> pattern;
  std::vector<double> xs;
  for (int i = 0; i < 4; ++i) {
    pattern.push_back(world.stepsNextFrame());
    rt.frame();
    xs.push_back(b->x);
  }
  EXPECT_EQ(pattern, (std::vector<int>{2, 3, 2, 3}));
  // 10 px/frame = 600 px/s: 8 px in a 2-step frame, 12 px in a 3-step frame.
  EXPECT_NEAR(xs[0], 8, 1e-3);
  EXPECT_NEAR(xs[1], 20, 1e-3);
  EXPECT_NEAR(xs[3], 40, 1e-3);
  EXPECT_NEAR(world.speed(b->id).x, 10, 1e-4);
}

TEST_F(PhysicsTest, RotationIsClockwiseDegreesAndFixedRotationHolds) {
  // A box whose centre of mass lies 50 px right of the body's origin.
  FixtureDef def;
  def.shape = Shape::boxCorners(40, -10, 60, 10);
  def.angularDamping = 0;
  auto* b = make<Square>(300, 300, def);
  EXPECT_NEAR(world.centreOfMass(b->id).x, 350, 1e-3);
  world.setRotation(b->id, 90);
  EXPECT_NEAR(world.centreOfMass(b->id).x, 300, 1e-3);
  EXPECT_NEAR(world.centreOfMass(b->id).y, 350, 1e-3) << "clockwise on screen: right turns down";
  EXPECT_NEAR(world.rotation(b->id), 90, 1e-4);

  world.setRotation(b->id, 0);
  world.setAngularVelocity(b->id, 90);
  frames(60);  // one second
  EXPECT_NEAR(world.rotation(b->id), 90, 0.05);

  world.setFixedRotation(b->id, true);
  EXPECT_TRUE(world.fixedRotation(b->id));
  const auto com = world.centreOfMass(b->id);
  world.applyImpulse(b->id, com.x, com.y - 20, 500, 0);
  frames(2);
  EXPECT_EQ(world.angularVelocity(b->id), 0);
  world.setFixedRotation(b->id, false);
  world.applyImpulse(b->id, com.x, com.y - 20, 500, 0);
  EXPECT_NE(world.angularVelocity(b->id), 0);
}

TEST_F(PhysicsTest, SpeedIsCappedByTheTravelLimitPerStep) {
  auto* c = make<Character>(500, 100000, characterFixture());
  world.applyImpulseAtCentre(c->id, 0, -370.0 * 500);  // the run start's launch
  EXPECT_LT(world.speed(c->id).y, -50);
  rt.frame();
  // Capped to 2 m in the first step, then the damping of the second step (0.7 / 150) takes a
  // little off: 2 + 1.99 m in a 2-step frame.
  EXPECT_NEAR(world.speed(c->id).y, -50 / (1 + 0.7 / 150), 0.01);
  EXPECT_NEAR(c->y, 100000 - 20 - 20 / (1 + 0.7 / 150), 0.05);
}

TEST_F(PhysicsTest, FrictionChangedLaterActsOnAContactInProgress) {
  addGameRules(world);
  make<Ground>(540, 1000, groundFixture(2000));
  FixtureDef def = characterFixture();
  def.friction = 0;
  def.linearDamping = 0;
  auto* c = rt.create<Character>(200, 1000 - 67);
  const int fix = world.bindFixture(*c, def);
  world.setFixedRotation(c->id, true);
  c->update = [this](Recorder& r) { ownGravity(world, r.id); };
  frames(5);
  world.setSpeedX(c->id, 10);
  frames(10);
  EXPECT_NEAR(world.speed(c->id).x, 10, 0.05) << "slides without friction";
  ASSERT_TRUE(world.setFriction(fix, 0.95));
  EXPECT_FLOAT_EQ(world.friction(fix), 0.95f);
  frames(10);
  EXPECT_NEAR(world.speed(c->id).x, 0, 1e-3);
  EXPECT_FALSE(world.setFriction(fix + 100, 0.5));
}

TEST_F(PhysicsTest, RefusesShapesAndNumbersBox2DCannotTake) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<FixtureDef> bad(8);
  bad[0].shape = Shape::polygon({{0, 0}, {10, 0}, {20, 0}});  // collinear
  bad[1].shape = Shape::polygon({{0, 0}, {10, 0}});
  bad[2].shape = Shape::polygon(std::vector<plat::physics::Vec>(9, {1, 2}));
  bad[3].shape = Shape::circle(0);
  bad[4].shape = Shape::edge(5, 5, 5, 5);
  bad[5].shape = Shape::box(nan, 10);
  bad[6].shape = Shape::box(10, 10);
  bad[6].density = -1;
  bad[7].shape = Shape::polygon({{0, 0}, {0.001, 0}, {0, 0.001}});  // welded to a point
  auto* g = rt.create<Ghost>(0, 0);
  for (std::size_t i = 0; i < bad.size(); ++i) EXPECT_EQ(world.bindFixture(*g, bad[i]), -1) << i;
  EXPECT_FALSE(world.hasBody(g->id));

  FixtureDef ok;
  ok.shape = Shape::box(10, 10);
  ASSERT_GE(world.bindFixture(*g, ok), 0);
  world.setPosition(g->id, nan, 0);
  world.applyForceAtCentre(g->id, nan, 0);
  world.applyImpulseAtCentre(g->id, std::numeric_limits<double>::infinity(), 0);
  frames(1);
  EXPECT_TRUE(std::isfinite(world.position(g->id).x));
  EXPECT_TRUE(std::isfinite(world.speed(g->id).x));
}

// ---------------------------------------------------------------- contacts

class ContactTest : public PhysicsTest {
 protected:
  void SetUp() override { addGameRules(world); }
};

TEST_F(ContactTest, HandlersRunOncePerFrameOnlyForPairsWithARule) {
  auto* ground = make<Ground>(540, 1000, groundFixture(2000));
  auto* c = make<Character>(300, 1000 - 67 - 2, characterFixture());
  c->update = [this](Recorder& r) { ownGravity(world, r.id); };
  auto* block = make<Square>(700, 1000 - 40, blockFixture(80, 0.8));
  auto* ghost = make<Ghost>(300, 800, characterFixture());  // overlaps the character, no rule
  ghost->update = [this](Recorder& r) { ownGravity(world, r.id); };
  // A landed block (static) resting on the ground (static): never a contact.
  auto* landed = make<Square>(900, 1000 - 40, blockFixture(80, 0));

  frames(30);
  const std::uint64_t last = rt.frameCount() - 1;
  for (std::uint64_t f = 5; f <= last; ++f) {
    EXPECT_EQ(c->hitsInFrame(f), 1) << "frame " << f;
    EXPECT_EQ(block->hitsInFrame(f), 1) << "frame " << f;
    EXPECT_EQ(ground->hitsInFrame(f), 2) << "frame " << f;  // one each from c and block
  }
  EXPECT_TRUE(ghost->hits.empty());
  EXPECT_TRUE(landed->hits.empty());
  EXPECT_GT(ghost->y, 1200) << "no rule: it fell through the ground";

  // Character on the ground: the normal points from the handler's body to the other.
  const Hit& h = c->hits.back();
  EXPECT_EQ(h.other, ground->id);
  EXPECT_EQ(h.contact.otherId, ground->id);
  EXPECT_NEAR(h.contact.normalX, 0, 1e-3);
  EXPECT_NEAR(h.contact.normalY, 1, 1e-3);
  ASSERT_EQ(h.contact.pointCount, 2);
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(h.contact.points[i].y, 1000, 1);
  EXPECT_NEAR(std::abs(h.contact.points[0].x - h.contact.points[1].x), 96, 1);
  EXPECT_DOUBLE_EQ(h.selfY, world.position(c->id).y) << "x, y follow before the handlers";
  const Hit& g = ground->hits.back();
  EXPECT_NEAR(g.contact.normalY, -1, 1e-3);
}

TEST_F(ContactTest, NoContactsWhileSeparated) {
  make<Ground>(540, 1000, groundFixture(2000));
  auto* c = make<Character>(300, 500, characterFixture());
  frames(10);  // no gravity: it hangs in the air
  EXPECT_TRUE(c->hits.empty());
}

TEST_F(ContactTest, DestroyingBodiesInsideHandlersIsSafe) {
  make<Ground>(540, 1000, groundFixture(2000));
  // One block touched by two characters: whichever character runs first destroys it, so the
  // block's own handler and the second pair are skipped.
  auto* block = make<Square>(540, 1000 - 50, blockFixture(100, 0));
  auto* c1 = make<Character>(540 - 50 - 48 + 1, 1000 - 67, characterFixture());
  auto* c2 = make<Character>(540 + 50 + 48 - 1, 1000 - 67, characterFixture());
  int destroyedBy = 0, blockRan = 0;
  block->touched = [&](Recorder&, Instance&, const plat::Contact&) { ++blockRan; };
  const int blockId = block->id;
  for (Recorder* c : {static_cast<Recorder*>(c1), static_cast<Recorder*>(c2)})
    c->touched = [&, this](Recorder& self, Instance& other, const plat::Contact&) {
      if (dynamic_cast<Square*>(&other)) {
        rt.destroy(&other);
        ++destroyedBy;
        // Make a body in its place and move another inside the same dispatch.
        auto* fresh = make<Square>(540, 600, blockFixture(60, 0.8));
        world.setPosition(self.id, self.x, self.y - 1);
        world.applyImpulseAtCentre(fresh->id, 0, 10);
      }
    };
  rt.frame();
  EXPECT_EQ(destroyedBy, 1);
  EXPECT_EQ(blockRan, 0);
  EXPECT_FALSE(world.hasBody(blockId));  // the instance itself is gone after the frame
  frames(5);  // the world carries on with the new body
  EXPECT_EQ(destroyedBy, 1);

  // A handler destroying its own instance and its partner.
  auto* b = make<Square>(200, 1000 - 40, blockFixture(80, 0.8));
  b->touched = [this](Recorder& self, Instance& other, const plat::Contact&) {
    rt.destroy(&other);
    rt.destroy(&self);
  };
  const int bId = b->id;
  frames(3);
  EXPECT_FALSE(world.hasBody(bId));
  EXPECT_FALSE(rt.exists(bId));
  EXPECT_GE(world.bodyCount(), 1);
}

// ---------------------------------------------------------------- joints

TEST_F(PhysicsTest, RopeJointHoldsItsLengthAndReportsItsReaction) {
  FixtureDef pegDef;
  pegDef.shape = Shape::circle(32);
  pegDef.density = 0;
  auto* peg = make<Ghost>(100, 100, pegDef);
  FixtureDef segDef = blockFixture(30, 0.2);
  segDef.linearDamping = 1;
  auto* seg = make<Ghost>(200, 100, segDef);
  const int j = world.createRopeJoint(peg->id, seg->id, 100, 100, 200, 100, 150);
  ASSERT_GE(j, 0);

  frames(10);  // slack: no pull
  EXPECT_NEAR(world.jointReactionForce(j).x, 0, 1e-6);
  EXPECT_NEAR(world.jointLength(j), 100, 0.01);

  const double pull = 5000;  // newtons, to the right
  seg->update = [&](Recorder& r) { world.applyForceAtCentre(r.id, pull, 0); };
  frames(120);
  EXPECT_NEAR(world.jointLength(j), 150, 0.5) << "held at its maximum";
  // The reaction on the segment balances the pull (damping adds nothing at rest).
  EXPECT_NEAR(world.jointReactionForce(j).x, -pull, pull * 0.02);
  EXPECT_NEAR(world.jointReactionForce(j).y, 0, pull * 0.02);

  EXPECT_EQ(world.createRopeJoint(peg->id, peg->id, 0, 0, 0, 0, 10), -1);
  EXPECT_EQ(world.createRopeJoint(peg->id, seg->id, 0, 0, 0, 0, 0), -1);
}

TEST_F(PhysicsTest, DestroyingABodyTakesItsJointsWithIt) {
  FixtureDef def = blockFixture(30, 0.2);
  auto* a = make<Ghost>(0, 0, def);
  auto* b = make<Ghost>(40, 0, def);
  auto* c = make<Ghost>(80, 0, def);
  const int ab = world.createRopeJoint(a->id, b->id, 0, 0, 40, 0, 5);
  const int bc = world.createRopeJoint(b->id, c->id, 40, 0, 80, 0, 5);
  const int ac = world.createRopeJoint(a->id, c->id, 0, 0, 80, 0, 100);
  rt.destroy(b);  // through the runtime, as the game does
  EXPECT_FALSE(world.jointExists(ab));
  EXPECT_FALSE(world.jointExists(bc));
  EXPECT_TRUE(world.jointExists(ac));
  EXPECT_FALSE(world.destroyJoint(ab)) << "a stale id is harmless";
  EXPECT_EQ(world.jointReactionForce(bc).x, 0);
  EXPECT_EQ(world.jointLength(bc), -1);
  EXPECT_TRUE(world.destroyJoint(ac));
  EXPECT_FALSE(world.destroyJoint(ac));
  world.destroyBody(a->id);
  EXPECT_EQ(world.jointCount(), 0);
  frames(3);
  rt.roomRestart();  // a room end takes every body
  rt.frame();
  EXPECT_EQ(world.bodyCount(), 0);
}

// ---------------------------------------------------------------- overlap tests

TEST_F(PhysicsTest, OverlapAndPointTestsHonourKindsAndDescendants) {
  auto* block = make<Square>(500, 500, blockFixture(100, 0));  // 450..550 square
  auto* ghost = make<Ghost>(2000, 2000, characterFixture());
  const Shape small = Shape::box(10, 10);
  // An upright bar 10 x 120 px just right of the block; laid flat it reaches into it.
  const Shape bar = Shape::box(5, 60);

  struct Case {
    const char* what;
    bool got, want;
  };
  const Case cases[] = {
      {"kind itself", world.overlaps<Square>(small, 500, 500), true},
      {"parent kind", world.overlaps<BlockParent>(small, 500, 500), true},
      {"grandparent", world.overlaps<WallParent>(small, 500, 500), true},
      {"unrelated kind", world.overlaps<CharacterParent>(small, 500, 500), false},
      {"sibling kind", world.overlaps<Ground>(small, 500, 500), false},
      {"away from it", world.overlaps<WallParent>(small, 600, 500), false},
      {"bar upright beside", world.overlaps<Square>(bar, 560, 500, 0), false},
      {"bar turned into it", world.overlaps<Square>(bar, 560, 500, 90), true},
      {"except the block", world.overlaps<Square>(small, 500, 500, 0, block->id), false},
      {"point inside", world.pointInside<WallParent>(549, 500), true},
      {"point outside", world.pointInside<WallParent>(551, 500), false},
      {"point, wrong kind", world.pointInside<Ground>(500, 500), false},
      {"no-rule kinds count", world.pointInside<Ghost>(2000, 2000), true},
      {"body moved onto block", world.bodyOverlapsAt<BlockParent>(ghost->id, 500, 600), true},
      {"body moved clear", world.bodyOverlapsAt<BlockParent>(ghost->id, 500, 620), false},
      {"body not itself", world.bodyOverlapsAt<Square>(block->id, 500, 500), false},
      {"no body", world.bodyOverlapsAt<Square>(12345, 500, 500), false},
  };
  for (const auto& k : cases) EXPECT_EQ(k.got, k.want) << k.what;
  EXPECT_DOUBLE_EQ(world.position(ghost->id).x, 2000) << "the test moved nothing";
}

// ---------------------------------------------------------------- pause

TEST_F(PhysicsTest, PauseStopsStepsAndContactsAndLeavesNoForceKick) {
  addGameRules(world);
  make<Ground>(540, 1000, groundFixture(2000));
  auto* resting = make<Character>(100, 1000 - 67, characterFixture());
  resting->update = [this](Recorder& r) { ownGravity(world, r.id); };
  // Two identical free bodies: one is pushed every frame, paused or not; the other only while
  // the world runs. After the pause they must move alike.
  FixtureDef def = blockFixture(50, 1);
  def.linearDamping = 0;
  auto* always = make<Ghost>(300, 0, def);
  auto* onlyRunning = make<Ghost>(600, 0, def);
  always->update = [this](Recorder& r) { world.applyForceAtCentre(r.id, 0, 1000); };
  onlyRunning->update = [this](Recorder& r) {
    if (!world.paused()) world.applyForceAtCentre(r.id, 0, 1000);
  };
  frames(10);
  ASSERT_GT(resting->hits.size(), 0u);

  world.setPaused(true);
  const auto before = resting->hits.size();
  const double y = always->y;
  frames(30);
  EXPECT_EQ(resting->hits.size(), before) << "no contacts while paused";
  EXPECT_EQ(always->y, y);
  // An impulse while paused still takes effect (the game launches just before resuming).
  world.applyImpulseAtCentre(always->id, 0, -100);
  world.applyImpulseAtCentre(onlyRunning->id, 0, -100);
  world.setPaused(false);
  frames(20);
  EXPECT_DOUBLE_EQ(always->y - y, onlyRunning->y - y);
  EXPECT_DOUBLE_EQ(world.speed(always->id).y, world.speed(onlyRunning->id).y);
  EXPECT_GT(resting->hits.size(), before);
}

// ---------------------------------------------------------------- determinism

std::vector<double> scriptedScene() {
  Runtime rt;
  World world(rt);
  addGameRules(world);
  auto* ground = rt.create<Ground>(540, 3000);
  world.bindFixture(*ground, groundFixture(2000));
  auto* c = rt.create<Character>(540, 3000 - 200);
  world.bindFixture(*c, characterFixture());
  c->update = [&](Recorder& r) {
    ownGravity(world, r.id);
    const auto f = rt.frameCount();
    if (f % 50 == 10) {
      world.setSpeedY(r.id, 0);
      world.applyImpulseAtCentre(r.id, 0, -370.0 * 55);
    }
    const double side = (f / 120) % 2 ? 1 : -1;
    const double a = (90 + 70 * side) * M_PI / 180;
    const auto com = world.centreOfMass(r.id);
    world.applyForce(r.id, com.x, com.y - 20, 370.0 * 280 * std::cos(a),
                     -370.0 * 280 * std::sin(a));
    world.applyAngularImpulse(r.id, 300 * world.speed(r.id).x);
  };
  std::vector<Recorder*> all{c};
  for (int i = 0; i < 24; ++i) {
    auto* b = rt.create<Square>(100 + (i * 137) % 880, 2000 - i * 120);
    world.bindFixture(*b, blockFixture(120, 0.8));
    world.setRotation(b->id, (i % 5) * 3.0);
    b->update = [&world](Recorder& r) {
      world.setSpeedY(r.id, 17);
      world.setRotation(r.id, world.rotation(r.id) * 0.4);
    };
    // Landing: replaced by a static copy, as the game does.
    b->touched = [&rt, &world](Recorder& self, Instance& other, const plat::Contact&) {
      if (!dynamic_cast<WallParent*>(&other) || !world.hasBody(self.id)) return;
      if (world.isStatic(self.id) || (!dynamic_cast<Ground*>(&other) && !world.isStatic(other.id)))
        return;
      auto* copy = rt.create<Square>(self.x, self.y);
      world.bindFixture(*copy, blockFixture(120, 0));
      world.setRotation(copy->id, world.rotation(self.id));
      rt.destroy(&self);
    };
    all.push_back(b);
  }
  for (int f = 0; f < 1000; ++f) rt.frame();
  std::vector<double> out;
  for (auto* s : rt.all<Recorder>()) {
    out.push_back(s->x);
    out.push_back(s->y);
    out.push_back(world.rotation(s->id));
  }
  out.push_back(static_cast<double>(c->hits.size()));
  return out;
}

TEST(PhysicsDeterminism, SameSceneTwiceGivesIdenticalPositions) {
  const auto a = scriptedScene();
  const auto b = scriptedScene();
  ASSERT_GT(a.size(), 10u);
  EXPECT_EQ(a, b);
}

}  // namespace
