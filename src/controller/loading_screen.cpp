#include "controller/loading_screen.h"

#include <string>
#include <vector>

#include "common/sprite_info.h"
#include "controller/obj_ctrl.h"
#include "controller/screen_helpers.h"
#include "platform/assets/registry.h"
#include "platform/gfx/renderer.h"
#include "platform/platform.h"
#include "profile/outfits.h"
#include "profile/save_map.h"

namespace {

using screen::approach;
using screen::gfx;

constexpr int kCaptions = 25, kTips = 13;
constexpr int kCharacterW = 700, kCharacterH = 900;

void dropCharacterPicture(obj_ctrl& c) {
  if (c.loadingScreenCharacterSprite >= 0)
    if (auto* g = gfx()) g->spriteDelete(c.loadingScreenCharacterSprite);
  c.loadingScreenCharacterSprite = -1;
}

// preset -1: one of the twelve at random.
void dress(obj_ctrl& c, int preset) {
  if (preset == -1) preset = static_cast<int>(c.loadingScreenRandom.irandom(11));
  const plat::files::ValueMap outfit = scr_return_random_outfit(preset);
  c.loadingScreenCharacterIndex = static_cast<int>(scr_ds_check(outfit, "StartingIndex", 0));
  c.loadingScreenCharacterMask = static_cast<int>(scr_ds_check(outfit, "Mask", -1));
  c.loadingScreenCharacterClothing = static_cast<int>(scr_ds_check(outfit, "Clothing", 0));
  c.loadingScreenCharacterBelt = static_cast<int>(scr_ds_check(outfit, "Belt", 0));
}

void showFrame(obj_ctrl& c) {
  plat::Random& rng = c.loadingScreenRandom;
  // 1. Every showing gets its own caption offset and tip; the start-up screen its caption.
  if (c.loadingScreenIndex == 0) {
    c.loadingScreenTextTopOffset = static_cast<int>(rng.irandomRange(1, kCaptions));
    c.loadingScreenTextBelow = static_cast<int>(rng.irandomRange(1, kTips));
    if (c.loadingScreenBeginGame == 1)
      c.loadingScreenTextTop = static_cast<int>(rng.irandomRange(1, kCaptions));
  }
  // 2. Start-up captions flick past every 5 frames and rest on one whose code plus the
  // offset is a multiple of 8 until the next multiple of 265 frames.
  if (c.loadingScreenBeginGame == 1) {
    const int period = (c.loadingScreenTextTop + c.loadingScreenTextTopOffset) % 8 == 0 ? 265 : 5;
    if (c.loadingScreenIndex % period == 0 && ++c.loadingScreenTextTop > kCaptions)
      c.loadingScreenTextTop = 1;
  }
  // 3.
  ++c.loadingScreenIndex;
  // 4. The character grows in, turns slowly for half a turn, spins the other half fast and
  // comes round in the next preset.
  double& sx = c.loadingScreenCharacterScaleX;
  double& sy = c.loadingScreenCharacterScaleY;
  double& rot = c.loadingScreenCharacterRotation;
  if (sx < 0.8) sx = approach(sx, 0.4, 0.05);
  if (sy < 0.7) sy = approach(sy, 0.35, 0.05);
  if (rot >= 180) {
    rot += 10;
    sx = approach(sx, 0.75, 0.05);
    sy = approach(sy, 0.75, 0.05);
    if (rot >= 360) {
      rot -= 360;
      dropCharacterPicture(c);
      dress(c, c.loadingScreenCharacterIndex + 1);
    }
  } else {
    rot += 1;
    sx = approach(sx, 0.4, 0.01);
    sy = approach(sy, 0.35, 0.02);
  }
}

// The loaded copy becomes the profile in one atomic replace, marked as trusted so the next
// game start keeps it; a copy that cannot be written leaves the old profile as it was.
bool applyLoadedProfile(obj_ctrl& c) {
  if (!c.loadingScreenMap) return false;
  plat::files::ValueMap loaded = std::move(*c.loadingScreenMap);
  c.loadingScreenMap.reset();
  loaded[ds::kGameVerified] = 1.0;
  DsMap map;
  map.edit() = std::move(loaded);
  if (!map.save()) return false;
  // Durable before the restart; a flush that fails is retried by the frame loop.
  if (plat::files::Files* f = plat::sys().files) f->flush(ds::kGameFile);
  c.loadingScreenApplied = 1;
  plat::rt().gameRestart();
  return true;
}

// Gone, the screen gives back the pictures only it shows: its background and its captions.
void releaseScreenPictures() {
  std::vector<std::string> names{"spr_loading_screen_background", "spr_loading_text", "spr_loading_screen_protip"};
  for (int i = 1; i <= kCaptions; ++i) names.push_back("spr_loading_text_" + std::to_string(i));
  for (int i = 1; i <= kTips; ++i) names.push_back("spr_loading_tip_" + std::to_string(i));
  screen::releasePictures(names);
}

void closingFrame(obj_ctrl& c) {
  c.loadingScreenCharacterRotation += 10;
  c.loadingScreenCharacterScaleX -= 0.08;
  c.loadingScreenCharacterScaleY -= 0.08;
  if (c.loadingScreenCharacterScaleX > 0 || c.loadingScreenCharacterScaleY > 0) return;
  dropCharacterPicture(c);
  releaseScreenPictures();
  // The caption as the character vanishes decides: only a successful load is applied.
  if (c.loadingScreenTextTop == loading::kLoadSucceeded) applyLoadedProfile(c);
  scr_init_loading_screen(c);
}

void makeCharacterPicture(obj_ctrl& c, plat::gfx::Renderer& g) {
  const int surf = g.surfaceCreateForScreen(kCharacterW, kCharacterH);
  if (!g.surfaceSetTarget(surf)) return;
  g.drawClear(plat::gfx::c_black, 0);
  const double x = kCharacterW / 2.0, y = kCharacterH / 2.0;
  outfit::drawFigure(x, y, 1, 1, c.loadingScreenCharacterMask, 1, c.loadingScreenCharacterClothing,
                     c.loadingScreenCharacterBelt);
  g.surfaceResetTarget();
  c.loadingScreenCharacterSprite =
      g.spriteCreateFromSurface(surf, 0, 0, kCharacterW, kCharacterH, kCharacterW / 2, kCharacterH / 2);
  g.surfaceFree(surf);
  // The picture holds the outfit now: its belt, clothes and mask (each outfit's own; the body
  // and the face are everyone's) are loaded again only if something draws them.
  std::vector<int> parts;
  for (int part : {scr_return_belt(c.loadingScreenCharacterBelt), scr_return_clothing(c.loadingScreenCharacterClothing),
                   scr_return_mask(c.loadingScreenCharacterMask)})
    if (part >= 0) parts.push_back(part);
  if (!parts.empty()) g.releaseTextures(parts);
}

void drawIfExists(plat::gfx::Renderer& g, const std::string& name, double x, double y) {
  const plat::assets::Registry* reg = plat::sys().assets;
  if (!reg || !reg->hasSprite(name)) return;
  g.drawSpriteExt(g.sprite(name), 0, x, y, 1, 1, 0, plat::gfx::c_white, 1);
}

}  // namespace

void scr_loading_screen_seed(obj_ctrl& c) {
  c.loadingScreenRandom.setSeed(plat::rt().rng.seed() ^ 0x9e3779b97f4a7c15ULL);
}

void scr_init_loading_screen(obj_ctrl& c) {
  c.loadingScreen = 0;
  c.loadingScreenGone = 0;
  c.loadingScreenTextTop = 0;
  c.loadingScreenTextBelow = 0;
  c.loadingScreenBeginGame = 0;
  c.loadingScreenIndex = 0;
  c.loadingScreenCharacterScaleX = c.loadingScreenCharacterScaleY = 0;
  c.loadingScreenCharacterRotation = 0;
  dropCharacterPicture(c);
  c.loadingScreenMap.reset();
  dress(c, -1);
}

void scr_loading_screen_close(obj_ctrl& c) {
  if (c.loadingScreen == 1) c.loadingScreenGone = 1;
}

void scr_loading_screen_open(obj_ctrl& c, int caption) {
  c.loadingScreen = 1;
  c.loadingScreenTextTop = caption;
  c.loadingScreenTextBelow = 0;
}

void scr_loading_screen_update(obj_ctrl& c) {
  if (c.loadingScreen != 1) return;
  if (c.loadingScreenGone == 0)
    showFrame(c);
  else
    closingFrame(c);
}

void scr_loading_screen_draw_gui(obj_ctrl& c) {
  plat::gfx::Renderer* g = gfx();
  if (!g || c.loadingScreen != 1) return;
  const double gw = g->guiWidth(), gh = g->guiHeight();
  g->drawSpriteStretched(g->sprite("spr_loading_screen_background"), 0, 0, 0, gw, gh);
  if (c.loadingScreenCharacterSprite < 0 || !g->spriteExists(c.loadingScreenCharacterSprite))
    makeCharacterPicture(c, *g);
  if (c.loadingScreenCharacterSprite >= 0)
    g->drawSpriteExt(c.loadingScreenCharacterSprite, 0, gw / 2, gh / 2, c.loadingScreenCharacterScaleX,
                     c.loadingScreenCharacterScaleY, c.loadingScreenCharacterRotation, plat::gfx::c_white, 1);
  const double headingY = 220, boardY = gh - 260;
  drawIfExists(*g, "spr_loading_text", gw / 2, headingY);
  drawIfExists(*g, "spr_loading_screen_protip", gw / 2, boardY);
  drawIfExists(*g, "spr_loading_text_" + std::to_string(c.loadingScreenTextTop), gw / 2,
               headingY + sprites::height("spr_loading_text"));
  drawIfExists(*g, "spr_loading_tip_" + std::to_string(c.loadingScreenTextBelow), gw / 2,
               boardY + sprites::height("spr_loading_screen_protip"));
}

void scr_loading_screen_free(obj_ctrl& c) {
  dropCharacterPicture(c);
  c.loadingScreenMap.reset();
}
