// The guide's drawing: the end zone's light rays under the character, the speech box over
// everything in the world, and the spirit's burst.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/gfx/renderer.h"
#include "platform/platform.h"
#include "tutorial/obj_character_tutorial.h"
#include "tutorial/tracks.h"
#include "world/world_common.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Where each end zone's rays stand: the two tinted side rays, the central ray and its width.
struct RayPlace {
  int part;
  double x1, x2, s;
};
constexpr RayPlace kRays[] = {{2, 115, 120, 0.56}, {5, 401, 406, 0.87}, {8, 377, 378, 0.88}};

// Null tells drawRays that the part has no rays.
const RayPlace* raysOf(int part) {
  for (const RayPlace& r : kRays)
    if (r.part == part) return &r;
  return nullptr;
}

}  // namespace

void obj_character_tutorial::onDraw() {
  // Rays come before the base's drawing so that the character stands in front of them.
  if (isGuide()) {
    if (const obj_ctrl* c = world::ctrl()) drawRays(*c);
  }
  obj_character_parent::onDraw();
}

void obj_character_tutorial::drawRays(const obj_ctrl& c) {
  const RayPlace* place = raysOf(tutorialPart);
  // Nothing is drawn on this path; the alpha just runs down, so the next zone's rays fade in from
  // about 0 instead of appearing at full strength.
  if (!place || drawSetY == -1) {
    if (tutorialGodRayAlpha > 0) tutorialGodRayAlpha -= 0.05;
    return;
  }
  // In part 2 the rays wait until the lesson is almost over.
  if (tutorialPart != 2 || c.fullScreenTutorialPart > 10)
    tutorialGodRayAlpha = std::min(1.0, tutorialGodRayAlpha + 0.05);
  // One swing takes 120 frames. With s between -15 and 15, the side rays turn between 30 and 60
  // degrees, mirrored to each other.
  sinGods += kPi / 60;
  const double s = 15 * std::sin(sinGods);
  auto* g = world::gfx();
  if (!g) return;
  // endZone can push the stored alpha below 0, so the drawn value is clamped apart from it.
  const double alpha = std::clamp(tutorialGodRayAlpha, 0.0, 1.0);
  const int side = world::sprite("spr_godrays"), centre = world::sprite("spr_god_ray_tutorial");
  g->drawSpriteExt(side, 0, place->x1, drawSetY + 28, 0.25, 0.4, 45 + s, godrayColor, alpha);
  g->drawSpriteExt(side, 0, place->x1, drawSetY + 28, 0.25, 0.4, -45 - s, godrayColor, alpha);
  g->drawSpriteExt(centre, 0, place->x2, drawSetY, place->s, 1 + tutorialGodRaySin, 0,
                   plat::gfx::c_white, alpha);
  if (tutorialPart == 2) {
    g->drawSpriteExt(world::sprite("spr_tutorial_text_your_turn"), 0, plat::rt().room.width / 2,
                     c.viewY + 72, 1, 1, 0, plat::gfx::c_white, alpha);
  } else if (tutorialPart == 5) {
    // The arrow pulses over 160 frames: at k = 1 it is scaled 0.952 by 1.134, at k = -1 1.048 by
    // 0.866, so it narrows as it stretches.
    const double k = std::sin(sinArrows);
    g->drawSpriteExt(world::sprite("spr_tutorial_arrow"), 0, 114, tutorial::anchor() - 1530,
                     1 - 0.048 * k, 1 + 0.134 * k, -45, plat::gfx::c_white, alpha);
    sinArrows += kPi / 80;
  }
}

void obj_character_tutorial::onDrawEnd() {
  obj_character_parent::onDrawEnd();
  auto* g = world::gfx();
  if (!g) return;
  // The burst's system has automatic drawing switched off, so without this call it would not
  // appear.
  if (partSystemSpirit >= 0) g->partDraw(partSystemSpirit);
  if (!isCopy()) drawSpeech();
}

// Frame, text and overlay share one place and one alpha, so they fade as a single picture; the
// overlay must come last to lie over the text. Text 0 draws no box at all, whatever alphaBox
// holds.
void obj_character_tutorial::drawSpeech() {
  auto* g = world::gfx();
  if (!g || totalStringDisplay == 0 || alphaBox <= 0) return;
  const int box = world::sprite("spr_chatbox");
  const double bx = x + 60, by = y - g->spriteHeight(box) - 80;
  const double a = std::min(alphaBox, 1.0);
  g->drawSpriteExt(box, 0, bx, by, 1, 1, 0, plat::gfx::c_white, a);
  g->drawSpriteExt(tutorial::speechPicture(totalStringDisplay), 0, bx, by, 1, 1, 0,
                   plat::gfx::c_white, a);
  g->drawSpriteExt(world::sprite("spr_chatbox_overlay"), 0, bx, by, 1, 1, 0, plat::gfx::c_white, a);
}
