// The outfit store's drawing: the item grid, sign and captions in the pedestal scene (room
// space), and the caption, back button, scroll, arrows and buy prompt in screen space.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "common/global.h"
#include "common/helpers.h"
#include "controller/backdrop.h"
#include "controller/obj_ctrl.h"
#include "controller/screen_helpers.h"
#include "controller/store.h"
#include "controller/title.h"
#include "platform/gfx/renderer.h"
#include "profile/outfits.h"
#include "world/character_parent.h"

namespace {

using plat::gfx::c_white;
using std::size_t;
// A negative index would turn into a huge unsigned one, so callers check or clamp before they use
// this.
size_t at(int i) { return static_cast<size_t>(i); }

// Per tab: the item's base scale and the width of the picture's left part that shows.
constexpr double kBaseScale[kStoreTabs] = {0.32, 0.36, 0.54};
// In source pixels, before scaling. Clothes show 600 * 0.32 = 192 room pixels at full growth,
// which fits the 250 wide cell.
constexpr double kPartWidth[kStoreTabs] = {600, 520, 520};
// Our belt pictures carry the belt in the lower half of the body-sized frame: lift it to the
// cell's middle.
constexpr double kBeltLift = 125;

constexpr double kCaptionDy = 92;       // the captions under the items
// Belts are short pictures: their captions sit higher, so that how a locked belt is won fits
// under its "LOCKED" and above the next row's cells.
constexpr double kBeltCaptionDy = 80;
constexpr double kLockedScale = 0.5;
constexpr double kHowWonGap = 4;        // between "LOCKED" and the picture of how a belt is won
constexpr double kBadgeScale = 0.55, kMedalScale = 0.42;
constexpr double kPriceScale = 0.7, kPriceShurikenScale = 0.45;

constexpr double kSignX = 200, kSignAbovePedestal = 90, kSignBlossomLift = 80;
constexpr double kCaptionY = 100;

// Offsets from the screen's centre, where negative is higher. drawPrompt adds the slide to that
// centre, so the parts placed by them move together.
constexpr double kPromptBoardDy = -40, kPromptCharacterDy = 60, kPromptPriceDy = -270, kPromptQuestionDy = -455;
constexpr double kPromptCharacterScale = 0.6;

// Clamped so that the result can index the per-tab arrays and constants whatever the field holds.
int tab(const obj_ctrl& c) { return std::clamp(c.storeMasterPageOn, 0, kStoreTabs - 1); }
// The upper limit is the size of the slot arrays, so a position below this count is a valid index
// into them.
int itemCount(const obj_ctrl& c) { return std::clamp(c.storeNumber[at(tab(c))], 0, kStoreMaxItems); }

int sprite(const char* name) {
  plat::gfx::Renderer* g = screen::gfx();
  return g ? g->sprite(name) : -1;
}

// The function pointers are null until scr_store_init fills them. Null gives -1, which callers
// treat as having no picture.
int lookup(const obj_ctrl& c, int id) {
  const StorePictureLookup look = c.storeReturnScript[at(tab(c))];
  return look ? look(id) : -1;
}

// The middle of the slot's box. Callers pass the cell from 0 to 5 rather than the catalogue
// position, which works because positions 6 apart have the same box.
double cellX(const obj_ctrl& c, int cell) { return (c.storeSlotL[at(cell)] + c.storeSlotR[at(cell)]) / 2; }
double cellY(const obj_ctrl& c, int cell) { return (c.storeSlotT[at(cell)] + c.storeSlotB[at(cell)]) / 2; }

// Draws a picture centred on (x, y) at a scale, whatever its origin.
void drawCentred(plat::gfx::Renderer& g, int spr, double frame, double x, double y, double s, double alpha) {
  if (!g.spriteExists(spr)) return;
  // The renderer places a sprite by its origin, so the distance from origin to middle is taken
  // off, scaled. A picture 100 wide with origin 0 at scale 0.5 is drawn at x - 25; with origin 50
  // the shift is 0.
  const double w = g.spriteWidth(spr), h = g.spriteHeight(spr);
  g.drawSpriteExt(spr, frame, x - (w / 2 - g.spriteXOrigin(spr)) * s, y - (h / 2 - g.spriteYOrigin(spr)) * s, s, s,
                  0, c_white, alpha);
}

// Drawing also advances the bobbing, so its speed follows the number of calls. One cycle takes 170
// calls, as the phase grows by pi / 85, and from a reset the grid sinks by about 11 pixels and
// comes back. The captions use cellY without this offset and stay still.
void drawItems(obj_ctrl& c, plat::gfx::Renderer& g) {
  c.storeSinY += 0.2 * std::sin(c.storeSin);
  c.storeSin += std::numbers::pi / 85;
  const int w = tab(c), n = itemCount(c);
  for (int cell = 0; cell < kStoreCells; ++cell) {
    // On page 2, cell 3 shows position 15. The last page can be partly empty, so positions at or
    // past the tab's count are skipped.
    const int j = c.storePageOn * kStoreCells + cell;
    if (j < 0 || j >= n) continue;
    const double sx = c.storeSlotScaleX[at(j)], sy = c.storeSlotScaleY[at(j)];
    // A slot at scale 0 hasn't begun to appear and is left out.
    if (sx <= 0 || sy <= 0) continue;
    const int id = c.storeSlotDisplayID[at(j)];
    const double x = cellX(c, cell), y = cellY(c, cell) + c.storeSinY;
    const int pic = lookup(c, id);
    // An id without a picture leaves its cell empty, except for the no-mask choice, which has a
    // picture of its own outside the lookup. The tab test matters because -1 is also the value
    // that slots are reset to.
    if (pic < 0) {
      if (w == 1 && id == -1) {
        const int none = sprite("spr_no_mask");
        g.drawSpriteExt(none, 0, x - (g.spriteWidth(none) / 2.0 - g.spriteXOrigin(none)) * sx,
                        y - (g.spriteHeight(none) / 2.0 - g.spriteYOrigin(none)) * sy, sx, sy, 0, c_white,
                        c.storeUIAlpha);
      }
      continue;
    }
    // Limited to the sprite's real width so that the part doesn't reach past a narrower picture,
    // and so that the centring below uses the width really drawn.
    const double pw = std::min(kPartWidth[w], static_cast<double>(g.spriteWidth(pic)));
    const double ph = g.spriteHeight(pic);
    const double xs = kBaseScale[w] * sx, ys = kBaseScale[w] * sy;
    // The lift grows with the item, so the belt stays centred in its cell while it scales up; at
    // full growth it is 125 * 0.54 = 67.5 pixels.
    const double lift = w == 2 ? kBeltLift * ys : 0;
    g.drawSpritePartExt(pic, 0, 0, 0, pw, ph, x - pw * xs / 2, y - ph * ys / 2 - lift, xs, ys, c_white,
                        c.storeUIAlpha);
  }
}

// How a locked belt is won: the zone top it is caught at, or the achievement that awards it.
const char* zonePicture(int belt) {
  // The cases are belt ids, not catalogue positions. Null tells the caller to try
  // achievementPicture next.
  switch (belt) {
    case 1: return "spr_store_locked_200";
    case 7: return "spr_store_locked_500";
    case 6: return "spr_store_locked_1000";
    case 8: return "spr_store_locked_2000";
    case 9: return "spr_store_locked_4000";
    default: return nullptr;
  }
}
// An id found in neither switch, such as 20, gets the "LOCKED" caption alone.
const char* achievementPicture(int belt) {
  switch (belt) {
    case 11: return "spr_store_locked_block_breaker";
    case 12: return "spr_store_locked_zone_master";
    case 14: return "spr_store_locked_share_ninja";
    case 15: return "spr_store_locked_zone_climber";
    case 18: return "spr_store_locked_climb_king";
    case 19: return "spr_store_locked_shuriken_collector";
    default: return nullptr;
  }
}

void drawPrice(plat::gfx::Renderer& g, double x, double y, int price, double alpha) {
  const std::string text = std::to_string(price);
  const int font = global.outlineFontBlackNumbers;
  const int shuriken = sprite("spr_diamond_shuriken");
  const double tw = g.stringWidth(text, font) * kPriceScale;
  const double sw = g.spriteWidth(shuriken) * kPriceShurikenScale;
  // Icon and number are centred as one group. With a scaled number 80 wide and an icon 40 wide,
  // the group starts at x - 60, the icon's middle is at x - 40 and the number starts at x - 20.
  const double left = x - (tw + sw) / 2;
  drawCentred(g, shuriken, 0, left + sw / 2, y, kPriceShurikenScale, alpha);
  format(1, 2, c_white, font);
  // The text call takes no alpha, so it is set on the renderer and stays set. The public drawing
  // functions that lead here put it back to 1 at their end.
  g.setAlpha(alpha);
  g.drawTextTransformed(left + sw, y, text, kPriceScale, kPriceScale, 0);
}

// The scroll and its three tab captions, composed once into the cached picture.
void composeScroll(obj_ctrl& c, plat::gfx::Renderer& g) {
  const int middle = sprite("spr_store_scroll_middle");
  const int w = g.spriteWidth(middle), h = g.spriteHeight(middle);
  // Without a usable picture the handle stays at -1, so drawScroll tries again on its next call.
  if (w <= 0 || h <= 0) return;
  c.storeSurfaceScroll = g.surfaceCreate(w, h);
  if (!g.surfaceSetTarget(c.storeSurfaceScroll)) return;
  // Cleared to full transparency so that the area around the scroll's shape stays see-through when
  // the surface is drawn.
  g.drawClear(plat::gfx::c_black, 0);
  // Drawing at the sprite's own origin puts its top left corner at 0, 0, so it fills the surface
  // exactly.
  g.drawSpriteExt(middle, 0, g.spriteXOrigin(middle), g.spriteYOrigin(middle), 1, 1, 0, c_white, 1);
  const int captions = sprite("spr_store_buttons");
  // The caption sprite's frames are in another order than the tabs, hence this mapping.
  constexpr int kFrames[kStoreTabs] = {1, 2, 0};  // clothes, masks, belts
  // The centres lie at 1/6, 3/6 and 5/6 of the width and must agree with the tab boxes set in
  // placeControls.
  for (int t = 0; t < kStoreTabs; ++t)
    drawCentred(g, captions, kFrames[t], w * (2 * t + 1) / 6.0, h / 2.0, 1, 1);
  // Without this, the drawing that follows would go into the cached picture instead of the screen.
  g.surfaceResetTarget();
}

void drawScroll(obj_ctrl& c, plat::gfx::Renderer& g) {
  if (c.storeSurfaceScroll < 0 || !g.surfaceExists(c.storeSurfaceScroll)) {
    // Made this frame, shown from the next (also after the platform dropped it).
    if (c.storeSurfaceScroll >= 0) g.surfaceFree(c.storeSurfaceScroll);
    c.storeSurfaceScroll = -1;
    composeScroll(c, g);
    return;
  }
  const double W = g.surfaceWidth(c.storeSurfaceScroll), H = g.surfaceHeight(c.storeSurfaceScroll);
  const double s = c.storeScrollScale;
  // The width of the unrolled strip in surface pixels, cut from the middle. With W at 1000 and an
  // expand of 0.13 it is 130 wide and starts at 435.
  const double v = W * c.storeScrollExpand;
  // The scroll fades in as it shrinks into place: nothing at scale 2, half strength at 1.5 and the
  // full UI alpha at 1.
  const double a = c.storeUIAlpha * (2 - s);
  const double cx = g.guiWidth() / 2.0;
  // The paper stays hidden until the scroll has nearly settled; before that, the two rolled ends
  // are drawn alone. They sit at the strip's edges, so they move apart as it widens.
  if (s <= 1.1)
    g.drawSurfacePartExt(c.storeSurfaceScroll, (W - v) / 2, 0, v, H, cx - v * s / 2, kStoreScrollY - H * s / 2, s, s,
                         c_white, a);
  g.drawSpriteExt(sprite("spr_store_scroll_left"), 0, cx - v * s / 2, kStoreScrollY, s, s, 0, c_white, a);
  g.drawSpriteExt(sprite("spr_store_scroll_right"), 0, cx + v * s / 2, kStoreScrollY, s, s, 0, c_white, a);
}

void drawPrompt(obj_ctrl& c, plat::gfx::Renderer& g) {
  const int j = c.storeConfirmID;
  const int w = tab(c);
  // The fields can point outside the shown tab, so the position is checked before it indexes the
  // ids and prices below.
  if (j < 0 || j >= itemCount(c)) return;
  // The buttons store absolute resting places, so the slide is added to them separately, while the
  // other parts get it through cy.
  const double off = c.storeConfirmOffsetY;
  const double cx = g.guiWidth() / 2.0, cy = g.guiHeight() / 2.0 + off;
  // The backdrop goes first because everything drawn after it has to lie on top.
  scr_draw_backdrop(c);
  g.setColour(c_white);
  g.drawSpriteExt(sprite("spr_store_popup_wood"), 0, cx, cy, 1, 1, 0, c_white, 1);
  const ui::Button& no = c.storeCancel;
  const ui::Button& yes = c.storeConfirm;
  g.drawSpriteExt(sprite("spr_store_popup_no"), 0, no.X, no.Y + off, no.ScaleX, no.ScaleY, 0, c_white, 1);
  g.drawSpriteExt(sprite("spr_store_popup_yes"), 0, yes.X, yes.Y + off, yes.ScaleX, yes.ScaleY, 0, c_white, 1);
  g.drawSpriteExt(sprite("spr_store_popup_inner_confirm"), 0, cx, cy + kPromptBoardDy, 1, 1, 0, c_white, 1);

  // The character in the prompted item, the rest of what the player wears now.
  int clothing = -1, mask = -1, belt = -1;
  // Without a character all three ids stay at -1, and just the prompted item is filled in. The ids
  // are local copies, so the preview doesn't change what the character wears.
  if (const obj_character_parent* ch = screen::character()) {
    clothing = ch->clothingIDDisplay;
    mask = ch->maskIDDisplay;
    belt = ch->beltIDDisplay;
  }
  const int id = c.storeID[at(w)][at(j)];
  (w == 0 ? clothing : w == 1 ? mask : belt) = id;
  const double s = kPromptCharacterScale, y = cy + kPromptCharacterDy;
  outfit::drawFigure(cx, y, s, s, mask, 1, clothing, belt, {static_cast<double>(c.storeConfirmIndex)});
  drawPrice(g, cx, cy + kPromptPriceDy, c.storeCost[at(w)][at(j)], 1);
  g.drawSpriteExt(sprite("spr_store_popup_are_you"), 0, cx, cy + kPromptQuestionDy, 1, 1, 0, c_white, 1);
}

}  // namespace

void scr_store_draw_under(obj_ctrl& c) {
  plat::gfx::Renderer* g = screen::gfx();
  if (!g) return;
  // Drawn whatever the game state, so that a burst goes on showing after the store has closed; the
  // grid needs state 2.
  if (c.storeSystem >= 0) g->partDraw(c.storeSystem);
  if (c.gameState == 2) drawItems(c, *g);
}

// One value drives both the size and the turn: at 0.5 the sign is half size and turned by 45
// degrees, at 1 it is full size and upright.
void scr_store_draw_sign(const obj_ctrl& c) {
  plat::gfx::Renderer* g = screen::gfx();
  if (!g || c.gameState != 2 || c.storeSignAnim <= 0) return;
  const double lift = c.stageStarting == 1 ? kSignBlossomLift : 0;
  // Measured from the pedestal's current top, so the sign follows the pedestal as it grows.
  const double y = scr_title_pedestal(c).top - kSignAbovePedestal - lift;
  g->drawSpriteExt(sprite("spr_store_sign"), 0, kSignX, y, c.storeSignAnim, c.storeSignAnim,
                   90 * (1 - c.storeSignAnim), c_white, 1);
}

void scr_store_draw_captions(const obj_ctrl& c) {
  plat::gfx::Renderer* g = screen::gfx();
  if (!g || c.gameState != 2 || c.storeUIAlpha <= 0) return;
  const int w = tab(c), n = itemCount(c);
  const double alpha = c.storeUIAlpha;
  for (int cell = 0; cell < kStoreCells; ++cell) {
    const int j = c.storePageOn * kStoreCells + cell;
    if (j < 0 || j >= n) continue;
    // Owned items need no caption. The picture test uses the id the slot shows now, which starts
    // at -1, so a caption waits for its item and the no-mask choice gets none.
    if (c.storeOwnedDisplay[at(w)][at(j)] != 0 || lookup(c, c.storeSlotDisplayID[at(j)]) < 0) continue;
    const int id = c.storeID[at(w)][at(j)];
    const double x = cellX(c, cell), y = cellY(c, cell) + (w == 2 ? kBeltCaptionDy : kCaptionDy);
    const int price = c.storeCost[at(w)][at(j)];
    // A price other than -1 means the item can be bought, so the price replaces the "LOCKED"
    // caption.
    if (price != -1) {
      drawPrice(*g, x, y, price, alpha);
      continue;
    }
    format(2, 2, c_white, global.outlineFont);
    g->setAlpha(alpha);
    g->drawTextTransformed(x, y, "LOCKED", kLockedScale, kLockedScale, 0);
    if (w != 2) continue;
    // How it is won, its top just under the caption.
    const double under = y + g->stringHeight("LOCKED", global.outlineFont) * kLockedScale / 2 + kHowWonGap;
    // Half the scaled height is added because drawCentred wants the middle: a badge 100 tall at
    // 0.55 has its centre 27.5 below its top edge.
    if (const char* zone = zonePicture(id)) {
      drawCentred(*g, sprite(zone), 0, x, under + g->spriteHeight(sprite(zone)) * kBadgeScale / 2, kBadgeScale, alpha);
    } else if (const char* medal = achievementPicture(id)) {
      // The plate's height sets the centre for both layers, so the medal sits in the middle of its
      // plate whatever its own size. The plate is drawn first to lie behind.
      const double my = under + g->spriteHeight(sprite("spr_store_behind_achievements")) * kMedalScale / 2;
      drawCentred(*g, sprite("spr_store_behind_achievements"), 0, x, my, kMedalScale, alpha);
      drawCentred(*g, sprite(medal), 0, x, my, kMedalScale, alpha);
    }
  }
  g->setAlpha(1);
}

void scr_store_draw_gui(obj_ctrl& c) {
  plat::gfx::Renderer* g = screen::gfx();
  if (!g || c.storeUIAlpha <= 0) return;
  g->setColour(c_white);
  const double a = c.storeUIAlpha;
  g->drawSpriteExt(sprite("spr_store_customize_text"), 0, g->guiWidth() / 2.0, kCaptionY, 1, 1, 0, c_white, a);
  ui::draw(c.storeBack, sprite("spr_store_back"), c.storeBack.Clicked == 1 ? 1 : 0, a);
  drawScroll(c, *g);
  const int last = c.storePages[at(tab(c))];
  const int arrow = sprite("spr_store_arrow");
  // Each arrow shows while there is a page on its side. With a last page of 3, the right one shows
  // on pages 0 to 2 and the left one on 1 to 3.
  if (c.storePageOn < last) ui::draw(c.storeArrowRight, arrow, 1, 1);
  if (c.storePageOn > 0) ui::draw(c.storeArrowLeft, arrow, 0, 1);
  // Last, so that the prompt and its backdrop cover the rest of the store's controls.
  if (c.storeConfirmID != -1) drawPrompt(c, *g);
  g->setAlpha(1);
}

void scr_store_release(obj_ctrl& c) {
  plat::gfx::Renderer* g = screen::gfx();
  if (!g) return;
  if (c.storeSurfaceScroll >= 0) g->surfaceFree(c.storeSurfaceScroll);
  // Resetting the handle prevents a second free and makes a later drawScroll compose the picture
  // anew.
  c.storeSurfaceScroll = -1;
  // Only what the store alone shows; the wooden panel is the reward popup's too, and comes back
  // when drawn anyway.
  static const char* const kOwn[] = {"spr_store_sign", "spr_store_scroll_middle", "spr_store_scroll_left",
                                     "spr_store_scroll_right", "spr_store_buttons", "spr_store_customize_text",
                                     "spr_store_back", "spr_store_arrow", "spr_store_popup_inner_confirm",
                                     "spr_store_popup_yes", "spr_store_popup_no", "spr_store_popup_are_you",
                                     "spr_store_behind_achievements", "spr_store_locked_200",
                                     "spr_store_locked_500", "spr_store_locked_1000", "spr_store_locked_2000",
                                     "spr_store_locked_4000", "spr_store_locked_block_breaker",
                                     "spr_store_locked_zone_master", "spr_store_locked_share_ninja",
                                     "spr_store_locked_zone_climber", "spr_store_locked_climb_king",
                                     "spr_store_locked_shuriken_collector"};
  std::vector<int> pictures;
  // Names the renderer doesn't know are left out, so the list passed on holds valid sprite
  // indices.
  for (const char* name : kOwn)
    if (const int s = g->sprite(name); s >= 0) pictures.push_back(s);
  g->releaseTextures(pictures);
}
