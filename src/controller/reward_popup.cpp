/*
 * Shows one or two pictures on a sliding panel until the close button acts. Opening fills the
 * shared fields in obj_ctrl, each update shrinks the slide offset and steps the button, and the
 * draw pass adds that offset to what it paints. Update and draw do nothing unless
 * purchaseConfirmation is 1, so that field alone opens and closes the popup.
 */
#include "controller/reward_popup.h"

#include <algorithm>

#include "controller/backdrop.h"
#include "controller/obj_ctrl.h"
#include "controller/screen_helpers.h"
#include "platform/assets/registry.h"
#include "platform/gfx/renderer.h"
#include "platform/platform.h"

namespace {

using screen::guiH;
using screen::guiW;

constexpr const char* kPanel = "spr_store_popup_wood";
constexpr const char* kClose = "spr_store_unequip";
constexpr double kFitW = 256, kFitH = 380;
constexpr double kCaptionDy = 330;  // caption above the picture, the bought line below it
constexpr double kPairDx = 150;     // two pictures stand this far left and right of the middle

const plat::assets::SpriteInfo* info(int picture) {
  const plat::assets::Registry* a = plat::sys().assets;
  return a ? a->spriteInfo(picture) : nullptr;
}

bool exists(int picture) {
  // When a renderer runs, its answer is final; the registry is asked only without one.
  if (plat::gfx::Renderer* g = plat::sys().gfx) return g->spriteExists(picture);
  return info(picture) != nullptr;
}


void placeExit(obj_ctrl& c) {
  const plat::assets::Registry* a = plat::sys().assets;
  const plat::assets::SpriteInfo* s = a ? a->spriteInfo(a->sprite(kClose)) : nullptr;
  const double w = s ? s->width : 0, h = s ? s->height : 0;
  // The box is the picture's full size, twice what is drawn, and does not slide.
  c.purchaseConfirmationExit.move(guiW() / 2 - 460, guiH() / 2 - 345, w, h);
}

// A picture scaled by s, centred on (cx, cy) whatever its origin.
void drawCentred(plat::gfx::Renderer& g, int picture, double cx, double cy, double s) {
  const double w = g.spriteWidth(picture), h = g.spriteHeight(picture);
  // The shift is the scaled distance from the picture's origin to its centre: 200 wide with origin
  // 0 at scale 0.5 is drawn at cx - 50, and a centred origin needs no shift.
  const double x = cx - (w / 2 - g.spriteXOrigin(picture)) * s;
  const double y = cy - (h / 2 - g.spriteYOrigin(picture)) * s;
  g.drawSpriteExt(picture, 0, x, y, s, s, 0, plat::gfx::c_white, 1);
}

}  // namespace

double scr_purchase_confirmation_fit(int picture) {
  double w = 0, h = 0;
  if (plat::gfx::Renderer* g = plat::sys().gfx) {
    w = g->spriteWidth(picture);
    h = g->spriteHeight(picture);
  } else if (const auto* s = info(picture)) {
    w = s->width;
    h = s->height;
  }
  // Starting from 1 keeps small pictures at their own size, and the tighter limit wins: 512 x 400
  // gives 0.95 by height and 0.5 by width, so 0.5. A side of 0 is passed over to avoid dividing by
  // it.
  double s = 1;
  if (h > 0) s = std::min(s, kFitH / h);
  if (w > 0) s = std::min(s, kFitW / w);
  return s;
}

void scr_purchase_confirmation_reset(obj_ctrl& c) {
  c.purchaseConfirmation = 0;
  c.purchaseConfirmationIsReward = 0;
  c.purchaseConfirmationNum = 1;
  c.purchaseConfirmationItem1 = c.purchaseConfirmationItem2 = -1;
  c.purchaseConfirmationYOffset = 0;
  placeExit(c);
}

void scr_purchase_confirmation_popup_init(obj_ctrl& c, int picture, int second, int reward) {
  // This test comes before any field changes, so a popup already open stays as it was.
  if (!exists(picture)) return;
  c.purchaseConfirmationYOffset = guiH();
  c.purchaseConfirmation = 1;
  c.purchaseConfirmationIsReward = reward;
  if (c.gameState == 0) scr_launch_settings();
  c.purchaseConfirmationItem1 = picture;
  // The second picture is not checked here; if it does not exist, the draw pass leaves its place
  // empty and the first still stands left of the middle.
  c.purchaseConfirmationItem2 = second;
  c.purchaseConfirmationNum = second == -1 ? 1 : 2;
  placeExit(c);
}

void scr_purchase_confirmation_update(obj_ctrl& c) {
  if (c.purchaseConfirmation != 1) return;
  // The offset shrinks by a factor, not a fixed step: with a factor of 0.8, 1920 becomes 1536 and
  // then 1228.8.
  c.purchaseConfirmationYOffset *= c.overlayYSpeed;
  if (ui::step(c.purchaseConfirmationExit, ui::Space::Screen)) {
    c.purchaseConfirmation = 0;
    screen::releasePictures({kPanel, "spr_purchase_confirmation_reward", "spr_purchase_confirmation_successful_text",
                             "spr_purchase_confirmation_bottom_text"});
  }
}

void scr_purchase_confirmation_draw_gui(obj_ctrl& c) {
  plat::gfx::Renderer* g = plat::sys().gfx;
  if (!g || c.purchaseConfirmation != 1) return;
  const double off = c.purchaseConfirmationYOffset;
  // The slide is part of cy, so whatever is placed from cy moves with the panel; the backdrop and
  // the close button add it themselves.
  const double cx = g->guiWidth() / 2.0, cy = g->guiHeight() / 2.0 + off;
  g->setColour(plat::gfx::c_white);
  g->setAlpha(1);
  if (scr_backdrop_exists(c)) g->drawSurfaceExt(c.mainGaussianBack, 0, off, 1, 1, 0, plat::gfx::c_white, 1);
  g->drawSprite(g->sprite(kPanel), 0, cx, cy);
  const ui::Button& b = c.purchaseConfirmationExit;
  g->drawSpriteExt(g->sprite(kClose), 0, b.X, b.Y + off, 0.5 * b.ScaleX, 0.5 * b.ScaleY, 0, plat::gfx::c_white, 1);
  if (c.purchaseConfirmationIsReward == 1) {
    g->drawSprite(g->sprite("spr_purchase_confirmation_reward"), 0, cx, cy - kCaptionDy);
  } else {
    g->drawSprite(g->sprite("spr_purchase_confirmation_successful_text"), 0, cx, cy - kCaptionDy);
    g->drawSprite(g->sprite("spr_purchase_confirmation_bottom_text"), 0, cx, cy + kCaptionDy);
  }
  if (c.purchaseConfirmationNum == 2) {
    const int items[2] = {c.purchaseConfirmationItem1, c.purchaseConfirmationItem2};
    // Each picture gets its own scale. The centres are 300 apart, so two pictures 256 wide leave
    // 44 between them.
    for (int i = 0; i < 2; ++i)
      if (g->spriteExists(items[i]))
        drawCentred(*g, items[i], cx + (i == 0 ? -kPairDx : kPairDx), cy, scr_purchase_confirmation_fit(items[i]));
  } else if (g->spriteExists(c.purchaseConfirmationItem1)) {
    drawCentred(*g, c.purchaseConfirmationItem1, cx, cy, scr_purchase_confirmation_fit(c.purchaseConfirmationItem1));
  }
}
