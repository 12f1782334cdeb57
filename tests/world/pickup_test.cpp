// The shuriken pickup: bob and spin, the fly trigger, the flight and the collection distance,
// counting once, a flight whose character is gone, the home spot kept out of blocks and prizes.
#include <cmath>
#include <numbers>

#include "fixture.h"
#include "profile/save_map.h"
#include "world/diamond_shuriken.h"

namespace {

// Each test starts with the character standing on the ground at x 540. Heights are given relative
// to it, and a smaller y is higher up.
class PickupTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    ground();
    me = player(540);
  }
  obj_diamond_shuriken* pickup(double x, double y) { return rt().create<obj_diamond_shuriken>(x, y, -2); }
  // The next update's bob adds nothing, so positions can be compared exactly.
  static void noBob(obj_diamond_shuriken& s) { s.sinFloat = -std::numbers::pi / 96; }
  obj_square* landedBlock(double x, double y) {
    auto* b = block(x, y);
    b->stickyMode = 1;
    return b;
  }
  // The fallback of -1 stands for a save with no balance yet. A first pickup must bring that to 1,
  // not to 0, which is why callers compare with max(before, 0) + 1.
  double balance() { return scr_ds_check_file(ds::kGameFile, ds::kDiamond, -1); }
  double collector() {
    return scr_ds_check_file(ds::kGameFile, ds::achievementProgressKey("shurikencollector"), 0);
  }
  // Counts in the log of audio calls since the test began, and checks the priority of each
  // matching play on the way.
  int collectSounds() {
    int n = 0;
    for (const auto& c : audio().calls())
      if (c.op == plat::audio::Call::Op::Play && c.name == "snd_shuriken_collect") {
        EXPECT_EQ(c.priority, 75);
        ++n;
      }
    return n;
  }
  int drawnPickups() {
    int n = 0;
    for (const auto& c : calls(plat::gfx::DrawCall::Kind::Sprite))
      if (c.sprite == assets().sprite("spr_diamond_shuriken")) ++n;
    return n;
  }
  obj_character* me = nullptr;
};

TEST_F(PickupTest, WaitingPickupBobsAndSpinsTowardItsHome) {
  auto* s = pickup(300, me->y - 800);
  const double y0 = s->y;
  frame();
  EXPECT_DOUBLE_EQ(s->sinFloat, std::numbers::pi / 96);
  EXPECT_NEAR(s->y, y0 + 2 * std::sin(std::numbers::pi / 96), 0.02);
  EXPECT_NEAR(phys().rotation(s->id), 2, 1e-4);
  EXPECT_TRUE(phys().isStatic(s->id));
  EXPECT_EQ(s->flyTo, 0);
  EXPECT_EQ(drawnPickups(), 1);

  // Half a bob later it has sunk, held back by the pull home.
  frames(95);
  // Ninety-six updates bring the phase to pi, so every bob step so far has pushed downward.
  // Without the pull home they would add up to about 122 px; the pull keeps the pickup much
  // closer.
  EXPECT_GT(s->y, y0 + 20);
  const double low = s->y;
  // A new home 100 px up and 40 px to the right. One frame covers 2.5 % of each distance, so 2.5
  // px up and 1 px right. The spin has gone on at 2 degrees a frame, 194 after 97 updates.
  s->phyGotoY = s->y - 100;
  s->phyGotoX = 340;
  noBob(*s);
  frame();
  EXPECT_NEAR(s->y, low - 100 * 0.025, 0.02);
  EXPECT_NEAR(s->x, 300 + 40 * 0.025, 0.01);
  EXPECT_NEAR(phys().rotation(s->id), 2 * 97, 1e-3);
}

TEST_F(PickupTest, FliesOnceTheCharacterIsAbove) {
  struct Case {
    double below;  // how far the pickup is below the character
    int flies;
  };
  // The comparison is strict: 1 px below the character starts the flight, the same height does
  // not, and a pickup far above keeps waiting.
  for (const Case k : {Case{1, 1}, Case{0, 0}, Case{-1, 0}, Case{-3000, 0}}) {
    auto* s = pickup(200, me->y + k.below);
    noBob(*s);
    // Position and home are set to the same point, so neither the bob nor the pull home can move
    // the pickup across the limit during the frame.
    s->moveTo(200, me->y + k.below);
    s->phyGotoY = s->y;
    frame();
    EXPECT_EQ(s->flyTo, k.flies) << k.below;
    rt().destroy(s);
    frame();
  }
}

TEST_F(PickupTest, FlightClosesAFifthOfTheWayAndCollectsUnderFiftyPixels) {
  struct Case {
    double dx;  // horizontal distance before the frame
    int collected;
  };
  // After the step the distance is 0.8 dx: 50 exactly is not yet near enough.
  for (const Case k : {Case{62.5, 0}, Case{62.4, 1}, Case{1000, 0}}) {
    auto* s = pickup(me->x + k.dx, me->y);
    // Set by hand, because a pickup level with the character would not start to fly by itself.
    s->flyTo = 1;
    noBob(*s);
    const double px = me->x, py = me->y;
    frame();
    EXPECT_NEAR(s->x, px + 0.8 * k.dx, 0.02) << k.dx;
    EXPECT_NEAR(s->y, py, 0.02) << k.dx;
    EXPECT_EQ(s->gone, k.collected) << k.dx;
    rt().destroy(s);
    frame();
  }

  // However far it starts, it gets there.
  auto* s = pickup(me->x, me->y - 20000);
  // The distance shrinks to 0.8 of itself each frame. From 20000 px it takes about 27 frames to
  // fall below 50, since 20000 * 0.8^27 is about 48; the limit of 40 leaves room for the bob.
  s->flyTo = 1;
  int f = 0;
  while (s->gone == 0 && f < 100) {
    frame();
    ++f;
  }
  EXPECT_EQ(s->gone, 1);
  EXPECT_LT(f, 40);
}

TEST_F(PickupTest, CollectionCountsOnceThenSparklesAndGoes) {
  const double before = balance();
  // About 14 px away, which is already inside the collection distance, so the first frame
  // collects.
  auto* s = pickup(me->x + 10, me->y - 10);
  s->flyTo = 1;
  frame();
  ASSERT_EQ(s->gone, 1);
  EXPECT_EQ(s->partBurst, 1);
  EXPECT_EQ(balance(), std::max(before, 0.0) + 1);
  EXPECT_EQ(collector(), 1);
  EXPECT_EQ(collectSounds(), 1);
  EXPECT_EQ(s->alarm[1], obj_diamond_shuriken::kSparkleFrames);
  const int sys = s->partSystem;
  EXPECT_EQ(gfx().particles().count(sys), 25);
  EXPECT_EQ(drawnPickups(), 0) << "a collected pickup is no longer drawn";

  const int id = s->id;
  // One frame short of the alarm. The pickup outlives its collection so that the sparkles can
  // play, and during that time it must not be counted again.
  frames(obj_diamond_shuriken::kSparkleFrames - 1);
  ASSERT_TRUE(rt().exists(id));
  EXPECT_EQ(balance(), std::max(before, 0.0) + 1) << "counted once";
  EXPECT_EQ(collector(), 1);
  EXPECT_EQ(collectSounds(), 1);
  frame();
  EXPECT_FALSE(rt().exists(id));
  EXPECT_FALSE(gfx().particles().systemExists(sys)) << "its sparkles go with it";
}

TEST_F(PickupTest, FlightWithoutACharacterLosesASpawnedPickupAndPaysAPrize) {
  auto* spawned = pickup(200, me->y - 1000);
  spawned->flyTo = 1;
  auto* prize = scr_make_prize_shuriken(540, me->y - 1000);
  const int spawnedId = spawned->id, spawnedSys = spawned->partSystem;
  // One frame of flight with the character still there. Both start about 1000 px away, so neither
  // is collected before the character goes.
  frame();
  rt().destroy(me);
  frame();
  EXPECT_FALSE(rt().exists(spawnedId));
  EXPECT_FALSE(gfx().particles().systemExists(spawnedSys));
  ASSERT_TRUE(live(prize));
  EXPECT_EQ(prize->gone, 1);
  EXPECT_EQ(balance(), 1) << "only the prize is paid";
  EXPECT_EQ(collector(), 1);
  EXPECT_EQ(collectSounds(), 1);
  frames(obj_diamond_shuriken::kSparkleFrames + 1);
  EXPECT_EQ(balance(), 1);
  EXPECT_EQ(rt().count<obj_diamond_shuriken>(), 0);
}

TEST_F(PickupTest, PrizeAtTheViewsTopFliesInAtOnce) {
  const double top = me->y - 1900;
  setView(top);
  auto* s = scr_make_prize_shuriken(540, top - 25);
  EXPECT_EQ(s->flyTo, 1);
  EXPECT_EQ(s->prize, 1);
  // The pickup starts 1925 px above the character and should have a fifth less to go after one
  // frame. The bob is left on here, hence the wider tolerance of 2 px.
  const double d0 = me->y - s->y;
  frame();
  EXPECT_NEAR(me->y - s->y, 0.8 * d0, 2);
}

TEST_F(PickupTest, HomeSpotKeptOutOfBlocks) {
  const double y = me->y - 1500;
  struct Case {
    const char* name;
    std::vector<double> blocks;  // centres of landed 250 px blocks at the home spot's height
    double home;
    double minX, maxX, dy;
  };
  const double clear = 125 + 48;  // block half width + pickup half width
  // A single block is avoided sideways: from 300 the home moves right to at least 473, from 880
  // left to at most 707, with up to 6 px to spare. The last row covers x 0 to 1250 without a gap,
  // so the home keeps its x and rises by one block height instead.
  const Case cases[] = {
      {"right", {300}, 300, 300 + clear, 300 + clear + 6, 0},
      {"left", {880}, 880, 880 - clear - 6, 880 - clear, 0},
      {"up", {125, 375, 625, 875, 1125}, 500, 500, 500, -250},
  };
  for (const Case& k : cases) {
    std::vector<obj_square*> placed;
    for (double bx : k.blocks) placed.push_back(landedBlock(bx, y));
    frame();  // the blocks' bodies
    auto* s = pickup(k.home, y);
    frame();
    EXPECT_GE(s->phyGotoX, k.minX) << k.name;
    EXPECT_LE(s->phyGotoX, k.maxX) << k.name;
    EXPECT_EQ(s->phyGotoY, y + k.dy) << k.name;
    EXPECT_EQ(s->flyTo, 0) << k.name;
    // It then drifts there, 2.5 % of the way a frame.
    const double x0 = s->x, home = s->phyGotoX;
    frame();
    if (k.dy == 0) {
      EXPECT_NEAR(s->x, x0 + (home - x0) * 0.025, 0.02) << k.name;
    }
    rt().destroy(s);
    for (auto* b : placed) rt().destroy(b);
    frame();
  }
}

}  // namespace
