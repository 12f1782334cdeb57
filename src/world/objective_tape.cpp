/*
 * Strings a chain of physics bodies between two pegs and decides when it tears. The builder
 * creates the members in order, hands each the ids of all, and the segments tie themselves to
 * their neighbours two frames later. A segment that finds itself without links sets the shared
 * gone flag on every member. Segments answer by fading out; each peg answers by starting alarm 1,
 * which times its particles, caption fade and own removal. Members know each other by id, since
 * they vanish at different times.
 */
#include "world/objective_tape.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "common/global.h"
#include "common/helpers.h"
#include "common/sprite_info.h"
#include "platform/gfx/renderer.h"
#include "platform/physics/world.h"
#include "platform/platform.h"
#include "world/character.h"
#include "world/world_common.h"

namespace {

constexpr double kPi = std::numbers::pi;

std::string upper(std::string s) {
  // The cast matters: std::toupper is undefined for negative values, which a plain char can hold
  // for bytes above 127.
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

double roomWidth() { return plat::rt().room.width; }

// The player's character when it and its body exist.
const obj_character* playerWithBody() {
  const obj_character* p = plat::rt().first<obj_character>();
  return p && p->bodyMade() ? p : nullptr;
}

struct Point {
  double x, y;
};

// A point of a segment's box, (lx, ly) from its centre, turned with it (clockwise on screen).
Point turned(double cx, double cy, double rot, double lx, double ly) {
  // With y growing downward this turns clockwise: at rot 90 the offset (64, 0) becomes (0, 64), so
  // the right end points down.
  const double r = rot * kPi / 180, c = std::cos(r), s = std::sin(r);
  return {cx + lx * c - ly * s, cy + lx * s + ly * c};
}

}  // namespace

// ---- squash pulse --------------------------------------------------------------------------

void scr_squish_animation_init(SquishState& s, double size) {
  // Leaves the pulse at rest; it runs once the owner sets colAnim to 1.
  s.colAnimSin = 0;
  s.colAnimX = 0;
  s.colAnimY = 0;
  s.colSizeDef = s.colSize = size;
  s.colAnim = 0;
}

void scr_squish_animation_step(SquishState& s) {
  if (s.colAnim != 1) return;
  s.colAnimSin += kPi / 8;
  // The strength shrinks before it is used, so a pulse of 0.2 starts with 0.18: the first step
  // gives about +0.069 in x and -0.069 in y. The half-turn between the two sines makes one axis
  // stretch while the other squashes.
  s.colSize *= 0.9;
  s.colAnimX = std::sin(s.colAnimSin) * s.colSize;
  s.colAnimY = std::sin(s.colAnimSin + kPi) * s.colSize;
  // A little slack: sixteen steps of pi/8 land on 4 pi only up to rounding.
  if (s.colAnimSin >= 4 * kPi - 1e-9) {
    s.colAnimSin = 0;
    s.colAnim = 0;
    // The strength is restored so that the next pulse starts as strong as this one did.
    s.colSize = s.colSizeDef;
  }
}

// ---- members -------------------------------------------------------------------------------

void obj_objective_tape_member::breakTape() {
  // Members already destroyed are skipped by the lookup, so this can be called again at any stage
  // of the fade.
  for (int m : indice)
    if (auto* member = plat::rt().find<obj_objective_tape_member>(m)) member->gone = 1;
}

// ---- building ------------------------------------------------------------------------------

void scr_objective_ribbon_create(double x, double y, const std::string& text, int kind) {
  auto& r = plat::rt();
  const double P = sprites::width("spr_objective_peg");
  const double S = sprites::width("spr_objective_ribbon");
  std::vector<obj_objective_tape_member*> members;

  auto* left = r.create<obj_objective_peg>(x, y, -500);
  left->textDisplay = text;
  members.push_back(left);
  x += P - 150;
  obj_objective_ribbon* last = nullptr;
  for (int k = 1; k <= 13; ++k) {
    auto* seg = r.create<obj_objective_ribbon>(x, y, -5);
    // The back of the list is still the previous member here, so this must come before the push;
    // the first segment gets the left peg.
    seg->otherId = members.back()->id;
    members.push_back(seg);
    last = seg;
    // Segments are set 150 px closer than their picture is wide; the last step goes to the
    // segment's right end, where the right peg stands.
    x += k < 13 ? S - 150 : S / 2;
  }
  auto* right = r.create<obj_objective_peg>(x, y, -500);
  right->textDisplay = text;
  members.push_back(right);

  // The ids can be handed out only after the last member exists, because each member's list names
  // all fifteen.
  std::vector<int> ids;
  for (auto* m : members) ids.push_back(m->id);
  for (auto* m : members) {
    m->indice = ids;
    m->indices = static_cast<int>(ids.size());
    m->function = kind;
  }
  // Must be set before the segment's alarms reach makeJoints, or the right end would stay untied.
  last->otherId2 = right->id;
}

// ---- peg -----------------------------------------------------------------------------------

void obj_objective_peg::onCreate() {
  textDisplay = "NICE JOB!";
  gone = 0;
  fadeOutAlpha = 1;
  scaleSetter = 1;
  scr_squish_animation_init(*this, 0.2);
  depth = -500;
  // Waiting for the alarm lets the builder replace the default caption first; the alarm measures
  // the final text.
  alarm[0] = 1;
  if (auto* w = world::physics()) {
    plat::physics::FixtureDef def;
    def.shape = plat::physics::Shape::circle(32);
    def.density = 0;
    def.restitution = 0;
    def.friction = 0.95;
    def.linearDamping = 1;
    def.angularDamping = 0.005;
    w->bindFixture(*this, def);
  }
}

bool obj_objective_peg::rightOfMiddle() const { return x > roomWidth() / 2; }

void obj_objective_peg::makeParticles() {
  auto* g = world::gfx();
  if (!g) return;
  auto& p = g->particles();
  partSystem = p.systemCreate();
  p.systemDepth(partSystem, -4);
  partType = p.typeCreate();
  p.typeLife(partType, 120, 140);
  p.typeAlpha3(partType, 1, 1, 0);
  p.typeSprite(partType, world::sprite("spr_jump_puff"), false, false, false);
  p.typeOrientation(partType, 0, 360, 0, 0, false);
  p.typeSpeed(partType, 50, 90, -3, 0);
  p.typeGravity(partType, 1.5, 270);
  p.typeBlend(partType, true);
  // Toward the middle of the room from either edge.
  if (rightOfMiddle()) p.typeDirection(partType, 130, 160, 0, 0);
  else p.typeDirection(partType, 20, 50, 0, 0);
}

void obj_objective_peg::onAlarm(int index) {
  if (index == 0) {
    makeParticles();
    // The caption is drawn in capitals, the only letters its font has.
    const auto* g = world::gfx();
    const double w = g ? g->stringWidth(upper(textDisplay), global.outlineFont) : 0;
    // Shrinks a caption that is too wide and never enlarges one: in a room 1080 wide, a text of
    // 1420 gets 1065 / 1420 = 0.75. A width of 0, or no renderer, gives 1 and avoids a division by
    // zero.
    scaleSetter = w > 0 ? std::min((roomWidth() - 15) / w, 1.0) : 1;
  } else if (index == 1) {
    plat::rt().destroy(this);
  }
}

void obj_objective_peg::onUpdate() {
  // Runs once per peg: the alarm started below blocks a second burst, and when it ends it destroys
  // the peg. Its 140 frames match the longest particle life, which matters because destroying the
  // peg frees its particle system.
  if (gone == 1 && !(alarm[1] > 0)) {
    if (auto* g = world::gfx(); g && partSystem >= 0) {
      if (rightOfMiddle()) g->particles().create(partSystem, roomWidth() + 10, y, partType, kCelebrationParticles);
      else g->particles().create(partSystem, -10, y, partType, kCelebrationParticles);
    }
    // Both pegs get here, so one of them is picked to keep the sound from doubling.
    if (rightOfMiddle()) world::playSound("snd_new_highscore", 75);
    alarm[1] = kCelebrationFrames;
    colAnim = 1;
  }
  // The caption's opacity follows the time left: 140 gives 1, 70 gives 0.5.
  if (alarm[1] > 0) fadeOutAlpha = alarm[1] / static_cast<double>(kCelebrationFrames);
  scr_squish_animation_step(*this);
}

void obj_objective_peg::onDraw() {
  if (auto* g = world::gfx()) g->drawSprite(world::sprite("spr_objective_peg"), 0, x, y);
}

void obj_objective_peg::onDrawEnd() {
  auto* g = world::gfx();
  // Only the left peg draws, and only during the celebration, so the shared caption appears once.
  if (!g || !(alarm[1] > 0) || rightOfMiddle()) return;
  const std::string caps = upper(textDisplay);
  const double W = roomWidth();
  format(2, 2, 0x00FFFF, global.outlineFont);
  g->setAlpha(fadeOutAlpha);
  const double w = g->stringWidth(caps) * (1 + colAnimX) * scaleSetter;
  // A second limit on the width at this moment of the pulse, since a stretch can exceed what
  // scaleSetter allowed. A width of 1065 in a room of 1080 gives 1040 / 1065, about 0.977. It
  // multiplies both axes, so the squash keeps its proportions.
  const double m = w > 0 ? std::min((W - 40) / w, 1.0) : 1;
  g->drawTextTransformed(W / 2, y - 200, caps, (1 + colAnimX) * scaleSetter * m, (1 + colAnimY) * scaleSetter * m, 0);
  g->setAlpha(1);
}

void obj_objective_peg::onDestroy() { world::freeParticles(partSystem, partType); }
void obj_objective_peg::onRoomEnd() { world::freeParticles(partSystem, partType); }

// ---- segment -------------------------------------------------------------------------------

void obj_objective_ribbon::onCreate() {
  otherId2 = -1;
  ropeJoint1 = ropeJoint2 = -1;
  gone = 0;
  image_alpha = 1;
  alarm[0] = 1;
  if (auto* w = world::physics()) {
    plat::physics::FixtureDef def;
    def.shape = plat::physics::Shape::box(kHalfWidth, kHalfHeight);
    def.density = 0.2;
    def.restitution = 0;
    def.friction = 0.95;
    def.linearDamping = 1;
    def.angularDamping = 0.005;
    w->bindFixture(*this, def);
  }
}

void obj_objective_ribbon::makeJoints() {
  // Set even if no joint can be made. From then on a segment with both joint ids at -1 counts as
  // torn, while before it onUpdate does nothing.
  jointsMade_ = true;
  auto* w = world::physics();
  if (!w) return;
  const double half = sprites::width("spr_objective_ribbon") / 2;
  // Both anchors are the same room point, the segment's left end, so the link starts slack and
  // lets the two bodies part by kRopeLength.
  if (plat::rt().exists(otherId))
    ropeJoint1 = w->createRopeJoint(id, otherId, x - half, y, x - half, y, kRopeLength, true);
  if (otherId2 != -1 && plat::rt().exists(otherId2))
    ropeJoint2 = w->createRopeJoint(id, otherId2, x + half, y, x + half, y, kRopeLength, true);
}

void obj_objective_ribbon::onAlarm(int index) {
  // Alarm 1 is counted down in this same pass: 2 makes it run next frame, two frames after
  // the segment was made.
  if (index == 0) alarm[1] = 2;
  else if (index == 1) makeJoints();
  else if (index == 2) gone = 1;
}

double obj_objective_ribbon::reaction(int joint) const {
  const auto* w = world::physics();
  return w && joint != -1 ? std::abs(w->jointReactionForce(joint).y) / kReactionUnit : 0;
}

void obj_objective_ribbon::forgetLostJoints() {
  const auto* w = world::physics();
  // A joint disappears along with either of its bodies. Clearing the id first keeps onUpdate from
  // reading or destroying a joint that no longer exists.
  if (ropeJoint1 != -1 && !(w && w->jointExists(ropeJoint1))) ropeJoint1 = -1;
  if (ropeJoint2 != -1 && !(w && w->jointExists(ropeJoint2))) ropeJoint2 = -1;
}

void obj_objective_ribbon::onUpdate() {
  if (!jointsMade_) return;
  forgetLostJoints();
  // All segments but the last have a single link, so losing it is enough; the last must lose both.
  // breakTape sets gone everywhere, so only the first torn segment to update enters here.
  if (ropeJoint1 == -1 && ropeJoint2 == -1 && gone == 0 && !(alarm[2] > 0)) {
    alarm[2] = kBreakWait;
    breakTape();
  }
  // The segment that noticed the tear holds for kBreakWait frames; the others have no alarm 2
  // running and fade at once, in about 40 updates.
  if (gone == 1 && !(alarm[2] > 0)) {
    image_alpha -= kFadeStep;
    if (image_alpha <= 0) {
      plat::rt().destroy(this);
      return;
    }
  }
  if (gone == 0) {
    // Without a player's body no link is cut, not even by a strong pull.
    if (const obj_character* p = playerWithBody()) {
      auto* w = world::physics();
      const bool above = p->y < y - kBreakRise;
      for (int* joint : {&ropeJoint1, &ropeJoint2}) {
        if (*joint == -1) continue;
        // With the segment at y 1000 the player must be above 850; otherwise a reaction of 2000
        // newtons or more is needed. The tear itself is noticed in the next update, as that test
        // comes earlier.
        if (reaction(*joint) >= kBreakReaction || above) {
          if (w) w->destroyJoint(*joint);
          *joint = -1;
        }
      }
    }
  }
}

void obj_objective_ribbon::onDraw() {
  auto* g = world::gfx();
  if (!g) return;
  auto& r = plat::rt();
  const auto* w = world::physics();
  const double rot = w && w->hasBody(id) ? w->rotation(id) : 0;
  auto own = [&](double lx, double ly) { return turned(x, y, rot, lx, ly); };
  auto linked = [&](int joint) { return joint != -1 && w && w->jointExists(joint); };

  Point ul = own(-kHalfWidth, -kHalfHeight), ll = own(-kHalfWidth, kHalfHeight);
  Point ur = own(kHalfWidth, -kHalfHeight), lr = own(kHalfWidth, kHalfHeight);
  // While the link holds, the left edge is taken from the neighbour's right edge, which hides the
  // gap the slack joint allows. Once it is cut, the segment is drawn with its own corners.
  if (linked(ropeJoint1)) {
    if (const auto* seg = r.find<obj_objective_ribbon>(otherId)) {
      const double orot = w->hasBody(seg->id) ? w->rotation(seg->id) : 0;
      ul = turned(seg->x, seg->y, orot, kHalfWidth, -kHalfHeight);
      ll = turned(seg->x, seg->y, orot, kHalfWidth, kHalfHeight);
    } else if (const auto* peg = r.find<obj_objective_peg>(otherId)) {
      // At a peg the ribbon narrows to an edge 20 px high at the peg's centre.
      ul = {peg->x, peg->y - 10};
      ll = {peg->x, peg->y + 10};
    }
  }
  if (otherId2 != -1 && linked(ropeJoint2)) {
    if (const auto* peg = r.find<obj_objective_peg>(otherId2)) {
      ur = {peg->x, peg->y - 10};
      lr = {peg->x, peg->y + 10};
    }
  }
  g->drawSpritePos(world::sprite("spr_objective_ribbon"), 0, ul.x, ul.y, ur.x, ur.y, lr.x, lr.y, ll.x, ll.y,
                   image_alpha);
  const double edge = std::hypot(lr.x - ur.x, lr.y - ur.y);
  // The knot shrinks as the right edge grows: a free edge of 30 px gives about 0.57, the 20 px
  // edge at a peg about 0.71.
  const double knot = 1 - 0.01445 * edge;
  g->drawSpriteExt(world::sprite("spr_objective_ribbon_knot"), 0, (ur.x + lr.x) / 2, (ur.y + lr.y) / 2, knot, knot,
                   -rot, plat::gfx::c_white, image_alpha);
}

// Losing a segment by any route breaks the whole tape, not just a cut link.
void obj_objective_ribbon::onDestroy() { breakTape(); }
