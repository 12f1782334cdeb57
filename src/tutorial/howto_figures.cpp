#include "tutorial/howto_figures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/global.h"
#include "common/sprite_info.h"
#include "platform/gfx/renderer.h"
#include "platform/input/input.h"
#include "platform/physics/world.h"
#include "platform/platform.h"
#include "profile/outfits.h"
#include "world/character.h"
#include "world/walls.h"
#include "world/world_common.h"

namespace {

constexpr double kDegToRad = std::numbers::pi / 180;
// The demonstrator's own gravity, and its held press, in units of global.gravitySet.
constexpr double kGravity = 350 * 15;
constexpr double kPressForce = 280 * 15;
// The dummy falls a little softer and pushes much harder per held touch.
constexpr double kDummyGravity = kGravity * 0.75;
constexpr double kTouchForce = 5320;

// Twice the character's box in each direction.
plat::physics::FixtureDef largeBody() {
  plat::physics::FixtureDef def = world::characterBody();
  def.shape = plat::physics::Shape::boxCorners(-96, -134, 96, 134);
  return def;
}

// The fields both figures set at creation, then the body at once (with the base's particles).
void createFigure(obj_character_parent& f, double alpha) {
  f.image_xscale = f.image_yscale = howto::kDrawScale;
  f.image_alpha = alpha;
  f.depth = -5;
  f.maxHp = 100;
  f.maxJumps = 2;
  f.jumpPower = 100;
  f.breakPower = 0;
  f.characterSprite = -1;
  f.characterSurface = -1;
}

// A force of `amount` at `degrees` counter-clockwise from the right (y up on the screen), applied
// 20 px above the centre of mass.
void pushAbove(const obj_character_parent& f, double amount, double degrees) {
  auto* w = world::physics();
  if (!w || !f.bodyMade()) return;
  const auto com = w->centreOfMass(f.id);
  const double a = degrees * kDegToRad;
  w->applyForce(f.id, com.x, com.y - 20, amount * std::cos(a), -amount * std::sin(a));
}

// The figure's own gravity, straight down, 20 px above the centre of mass.
void fall(const obj_character_parent& f, double amount) {
  auto* w = world::physics();
  if (!w || !f.bodyMade()) return;
  const auto com = w->centreOfMass(f.id);
  w->applyForce(f.id, com.x, com.y - 20, 0, amount);
}

// Lean into the horizontal motion within limits, settle back upright, and wrap at the edges.
void leanAndWrap(obj_character_parent& f) {
  auto* w = world::physics();
  if (!w || !f.bodyMade()) return;
  w->applyAngularImpulse(f.id, w->speed(f.id).x * 300);
  w->setAngularVelocity(f.id, std::clamp(w->angularVelocity(f.id), -300.0, 300.0));
  w->setRotation(f.id, std::clamp(w->rotation(f.id), -25.0, 25.0) * 0.9);
  const double r = sprites::height("spr_character") / 2 * global.setCharacterScale;
  const double roomW = plat::rt().room.width;
  if (f.x < -r) w->setPosition(f.id, roomW + r - 10, f.y);
  else if (f.x > roomW + r) w->setPosition(f.id, -r + 10, f.y);
}

}  // namespace

// ---- the demonstrator

void obj_character_full_tutorial::onCreate() {
  createFigure(*this, 1);
  // The tutorial guide's look.
  beltID = 2;
  maskID = -1;
  clothingID = 1;
  artificialMousePressedGoing = artificialMousePressed = dirLaunch = 0;
  makeBody();
  hp = 99999;
  jumpsLeft = 99999;
}

plat::physics::FixtureDef obj_character_full_tutorial::bodyDef() const { return largeBody(); }

void obj_character_full_tutorial::onAlarm(int index) {
  if (index == 4) plat::rt().destroy(this);
}

void obj_character_full_tutorial::onUpdate() {
  auto* w = world::physics();
  jumpPower = howto::kJumpPower;
  if (!w || !bodyMade()) return;
  if (artificialMousePressed == 0) {
    w->setSpeedX(id, w->speed(id).x * 0.9);
    if (artificialMousePressedGoing == 1) {
      scr_init_a_jump(*this);
      // Held from now on, even when the jump was refused.
      artificialMousePressed = 1;
    }
  } else {
    artificialMousePressedGoing = 0;
    w->setFriction(my_fix, 0.95);
    pushAbove(*this, global.gravitySet * kPressForce, 90 + 20 * dirLaunch);
  }
  fall(*this, global.gravitySet * kGravity);
  leanAndWrap(*this);
}

void obj_character_full_tutorial::onDraw() {
  if (characterSprite == -1 && characterSurface == -1) composePicture();
}

// ---- the practice dummy

void obj_character_full_dummy::onCreate() {
  createFigure(*this, 0.45);
  wearWornOutfit();
  jumpHold = jumpHoldTimer = 0;
  makeBody();
  hp = 99999;
  jumpsLeft = 2;
}

plat::physics::FixtureDef obj_character_full_dummy::bodyDef() const { return largeBody(); }

void obj_character_full_dummy::onAlarm(int index) {
  if (index == 4) plat::rt().destroy(this);
}

void obj_character_full_dummy::onUpdate() {
  auto* w = world::physics();
  auto* in = plat::sys().input;
  jumpPower = howto::kJumpPower;
  // A new press anywhere comes first: its jump and the first extra impulse share this frame.
  if (in && (in->pressed(0) || in->pressed(1)) && jumpsLeft > 0) {
    scr_init_a_jump(*this);
    jumpHold = 1;
    jumpHoldTimer = howto::kJumpHoldFrames;
  }
  if (!w || !bodyMade()) return;
  w->setFriction(my_fix, 0.25);
  if (in) {
    auto* g = world::gfx();
    const double half = (g ? g->guiWidth() : plat::rt().room.width) / 2;
    for (int t = 0; t < 2; ++t) {
      if (!in->held(t)) continue;
      const double side = in->guiX(t) < half ? 1 : -1;
      w->setFriction(my_fix, 0.95);
      pushAbove(*this, global.gravitySet * kTouchForce, 90 + 70 * side);
    }
  }
  if (jumpHold == 1) {
    w->applyImpulseAtCentre(id, 0, -global.gravitySet * jumpPower);
    if (--jumpHoldTimer <= 0) {
      jumpHold = 0;
      jumpHoldTimer = 0;
    }
  }
  fall(*this, global.gravitySet * kDummyGravity);
  leanAndWrap(*this);
}

void obj_character_full_dummy::onDraw() {
  if (characterSprite == -1 && characterSurface == -1) composePicture();
}

void obj_character_full_dummy::onContact(plat::Instance& other, const plat::Contact& contact) {
  const int before = jumpsLeft;
  obj_character_parent::onContact(other, contact);
  if (jumpHoldTimer > 0 && dynamic_cast<obj_wall_parent*>(&other) && alive()) jumpsLeft = before;
}

// ---- the overlay's drawing of a figure

void scr_draw_howto_figure(const obj_character_parent& who, double sx, double sy) {
  auto* g = world::gfx();
  if (!g || who.characterSprite == -1) return;
  auto* w = world::physics();
  const double rot = w && who.bodyMade() ? w->rotation(who.id) : 0;
  const double sxScale = global.setCharacterScale * who.image_xscale;
  const double syScale = global.setCharacterScale * who.image_yscale;
  g->drawSpriteExt(who.characterSprite, 0, sx, sy, sxScale, syScale, -rot, plat::gfx::c_white, who.image_alpha);
  if (who.maskIDDisplay == -1)
    outfit::drawFace(sx, sy, who.faceFrame(), sxScale, syScale, -rot, who.image_alpha);
}
