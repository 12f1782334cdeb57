/*
 * Turns outfit ids into registry pictures and draws a character from them in layers. The id
 * lookups give -1 when there is no picture to use, and the drawing code then picks a fallback or
 * leaves the layer out. Figures go through drawFigure, which draws the dressed body first and then
 * the face over it when no mask is worn. Drawing does nothing without a renderer.
 */
#include "profile/outfits.h"

#include <cmath>
#include <numbers>
#include <string>

#include "common/global.h"
#include "platform/assets/registry.h"
#include "platform/gfx/renderer.h"
#include "platform/platform.h"

namespace {

int lookup(const char* stem, int id, int count) {
  // The range test comes first, so -1 (nothing worn) never becomes a picture name; belt id 3 asks
  // for "spr_belt_3".
  if (id < 0 || id >= count) return -1;
  auto* reg = plat::sys().assets;
  if (!reg) return -1;
  return reg->sprite(std::string(stem) + std::to_string(id));
}

int named(const char* name) {
  auto* reg = plat::sys().assets;
  return reg ? reg->sprite(name) : -1;
}

}  // namespace

int scr_return_clothing(int id) { return lookup("spr_clothes_", id, kClothingCount); }
int scr_return_mask(int id) { return lookup("spr_mask_", id, kMaskCount); }
int scr_return_belt(int id) { return lookup("spr_belt_", id, kBeltCount); }

plat::files::ValueMap scr_return_random_outfit(int index) {
  if (index == -1) index = static_cast<int>(plat::rt().rng.irandomRange(0, 11));
  while (index > 11) index -= 12;
  const OutfitPreset& p = kOutfitPresets[static_cast<std::size_t>(index < 0 ? 0 : index)];
  plat::files::ValueMap m;
  m["StartingIndex"] = static_cast<double>(index);
  m["Clothing"] = static_cast<double>(p.clothing);
  m["Mask"] = static_cast<double>(p.mask);
  m["Belt"] = static_cast<double>(p.belt);
  return m;
}

void scr_draw_character(double x, double y, double sx, double sy, int mask, double alpha, int clothing, int belt,
                        double, double) {
  auto* g = plat::sys().gfx;
  if (!g) return;
  const int body = g->sprite("spr_character");
  const double ox = g->spriteXOrigin(body), oy = g->spriteYOrigin(body), h = g->spriteHeight(body);
  const auto white = plat::gfx::c_white;
  g->drawSpriteExt(body, 0, x, y, sx, sy, 0, white, alpha);

  int beltSpr = scr_return_belt(belt);
  if (beltSpr < 0) beltSpr = named("spr_belt_basic_red");
  // Body origin and offsets are scaled before use, so the belt stays 59 body pixels below the
  // body's top edge at any scale.
  g->drawSpriteExt(beltSpr, 0, x - ox * sx, y - oy * sy + 59 * sy, sx, sy, 0, white, alpha);

  int clothSpr = scr_return_clothing(clothing);
  if (clothSpr < 0) clothSpr = named("spr_clothes_standard");
  // Placed at the body's bottom edge: with y 300, origin 100, height 200 and scale 0.5, that is
  // 300 - 50 + 100 = 350.
  g->drawSpriteExt(clothSpr, 0, x, y - oy * sy + h * sy, sx, sy, 0, white, alpha);

  const int maskSpr = scr_return_mask(mask);
  // Unlike belt and clothing, a mask has no fallback picture.
  if (maskSpr >= 0) g->drawSpriteExt(maskSpr, 0, x, y + 70 * sy, sx, sy, 0, white, alpha);
}

void scr_draw_character_face(double x, double y, double frame, double sx, double sy, double angle, double alpha) {
  auto* g = plat::sys().gfx;
  if (!g) return;
  // The face sits on an arc around (x, y), so turning it also moves it. At angle 0 and scale 1 the
  // offset is about 40 right and 64 down; y subtracts the sine because screen y grows downward.
  const double a = (angle - 58) * std::numbers::pi / 180;
  const double dx = 75 + 74 * (sx - 1), dy = 75 + 74 * (sy - 1);
  g->drawSpriteExt(g->sprite("spr_face"), frame, x + dx * std::cos(a), y - dy * std::sin(a),
                   global.setCharacterScale * sx, global.setCharacterScale * sy, angle, plat::gfx::c_white, alpha);
}

namespace outfit {

void drawFigure(double x, double y, double sx, double sy, int mask, double alpha, int clothing, int belt,
                Face face) {
  scr_draw_character(x, y, sx, sy, mask, alpha, clothing, belt);
  // Only a mask id of exactly -1 brings the face.
  if (mask == -1) drawFace(x, y, face.frame, sx, sy, face.angle, face.alpha < 0 ? alpha : face.alpha);
}

void drawFace(double x, double y, double frame, double sx, double sy, double angle, double alpha) {
  // The callee multiplies by setCharacterScale again, so the face ends up at sx, sy, while its
  // offset follows the ratio: a body at 0.6 with a set scale of 0.6 gives 1. The set scale must
  // not be zero.
  scr_draw_character_face(x, y, frame, sx / global.setCharacterScale, sy / global.setCharacterScale, angle, alpha);
}

}  // namespace outfit
