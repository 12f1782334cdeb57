// The how-to lesson's two figures: their creation and body, the forces of every update, the
// demonstrator's presses, the dummy's taps and its ground rule, the wrap and the lean, the
// picture composed once, and their removal.
#include "tutorial/howto_figures.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "profile/save_map.h"
#include "world/death.h"
#include "world/fixture.h"

namespace {

// Drives the lesson's two figures through whole frames or single onUpdate calls and reads the
// result from the physics, particle and drawing state. A speed check first brings the body to
// rest, so the speed read afterwards comes from the update under test alone. An impulse shows in
// the speed as soon as onUpdate returns, while a force waits for the physics step inside frame().
// Saved outfits must be written before a figure is created, and figures get a first frame before
// their forces are measured, because that frame sets the jump power.
constexpr double kPi = std::numbers::pi;

class HowtoFigureTest : public WorldTest {
 protected:
  template <class K>
  K* floating(double x = 540) {
    // Far above the room's bottom and with no ground built, so nothing touches the body while its
    // forces are measured.
    return rt().create<K>(x, H() - 5000, -5);
  }
  template <class K>
  K* standing(double x) {
    ground();
    auto* f = rt().create<K>(x, ctrl->groundHeightBottom - 80, -5);
    // Gives the figure time to drop and settle, so that it has its ground contact before the test
    // taps.
    frames(40);
    return f;
  }
  // px per frame an impulse (or a force over a time) gives the figure's body.
  double perImpulse(const plat::Instance& f, double impulse) {
    // Impulse over mass is metres per second, then pixels per second, then pixels per 60 Hz frame.
    // The demonstrator's jump of 370 * 1500 = 555000 on a mass of 334.464 at 0.1 m per pixel gives
    // about 276.6 px per frame.
    return impulse / phys().mass(f.id) / phys().settings().metresPerPixel / 60;
  }
  double nextFrameSeconds() {
    // The number of physics steps belongs to the coming frame, so this has to be read just before
    // the frame() it describes, not after it.
    return phys().stepsNextFrame() / static_cast<double>(phys().settings().updatesPerSecond);
  }
  double vx(const plat::Instance& f) { return phys().speed(f.id).x; }
  double vy(const plat::Instance& f) { return phys().speed(f.id).y; }
  void still(const plat::Instance& f) {
    // Leftover speed, lean or spin would mix into the next reading. Forces already queued by an
    // update are not cleared here.
    phys().setSpeed(f.id, 0, 0);
    phys().setRotation(f.id, 0);
    phys().setAngularVelocity(f.id, 0);
  }
  // The speed a frame of the given forces (in N, y up) gives, with the frame's step time.
  void expectFrameOf(const plat::Instance& f, double fx, double fyUp, double t, const char* what) {
    // Allows one percent plus 0.02 px. The fixed part keeps the check usable when the expected
    // speed is zero, as it is sideways under gravity alone.
    EXPECT_NEAR(vx(f), perImpulse(f, fx * t), 0.01 * std::abs(perImpulse(f, fx * t)) + 0.02) << what;
    // Forces are given with y up but speeds have y down, hence the minus sign.
    EXPECT_NEAR(vy(f), -perImpulse(f, fyUp * t), 0.01 * std::abs(perImpulse(f, fyUp * t)) + 0.02) << what;
  }
};

TEST_F(HowtoFigureTest, CreationTablesAndTheLargeBodyAtOnce) {
  {
    DsMap map;
    // Only the dummy wears the saved outfit. The demonstrator's row below keeps belt 2 and
    // clothing 1 whatever is saved.
    map.set(ds::kBeltWearing, 7);
    map.set(ds::kClothesWearing, 4);
    map.save();  // no mask worn: absent
  }
  auto* d = floating<obj_character_full_tutorial>(300);
  // 500 px from the other figure, so the point probes below cannot hit the wrong body: the boxes
  // reach only 96 px to each side.
  auto* p = floating<obj_character_full_dummy>(800);
  struct Row {
    obj_character_parent* f;
    double alpha;
    int jumpsLeft, belt, mask, clothing;
  } rows[] = {{d, 1, 99999, 2, -1, 1}, {p, 0.45, 2, 7, -1, 4}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.alpha);
    EXPECT_EQ(r.f->image_xscale, 2);
    EXPECT_EQ(r.f->image_yscale, 2);
    EXPECT_EQ(r.f->image_alpha, r.alpha);
    EXPECT_EQ(r.f->depth, -5);
    EXPECT_EQ(r.f->hp, 99999);
    EXPECT_EQ(r.f->maxHp, 100);
    EXPECT_EQ(r.f->jumpsLeft, r.jumpsLeft);
    EXPECT_EQ(r.f->maxJumps, 2);
    EXPECT_EQ(r.f->jumpPower, 100);
    EXPECT_EQ(r.f->breakPower, 0);
    EXPECT_EQ(r.f->beltID, r.belt);
    EXPECT_EQ(r.f->maskID, r.mask);
    EXPECT_EQ(r.f->clothingID, r.clothing);
    EXPECT_EQ(r.f->characterSprite, -1);
    EXPECT_EQ(r.f->characterSurface, -1);
    // The body exists from the creation itself: a 192 x 268 px box of density 0.65.
    ASSERT_TRUE(phys().hasBody(r.f->id));
    // At 0.1 m per pixel, 192 x 268 px is 19.2 x 26.8 m, and times 0.65 that makes 334.464.
    EXPECT_NEAR(phys().mass(r.f->id), 19.2 * 26.8 * 0.65, 1e-3);
    EXPECT_NEAR(phys().friction(r.f->my_fix), 0.95, 1e-6);
    // Half the box is 96 x 134 px, so 95 and 133 lie just inside, while 97 across or 135 up lie
    // just outside.
    EXPECT_TRUE(phys().pointInside<obj_character_parent>(r.f->x + 95, r.f->y + 133));
    EXPECT_FALSE(phys().pointInside<obj_character_parent>(r.f->x + 97, r.f->y));
    EXPECT_FALSE(phys().pointInside<obj_character_parent>(r.f->x, r.f->y - 135));
    EXPECT_GE(r.f->partSystemScrape, 0);
    EXPECT_GE(r.f->partSystemBlast, 0);
  }
  EXPECT_EQ(d->artificialMousePressedGoing, 0);
  EXPECT_EQ(d->artificialMousePressed, 0);
  EXPECT_EQ(d->dirLaunch, 0);
  EXPECT_EQ(p->jumpHold, 0);
  EXPECT_EQ(p->jumpHoldTimer, 0);
  // The creation value of 100 for the jump power lasts only until the first update, which raises
  // it to 1500.
  frame();
  EXPECT_EQ(d->jumpPower, 1500);
  EXPECT_EQ(p->jumpPower, 1500);
}

TEST_F(HowtoFigureTest, DemonstratorForcesPerUpdate) {
  auto* d = floating<obj_character_full_tutorial>();
  frame();
  // Both totals follow from a gravitySet of 370: 370 * 350 * 15 = 1942500 and 370 * 280 * 15 =
  // 1554000. The held force is the smaller one, so a press slows the fall but does not lift the
  // figure.
  const double G = global.gravitySet * 350 * 15, P = global.gravitySet * 280 * 15;
  EXPECT_EQ(G, 1942500);
  EXPECT_EQ(P, 1554000);
  still(*d);
  double t = nextFrameSeconds();
  frame();
  expectFrameOf(*d, 0, -G, t, "gravity alone");
  for (int dir : {0, 1, -1}) {
    // Setting the held flag directly skips the press itself, so no jump impulse disturbs the force
    // reading.
    d->artificialMousePressed = 1;
    d->dirLaunch = dir;
    still(*d);
    t = nextFrameSeconds();
    frame();
    // Direction 1 gives 110 degrees, which pushes left, and -1 gives 70 degrees, which pushes
    // right. Either way the upward part drops to about 1460271 N.
    const double a = (90 + 20 * dir) * kPi / 180;
    expectFrameOf(*d, P * std::cos(a), P * std::sin(a) - G, t, "held press");
    EXPECT_NEAR(phys().friction(d->my_fix), 0.95, 1e-6);
  }
}

TEST_F(HowtoFigureTest, DemonstratorPressSequence) {
  auto* d = floating<obj_character_full_tutorial>();
  frame();
  // A press: the jump in this update, the held force from the next one on.
  d->artificialMousePressedGoing = 1;
  still(*d);
  // Called without a physics step, so only the jump impulse is in the speed yet and gravity is
  // still pending.
  d->onUpdate();
  EXPECT_NEAR(vy(*d), -perImpulse(*d, global.gravitySet * 1500), 1e-3);
  EXPECT_EQ(d->artificialMousePressed, 1);
  EXPECT_EQ(d->jumpsLeft, 99998);
  EXPECT_GT(gfx().particles().count(d->partSystemBlast), 0) << "the demonstrator puffs";
  still(*d);
  const double t = nextFrameSeconds();
  frame();
  EXPECT_EQ(d->artificialMousePressedGoing, 0);
  // The held force counts once, because the first update only started the press, while gravity
  // counts twice: 1554000 - 2 * 1942500 = -2331000 N.
  const double G = global.gravitySet * 350 * 15, P = global.gravitySet * 280 * 15;
  // The direct update's gravity acts in this frame too.
  expectFrameOf(*d, 0, P - 2 * G, t, "the force follows the jump");

  // Released: no force, the sideways drift slows.
  d->artificialMousePressed = 0;
  phys().setSpeed(d->id, 10, 0);
  d->onUpdate();
  EXPECT_NEAR(vx(*d), 9, 1e-9);

  // A refused jump (the title) still counts as held.
  ctrl->gameState = 3;
  d->artificialMousePressedGoing = 1;
  const int before = d->jumpsLeft;
  still(*d);
  d->onUpdate();
  EXPECT_EQ(d->jumpsLeft, before);
  // Gravity is only queued at this point, so any speed here could come only from a jump that
  // should have been refused.
  EXPECT_NEAR(vy(*d), 0, 1e-9);
  EXPECT_EQ(d->artificialMousePressed, 1);
}

TEST_F(HowtoFigureTest, DummyForcesPerHeldTouch) {
  auto* p = floating<obj_character_full_dummy>();
  frame();
  // The dummy feels three quarters of the demonstrator's gravity: 1942500 * 0.75 = 1456875.
  const double G = global.gravitySet * 350 * 15 * 0.75, T = global.gravitySet * 5320;
  EXPECT_EQ(G, 1456875);
  EXPECT_EQ(T, 1968400);
  // A left touch pushes left and up, and a right touch mirrors it. Each lifts by about 673232 N,
  // so even two touches, at 1346464 N, stay below gravity.
  const double a160 = 160 * kPi / 180;
  struct Case {
    const char* what;
    std::vector<double> touchX;
    double fx, fyUp;
  } cases[] = {
      {"none", {}, 0, 0},
      {"left half", {100}, T * std::cos(a160), T * std::sin(a160)},
      {"right half", {900}, -T * std::cos(a160), T * std::sin(a160)},
      {"both halves", {100, 900}, 0, 2 * T * std::sin(a160)},
      {"twice the left", {100, 300}, 2 * T * std::cos(a160), 2 * T * std::sin(a160)},
  };
  for (const Case& k : cases) {
    p->jumpsLeft = 0;  // the presses themselves would jump
    for (std::size_t i = 0; i < k.touchX.size(); ++i) input().press(static_cast<int>(i), k.touchX[i], 900);
    // This frame takes in the new touches. The measured frame after it then sees them only as
    // held.
    frame();
    still(*p);
    const double t = nextFrameSeconds();
    frame();
    expectFrameOf(*p, k.fx, k.fyUp - G, t, k.what);
    EXPECT_NEAR(phys().friction(p->my_fix), k.touchX.empty() ? 0.25 : 0.95, 1e-6) << k.what;
    // Lifts every finger and lets a frame pass, so the next case starts without touches from this
    // one.
    for (std::size_t i = 0; i < k.touchX.size(); ++i) input().release(static_cast<int>(i), k.touchX[i], 900);
    frame();
  }
}

TEST_F(HowtoFigureTest, DummyTapIsSevenImpulsesAndTwoJumpsInTheAir) {
  auto* p = floating<obj_character_full_dummy>();
  frame();
  // The world held still: forces are dropped, impulses add up.
  phys().setPaused(true);
  // The size of one impulse. The tap is checked as whole multiples of it: one jump and six extra
  // impulses.
  const double u = perImpulse(*p, global.gravitySet * 1500);
  input().press(0, 900, 900);
  frame();
  EXPECT_NEAR(vy(*p), -2 * u, 1e-3) << "the jump and the first extra impulse";
  EXPECT_EQ(p->jumpsLeft, 1);
  EXPECT_EQ(gfx().particles().count(p->partSystemBlast), 0) << "the dummy makes no puffs";
  // The finger is lifted after a single frame, yet the extra impulses go on, so a short tap gets
  // the full lift.
  input().release(0, 900, 900);
  for (int k = 3; k <= 7; ++k) {
    frame();
    EXPECT_NEAR(vy(*p), -k * u, 1e-3) << k;
  }
  frame();
  EXPECT_NEAR(vy(*p), -7 * u, 1e-3) << "no eighth";
  EXPECT_EQ(p->jumpHold, 0);
  EXPECT_EQ(p->jumpHoldTimer, 0);

  // A second tap in the air is its second jump; a third does nothing.
  input().press(1, 100, 900);
  frame();
  EXPECT_EQ(p->jumpsLeft, 0);
  EXPECT_EQ(p->jumpHold, 1);
  input().release(1, 100, 900);
  // Lets the second tap's extra impulses run out, so they cannot be taken for an effect of the
  // third.
  frames(7);
  phys().setSpeed(p->id, 0, 0);
  input().press(0, 500, 900);
  frame();
  EXPECT_EQ(p->jumpsLeft, 0);
  EXPECT_EQ(p->jumpHold, 0);
  // The third touch is still held, but its force is dropped while the world is paused, so only an
  // impulse could change this speed.
  EXPECT_NEAR(vy(*p), 0, 1e-9);
}

TEST_F(HowtoFigureTest, DummyGroundGivesJumpsBackOnlyAfterTheHold) {
  auto* p = standing<obj_character_full_dummy>(800);
  ASSERT_EQ(p->jumpsLeft, 2);
  input().press(0, 900, 900);
  frame();
  EXPECT_EQ(p->jumpsLeft, 1) << "still touching the ground in the tap's own frame";
  input().release(0, 900, 900);
  int landed = -1;
  // Stops at the first frame that gives both jumps back. If none does within 600 frames, landed
  // stays -1 and the check below fails as well.
  for (int i = 0; i < 600 && landed < 0; ++i) {
    frame();
    if (p->jumpsLeft == 2) landed = i;
  }
  // Counting starts with the frame after the tap. A refill at 6 or earlier would mean that the
  // ground returned the jumps while the figure was still lifting off.
  EXPECT_GT(landed, 6) << "back on the ground after the lift";
}

TEST_F(HowtoFigureTest, WrapAtBothEdgesAndTheLeanClamps) {
  auto* d = floating<obj_character_full_tutorial>();
  auto* p = floating<obj_character_full_dummy>(200);
  frame();
  // Half of 610 px at scale 0.22 is 67.1 px, the distance a figure may go past an edge before it
  // wraps.
  const double r = 610 / 2.0 * 0.22;
  for (obj_character_parent* f : std::vector<obj_character_parent*>{d, p}) {
    phys().setPosition(f->id, -r - 1, f->y);
    f->onUpdate();
    // The figure lands 10 px inside the opposite margin. Exactly on the limit, it could wrap
    // straight back.
    EXPECT_NEAR(f->x, W() + r - 10, 1e-3);
    phys().setPosition(f->id, W() + r + 1, f->y);
    f->onUpdate();
    EXPECT_NEAR(f->x, -r + 10, 1e-3);
    phys().setPosition(f->id, -r + 1, f->y);
    f->onUpdate();
    EXPECT_NEAR(f->x, -r + 1, 1e-3) << "inside the margin: no wrap";

    phys().setSpeed(f->id, 0, 0);
    phys().setRotation(f->id, 40);
    phys().setAngularVelocity(f->id, 1000);
    f->onUpdate();
    // The lean is clamped before it is damped: 40 becomes 25, then 25 * 0.9 = 22.5. Damping first
    // would give 36 and end at 25.
    EXPECT_NEAR(phys().rotation(f->id), 25 * 0.9, 1e-6);
    EXPECT_NEAR(phys().angularVelocity(f->id), 300, 1e-4);
    phys().setRotation(f->id, 10);
    phys().setAngularVelocity(f->id, -1000);
    f->onUpdate();
    // Within the clamp only the damping acts, so 10 becomes 9.
    EXPECT_NEAR(phys().rotation(f->id), 9, 1e-6);
    EXPECT_NEAR(phys().angularVelocity(f->id), -300, 1e-4);
  }
}

TEST_F(HowtoFigureTest, PictureComposedOnceAndNothingDrawnInTheWorld) {
  {
    DsMap map;
    map.set(ds::kMaskWearing, 3);
    map.save();
  }
  // Counts are compared with this starting point, so sprites and surfaces made earlier do not
  // matter.
  const int sprites = gfx().liveMadeSprites(), surfaces = gfx().liveSurfaces();
  auto* d = floating<obj_character_full_tutorial>();
  auto* p = floating<obj_character_full_dummy>(200);
  frame();
  ASSERT_NE(d->characterSprite, -1);
  ASSERT_NE(p->characterSprite, -1);
  EXPECT_EQ(gfx().liveMadeSprites(), sprites + 2);
  EXPECT_EQ(gfx().liveSurfaces(), surfaces) << "the canvas is freed at once";
  EXPECT_EQ(d->beltIDDisplay, 2);
  EXPECT_EQ(d->clothingIDDisplay, 1);
  EXPECT_EQ(d->maskIDDisplay, -1);
  EXPECT_EQ(p->maskIDDisplay, 3);
  // The saved map holds only a mask, so the dummy's belt and clothing stay at -1.
  EXPECT_EQ(p->beltIDDisplay, -1);
  EXPECT_EQ(p->clothingIDDisplay, -1);
  const int dSprite = d->characterSprite;
  frames(3);
  EXPECT_EQ(d->characterSprite, dSprite);
  EXPECT_EQ(gfx().liveMadeSprites(), sprites + 2);
  for (const auto& c : gfx().calls())
    EXPECT_FALSE(c.sprite == d->characterSprite || c.sprite == p->characterSprite) << "drawn only by the lesson";

  // The overlay's drawing of a figure: double a character's size, turned by the body, its alpha,
  // the face only without a mask.
  phys().setRotation(d->id, 12);
  // Drops the world's draw calls, leaving only those of the two direct calls below.
  gfx().clearCalls();
  scr_draw_howto_figure(*d, 300, 400);
  scr_draw_howto_figure(*p, 600, 400);
  std::vector<plat::gfx::DrawCall> drawn;
  for (const auto& c : gfx().calls())
    if (c.kind == plat::gfx::DrawCall::Kind::Sprite) drawn.push_back(c);
  // Two composed pictures and the demonstrator's face make at least three.
  ASSERT_GE(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].sprite, d->characterSprite);
  // Twice 0.22, the scale that also sets the wrap margin.
  EXPECT_NEAR(drawn[0].xscale, 0.44, 1e-9);
  // Body rotation and drawing angle turn in opposite directions, so 12 becomes -12.
  EXPECT_NEAR(drawn[0].angle, -12, 1e-6);
  EXPECT_EQ(drawn[0].x, 300);
  const auto last = drawn.back();
  EXPECT_EQ(last.sprite, p->characterSprite) << "the masked dummy has no face drawn after it";
  EXPECT_NEAR(last.alpha, 0.45, 1e-9);
  EXPECT_GT(drawn.size(), 2u) << "the demonstrator's face";
}

TEST_F(HowtoFigureTest, CrushedOrDestroyedFigureReleasesItsPictureAndParticles) {
  const int sprites = gfx().liveMadeSprites();
  auto* d = floating<obj_character_full_tutorial>();
  auto* p = floating<obj_character_full_dummy>(200);
  frame();
  ASSERT_EQ(gfx().liveMadeSprites(), sprites + 2);
  // Copied now because the figure is gone by the time its particle system is looked up.
  const int blast = d->partSystemBlast;
  scr_destroy_character(*d);
  frame();
  EXPECT_FALSE(live(d)) << "removed one frame after the crush";
  EXPECT_FALSE(gfx().particles().systemExists(blast));
  // The dummy still holds its own picture, so only one of the two is released here.
  EXPECT_EQ(gfx().liveMadeSprites(), sprites + 1);
  // Destroys the dummy directly instead of through the crush. The picture must be released on this
  // path too.
  rt().destroy(p);
  frame();
  EXPECT_EQ(gfx().liveMadeSprites(), sprites);
}

}  // namespace
