/*
 * Wraps a Box2D world for the instances of a room, converting between pixels, degrees and frames
 * outside and metres, radians and seconds inside. bindFixture makes a record per body, shared by
 * the id maps, Box2D's user data and the contact code. Each unpaused frame stepPhysics runs a few
 * Box2D steps, gathers touching pairs after each, copies body positions to the instances and only
 * then calls the contact handlers. Contact rules are kept as bit masks on the records, which both
 * the collision filter and the gathering read. Records that waiting pairs may still point to
 * outlive their bodies until dispatch ends.
 */
#include "platform/physics/world.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace plat::physics {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Multiply radians by this to get degrees, divide degrees by it to get radians.
constexpr double kDegPerRad = 180.0 / kPi;
// One rule takes one bit of the 64-bit sideA and sideB masks, so raising this without widening the
// masks would shift past their width.
constexpr int kMaxRules = 64;

// Range checks need this as well as their comparisons: NaN < 0 is false, so a NaN density would
// pass a plain sign test.
bool finite(double v) { return std::isfinite(v); }
template <class... D>
bool finite(double v, D... rest) {
  return std::isfinite(v) && finite(rest...);
}

// Impl::bodies owns the record and the Box2D body's user data points back to it, so its address
// must not change while the body exists.
struct BodyRec {
  int id = noone;
  Instance* inst = nullptr;  // valid while the body exists: the body goes with the instance
  // Set to null by destroyBody, which is how a waiting contact pair learns that the body is gone.
  b2Body* body = nullptr;
  // For example, an instance matching side A of rules 0 and 2 has sideA = 1 + 4 = 5.
  std::uint64_t sideA = 0, sideB = 0;  // bit i: matches side A / B of contact rule i
  std::vector<int> fixtures;
  // This frame's touching partners with a higher id, and where their pair waits in the list
  // to be dispatched: a body touches few others, so a short list beats a hash table.
  std::vector<std::pair<int, std::size_t>> partners;
};

// The cast only gets past GetUserData not being const; nothing is written. The pointer is the one
// bindFixture stored.
BodyRec* recOf(const b2Body* b) {
  return reinterpret_cast<BodyRec*>(const_cast<b2Body*>(b)->GetUserData().pointer);
}
// The user data field holds the id itself as an integer, not an address, so it must never be
// dereferenced.
int fixtureIdOf(const b2Fixture* f) {
  return static_cast<int>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}
int jointIdOf(const b2Joint* j) {
  return static_cast<int>(const_cast<b2Joint*>(j)->GetUserData().pointer);
}

// A rule works whichever way round the bodies come. If a has sideA = 4 and b has sideB = 6, the
// shared bit 4 means rule 2 joins them.
bool rulePair(const BodyRec& a, const BodyRec& b) {
  return (a.sideA & b.sideB) != 0 || (a.sideB & b.sideA) != 0;
}

// Takes the place of Box2D's default filter, so category, mask and group values on fixtures have
// no effect here. Without a matching rule no contact is made at all, and the bodies pass through
// each other.
class RuleFilter final : public b2ContactFilter {
 public:
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
    const BodyRec* ra = recOf(a->GetBody());
    const BodyRec* rb = recOf(b->GetBody());
    return ra && rb && rulePair(*ra, *rb);
  }
};

// A game shape in Box2D's units. Holds one of the three concrete shapes.
struct B2Shape {
  b2PolygonShape polygon;
  b2CircleShape circle;
  b2EdgeShape edge;
  // Points at one of the members above, so a filled B2Shape must not be copied: the copy would
  // still point into the original.
  const b2Shape* shape = nullptr;
};

// Positive when going o, a, b turns from the x axis toward the y axis, zero when the three lie on
// a line. For (0,0), (1,0), (0,1) it gives 1.
double cross(b2Vec2 o, b2Vec2 a, b2Vec2 b) {
  return double(a.x - o.x) * double(b.y - o.y) - double(a.y - o.y) * double(b.x - o.x);
}

// Box2D asserts (or silently substitutes a unit box) on degenerate polygons, so they are
// checked here first: distinct corners after welding, a convex hull of 3..8 corners, an area.
bool convexHull(std::vector<b2Vec2> pts, std::vector<b2Vec2>& hull) {
  // Corners closer than half of Box2D's slop count as one: 0.0025 m, or 0.025 px at 0.1 m per
  // pixel.
  const float weld = 0.5f * b2_linearSlop;
  std::vector<b2Vec2> unique;
  for (const auto& p : pts) {
    bool dup = false;
    for (const auto& q : unique)
      if (b2DistanceSquared(p, q) < weld * weld) dup = true;
    if (!dup) unique.push_back(p);
  }
  if (unique.size() < 3) return false;
  // The hull is built as two chains, which needs the points ordered by x and then y.
  std::sort(unique.begin(), unique.end(),
            [](b2Vec2 a, b2Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  std::vector<b2Vec2> h(2 * unique.size());
  std::size_t k = 0;
  // First chain, left to right. A corner that makes no strict turn is popped, so points along a
  // straight side or inside the hull drop out rather than cause a refusal.
  for (std::size_t i = 0; i < unique.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], unique[i]) <= 0) --k;
    h[k++] = unique[i];
  }
  // Second chain, back from right to left. The bound t keeps it from popping corners of the
  // finished first chain.
  for (std::size_t i = unique.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(h[k - 2], h[k - 1], unique[i - 1]) <= 0) --k;
    h[k++] = unique[i - 1];
  }
  // The second chain ends on the starting corner again, so the last entry is dropped. The unit
  // square gives k = 5 and keeps (0,0), (1,0), (1,1), (0,1).
  h.resize(k - 1);
  if (h.size() < 3 || h.size() > static_cast<std::size_t>(b2_maxPolygonVertices)) return false;
  double area = 0;
  // A fan of triangles from h[0]; each cross product is twice a triangle's area, hence the half
  // below. The unit square sums to 1 + 1 = 2, an area of 1.
  for (std::size_t i = 1; i + 1 < h.size(); ++i) area += cross(h[0], h[i], h[i + 1]);
  if (area * 0.5 < 1e-4) return false;  // 0.01 px^2 at 0.1 m per pixel
  hull = std::move(h);
  return true;
}

// Scales in double and narrows to float last. On false out.shape is not set, so callers must check
// the result before using it.
bool toB2(const Shape& s, double scale, B2Shape& out) {
  switch (s.kind) {
    case Shape::Kind::Polygon: {
      // Counts the corners as given, before welding: nine corners are refused even if two of them
      // coincide.
      if (s.points.size() < 3 || s.points.size() > static_cast<std::size_t>(b2_maxPolygonVertices))
        return false;
      std::vector<b2Vec2> pts;
      for (const auto& p : s.points) {
        if (!finite(p.x, p.y)) return false;
        pts.emplace_back(static_cast<float>(p.x * scale), static_cast<float>(p.y * scale));
      }
      std::vector<b2Vec2> hull;
      if (!convexHull(std::move(pts), hull)) return false;
      out.polygon.Set(hull.data(), static_cast<int32>(hull.size()));
      out.shape = &out.polygon;
      return true;
    }
    case Shape::Kind::Circle:
      // The radius must exceed Box2D's slop of 0.005 m, which is 0.05 px at 0.1 m per pixel; this
      // also refuses zero and negative radii.
      if (!finite(s.radius, s.centre.x, s.centre.y) || s.radius * scale <= b2_linearSlop)
        return false;
      out.circle.m_radius = static_cast<float>(s.radius * scale);
      out.circle.m_p.Set(static_cast<float>(s.centre.x * scale),
                         static_cast<float>(s.centre.y * scale));
      out.shape = &out.circle;
      return true;
    case Shape::Kind::Edge: {
      if (s.points.size() != 2) return false;
      const Vec a = s.points[0], b = s.points[1];
      if (!finite(a.x, a.y, b.x, b.y)) return false;
      if (std::hypot(b.x - a.x, b.y - a.y) * scale <= b2_linearSlop) return false;
      out.edge.SetTwoSided(
          b2Vec2(static_cast<float>(a.x * scale), static_cast<float>(a.y * scale)),
          b2Vec2(static_cast<float>(b.x * scale), static_cast<float>(b.y * scale)));
      out.shape = &out.edge;
      return true;
    }
  }
  // Reached only when kind holds none of the enumerators.
  return false;
}

// One touching pair gathered during a frame's steps; "first" is the instance whose handler
// runs first. The geometry is kept as Box2D's local manifold with the bodies' placements of
// the latest step in which the pair touched, and turned into world points only at dispatch,
// once per pair and frame rather than once per step.
struct Pending {
  // The ids are kept beside the record pointers because dispatch asks the runtime for the
  // instances again, as an earlier handler may have destroyed them.
  int firstId = noone, secondId = noone;
  BodyRec *first = nullptr, *second = nullptr;
  int firstFixture = -1, secondFixture = -1;
  bool aFirst = true;  // Box2D's fixture A belongs to the first instance
  b2Manifold manifold;
  b2Transform xfA, xfB;
  // Shape radii, which b2WorldManifold needs to place the contact points between the two surfaces.
  float radiusA = 0, radiusB = 0;
};

// Zero must be refused as well as negatives: the scale and both rates are used as divisors.
bool validSettings(const WorldSettings& s) {
  return finite(s.metresPerPixel, s.gravityX, s.gravityY) && s.metresPerPixel > 0 &&
         s.iterations > 0 && s.updatesPerSecond > 0 && s.framesPerSecond > 0;
}

}  // namespace

struct World::Impl {
  Runtime* rt;
  WorldSettings s;
  b2World world{b2Vec2(0, 0)};
  RuleFilter filter;
  bool paused = false;
  // Position in the step pattern; only unpaused frames advance it, and configure sets it back to
  // 0.
  std::int64_t framesStepped = 0;
  std::vector<std::pair<KindTest, KindTest>> rules;
  // Held through unique_ptr so that a record can move to the graveyard without changing its
  // address.
  std::unordered_map<int, std::unique_ptr<BodyRec>> bodies;
  // Box2D owns the fixtures and joints; these maps only find them by id, so an entry must be
  // erased whenever its object is destroyed.
  std::unordered_map<int, b2Fixture*> fixtures;
  std::unordered_map<int, b2Joint*> joints;
  // Ids count up from 1 and are not handed out again, so a stale id misses the map instead of
  // reaching a newer fixture.
  int nextFixture = 1;
  int nextJoint = 1;
  std::vector<Pending> pending;
  std::vector<BodyRec*> withPartners;  // bodies whose partner lists need emptying
  // Bodies destroyed while contacts are dispatched are kept until the dispatch ends, so the
  // pairs still waiting can see that they are gone without looking them up.
  bool dispatching = false;
  std::vector<std::unique_ptr<BodyRec>> graveyard;

  Impl(Runtime& r, const WorldSettings& settings) : rt(&r), s(settings) {
    world.SetContactFilter(&filter);
    // Forces act over the whole frame; they are cleared once the frame's steps are done.
    world.SetAutoClearForces(false);
    world.SetGravity(b2Vec2(static_cast<float>(s.gravityX), static_cast<float>(s.gravityY)));
  }

  double k() const { return s.metresPerPixel; }
  b2Vec2 toM(double x, double y) const {
    return b2Vec2(static_cast<float>(x * k()), static_cast<float>(y * k()));
  }
  Vec toPx(b2Vec2 v) const { return {v.x / k(), v.y / k()}; }
  // m/s per px/frame
  double speedScale() const { return k() * s.framesPerSecond; }

  BodyRec* rec(int id) const {
    auto it = bodies.find(id);
    return it == bodies.end() ? nullptr : it->second.get();
  }
  b2Body* body(int id) const {
    BodyRec* r = rec(id);
    return r ? r->body : nullptr;
  }

  // Rebuilds both masks from all the rules. It has to run for a new body and again for every body
  // when a rule is added.
  void computeSides(BodyRec& r) {
    r.sideA = r.sideB = 0;
    for (std::size_t i = 0; i < rules.size(); ++i) {
      if (rules[i].first(*r.inst)) r.sideA |= std::uint64_t{1} << i;
      if (rules[i].second(*r.inst)) r.sideB |= std::uint64_t{1} << i;
    }
  }

  // Takes the difference of two rounded-down running totals, so the fraction carries over and
  // never drifts. At 150 / 60, frame 0 gives 2 - 0 = 2 steps and frame 1 gives 5 - 2 = 3.
  int steps(std::int64_t frame) const {
    const std::int64_t ups = s.updatesPerSecond, fps = s.framesPerSecond;
    return static_cast<int>(((frame + 1) * ups) / fps - (frame * ups) / fps);
  }

  // Merges the contacts of one step into pending, one entry per pair of bodies. When several
  // fixtures of a pair touch, or several steps find them touching, the contact visited last
  // supplies the fixtures and geometry.
  void gather() {
    for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
      if (!c->IsTouching() || !c->IsEnabled()) continue;
      const BodyRec* ra = recOf(c->GetFixtureA()->GetBody());
      const BodyRec* rb = recOf(c->GetFixtureB()->GetBody());
      if (!ra || !rb) continue;
      // The pair is filed under the lower id, so bodies 7 and 12 find the same slot whichever of
      // them Box2D calls A.
      BodyRec* lo = const_cast<BodyRec*>(ra->id < rb->id ? ra : rb);
      const int hi = ra->id < rb->id ? rb->id : ra->id;
      std::size_t slot = pending.size();
      for (const auto& [other, at] : lo->partners)
        if (other == hi) slot = at;
      if (slot == pending.size()) {
        // Added only while its list is still empty, so a body enters withPartners once per frame.
        if (lo->partners.empty()) withPartners.push_back(lo);
        lo->partners.emplace_back(hi, slot);
        pending.emplace_back();
      }
      // The latest step's geometry, the first step's place in the order.
      Pending& p = pending[slot];
      // If the rules match both ways round, Box2D's body A goes first.
      const bool aFirst = (ra->sideA & rb->sideB) != 0;
      p.aFirst = aFirst;
      p.firstId = aFirst ? ra->id : rb->id;
      p.secondId = aFirst ? rb->id : ra->id;
      p.first = const_cast<BodyRec*>(aFirst ? ra : rb);
      p.second = const_cast<BodyRec*>(aFirst ? rb : ra);
      p.firstFixture = fixtureIdOf(aFirst ? c->GetFixtureA() : c->GetFixtureB());
      p.secondFixture = fixtureIdOf(aFirst ? c->GetFixtureB() : c->GetFixtureA());
      // Copied, not pointed to, because a later step may change or free the Box2D contact.
      p.manifold = *c->GetManifold();
      p.xfA = c->GetFixtureA()->GetBody()->GetTransform();
      p.xfB = c->GetFixtureB()->GetBody()->GetTransform();
      p.radiusA = c->GetFixtureA()->GetShape()->m_radius;
      p.radiusB = c->GetFixtureB()->GetShape()->m_radius;
    }
  }

  Contact makeContact(const Pending& p, const b2WorldManifold& wm, bool forFirst) const {
    Contact c;
    // Box2D's normal points from A to B, and each swap of viewpoint flips it. If B is first, its
    // own handler gets 1 * -1 = -1, a normal from B to A.
    const double sign = (forFirst ? 1.0 : -1.0) * (p.aFirst ? 1.0 : -1.0);
    c.normalX = sign * wm.normal.x;
    c.normalY = sign * wm.normal.y;
    c.pointCount = std::clamp(p.manifold.pointCount, 0, 2);
    for (int i = 0; i < c.pointCount; ++i) {
      const Vec v = toPx(wm.points[i]);
      c.points[static_cast<std::size_t>(i)] = {v.x, v.y};
    }
    c.otherId = forFirst ? p.secondId : p.firstId;
    c.fixtureId = forFirst ? p.firstFixture : p.secondFixture;
    c.otherFixtureId = forFirst ? p.secondFixture : p.firstFixture;
    return c;
  }

  // Still with a body: the one gathered, or (rarely) one the instance made since.
  bool hasBody(BodyRec*& r, int id) const {
    // The reference lets r be switched to the new record when a handler destroyed the body and
    // bound another.
    if (r->body) return true;
    r = rec(id);
    return r != nullptr;
  }

  void dispatch() {
    std::vector<Pending> list;
    // Handlers run over a private list, leaving pending empty.
    list.swap(pending);
    // Partner lists hold slots of the list just taken, so they must be emptied before the next
    // gather, or its pairs would land in wrong slots.
    for (BodyRec* r : withPartners) r->partners.clear();
    withPartners.clear();
    // With pending already empty, this flag alone makes destroyBody keep records alive for the
    // pairs still in the list.
    dispatching = true;
    for (Pending& p : list) {
      // Both instances alive and both still with a body; each is looked up once.
      Instance* a = rt->find(p.firstId);
      Instance* b = a ? rt->find(p.secondId) : nullptr;
      // Records destroyed since gathering are still in memory with a null body, so this read is
      // valid.
      if (!b || !p.first->body || !p.second->body) continue;
      b2WorldManifold wm;
      wm.Initialize(&p.manifold, p.xfA, p.radiusA, p.xfB, p.radiusB);
      a->onContact(*b, makeContact(p, wm, true));
      // The first handler may have destroyed either instance or body, so everything is checked
      // again before the second one runs.
      if (!a->alive() || !b->alive() || !hasBody(p.first, p.firstId) || !hasBody(p.second, p.secondId)) continue;
      b->onContact(*a, makeContact(p, wm, false));
    }
    dispatching = false;
    graveyard.clear();
  }

  void syncInstances() {
    // Static bodies are included, so a value written straight to a bound instance's x or y is
    // overwritten on the next unpaused frame.
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
      BodyRec* r = recOf(b);
      const Vec p = toPx(b->GetPosition());
      r->inst->x = p.x;
      r->inst->y = p.y;
    }
  }

  void destroyBody(int id) {
    auto it = bodies.find(id);
    if (it == bodies.end()) return;
    BodyRec& r = *it->second;
    // Collected first, because destroying a joint unlinks it from the list being walked.
    // DestroyBody would free the joints by itself, but the joints map would then keep dangling
    // pointers.
    std::vector<b2Joint*> attached;
    for (b2JointEdge* je = r.body->GetJointList(); je; je = je->next) attached.push_back(je->joint);
    for (b2Joint* j : attached) {
      joints.erase(jointIdOf(j));
      world.DestroyJoint(j);
    }
    for (int f : r.fixtures) fixtures.erase(f);
    world.DestroyBody(r.body);
    r.body = nullptr;
    if (!r.partners.empty()) {
      // Still listed for this frame's dispatch: the list is emptied there, not here.
      r.partners.clear();
      withPartners.erase(std::remove(withPartners.begin(), withPartners.end(), &r), withPartners.end());
    }
    // Waiting pairs may point to this record, so it is parked until dispatch ends; otherwise the
    // erase below frees it.
    if (dispatching || !pending.empty()) graveyard.push_back(std::move(it->second));
    bodies.erase(it);
  }
};

// ---------------------------------------------------------------- shapes

Shape Shape::box(double halfWidth, double halfHeight) {
  return boxCorners(-halfWidth, -halfHeight, halfWidth, halfHeight);
}

// The corners may come in either order, since convexHull sorts them. A box without width or height
// is built here and refused later, when toB2 converts it.
Shape Shape::boxCorners(double x1, double y1, double x2, double y2) {
  Shape s;
  s.kind = Kind::Polygon;
  s.points = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
  return s;
}

Shape Shape::polygon(std::vector<Vec> corners) {
  Shape s;
  s.kind = Kind::Polygon;
  s.points = std::move(corners);
  return s;
}

Shape Shape::circle(double radius, double cx, double cy) {
  Shape s;
  s.kind = Kind::Circle;
  s.radius = radius;
  s.centre = {cx, cy};
  return s;
}

Shape Shape::edge(double x1, double y1, double x2, double y2) {
  Shape s;
  s.kind = Kind::Edge;
  s.points = {{x1, y1}, {x2, y2}};
  return s;
}

// ---------------------------------------------------------------- world

World::World(Runtime& runtime, const WorldSettings& settings) {
  if (!validSettings(settings)) throw std::invalid_argument("physics world settings out of range");
  impl_ = std::make_unique<Impl>(runtime, settings);
  // Done last because the hook methods use impl_.
  runtime.addHooks(this);
}

World::~World() {
  // The stored runtime is touched only if it is still the current one.
  if (Runtime::hasCurrent() && &Runtime::current() == impl_->rt) impl_->rt->removeHooks(this);
}

bool World::configure(const WorldSettings& settings) {
  if (!validSettings(settings)) return false;
  bool ok = true;
  WorldSettings next = settings;
  // Existing bodies are stored in metres at the old scale, so a new one would shift and resize
  // them in pixels. The other settings are still applied when this one is refused.
  if (next.metresPerPixel != impl_->s.metresPerPixel && !impl_->bodies.empty()) {
    next.metresPerPixel = impl_->s.metresPerPixel;
    ok = false;
  }
  impl_->s = next;
  impl_->world.SetGravity(
      b2Vec2(static_cast<float>(next.gravityX), static_cast<float>(next.gravityY)));
  impl_->framesStepped = 0;
  impl_->paused = false;
  return ok;
}

const WorldSettings& World::settings() const { return impl_->s; }

void World::setPaused(bool paused) {
  impl_->paused = paused;
  if (paused) impl_->world.ClearForces();
}

bool World::paused() const { return impl_->paused; }

int World::stepsNextFrame() const { return impl_->steps(impl_->framesStepped); }

void World::addRule(KindTest a, KindTest b) {
  // Checked before adding, so a rule's index stays below 64. Repeating a rule uses up another
  // slot.
  if (static_cast<int>(impl_->rules.size()) >= kMaxRules)
    throw std::length_error("too many contact rules");
  impl_->rules.emplace_back(a, b);
  // Bodies made before the rule take it too; their existing contacts are re-filtered.
  for (auto& [id, r] : impl_->bodies) {
    impl_->computeSides(*r);
    // Refilter also makes Box2D look for new pairs, which matters for bodies already overlapping
    // that no earlier rule let touch.
    for (b2Fixture* f = r->body->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
  }
}

int World::bindFixture(int instanceId, const FixtureDef& def) {
  Instance* inst = impl_->rt->find(instanceId);
  return inst ? bindFixture(*inst, def) : -1;
}

int World::bindFixture(Instance& inst, const FixtureDef& def) {
  if (!inst.alive()) return -1;
  if (!finite(def.density, def.friction, def.restitution, def.linearDamping, def.angularDamping) ||
      def.density < 0 || def.friction < 0 || def.restitution < 0 || def.linearDamping < 0 ||
      def.angularDamping < 0)
    return -1;
  B2Shape shape;
  // All checks on the input come before the body is made or an id is taken, so a refused fixture
  // leaves no empty body behind.
  if (!toB2(def.shape, impl_->k(), shape)) return -1;

  BodyRec* r = impl_->rec(inst.id);
  if (!r) {
    if (!finite(inst.x, inst.y)) return -1;
    auto owned = std::make_unique<BodyRec>();
    r = owned.get();
    r->id = inst.id;
    r->inst = &inst;
    b2BodyDef bd;
    bd.type = def.density > 0 ? b2_dynamicBody : b2_staticBody;
    bd.position = impl_->toM(inst.x, inst.y);
    // The record stays where it is when its unique_ptr moves into the map below, so this raw
    // pointer remains good.
    bd.userData.pointer = reinterpret_cast<uintptr_t>(r);
    r->body = impl_->world.CreateBody(&bd);
    impl_->computeSides(*r);
    impl_->bodies.emplace(inst.id, std::move(owned));
  }
  b2FixtureDef fd;
  // CreateFixture clones the shape, so the local B2Shape may go out of scope afterwards.
  fd.shape = shape.shape;
  fd.density = static_cast<float>(def.density);
  fd.friction = static_cast<float>(def.friction);
  fd.restitution = static_cast<float>(def.restitution);
  const int fid = impl_->nextFixture++;
  fd.userData.pointer = static_cast<uintptr_t>(fid);
  // One fixture with density turns a static body dynamic; a later fixture of density 0 does not
  // turn it back.
  if (def.density > 0 && r->body->GetType() == b2_staticBody) r->body->SetType(b2_dynamicBody);
  b2Fixture* f = r->body->CreateFixture(&fd);
  r->body->SetLinearDamping(static_cast<float>(def.linearDamping));
  r->body->SetAngularDamping(static_cast<float>(def.angularDamping));
  impl_->fixtures.emplace(fid, f);
  r->fixtures.push_back(fid);
  return fid;
}

bool World::hasBody(int id) const { return impl_->rec(id) != nullptr; }
void World::destroyBody(int id) { impl_->destroyBody(id); }
int World::bodyCount() const { return static_cast<int>(impl_->bodies.size()); }

bool World::isStatic(int id) const {
  const b2Body* b = impl_->body(id);
  return b && b->GetType() == b2_staticBody;
}

bool World::setFriction(int fixtureId, double friction) {
  auto it = impl_->fixtures.find(fixtureId);
  if (it == impl_->fixtures.end() || !finite(friction) || friction < 0) return false;
  it->second->SetFriction(static_cast<float>(friction));
  // Contacts mix friction when they begin; existing ones are told the new value.
  for (b2ContactEdge* ce = it->second->GetBody()->GetContactList(); ce; ce = ce->next) {
    // The list covers the whole body, so contacts of its other fixtures are passed over. Box2D
    // mixes by the root of the product: 0.2 against 0.8 gives 0.4.
    b2Contact* c = ce->contact;
    if (c->GetFixtureA() == it->second || c->GetFixtureB() == it->second) c->ResetFriction();
  }
  return true;
}

double World::friction(int fixtureId) const {
  auto it = impl_->fixtures.find(fixtureId);
  return it == impl_->fixtures.end() ? 0 : it->second->GetFriction();
}

Vec World::position(int id) const {
  const b2Body* b = impl_->body(id);
  return b ? impl_->toPx(b->GetPosition()) : Vec{};
}

void World::setPosition(int id, double x, double y) {
  BodyRec* r = impl_->rec(id);
  if (!r || !finite(x, y)) return;
  r->body->SetTransform(impl_->toM(x, y), r->body->GetAngle());
  // A sleeping body is woken so that the next step handles it at its new place.
  r->body->SetAwake(true);
  // Read back from the body, so the instance gets the float-rounded position that syncInstances
  // would give it.
  const Vec p = impl_->toPx(r->body->GetPosition());
  r->inst->x = p.x;
  r->inst->y = p.y;
}

double World::rotation(int id) const {
  const b2Body* b = impl_->body(id);
  return b ? b->GetAngle() * kDegPerRad : 0;
}

void World::setRotation(int id, double degrees) {
  b2Body* b = impl_->body(id);
  if (!b || !finite(degrees)) return;
  b->SetTransform(b->GetPosition(), static_cast<float>(degrees / kDegPerRad));
  b->SetAwake(true);
}

Vec World::speed(int id) const {
  const b2Body* b = impl_->body(id);
  if (!b) return {};
  const b2Vec2 v = b->GetLinearVelocity();
  // At 0.1 m per pixel and 60 frames per second the scale is 6, so 60 m/s reads as 10 px per
  // frame.
  return {v.x / impl_->speedScale(), v.y / impl_->speedScale()};
}

void World::setSpeed(int id, double vx, double vy) {
  b2Body* b = impl_->body(id);
  if (!b || !finite(vx, vy)) return;
  b->SetLinearVelocity(b2Vec2(static_cast<float>(vx * impl_->speedScale()),
                              static_cast<float>(vy * impl_->speedScale())));
}

// Passes the other component back through speed, so only one axis changes; an id without a body
// reads 0 and setSpeed then does nothing.
void World::setSpeedX(int id, double vx) { setSpeed(id, vx, speed(id).y); }
void World::setSpeedY(int id, double vy) { setSpeed(id, speed(id).x, vy); }

double World::angularVelocity(int id) const {
  const b2Body* b = impl_->body(id);
  return b ? b->GetAngularVelocity() * kDegPerRad : 0;
}

void World::setAngularVelocity(int id, double degreesPerSecond) {
  b2Body* b = impl_->body(id);
  if (!b || !finite(degreesPerSecond)) return;
  b->SetAngularVelocity(static_cast<float>(degreesPerSecond / kDegPerRad));
}

bool World::fixedRotation(int id) const {
  const b2Body* b = impl_->body(id);
  return b && b->IsFixedRotation();
}

void World::setFixedRotation(int id, bool fixed) {
  // When the flag changes, Box2D also sets the angular velocity to 0 and recomputes the mass data.
  if (b2Body* b = impl_->body(id)) b->SetFixedRotation(fixed);
}

Vec World::centreOfMass(int id) const {
  const b2Body* b = impl_->body(id);
  // This can differ from position, which is the body's origin, when the fixtures are not centred
  // on it.
  return b ? impl_->toPx(b->GetWorldCenter()) : Vec{};
}

double World::mass(int id) const {
  const b2Body* b = impl_->body(id);
  return b ? b->GetMass() : 0;
}

void World::applyForce(int id, double px, double py, double fx, double fy) {
  b2Body* b = impl_->body(id);
  if (!b || impl_->paused || !finite(px, py, fx, fy)) return;
  // Only the point is scaled. A point away from the centre of mass also adds torque, and the final
  // true wakes a sleeping body.
  b->ApplyForce(b2Vec2(static_cast<float>(fx), static_cast<float>(fy)), impl_->toM(px, py), true);
}

void World::applyForceAtCentre(int id, double fx, double fy) {
  b2Body* b = impl_->body(id);
  if (!b || impl_->paused || !finite(fx, fy)) return;
  b->ApplyForceToCenter(b2Vec2(static_cast<float>(fx), static_cast<float>(fy)), true);
}

void World::applyImpulse(int id, double px, double py, double ix, double iy) {
  b2Body* b = impl_->body(id);
  // Unlike a force, an impulse is not refused while paused: it goes straight into the velocity and
  // leaves nothing gathered to clear.
  if (!b || !finite(px, py, ix, iy)) return;
  b->ApplyLinearImpulse(b2Vec2(static_cast<float>(ix), static_cast<float>(iy)),
                        impl_->toM(px, py), true);
}

void World::applyImpulseAtCentre(int id, double ix, double iy) {
  b2Body* b = impl_->body(id);
  if (!b || !finite(ix, iy)) return;
  b->ApplyLinearImpulseToCenter(b2Vec2(static_cast<float>(ix), static_cast<float>(iy)), true);
}

void World::applyAngularImpulse(int id, double impulse) {
  b2Body* b = impl_->body(id);
  if (!b || !finite(impulse)) return;
  b->ApplyAngularImpulse(static_cast<float>(impulse), true);
}

// ---------------------------------------------------------------- joints

int World::createRopeJoint(int idA, int idB, double ax, double ay, double bx, double by,
                           double maxLength, bool collideConnected) {
  b2Body* a = impl_->body(idA);
  b2Body* b = impl_->body(idB);
  // Box2D asserts when a joint ties a body to itself, so equal bodies are refused here.
  if (!a || !b || a == b || !finite(ax, ay, bx, by, maxLength) || maxLength <= 0) return -1;
  b2DistanceJointDef d;
  d.bodyA = a;
  d.bodyB = b;
  // Anchors are stored relative to each body, so they follow its later movement and rotation.
  d.localAnchorA = a->GetLocalPoint(impl_->toM(ax, ay));
  d.localAnchorB = b->GetLocalPoint(impl_->toM(bx, by));
  const float len = static_cast<float>(maxLength * impl_->k());
  d.length = len;
  d.minLength = 0;  // Box2D raises it to its linear slop
  d.maxLength = len;
  d.stiffness = 0;  // no spring: only the limits act, which is a rope
  d.damping = 0;
  d.collideConnected = collideConnected;
  const int jid = impl_->nextJoint++;
  d.userData.pointer = static_cast<uintptr_t>(jid);
  impl_->joints.emplace(jid, impl_->world.CreateJoint(&d));
  return jid;
}

bool World::jointExists(int jointId) const { return impl_->joints.count(jointId) != 0; }

bool World::destroyJoint(int jointId) {
  auto it = impl_->joints.find(jointId);
  if (it == impl_->joints.end()) return false;
  impl_->world.DestroyJoint(it->second);
  impl_->joints.erase(it);
  return true;
}

Vec World::jointReactionForce(int jointId) const {
  auto it = impl_->joints.find(jointId);
  if (it == impl_->joints.end()) return {};
  // Box2D keeps the last step's impulse and multiplies it by steps per second: 2 N s at 150 steps
  // per second reads as 300 N.
  const b2Vec2 f = it->second->GetReactionForce(static_cast<float>(impl_->s.updatesPerSecond));
  return {f.x, f.y};
}

double World::jointLength(int jointId) const {
  auto it = impl_->joints.find(jointId);
  if (it == impl_->joints.end()) return -1;
  const b2Vec2 d = it->second->GetAnchorB() - it->second->GetAnchorA();
  return d.Length() / impl_->k();
}

int World::jointCount() const { return static_cast<int>(impl_->joints.size()); }

// ---------------------------------------------------------------- overlap tests

namespace {

// Receives the fixtures whose bounding boxes meet the query box and tests the real shapes.
// Returning true goes on to the next candidate, false ends the query.
class OverlapQuery final : public b2QueryCallback {
 public:
  OverlapQuery(const b2Shape& shape, const b2Transform& xf, const b2Body* except,
               World::KindTest kind)
      : shape_(shape), xf_(xf), except_(except), kind_(kind) {}
  bool ReportFixture(b2Fixture* f) override {
    const b2Body* b = f->GetBody();
    // except_ is null when the excluded id has no body; it then matches nothing and no body is
    // left out.
    if (b == except_) return true;
    const BodyRec* r = recOf(b);
    if (!r || !r->inst->alive() || !kind_(*r->inst)) return true;
    const b2Shape* other = f->GetShape();
    // b2TestOverlap counts shape radii, and polygons have a thin skin of 0.01 m, so two polygons
    // up to about 0.2 px apart overlap at 0.1 m per pixel.
    for (int32 ci = 0; ci < other->GetChildCount(); ++ci)
      for (int32 cj = 0; cj < shape_.GetChildCount(); ++cj)
        if (b2TestOverlap(&shape_, cj, other, ci, xf_, b->GetTransform())) {
          found = true;
          return false;
        }
    return true;
  }
  bool found = false;

 private:
  const b2Shape& shape_;
  b2Transform xf_;
  const b2Body* except_;
  World::KindTest kind_;
};

bool queryShape(const b2World& world, const b2Shape& shape, const b2Transform& xf,
                const b2Body* except, World::KindTest kind) {
  OverlapQuery q(shape, xf, except, kind);
  // Stops at the first hit, since false from the callback ends only the query of the present
  // child.
  for (int32 c = 0; c < shape.GetChildCount() && !q.found; ++c) {
    b2AABB box;
    shape.ComputeAABB(&box, xf, c);
    world.QueryAABB(&q, box);
  }
  return q.found;
}

}  // namespace

bool World::overlapsShape(const Shape& shape, double x, double y, double rotation, int exceptId,
                          KindTest kind) const {
  if (!finite(x, y, rotation)) return false;
  B2Shape s;
  // A shape that cannot be converted reads the same as one that overlaps nothing.
  if (!toB2(shape, impl_->k(), s)) return false;
  const b2Transform xf(impl_->toM(x, y), b2Rot(static_cast<float>(rotation / kDegPerRad)));
  return queryShape(impl_->world, *s.shape, xf, impl_->body(exceptId), kind);
}

bool World::bodyOverlaps(int id, double x, double y, KindTest kind) const {
  const b2Body* b = impl_->body(id);
  if (!b || !finite(x, y)) return false;
  // Tests the body's own fixtures at the new place without moving the body or its contacts.
  const b2Transform xf(impl_->toM(x, y), b2Rot(b->GetAngle()));
  for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
    if (queryShape(impl_->world, *f->GetShape(), xf, b, kind)) return true;
  return false;
}

bool World::pointIn(double x, double y, KindTest kind) const {
  if (!finite(x, y)) return false;
  const b2Vec2 p = impl_->toM(x, y);
  struct PointQuery final : b2QueryCallback {
    b2Vec2 p;
    KindTest kind;
    bool found = false;
    bool ReportFixture(b2Fixture* f) override {
      const BodyRec* r = recOf(f->GetBody());
      if (r && r->inst->alive() && kind(*r->inst) && f->TestPoint(p)) {
        found = true;
        return false;
      }
      return true;
    }
  } q;
  q.p = p;
  q.kind = kind;
  b2AABB box;
  // The small box only picks candidates; TestPoint decides whether the exact point is inside.
  box.lowerBound = p - b2Vec2(b2_linearSlop, b2_linearSlop);
  box.upperBound = p + b2Vec2(b2_linearSlop, b2_linearSlop);
  impl_->world.QueryAABB(&q, box);
  return q.found;
}

// ---------------------------------------------------------------- frame

void World::stepPhysics() {
  Impl& m = *impl_;
  if (m.paused) {
    // Also drops any forces gathered before the pause, and returns without advancing the step
    // pattern.
    m.world.ClearForces();
    return;
  }
  const int n = m.steps(m.framesStepped++);
  const float dt = 1.0f / static_cast<float>(m.s.updatesPerSecond);
  for (int i = 0; i < n; ++i) {
    m.world.Step(dt, m.s.iterations, m.s.iterations);
    // Gathered after every step, so a touch that begins and ends within one frame's steps is still
    // reported.
    m.gather();
  }
  // Cleared before the handlers run, so forces they apply last through the next frame's steps.
  m.world.ClearForces();
  // Comes before dispatch so that handlers read the new positions from the instances.
  m.syncInstances();
  m.dispatch();
}

// The record holds a plain pointer to the instance, which later frames would follow, so the body
// must go together with it.
void World::instanceGone(Instance& inst) { impl_->destroyBody(inst.id); }

}  // namespace plat::physics
