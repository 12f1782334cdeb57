// 300 blocks falling onto a static stack with a character among them, 3000 frames: once through
// our layer (runtime frames, contact rules, contact dispatch to handlers, x/y sync) and once on
// raw Box2D stepping the same scene with the same 2/3 step pattern. Prints both and the ratio.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_util.h"
#include "physics/kinds.h"
#include "platform/core/runtime.h"
#include "platform/physics/world.h"

namespace {

using namespace physics_test;
using plat::physics::World;

const int kFrames = static_cast<int>(benchCount(3000, 60));  // a smoke run: a second of play
constexpr int kBlocks = 300;
// Metres per room unit for the raw run: a 70-unit block becomes 7 m wide, and the room's 5000-unit
// ground height becomes 500 m.
constexpr double kScale = 0.1;
constexpr double kGravity = 60;  // m/s^2 on the blocks, so they come down in both runs
constexpr double kGroundY = 5000;
constexpr double kBlock = 70, kStackBlock = 120;

// Centre and side length of one square in room units; a density of 0 makes it a static body in the
// raw run.
struct Placed {
  double x, y, w, density;
};

// Both benchmarks build from this list, so a change here reaches both and the ratio still compares
// equal work.
std::vector<Placed> scene() {
  std::vector<Placed> out;
  // The static stack: 8 columns, 3 rows of landed blocks on the ground.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 8; ++col)
      out.push_back({90 + col * 130.0, kGroundY - kStackBlock / 2 - row * kStackBlock, kStackBlock, 0});
  // The falling blocks, staggered so they tumble.
  for (int i = 0; i < kBlocks; ++i) {
    // Twelve blocks a row give 25 rows, with odd rows shifted 20 to the right. Block 13 has row 1
    // and col 1, so it starts at x = 60 + 85 + 20 = 165 and y = 5000 - 600 - 90 = 4310.
    const int row = i / 12, col = i % 12;
    out.push_back({60 + col * 85.0 + (row % 2) * 20, kGroundY - 600 - row * 90.0, kBlock, 0.8});
  }
  return out;
}
constexpr double kCharX = 540, kCharY = kGroundY - 900;

void ourLayer(benchmark::State& state) {
  const auto placed = scene();
  for (auto _ : state) {
    // Building and tearing down the scene falls inside the timed loop, here and in the raw run
    // alike.
    plat::Runtime rt;
    plat::physics::WorldSettings ws;
    ws.gravityY = kGravity;
    World world(rt, ws);
    addGameRules(world);
    auto* ground = rt.create<Ground>(540, kGroundY);
    world.bindFixture(*ground, groundFixture(1000));
    for (const auto& p : placed) {
      auto* b = rt.create<Square>(p.x, p.y);
      world.bindFixture(*b, blockFixture(p.w, p.density));
    }
    auto* c = rt.create<Character>(kCharX, kCharY);
    world.bindFixture(*c, characterFixture());
    c->update = [&](Recorder& r) { ownGravity(world, r.id); };
    long contacts = 0;
    for (auto* r : rt.all<Recorder>()) {
      // Counts handler calls, whereas the raw run counts touching pairs after each frame, so the
      // two contact figures are not the same measure.
      r->touched = [&contacts](Recorder&, plat::Instance&, const plat::Contact&) { ++contacts; };
      r->keepHits = false;
    }
    for (int f = 0; f < kFrames; ++f) rt.frame();
    benchmark::DoNotOptimize(contacts);
    state.counters["contacts_per_frame"] = static_cast<double>(contacts) / kFrames;
    state.counters["char_y"] = c->y;
  }
}

// Takes the position and half extents in room units and scales them to metres. The world owns the
// returned body, which dies with it.
b2Body* rawBox(b2World& w, double x, double y, double hw, double hh, double density,
               double friction, double lin, double ang) {
  b2BodyDef bd;
  bd.type = density > 0 ? b2_dynamicBody : b2_staticBody;
  bd.position.Set(static_cast<float>(x * kScale), static_cast<float>(y * kScale));
  b2Body* b = w.CreateBody(&bd);
  b2PolygonShape s;
  s.SetAsBox(static_cast<float>(hw * kScale), static_cast<float>(hh * kScale));
  b2FixtureDef fd;
  fd.shape = &s;
  fd.density = static_cast<float>(density);
  fd.friction = static_cast<float>(friction);
  fd.restitution = 0;
  b->CreateFixture(&fd);
  b->SetLinearDamping(static_cast<float>(lin));
  b->SetAngularDamping(static_cast<float>(ang));
  return b;
}

void rawBox2D(benchmark::State& state) {
  const auto placed = scene();
  for (auto _ : state) {
    b2World w(b2Vec2(0, static_cast<float>(kGravity)));
    // The force applied once a frame has to act through all of that frame's steps; with automatic
    // clearing it would be gone after the first. ClearForces below then drops it before the next
    // frame.
    w.SetAutoClearForces(false);
    {
      b2BodyDef bd;
      bd.position.Set(540 * kScale, kGroundY * kScale);
      b2Body* g = w.CreateBody(&bd);
      b2EdgeShape e;
      // Reaches 100 m, or 1000 room units, to each side of x = 540.
      e.SetTwoSided(b2Vec2(-100, 0), b2Vec2(100, 0));
      b2FixtureDef fd;
      fd.shape = &e;
      fd.friction = 0.9f;
      fd.restitution = 0;
      g->CreateFixture(&fd);
    }
    std::vector<b2Body*> bodies;
    for (const auto& p : placed)
      bodies.push_back(rawBox(w, p.x, p.y, p.w / 2, p.w / 2, p.density, 0.95, 1, 0.8));
    b2Body* c = rawBox(w, kCharX, kCharY, 48, 67, 0.65, 0.95, 0.7, 0.005);
    bodies.push_back(c);
    std::vector<b2Vec2> positions(bodies.size());
    long contacts = 0;
    for (int f = 0; f < kFrames; ++f) {
      const b2Vec2 com = c->GetWorldCenter();
      // Y grows downwards, so this pushes the character down from a point 2 m above its centre.
      // Offset and force are both vertical, so it adds no torque.
      c->ApplyForce(b2Vec2(0, 370.0f * 350.0f), com - b2Vec2(0, 20 * kScale), true);
      // Integer division spreads 150 steps a second over 60 frames: frame 0 gives 2 - 0 = 2 steps,
      // frame 1 gives 5 - 2 = 3, and so on in turn.
      const int steps = ((f + 1) * 150) / 60 - (f * 150) / 60;
      for (int s = 0; s < steps; ++s) w.Step(1.0f / 150, 15, 15);
      w.ClearForces();
      // The raw counterpart of the layer's x/y sync; DoNotOptimize below keeps the copies from
      // being dropped.
      for (std::size_t i = 0; i < bodies.size(); ++i) positions[i] = bodies[i]->GetPosition();
      for (b2Contact* k = w.GetContactList(); k; k = k->GetNext()) contacts += k->IsTouching();
    }
    benchmark::DoNotOptimize(positions.data());
    state.counters["contacts_per_frame"] = static_cast<double>(contacts) / kFrames;
    // Back to room units, to be read beside the layer's char_y.
    state.counters["char_y"] = c->GetPosition().y / kScale;
  }
}

BENCHMARK(ourLayer)->Name("physics/our_layer_3000_frames")->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));
BENCHMARK(rawBox2D)->Name("physics/raw_box2d_3000_frames")->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));

// Keeps each benchmark's mean real time so the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // Aggregate rows such as means over repetitions are skipped; with repetitions, the last one's
    // time per iteration stays under the name.
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The library appends a fixed iteration count to the name, so these keys match only when
  // benchIterations(3) yields 3. With another count, or a filter that leaves out either benchmark,
  // no ratio is printed.
  const auto ours = reporter.times.find("physics/our_layer_3000_frames/iterations:3");
  const auto raw = reporter.times.find("physics/raw_box2d_3000_frames/iterations:3");
  if (ours != reporter.times.end() && raw != reporter.times.end() && raw->second > 0)
    std::printf("our layer / raw Box2D: %.2f\n", ours->second / raw->second);
  benchmark::Shutdown();
  return 0;
}
