// The character base and the player's character: perks, jumps, gravity and lean, lava, crush
// test, head-butts, the roll, the wrap, steering and the height count.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "fixture.h"
#include "profile/save_map.h"

using plat::input::Key;

namespace {

// Tests here work in one of two ways. frame() runs a whole game frame, physics step included, for
// what a force or a landing does. A direct c->onUpdate() runs just the character's own update, so
// its effect on health, rotation or counters can be checked with nothing else moving in between.
class CharacterTest : public WorldTest {
 protected:
  // A player in mid-air (no ground), its body made.
  obj_character* floating(double x = 540, double y = -1, int level = 1) {
    // Set before the character is created, so its perks match the level by the time this helper
    // returns.
    ctrl->levelDisplay = level;
    // A negative y stands for the default height, so a test can't ask for a real negative y here;
    // those that need one move the body afterwards with setPosition.
    auto* c = rt().create<obj_character>(x, y < 0 ? H() - 5000 : y, -5);
    frame();
    return c;
  }
  // px per frame that an impulse or a one-frame force gives this body.
  double perImpulse(const obj_character& c, double impulse) {
    // Impulse over mass is metres per second, over metresPerPixel it is pixels per second, and
    // over 60 it is pixels per frame. With 370 x 55 on 83.6 kg at 0.1 m per pixel: 243.4 m/s, 2434
    // px/s, 40.6 px per frame.
    return impulse / phys().mass(c.id) / phys().settings().metresPerPixel / 60;
  }
  // Makes pressed keys and touches visible to a direct onUpdate(), which has no frame() before it
  // to do so.
  void latch() { input().beginFrame(); }
  // The Box2D time the next frame steps: a force applied for a frame acts this long.
  double nextFrameSeconds() {
    // Describes the coming frame, so it has to be read before frame() is called.
    return phys().stepsNextFrame() / static_cast<double>(phys().settings().updatesPerSecond);
  }
  double vx(const obj_character& c) { return phys().speed(c.id).x; }
  double vy(const obj_character& c) { return phys().speed(c.id).y; }
};

// The perks don't simply grow with the level: breakPower is 3 at level 11 and 2.75 from level 12
// on. Level 99 gets the values of level 14 and level -7 those of level 1.
TEST_F(CharacterTest, PerksPerLevel) {
  struct Row {
    int level;
    double jumpPower, maxHp, breakPower, regeneration;
    int lives, rolls;
  } rows[] = {
      {1, 55, 100, 0, 1, 0, 0},     {2, 60, 100, 1.5, 1, 0, 0},  {3, 60, 115, 2, 1, 0, 0},
      {4, 65, 115, 2, 1.25, 0, 0},  {5, 65, 115, 2, 1.25, 1, 0}, {6, 75, 115, 2, 1.25, 1, 0},
      {7, 75, 130, 2, 1.25, 1, 0},  {8, 80, 130, 2.5, 1.25, 1, 0}, {9, 80, 145, 2.5, 1.25, 1, 0},
      {10, 80, 145, 2.5, 1.25, 1, 3}, {11, 80, 145, 3, 1.25, 1, 3}, {12, 80, 145, 2.75, 1.25, 1, 3},
      {13, 80, 160, 2.75, 1.25, 1, 3}, {14, 80, 160, 2.75, 1.5, 1, 3},
      // A damaged profile level is clamped instead of looping past the table.
      {99, 80, 160, 2.75, 1.5, 1, 3}, {-7, 55, 100, 0, 1, 0, 0},
  };
  for (const auto& r : rows) {
    // The roll count sits on the controller and outlives the character, so the last row's count
    // must be cleared before the next character is made.
    ctrl->rainbowJumpsLeft = 0;
    auto* c = floating(540, -1, r.level);
    EXPECT_EQ(c->jumpPower, r.jumpPower) << r.level;
    EXPECT_EQ(c->maxHp, r.maxHp) << r.level;
    EXPECT_EQ(c->hp, r.maxHp) << "the body takes the raised health, level " << r.level;
    EXPECT_EQ(c->breakPower, r.breakPower) << r.level;
    EXPECT_EQ(c->regeneration, r.regeneration) << r.level;
    EXPECT_EQ(c->lives, r.lives) << r.level;
    EXPECT_EQ(ctrl->rainbowJumpsLeft, r.rolls) << r.level;
    EXPECT_EQ(c->jumpsLeft, 2);
    rt().destroy(c);
    frame();
  }
}

TEST_F(CharacterTest, JumpImpulseFollowsJumpPower) {
  for (int level : {1, 2, 4}) {
    auto* c = floating(540, -1, level);
    // The body is falling at 12 when it jumps, yet the expected speed holds the impulse alone: a
    // jump cancels the vertical speed before it pushes, so it is equally strong whether rising or
    // falling.
    phys().setSpeed(c->id, 0, 12);
    const int before = audio().playCount("snd_jump");
    scr_init_a_jump(*c);
    EXPECT_NEAR(vy(*c), -perImpulse(*c, global.gravitySet * c->jumpPower), 1e-3) << level;
    EXPECT_EQ(c->jumpsLeft, 1);
    EXPECT_EQ(audio().playCount("snd_jump"), before + 1);
    rt().destroy(c);
    frame();
  }
  // 55 gives about 40.6 px per frame.
  auto* c = floating();
  scr_init_a_jump(*c);
  EXPECT_NEAR(vy(*c), -40.6, 0.2);
}

TEST_F(CharacterTest, JumpPuffsUseTheLastPictureForTheLastJump) {
  auto* c = floating();
  auto* type = gfx().particles().type(c->partTypeBlast);
  ASSERT_NE(type, nullptr);
  scr_init_a_jump(*c);
  // The jump swaps the sprite on the one particle type the character keeps, so the same pointer
  // shows the new picture after the second jump.
  EXPECT_EQ(type->sprite, assets().sprite("spr_jump_puff"));
  EXPECT_EQ(gfx().particles().count(c->partSystemBlast), 20);
  scr_init_a_jump(*c);
  EXPECT_EQ(type->sprite, assets().sprite("spr_jump_puff_last"));
  EXPECT_EQ(c->jumpsLeft, 0);
}

TEST_F(CharacterTest, JumpRefusedInTitleZoomAndWithoutJumps) {
  auto* c = floating();
  // Each case has a single reason to refuse: the title state, the run-start zoom, then no jumps
  // left.
  struct Case {
    int gameState, cameraState, jumps;
  } cases[] = {{3, 0, 2}, {0, 5, 2}, {0, 0, 0}};
  for (const auto& k : cases) {
    ctrl->gameState = k.gameState;
    ctrl->cameraState = k.cameraState;
    c->jumpsLeft = k.jumps;
    phys().setSpeed(c->id, 0, 3);
    const int sounds = audio().playCount("snd_jump");
    scr_init_a_jump(*c);
    EXPECT_EQ(c->jumpsLeft, k.jumps);
    // The speed set above stays exactly 3, so a refused jump must return before it cancels the
    // vertical speed.
    EXPECT_EQ(vy(*c), 3);
    EXPECT_EQ(audio().playCount("snd_jump"), sounds);
  }
  // A tap in the run-start zoom does nothing either.
  ctrl->gameState = 0;
  ctrl->cameraState = 5;
  c->jumpsLeft = 2;
  input().press(0, 500, 500);
  input().release(0, 500, 500);
  frame();
  EXPECT_EQ(c->jumpsLeft, 2);
  ctrl->cameraState = 0;
  // The same tap with the camera back at 0 does jump, which shows that the tap above reached the
  // character and was turned down.
  input().press(0, 500, 500);
  input().release(0, 500, 500);
  frame();
  EXPECT_EQ(c->jumpsLeft, 1);
}

TEST_F(CharacterTest, OwnGravityOnlyWhileNotFrozen) {
  auto* c = floating();
  phys().setSpeed(c->id, 0, 0);
  const double t = nextFrameSeconds();
  frame();
  // 370 x 350 N on 83.6 kg: about 4.3 px per frame per frame on average, less a little damping.
  EXPECT_NEAR(vy(*c), perImpulse(*c, global.gravitySet * 350 * t), 0.1);
  // Dividing by t * 60 turns the result into the gain of one sixtieth of a second, so the check
  // holds however many physics steps the frame ran.
  EXPECT_NEAR(vy(*c) / (t * 60), 4.3, 0.1);
  for (int state : {1, 2, 3}) {
    ctrl->gameState = state;
    phys().setSpeed(c->id, 0, 0);
    frame();
    // Exactly 0 and not merely near it: in states 1, 2 and 3 no force at all may reach the body.
    EXPECT_EQ(vy(*c), 0) << state;
  }
}

TEST_F(CharacterTest, LeanIsClampedUnlessRolling) {
  auto* c = floating();
  phys().setSpeed(c->id, 30, 0);
  phys().setAngularVelocity(c->id, 5000);
  phys().setRotation(c->id, 40);
  // Called directly, so no physics step turns the body between the clamp and the checks.
  c->onUpdate();
  EXPECT_LE(phys().angularVelocity(c->id), 300);
  EXPECT_NEAR(phys().angularVelocity(c->id), 300, 1e-3);
  // 40 degrees is first cut to 25 and then multiplied by 0.9, giving 22.5. Straightening before
  // the clamp would give 25 instead.
  EXPECT_NEAR(phys().rotation(c->id), 25 * 0.9, 1e-3);  // clamped, then the player's straightening
  phys().setAngularVelocity(c->id, -5000);
  phys().setSpeed(c->id, -30, 0);
  c->onUpdate();
  EXPECT_NEAR(phys().angularVelocity(c->id), -300, 1e-3);

  // Leaning: a horizontal speed turns the body clockwise.
  phys().setAngularVelocity(c->id, 0);
  phys().setRotation(c->id, 0);
  phys().setSpeed(c->id, 2, 0);
  c->onUpdate();
  EXPECT_GT(phys().angularVelocity(c->id), 0);
}

TEST_F(CharacterTest, LavaDamagePerStarted400PxScaledByDepthRatio) {
  auto* c = floating();
  c->maxHp = c->hp = 1000;
  ctrl->lavaHeight = 100000;
  // y grows downward, so the lava's surface is at the room height less lavaHeight, and a body at L
  // + depth is that far under it.
  const double L = H() - ctrl->lavaHeight;
  const double damage = zoneAt(ctrl->stageDamage, 0);
  ASSERT_GT(damage, 0);
  struct Case {
    double depth;
    int steps;
  } cases[] = {{1, 1}, {400, 1}, {401, 2}, {800, 2}, {801, 3}};
  // The number of steps is the depth over 400, rounded up: 400 px is one step, 401 and 800 are
  // two, 801 is three. Each step costs the zone's damage times y / L.
  for (const auto& k : cases) {
    phys().setPosition(c->id, 540, L + k.depth);
    c->hp = 1000;
    c->onUpdate();
    EXPECT_NEAR(1000 - c->hp, damage * (c->y / L) * k.steps, 1e-9) << k.depth;
  }
  // Five updates under the surface made one splash, so the sound belongs to going in and not to
  // staying in; dipped remembers that the body is already under.
  EXPECT_EQ(c->dipped, 1);
  EXPECT_EQ(audio().playCount("snd_splash"), 1);

  // The guided tutorial hears the splash but takes nothing; the player's part takes health but
  // does not die of it here.
  ctrl->gameState = 6;
  c->hp = 500;
  c->onUpdate();
  EXPECT_EQ(c->hp, 500);
  ctrl->gameState = 5;
  // So little health is left that one update in lava uses it up. The same drop is then tried in
  // state 5 and in state 0, where only the second may set alarm[4], the timer that starts the
  // death.
  c->hp = 0.0001;
  c->onUpdate();
  EXPECT_LE(c->hp, 0);
  EXPECT_EQ(c->alarm[4], -1);
  ctrl->gameState = 0;
  c->hp = 0.0001;
  c->onUpdate();
  EXPECT_EQ(c->alarm[4], 1) << "death is started while playing";
}

TEST_F(CharacterTest, LavaAtOrAboveTheRoomTopNeitherDividesByZeroNorHeals) {
  auto* c = floating();
  c->maxHp = c->hp = 1000;
  const double damage = zoneAt(ctrl->stageDamage, 0);
  // At H() the surface is at y 0 and y / L would be 300 / 0. At H() + 500 it is at -500 and the
  // ratio would be -200 / -500 = 0.4. Both cases must fall back to a ratio of 1, and a depth of
  // 300 is one step, so the plain zone damage is left.
  for (double lavaHeight : {H(), H() + 500}) {
    ctrl->lavaHeight = lavaHeight;
    const double L = H() - lavaHeight;
    phys().setPosition(c->id, 540, L + 300);
    c->hp = 1000;
    c->onUpdate();
    EXPECT_TRUE(std::isfinite(c->hp));
    EXPECT_NEAR(1000 - c->hp, damage * 1, 1e-9) << lavaHeight;
  }
}

TEST_F(CharacterTest, RegenerationOnlyAboveTheLavaAndNotFrozen) {
  auto* c = floating(540, -1, 14);  // regeneration 1.5
  // Puts the surface at the bottom of the room, well below the character.
  ctrl->lavaHeight = 0;
  c->hp = 50;
  c->onUpdate();
  // An update gives back a tenth of the regeneration value: 1.5 adds 0.15.
  EXPECT_NEAR(c->hp, 50.15, 1e-9);
  ctrl->gameState = 1;
  c->onUpdate();
  EXPECT_NEAR(c->hp, 50.15, 1e-9);
  ctrl->gameState = 0;
  // The maximum is compared with the health before the step is added, so 0.01 under it still gains
  // the full 0.15 and ends 0.14 over. The next update finds the health above the maximum and adds
  // nothing.
  c->hp = c->maxHp - 0.01;
  c->onUpdate();
  EXPECT_NEAR(c->hp, c->maxHp + 0.14, 1e-9) << "one step may pass the maximum";
  c->onUpdate();
  EXPECT_NEAR(c->hp, c->maxHp + 0.14, 1e-9);
}

TEST_F(CharacterTest, DeepLavaTakesThirtyPercentPerUpdate) {
  for (int lowQuality : {0, 1}) {
    // Set before the character is made, because destroyY is expected to follow the quality mode
    // from the start.
    global.lowQualityMode = lowQuality;
    auto* c = floating();
    EXPECT_EQ(c->destroyY, lowQuality ? 1750 : 3000);
    ctrl->lavaHeight = 100000;
    const double L = H() - ctrl->lavaHeight;
    const double damage = zoneAt(ctrl->stageDamage, 0);
    phys().setPosition(c->id, 540, L + c->destroyY + 1);
    // Uses c->y as it stands after setPosition, so the instance has to follow its body at once,
    // without a frame in between.
    const double base = damage * (c->y / L) * std::ceil((c->y - L) / 400);
    c->hp = 100;
    c->onUpdate();
    // The order counts: the ordinary lava damage comes off first, then 30 percent of what is left.
    EXPECT_NEAR(c->hp, (100 - base) * 0.7, 1e-9);
    // Exactly at destroyY the extra loss must not apply yet. The rounded-up step count is the same
    // as one pixel deeper (8 for 3000 and 3001, 5 for 1750 and 1751), so the missing 0.7 is the
    // real difference between the two checks.
    phys().setPosition(c->id, 540, L + c->destroyY);
    c->hp = 100;
    c->onUpdate();
    EXPECT_NEAR(c->hp, 100 - damage * (c->y / L) * std::ceil((c->y - L) / 400), 1e-9);
    rt().destroy(c);
    frame();
  }
}

TEST_F(CharacterTest, RollStartsOnTheNinthUpdateAndLasts40) {
  auto* c = floating();
  ctrl->rainbowJumpsLeft = 3;
  // Keeps the body from being stepped, so the speeds read below are just what the updates
  // themselves set.
  phys().setPaused(true);
  input().keyDown(Key::Space);
  latch();
  // Five held updates, then one with the key up. If the count survived the gap, the roll would
  // start four updates into the second hold and not on its ninth.
  for (int i = 0; i < 5; ++i) c->onUpdate();
  input().keyUp(Key::Space);
  latch();
  c->onUpdate();
  EXPECT_EQ(c->blastThroughAdder, 0) << "lifting for one update resets the count";
  input().keyDown(Key::Space);
  latch();
  for (int i = 0; i < 8; ++i) c->onUpdate();
  EXPECT_EQ(c->blastThrough, 0);
  c->onUpdate();
  ASSERT_EQ(c->blastThrough, 1);
  EXPECT_EQ(ctrl->rainbowJumpsLeft, 2);
  EXPECT_EQ(audio().playCount("snd_rainbow_roll"), 1);
  input().keyUp(Key::Space);
  latch();
  // The roll's first update ran with the start; 39 more keep it going.
  for (int i = 0; i < 38; ++i) c->onUpdate();
  EXPECT_EQ(c->blastThrough, 1);
  EXPECT_TRUE(phys().fixedRotation(c->id));
  EXPECT_NEAR(vy(*c), -6000, 1e-6);
  c->onUpdate();
  EXPECT_EQ(c->blastThrough, 0);
  EXPECT_FALSE(phys().fixedRotation(c->id));
  EXPECT_EQ(c->rainbowX, 0);
  // The closing jump adds its impulse to the roll's speed of -6000, unlike scr_init_a_jump on its
  // own, which drops the old vertical speed first.
  EXPECT_NEAR(vy(*c), -6000 - perImpulse(*c, global.gravitySet * c->jumpPower), 1e-3);

  // Two touches on opposite halves start one as well; with none left nothing happens.
  ctrl->rainbowJumpsLeft = 0;
  input().press(0, 100, 900);
  input().press(1, 900, 900);
  latch();
  for (int i = 0; i < 12; ++i) c->onUpdate();
  EXPECT_EQ(c->blastThrough, 0);
  ctrl->rainbowJumpsLeft = 1;
  // The two touches are still held from before, so a roll becoming available is enough; no new
  // press is needed.
  for (int i = 0; i < 9; ++i) c->onUpdate();
  EXPECT_EQ(c->blastThrough, 1);
}

TEST_F(CharacterTest, WrapAtBothEdgesAndPushBack) {
  auto* c = floating();
  const double aw = c->adjustedWidth;
  // Half of the 610 px picture at scale 0.22, which is 67.1 px.
  EXPECT_NEAR(aw, 610 / 2.0 * 0.22, 1e-9);
  phys().setPosition(c->id, -aw - 1, c->y);
  c->onUpdate();
  // A wrapped body lands 10 px inside the limit on the other side: from -68.1 it goes to W() +
  // 57.1. Put exactly on the limit or beyond it, the body could be sent straight back.
  EXPECT_NEAR(c->x, W() + aw - 10, 1e-3);
  phys().setPosition(c->id, W() + aw + 1, c->y);
  c->onUpdate();
  EXPECT_NEAR(c->x, -aw + 10, 1e-3);

  // Partly off the screen with no touch held: pushed back.
  for (double x : {-10.0, W() + 10}) {
    phys().setPosition(c->id, x, c->y);
    phys().setSpeed(c->id, 0, 0);
    const double t = nextFrameSeconds();
    frame();
    // The push is 25000 N towards the middle of the room: to the right past the left edge, to the
    // left past the right one.
    EXPECT_NEAR(vx(*c), (x < 0 ? 1 : -1) * perImpulse(*c, 25000 * t), 0.02) << x;
  }
  // Not while touch 0 is held.
  phys().setPosition(c->id, -10, c->y);
  input().press(0, 100, 100);
  frame();
  // The frame with the press in it also jumps and moves the body, so position and speed are set
  // again before the frame that is measured.
  phys().setPosition(c->id, -10, c->y);
  phys().setSpeed(c->id, 0, 0);
  const double t = nextFrameSeconds();
  frame();
  const double a160 = 160 * std::numbers::pi / 180;
  // The steering pulls further out to the left here. The push back would change the speed by about
  // 0.83 px per frame in a sixtieth of a second, far more than the 0.05 allowed, so it can't go
  // unseen.
  EXPECT_NEAR(vx(*c), perImpulse(*c, global.gravitySet * 280 * std::cos(a160) * t), 0.05)
      << "only the steering pull acts";
}

TEST_F(CharacterTest, SteeringForcePerHeldTouch) {
  auto* c = floating();
  const double F = global.gravitySet * 280;
  const double a160 = 160 * std::numbers::pi / 180;
  struct Case {
    std::vector<double> touchX;
    // Down is positive, so a lift is negative. The cosine of 160 degrees is -0.94 and the sine
    // 0.34: one touch on the left gives -0.94 F sideways and -0.34 F upward. Touches on opposite
    // sides cancel sideways and add up in lift.
    double ax, ay;  // force components in units of F
    // The angle left behind by the last touch handled, hence 20 when a left touch is followed by a
    // right one.
    double gravMultip;
  } cases[] = {
      {{100}, std::cos(a160), -std::sin(a160), 160},
      {{900}, -std::cos(a160), -std::sin(a160), 20},
      {{100, 200}, 2 * std::cos(a160), -2 * std::sin(a160), 160},
      {{100, 900}, 0, -2 * std::sin(a160), 20},
  };
  for (const auto& k : cases) {
    // The press itself is a jump; measure a frame in which the touches are only held.
    for (std::size_t t = 0; t < k.touchX.size(); ++t) input().press(static_cast<int>(t), k.touchX[t], 900);
    frame();
    phys().setSpeed(c->id, 0, 0);
    phys().setRotation(c->id, 0);
    phys().setAngularVelocity(c->id, 0);
    const double t = nextFrameSeconds();
    frame();
    // The character's own gravity acts in the same frame and is taken off below, leaving the
    // steering's share of the vertical speed.
    const double gravity = perImpulse(*c, global.gravitySet * 350 * t);
    EXPECT_NEAR(vx(*c), perImpulse(*c, k.ax * F * t), 0.05) << k.touchX.size();
    EXPECT_NEAR(vy(*c) - gravity, perImpulse(*c, k.ay * F * t), 0.05) << k.touchX.size();
    EXPECT_EQ(c->gravMultip, k.gravMultip);
    // Touches still held would steer in the next case too, so they are let go and a frame is run
    // to take that in.
    for (std::size_t t = 0; t < k.touchX.size(); ++t) input().release(static_cast<int>(t), k.touchX[t], 900);
    frame();
  }
  // No steering outside play.
  ctrl->gameState = 4;
  input().press(0, 100, 900);
  frame();
  phys().setSpeed(c->id, 0, 0);
  frame();
  EXPECT_NEAR(vx(*c), 0, 1e-9);
}

TEST_F(CharacterTest, HeightInFeetAfterTheFirstTouch) {
  auto* c = floating();
  ctrl->groundHeightBottom = c->y + 600;
  c->onUpdate();
  EXPECT_EQ(ctrl->currentHeightDisplay, 0) << "no counting before the first touch";
  // Set by hand here; in play a contact with a block or the ground does it.
  c->readyCheck = 1;
  c->onUpdate();
  // 60 px make a foot, so 600 px above the ground line is 10 ft.
  EXPECT_NEAR(ctrl->currentHeightDisplay, 10, 1e-9);
  EXPECT_NEAR(ctrl->maxHeight, 10, 1e-9);
  // The ground line is now above the character, a height of -10 ft: the display stops at 0 while
  // maxHeight keeps the best value.
  ctrl->groundHeightBottom = c->y - 600;
  c->onUpdate();
  EXPECT_EQ(ctrl->currentHeightDisplay, 0) << "never below 0";
  EXPECT_NEAR(ctrl->maxHeight, 10, 1e-9);
  // With movementState 0 the height isn't counted, though 1200 px would be 20 ft and readyCheck is
  // still 1.
  c->movementState = 0;
  ctrl->groundHeightBottom = c->y + 1200;
  c->onUpdate();
  EXPECT_EQ(ctrl->currentHeightDisplay, 0);
}

// A static block centred at (x, y), body made.
obj_square* staticBlock(WorldTest& t, plat::Runtime& r, double x, double y) {
  // Callers choose the block's sprite after this returns, and it decides the block's size; they
  // then run a frame before testing overlaps.
  auto* b = r.create<obj_square>(x, y, -5);
  b->alarm[4] = -1;
  b->stickyMode = 1;
  (void)t;
  return b;
}

TEST_F(CharacterTest, CrushNeedsTwoTopAndTwoBottomProbesInBlocks) {
  auto* c = floating(540, H() - 5000);
  // The blocks are placed overlapping the body on purpose; a running simulation would push them
  // apart before the probes are read.
  phys().setPaused(true);
  const double cx = c->x, cy = c->y;
  const double half = 125;  // the 250 px blossom block
  auto place = [&](double x, double y) {
    auto* b = staticBlock(*this, rt(), x, y);
    b->sprite_index = assets().sprite("spr_block_blossom_1");
    return b;
  };
  // Blocks reaching 10 px over the body's top and bottom: every probe inside.
  auto* top = place(cx, cy - 67 - half + 10);
  // The block's top edge is at cy + 57, 10 px inside the body, whose lower edge is at cy + 67.
  auto* bottom = place(cx, cy + 67 + half - 10);
  frame();
  EXPECT_TRUE(c->crushProbes());
  // Only above: no crush.
  rt().destroy(bottom);
  frame();
  EXPECT_FALSE(c->crushProbes());
  // Below but shifted so that only the bottom-left probe is inside: one of three is not enough.
  bottom = place(cx - 48 - half + 2, cy + 67 + half - 10);
  // The block's right edge is at cx - 46, which leaves the centre and right probes free.
  frame();
  EXPECT_FALSE(c->crushProbes());
  // The corner probes sit about 1 px wider than the box: a block just touching the side at the
  // bottom corner and the centre catches two.
  rt().destroy(bottom);
  bottom = place(cx + 20, cy + 67 + half - 10);
  frame();
  EXPECT_TRUE(c->crushProbes());
  // Standing on a block at touching distance, the body's bottom edge on the block's top edge, as
  // the physics rests it: the corner probes on that edge count.
  rt().destroy(bottom);
  // The top edge is now exactly at cy + 67, with no overlap at all. The probes must allow for
  // touching, yet by less than the 1.5 px gap tried next.
  bottom = place(cx, cy + 67 + half);
  frame();
  EXPECT_TRUE(c->crushProbes());
  // A pixel and a half clear of it, nothing below counts.
  rt().destroy(bottom);
  bottom = place(cx, cy + 67 + half + 1.5);
  frame();
  EXPECT_FALSE(c->crushProbes());
  (void)top;
}

// These tests hand a made-up contact straight to onContact(), so the angle and the timing of each
// touch are exact and no collision has to be played out.
class HeadButtTest : public CharacterTest {
 protected:
  // A landed block above the character, whose centre lies below the block's bottom edge.
  obj_square* blockAbove(obj_character& c) {
    // The block's lower edge meets the body's top edge: 67 px is half the body's height and 125
    // half the block's.
    auto* b = staticBlock(*this, rt(), c.x, c.y - 67 - 125);
    b->sprite_index = assets().sprite("spr_block_blossom_1");
    return b;
  }
  plat::Contact upward() {
    plat::Contact k;
    k.normalX = 0;
    k.normalY = -1;
    k.pointCount = 1;
    return k;
  }
};

TEST_F(HeadButtTest, HeadButtsToBreakABlockPerLevel) {
  struct Row {
    // A block starts with 20 health and a butt takes breakPower from it, so the count is 20 /
    // breakPower rounded up: 1.5 gives 13.3 and so 14, 3 gives 6.7 and so 7, 2.75 gives 7.3 and so
    // 8.
    int level, butts;
  } rows[] = {{2, 14}, {3, 10}, {8, 8}, {11, 7}, {12, 8}};
  for (const auto& r : rows) {
    auto* c = floating(540, -1, r.level);
    phys().setPaused(true);
    auto* b = blockAbove(*c);
    frame();
    int n = 0;
    // The limit of 100 ends the loop if a butt ever stops doing damage, so the test fails rather
    // than hangs.
    while (b->hp > 0 && n < 100) {
      b->alarm[5] = -1;  // two frames since the last touch
      c->onContact(*b, upward());
      ++n;
    }
    EXPECT_EQ(n, r.butts) << "level " << r.level;
    EXPECT_EQ(audio().playCount("snd_blockcracking"), n) << r.level;
    EXPECT_EQ(b->alarm[5], 2);
    EXPECT_EQ(b->alarm[3], -1);
    rt().destroy(b);
    rt().destroy(c);
    phys().setPaused(false);
    frame();
    // The play counts add up over the whole test, while n starts from 0 for each level.
    audio().clearCalls();
  }
}

TEST_F(HeadButtTest, NoCrackAtASlantWithinTwoFramesOnNoBreakOrWithoutBreakPower) {
  auto* c = floating(540, -1, 8);
  phys().setPaused(true);
  auto* b = blockAbove(*c);
  frame();
  plat::Contact slant = upward();
  slant.normalX = 0.25;
  slant.normalY = -0.968;
  c->onContact(*b, slant);
  EXPECT_EQ(b->hp, 20);
  // The slanted touch did no damage but still started the block's two-frame wait, which is why
  // this straight one is refused as well.
  c->onContact(*b, upward());
  EXPECT_EQ(b->hp, 20) << "touched within 2 frames";
  b->alarm[5] = -1;
  b->noBreak = 1;
  c->onContact(*b, upward());
  EXPECT_EQ(b->hp, 20);
  b->noBreak = 0;
  b->alarm[5] = -1;
  c->breakPower = 0;
  c->onContact(*b, upward());
  EXPECT_EQ(b->hp, 20);
  // Contacts that crack nothing still count as touching a block: the jumps are full and readyCheck
  // is set.
  EXPECT_EQ(c->jumpsLeft, c->maxJumps);
  EXPECT_EQ(c->readyCheck, 1);
  // A block beside or below is never butted.
  b->alarm[5] = -1;
  c->breakPower = 2.5;
  phys().setPaused(false);
  auto* below = staticBlock(*this, rt(), c->x, c->y + 67 + 125);
  below->sprite_index = assets().sprite("spr_block_blossom_1");
  c->onContact(*below, upward());
  EXPECT_EQ(below->hp, 20);
}

TEST_F(HeadButtTest, RollingSmashesAnyBlockAndIsNeverCrushed) {
  auto* c = floating(540, -1, 10);
  phys().setPaused(true);
  auto* above = blockAbove(*c);
  auto* below = staticBlock(*this, rt(), c->x, c->y + 67 + 125 - 10);
  below->sprite_index = assets().sprite("spr_block_blossom_1");
  // Now both blocks reach 10 px into the body, the arrangement that crushProbes() reports as a
  // crush, so only the roll keeps the character alive.
  above->y += 10;
  frame();
  c->blastThrough = 1;
  c->onContact(*above, upward());
  EXPECT_EQ(above->hp, -10);
  EXPECT_EQ(c->alarm[4], -1) << "not crushed while rolling";
  c->onContact(*below, upward());
  EXPECT_EQ(below->hp, -10);
  // The smashed block breaks on its next update, its check timer having been stopped.
  phys().setPaused(false);
  frame();
  EXPECT_FALSE(live(above));
  EXPECT_EQ(audio().playCount("snd_blockbreaking"), 2);
  EXPECT_EQ(ctrl->camShakeTotal, 42);
}

TEST_F(CharacterTest, ComposedPictureIsDrawnWithTheFaceWhenUnmasked) {
  auto* c = floating();
  frame();
  ASSERT_NE(c->characterSprite, -1);
  auto sprites = calls(plat::gfx::DrawCall::Kind::Sprite);
  int picture = -1, face = -1;
  for (std::size_t i = 0; i < sprites.size(); ++i) {
    if (sprites[i].sprite == c->characterSprite) picture = static_cast<int>(i);
    if (sprites[i].sprite == assets().sprite("spr_face")) face = static_cast<int>(i);
  }
  ASSERT_GE(picture, 0);
  // Later calls paint over earlier ones, so the face must come after the composed picture.
  ASSERT_GT(face, picture);
  EXPECT_DOUBLE_EQ(sprites[static_cast<std::size_t>(picture)].xscale, 0.22);
  // A change of outfit rebuilds the picture; a mask hides the face.
  const int old = c->characterSprite;
  c->maskID = 3;
  frame();
  EXPECT_NE(c->characterSprite, old);
  EXPECT_EQ(c->maskIDDisplay, 3);
  for (const auto& s : calls(plat::gfx::DrawCall::Kind::Sprite)) EXPECT_NE(s.sprite, assets().sprite("spr_face"));
}

TEST_F(CharacterTest, HealthBarFractionIsClamped) {
  auto* c = floating();
  const int bar = assets().sprite("spr_health_bar");
  for (double hp : {50.0, -20.0, 99.0}) {
    c->hp = hp;
    // State 1 also stops the regeneration, which would otherwise shift the health before the bar
    // is drawn.
    ctrl->gameState = 1;  // frozen: the health stays as set
    frame();
    bool seen = false;
    for (const auto& d : calls(plat::gfx::DrawCall::Kind::SpritePart))
      if (d.sprite == bar) {
        seen = true;
        // The bar is 92 px wide at full health. With a maximum of 100, a health of 50 draws 46 px,
        // -20 draws 0 and 99 draws 91.08.
        EXPECT_NEAR(d.width, 92 * std::clamp(hp / 100, 0.0, 1.0), 1e-9) << hp;
      }
    EXPECT_TRUE(seen) << hp;
  }
  c->hp = c->maxHp;
  frame();
  for (const auto& d : calls(plat::gfx::DrawCall::Kind::SpritePart)) EXPECT_NE(d.sprite, bar);
}

TEST_F(CharacterTest, DestroyWritesScoreAndOffersTheRetryOnce) {
  auto* c = floating();
  ctrl->maxHeightDisplay = 0;
  rt().destroy(c);
  frame();
  EXPECT_TRUE(files().exists("GameFiles.json"));
  {
    // A new map is opened after the character is gone, so it shows what the destruction saved.
    DsMap map;
    EXPECT_TRUE(map.has(ds::kScore)) << "the first run writes it even at 0 ft";
  }
  ctrl->stageNumberOn = 1;
  ctrl->maxHeightDisplay = 250.7;
  c = floating();
  rt().destroy(c);
  EXPECT_EQ(ctrl->postGameRetry, 1);
  EXPECT_EQ(ctrl->postGameRetryRan, 1);
  // Only the offer is cleared. postGameRetryRan stays 1, and that is what blocks a second offer
  // when the next character goes.
  ctrl->postGameRetry = 0;
  ctrl->maxHeightDisplay = 100;
  c = floating();
  rt().destroy(c);
  EXPECT_EQ(ctrl->postGameRetry, 0) << "once per controller";
  DsMap map;
  // 250.7 ft is saved as the whole number 250, and the later run of 100 ft leaves it alone.
  EXPECT_EQ(map.check(ds::kScore, -1), 250) << "never decreases";
}

}  // namespace

namespace {

class AnimationTest : public CharacterTest {};

TEST_F(AnimationTest, IdleHurtAndReadyPlayback) {
  auto* c = floating();
  phys().setPaused(true);
  c->animationFrame = 0;
  c->animationDelay = 0;
  ctrl->gameState = 4;  // neither title nor store: a held touch readies the face
  int updates = 0;
  while (c->animationFrame <= 100) {
    ASSERT_LT(updates, 400) << "waited 400 updates for the face's animation to pass frame 100";
    c->onUpdate();
    ++updates;
  }
  EXPECT_EQ(c->animationName, "animation");
  // 33 updates reach frame 99, which is not yet past 100; the 34th reaches 102.
  EXPECT_EQ(updates, 34);  // 3 frames an update until past 100
  const double held = c->animationFrame;
  // The hold lasts 400 updates with the frame unchanged, and the one after that starts over.
  for (int i = 0; i < 400; ++i) c->onUpdate();
  EXPECT_EQ(c->animationFrame, held);
  c->onUpdate();
  EXPECT_EQ(c->animationFrame, 0) << "restarts after holding for more than 400 updates";

  c->hp = c->maxHp - 1;
  ctrl->gameState = 1;  // frozen: no regeneration while the hurt face plays
  for (int i = 0; i < 50; ++i) c->onUpdate();
  EXPECT_EQ(c->animationName, "animation2");
  // The hurt face stops at 100 exactly and stays there; 50 updates are more than it needs at 3
  // frames each.
  EXPECT_EQ(c->animationFrame, 100);
  EXPECT_EQ(c->faceFrame(), 100);

  c->hp = c->maxHp;
  ctrl->gameState = 4;
  input().press(1, 100, 100);
  latch();
  c->onUpdate();
  EXPECT_EQ(c->animationName, "animation3");
  for (int i = 0; i < 20; ++i) c->onUpdate();
  EXPECT_EQ(c->animationFrame, 51);

  // In the title a held touch does not ready the face.
  ctrl->gameState = 3;
  c->onUpdate();
  EXPECT_EQ(c->animationName, "animation");
}

TEST_F(CharacterTest, LandingThudOnlyOnAStaticPartnerWhenComingDown) {
  ground();
  // The centre starts 300 px above the ground, so the feet have about 233 px to fall. At 4.3 px
  // per frame per frame that takes some 10 or 11 frames, well within the 60 allowed.
  auto* c = floating(540, groundEdge() - 300);
  int thuds = 0;
  for (int i = 0; i < 60; ++i) {
    frame();
    thuds = audio().playCount("snd_thud");
    if (thuds) break;
  }
  EXPECT_EQ(thuds, 1);
  frames(30);
  EXPECT_EQ(audio().playCount("snd_thud"), 1) << "standing still makes no more";
  EXPECT_EQ(c->jumpsLeft, 2);
  EXPECT_EQ(c->readyCheck, 1);
}

TEST_F(CharacterTest, MovementRecorderWritesSixLinesPerUpdateInDebugMode) {
  rt().debugMode = true;
  // An old recording is put in place first, so that its removal by the new character can be seen.
  files().writeText(kMovementFile, "old");
  auto* c = floating();
  EXPECT_FALSE(files().exists(kMovementFile)) << "a new character starts a new recording";
  phys().setPaused(true);
  phys().setPosition(c->id, 540, H() - 1234.5);
  c->recordMovement = 1;
  c->onUpdate();
  c->onUpdate();
  EXPECT_EQ(c->movementFrame, 2);
  const auto text = files().readText(kMovementFile);
  ASSERT_TRUE(text.has_value());
  // Two updates at six lines each. The entries are numbered from 0, so they open with {0, and {1,.
  EXPECT_EQ(std::count(text->begin(), text->end(), '\n'), 12);
  EXPECT_NE(text->find("{0,\n"), std::string::npos);
  EXPECT_NE(text->find("  540,\n"), std::string::npos);
  // The expected text is built from c->y and not from 1234.5, so any rounding of the body's
  // position is the same on both sides.
  EXPECT_NE(text->find("room_height - " + scr_number_text(H() - c->y) + ",\n"), std::string::npos);
  EXPECT_EQ(scr_number_text(1234.5), "1234.50");
  EXPECT_EQ(scr_number_text(-3), "-3");
  EXPECT_NE(text->find("{1,\n"), std::string::npos);
  rt().debugMode = false;
  // recordMovement is still 1, so debugMode alone stops the recording.
  c->onUpdate();
  EXPECT_EQ(c->movementFrame, 2) << "only in debug mode";
}

}  // namespace
