// The outfit store's per-frame work: the pedestal's character, the tabs, pages and items, the
// buy prompt, the opening and the closing.
#include <algorithm>
#include <cmath>
#include <string>

#include "controller/obj_ctrl.h"
#include "controller/screen_helpers.h"
#include "controller/store.h"
#include "controller/title.h"
#include "controller/world_links.h"
#include "platform/assets/registry.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/platform.h"
#include "platform/services/analytics.h"
#include "platform/services/message_box.h"
#include "profile/outfits.h"
#include "profile/save_map.h"
#include "world/character_parent.h"

namespace {

constexpr double kStep = 0.05;         // the fades, per frame
constexpr double kAccel = 0.0025;      // the sign's and the scroll's acceleration
constexpr double kPedestalRate = 0.15;
constexpr double kPedestalSnap = 0.0005;
constexpr double kPedestalReady = 0.05;  // the grid takes touches once the pedestal is this close
constexpr double kScrollRest = 0.13;
constexpr int kBurst = 10;
constexpr int kPurchasePriority = 80;

using std::size_t;
// A negative index would turn into a huge one, so positions and tabs have to be in range before
// they come here.
size_t at(int i) { return static_cast<size_t>(i); }

const plat::input::Input* input() { return plat::sys().input; }

// While one of these overlays shows, the store takes no input and its opening animation stands
// still. A closing that has begun goes on, since scr_store_update tests storeGone first.
bool blocked(const obj_ctrl& c) {
  return c.achievementMenu != 0 || c.specialPopup != 0 || c.purchaseConfirmation != 0 || c.loadingScreen != 0;
}

// A fade step that lands exactly on its end instead of a rounding error beside it.
double fade(double v, double delta, double lo, double hi) {
  // A step of 0.05 from about 0.95 may end a hair below 1; it is returned as exactly 1, so the
  // tests for < 1 and > 0 in opening and closing come to an end.
  v += delta;
  if (v < lo + 1e-9) return lo;
  if (v > hi - 1e-9) return hi;
  return v;
}

void analytics(const std::string& action) {
  if (plat::services::Analytics* a = plat::sys().analytics) a->event("Store", action);
}

// The registry's name of a picture, empty for none.
std::string assetName(int picture) {
  const plat::assets::Registry* reg = plat::sys().assets;
  const plat::assets::SpriteInfo* s = reg ? reg->spriteInfo(picture) : nullptr;
  return s ? s->name : std::string();
}

// The tab and the item count are clamped to the array sizes here, and the other functions index
// through them.
int tab(const obj_ctrl& c) { return std::clamp(c.storeMasterPageOn, 0, kStoreTabs - 1); }
int itemCount(const obj_ctrl& c) { return std::clamp(c.storeNumber[at(tab(c))], 0, kStoreMaxItems); }

// Gives -1 when the tab has no lookup; slotAction takes any negative picture as missing.
int picture(const obj_ctrl& c, int id) {
  const StorePictureLookup look = c.storeReturnScript[at(tab(c))];
  return look ? look(id) : -1;
}

// The tab's prefix followed by the item's id, so id 7 gives the prefix and then 7. The same key is
// tested on a tap and written on a purchase; changing its form would lose the items that saved
// profiles already own.
std::string ownershipKey(const obj_ctrl& c, int position) {
  const int w = tab(c);
  return c.storeStringID[at(w)] + std::to_string(c.storeID[at(w)][at(position)]);
}

// The only item worn without being owned: the masks tab's no-mask entry.
bool isNoMask(const obj_ctrl& c, int position) { return tab(c) == 1 && c.storeID[1][at(position)] == -1; }

// The character drops its composed picture and dresses from the profile again.
void reloadOutfit(const DsMap& map) {
  // The look is taken from the map as it stands, so the caller must have set the worn item before
  // calling.
  obj_character_parent* ch = screen::character();
  if (!ch) return;
  // The old picture is deleted before its id is overwritten, since afterwards nothing here could
  // name it.
  if (ch->characterSprite != -1)
    if (plat::gfx::Renderer* g = screen::gfx()) g->spriteDelete(ch->characterSprite);
  ch->characterSprite = -1;
  ch->beltID = map.worn(ds::kBeltWearing, kBeltCount);
  ch->maskID = map.worn(ds::kMaskWearing, kMaskCount);
  ch->clothingID = map.worn(ds::kClothesWearing, kClothingCount);
}

void standOnPedestal(obj_ctrl& c) {
  if (plat::Instance* ch = ctrl_world::player())
    ctrl_world::placeCharacter(*ch, ch->x, scr_title_character_y(c, ch->image_yscale));
}

bool pedestalReady(const obj_ctrl& c) {
  return std::abs(c.pedistalScaleX - c.pedistalScaleToSet) <= kPedestalReady &&
         std::abs(c.pedistalScaleY - c.pedistalScaleToSet) <= kPedestalReady;
}

// Eases both pedestal scales toward a target, each landing on it once close.
void easePedestal(obj_ctrl& c, double target) {
  for (double* s : {&c.pedistalScaleX, &c.pedistalScaleY}) {
    *s = screen::approach(*s, target, kPedestalRate);
    // Landing exactly on the target matters to closing, which waits until neither scale is above
    // its resting size.
    if (std::abs(*s - target) < kPedestalSnap) *s = target;
  }
}

void tabs(obj_ctrl& c) {
  const plat::input::Input* in = input();
  if (!in || !in->pressed(0)) return;
  // A box's place in this array is its tab index, so the order must match that of the per-tab
  // arrays.
  const ui::Button* boxes[kStoreTabs] = {&c.storeMasterPage1, &c.storeMasterPage2, &c.storeMasterPage3};
  for (int w = 0; w < kStoreTabs; ++w) {
    if (!ui::inside(*boxes[w], ui::Space::Screen)) continue;
    ui::click();
    // Every cell pops in afresh, also for the tab already shown; displayed ids follow once the
    // scales (now 0) say so.
    for (int i = 0; i < std::min(c.storeNumber[at(w)], kStoreMaxItems); ++i) {
      c.storeSlotScaleX[at(i)] = c.storeSlotScaleY[at(i)] = 0;
      c.storeSlotStarted[at(i)] = c.storeSlotClicked[at(i)] = 0;
      c.storeSlotID[at(i)] = c.storeID[at(w)][at(i)];
    }
    c.storeMasterPageOn = w;
    c.storePageOn = 0;
    return;
  }
}

void arrows(obj_ctrl& c) {
  // storePages holds the last page's index, not a count: a value of 2 means pages 0 to 2. It must
  // not be negative, because the clamp below needs an upper end of at least 0.
  const int last = c.storePages[at(tab(c))];
  const bool right = ui::step(c.storeArrowRight, ui::Space::Screen, c.storePageOn < last);
  const bool left = ui::step(c.storeArrowLeft, ui::Space::Screen, c.storePageOn > 0);
  if (left) c.storePageOn -= 1;
  if (right) c.storePageOn += 1;
  c.storePageOn = std::clamp(c.storePageOn, 0, last);
}

// Dresses the character in position j's item: stored as worn, saved, and the look reloaded.
void wear(obj_ctrl& c, DsMap& map, int j) {
  // Without a character nothing is stored either, so the saved outfit stays as it was.
  if (!screen::character()) return;
  const int w = tab(c);
  map.set(c.storeStringIDEquip[at(w)], c.storeID[at(w)][at(j)]);
  map.save();
  reloadOutfit(map);
}

void slotAction(obj_ctrl& c, int j) {
  scr_ds_init(ds::kGameFile);
  const int pic = picture(c, c.storeSlotDisplayID[at(j)]);
  DsMap map;
  const bool owned = map.has(ownershipKey(c, j));
  // The order of the cases matters. The no-mask entry comes first because it can be worn without
  // being owned and needs no picture. An unowned item with a cost of -1 is not for sale, and
  // tapping it does nothing.
  if (isNoMask(c, j)) {
    wear(c, map, j);
  } else if (pic < 0) {
    // A picture missing from the asset folder: neither sold nor worn.
  } else if (owned) {
    wear(c, map, j);
  } else if (c.storeCost[at(tab(c))][at(j)] != -1) {
    c.storeConfirmID = j;
    // The prompt starts a full screen height away from its place, and prompt shrinks that offset
    // frame by frame.
    c.storeConfirmOffsetY = screen::guiH();
  }
}

// The press, hold and release of one grid cell, on position j's flags, in room space.
bool cellTouch(obj_ctrl& c, int cell, int j) {
  ui::Button b;
  b.L = c.storeSlotL[at(cell)];
  b.T = c.storeSlotT[at(cell)];
  b.R = c.storeSlotR[at(cell)];
  b.B = c.storeSlotB[at(cell)];
  b.Started = c.storeSlotStarted[at(j)];
  b.Clicked = c.storeSlotClicked[at(j)];
  const bool acts = ui::touch(b, ui::Space::Room);
  c.storeSlotStarted[at(j)] = b.Started;
  c.storeSlotClicked[at(j)] = b.Clicked;
  return acts;
}

void burst(obj_ctrl& c, int i) {
  const int cell = i % kStoreCells;
  if (plat::gfx::Renderer* g = screen::gfx()) {
    plat::gfx::Particles& p = g->particles();
    if (p.systemExists(c.storeSystem)) {
      // The left-flying type starts at the cell's right corner and the right-flying one at its
      // left, so the two jets cross above the cell.
      if (p.typeExists(c.storeTypeL)) p.create(c.storeSystem, c.storeSlotR[at(cell)], c.storeSlotB[at(cell)], c.storeTypeL, kBurst);
      if (p.typeExists(c.storeTypeR)) p.create(c.storeSystem, c.storeSlotL[at(cell)], c.storeSlotB[at(cell)], c.storeTypeR, kBurst);
    }
  }
  // Cleared even when no particles could be made, so a purchase is celebrated once.
  c.storeOwnedBlast[at(tab(c))][at(i)] = 0;
  if (plat::audio::Audio* a = plat::sys().audio) a->play("snd_purchase", kPurchasePriority, false);
}

// Each pass does two jobs. It animates item i, whatever page it is on, and, while i is also a cell
// number, handles the touch on that cell for the item the current page shows there.
void slots(obj_ctrl& c) {
  const int w = tab(c), n = itemCount(c);
  const int first = c.storePageOn * kStoreCells;
  for (int i = 0; i < n; ++i) {
    // Tested on each pass, not once before the loop, because slotAction can open the prompt
    // halfway through; the remaining cells must then not react.
    if (!pedestalReady(c) || c.storeConfirmID != -1) return;
    const size_t ti = at(i);
    double& sx = c.storeSlotScaleX[ti];
    double& sy = c.storeSlotScaleY[ti];
    const bool onPage = i >= first && i < first + kStoreCells;
    if (c.storeSlotClicked[ti] == 1) {
      sx = screen::approach(sx, ui::kPressedScaleX, 0.10);
      sy = screen::approach(sy, ui::kPressedScaleY, 0.45);
    } else if (c.storeSlotDisplayID[ti] == c.storeSlotID[ti] && onPage) {
      sx = screen::approach(sx, 1, 0.05);
      sy = screen::approach(sy, 1, 0.25);
    } else {
      sx = screen::approach(sx, 0, 0.20);
      sy = screen::approach(sy, 0, 0.50);
      // A new id is taken over only once the old picture has shrunk to almost nothing. From the
      // next frame on the ids match, and an item on the current page grows back.
      if (sx < 0.01 && sy < 0.01) c.storeSlotDisplayID[ti] = c.storeSlotID[ti];
    }
    if (c.storeSlotDisplayID[ti] != c.storeSlotID[ti]) continue;
    if (c.storeOwnedBlast[at(w)][ti] == 1) burst(c, i);
    if (i >= kStoreCells) continue;
    const int j = i + first;
    // The last page may have fewer items than cells, and a press that began on an arrow must not
    // also act on a cell.
    if (j >= n || c.storeArrowLeft.Started == 1 || c.storeArrowRight.Started == 1) continue;
    const bool acts = cellTouch(c, i, j);
    // A press on a cell cancels one on the back button, so a single touch cannot do both.
    if (c.storeSlotStarted[at(j)] == 1) c.storeBack.Started = c.storeBack.Clicked = 0;
    if (acts) slotAction(c, j);
  }
}

void back(obj_ctrl& c) {
  const plat::input::Input* in = input();
  // Only marks the store as leaving; the closing animation starts with the next update.
  if (in && in->keyPressed(plat::input::Key::Backspace)) c.storeGone = 1;
  if (ui::step(c.storeBack, ui::Space::Screen)) c.storeGone = 1;
}

void cancelPrompt(obj_ctrl& c, int pic) {
  analytics("Cancel_" + assetName(pic));
  c.storeConfirmID = -1;
}

void confirmPrompt(obj_ctrl& c, int j, int pic) {
  const int w = tab(c);
  scr_ds_init(ds::kGameFile);
  DsMap map;
  const std::string key = ownershipKey(c, j);
  // An item already owned is never charged a second time.
  if (map.has(key)) return;
  const double balance = map.check(ds::kDiamond, 0);
  const int price = c.storeCost[at(w)][at(j)];
  // A balance equal to the price is enough: 50 against 50 leaves 0. When it falls short, the
  // prompt stays open.
  if (balance < price) {
    analytics("Couldnt_Afford_" + assetName(pic));
    return;
  }
  // Payment, ownership and wearing the item go into one save. The shown balance, the event and the
  // popup follow only after it succeeds.
  map.set(ds::kDiamond, balance - price);
  map.set(key, 1);
  map.set(c.storeStringIDEquip[at(w)], c.storeID[at(w)][at(j)]);
  if (!map.save()) {
    // Nothing is reported as bought that the profile does not hold: the prompt stays.
    if (plat::services::MessageBox* m = plat::sys().messages) m->show(kStoreSaveFailed);
    return;
  }
  analytics("Purchase_" + assetName(pic));
  c.diamondDisplay = balance - price;
  c.diamondKnown = true;
  scr_purchase_confirmation_popup_init(c, pic, -1, 0);
  c.storeOwnedDisplay[at(w)][at(j)] = 1;
  // slots does not run while the prompt or the confirmation popup is up, so the burst waits in
  // this flag until the grid is active again.
  c.storeOwnedBlast[at(w)][at(j)] = 1;
  reloadOutfit(map);
  c.storeConfirmID = -1;
}

void prompt(obj_ctrl& c) {
  c.storeConfirmOffsetY *= c.overlayYSpeed;
  // The index climbs by one a frame. At 101 it sets the delay and moves on to 102, holds there for
  // 400 frames and then starts again from 0.
  if (c.storeConfirmDelay <= 0) {
    if (c.storeConfirmIndex > 100) c.storeConfirmDelay = 400;
    ++c.storeConfirmIndex;
  } else if (--c.storeConfirmDelay == 0) {
    c.storeConfirmIndex = 0;
  }
  // The clamp needs at least one item in the tab. slotAction sets this id only from an existing
  // position.
  const int j = std::clamp(c.storeConfirmID, 0, itemCount(c) - 1);
  const int pic = picture(c, c.storeID[at(tab(c))][at(j)]);
  const bool yes = ui::step(c.storeConfirm, ui::Space::Screen);
  const bool no = ui::step(c.storeCancel, ui::Space::Screen);
  const plat::input::Input* in = input();
  // Cancel is tested first, so it wins should both buttons fire in one frame.
  if (no || (in && in->keyPressed(plat::input::Key::Backspace))) {
    cancelPrompt(c, pic);
    return;
  }
  if (yes) confirmPrompt(c, j, pic);
}

// The title's controls fade out first, 20 frames from 1 to 0, and nothing of the store moves until
// they are gone. Later calls with the animation finished change next to nothing, so this can run
// each frame.
void opening(obj_ctrl& c) {
  if (c.mainScreenUIAlpha > 0) {
    c.mainScreenUIAlpha = fade(c.mainScreenUIAlpha, -kStep, 0, 1);
    return;
  }
  if (c.storeUIAlpha < 1) c.storeUIAlpha = fade(c.storeUIAlpha, kStep, 0, 1);
  if (c.storeSignAnim < 1) {
    // The speed itself grows by 0.0025 a frame. Starting from rest, the sign has covered 0.0025 *
    // 27 * 28 / 2 = 0.945 after 27 frames and reaches 1 on the 28th.
    c.storeSignAnimAccel += kAccel;
    c.storeSignAnim = std::min(1.0, c.storeSignAnim + c.storeSignAnimAccel);
  }
  // The scroll has to shrink to its normal scale before it unrolls.
  if (c.storeScrollScale > 1) {
    c.storeScrollScaleAccel += kAccel;
    c.storeScrollScale = std::max(1.0, c.storeScrollScale - c.storeScrollScaleAccel);
  } else {
    c.storeScrollExpand = screen::approach(c.storeScrollExpand, 1, 0.1);
  }
  if (c.pedistalScaleX < c.pedistalScaleToSet || c.pedistalScaleY < c.pedistalScaleToSet)
    easePedestal(c, c.pedistalScaleToSet);
}

// One stage a frame; false while the stage ends the controller's update handler.
bool closing(obj_ctrl& c) {
  // Undoes the opening in reverse: the scroll rolls up, grows back to scale 2, the sign leaves,
  // and then the fades and the pedestal run together. The early returns keep a stage from starting
  // before the one ahead of it has ended.
  if (c.storeScrollExpand > kScrollRest) {
    c.storeScrollExpand = screen::approach(c.storeScrollExpand, kScrollRest, 0.3);
    // Without this snap the value could hover just above its rest, and the test above would hold
    // the closing at its first stage.
    if (std::abs(c.storeScrollExpand - kScrollRest) < 0.005) c.storeScrollExpand = kScrollRest;
    return false;
  }
  if (c.storeScrollScale < 2) {
    c.storeScrollScaleAccel += kAccel;
    c.storeScrollScale = std::min(2.0, c.storeScrollScale + c.storeScrollScaleAccel);
    return false;
  }
  if (c.storeSignAnim > 0) {
    c.storeSignAnimAccel += kAccel;
    c.storeSignAnim = std::max(0.0, c.storeSignAnim - c.storeSignAnimAccel);
    return false;
  }
  if (c.mainScreenUIAlpha < 1) c.mainScreenUIAlpha = fade(c.mainScreenUIAlpha, kStep, 0, 1);
  if (c.storeUIAlpha > 0) c.storeUIAlpha = fade(c.storeUIAlpha, -kStep, 0, 1);
  const double rest = 0.75 * c.pedistalScaleToSet;
  if (c.pedistalScaleX > rest || c.pedistalScaleY > rest) easePedestal(c, rest);
  // Checked again after the step, so the frame in which the pedestal lands also finishes the
  // closing. With a set scale of 1 it rests at 0.75. The pedestal alone decides this; the fades
  // are not waited for.
  if (c.pedistalScaleX > rest || c.pedistalScaleY > rest) return true;
  c.gameState = 3;
  c.storeGone = 0;
  scr_store_release(c);
  // Tab, page and prompt are cleared before the init, so the next visit begins on the first page
  // of the first tab.
  c.storeMasterPageOn = 0;
  c.storePageOn = 0;
  c.storeConfirmID = -1;
  scr_store_init(c);
  return true;
}

}  // namespace

// The result is false only during the first three closing stages, telling the caller to end its
// update there. Outside game state 2 nothing happens and the result is true.
bool scr_store_update(obj_ctrl& c) {
  if (c.gameState != 2) return true;
  standOnPedestal(c);
  if (c.storeGone == 1) return closing(c);
  if (blocked(c)) return true;
  // The prompt and the grid exclude each other: while an item is being confirmed, tabs, arrows,
  // cells and back take no touches.
  if (c.storeConfirmID != -1) {
    prompt(c);
  } else {
    tabs(c);
    arrows(c);
    slots(c);
    back(c);
  }
  opening(c);
  return true;
}

void scr_store_particles_create(obj_ctrl& c) {
  plat::gfx::Renderer* g = screen::gfx();
  if (!g) return;
  plat::gfx::Particles& p = g->particles();
  c.storeSystem = p.systemCreate();
  // With automatic drawing off, the system appears only where it is drawn explicitly, which lets
  // the confetti take its place among the store's layers.
  p.systemAutomaticDraw(c.storeSystem, false);
  const int picture = g->sprite("spr_confetti");
  // Directions are in degrees with 90 pointing up: 100 to 130 flies up and to the left, 50 to 80
  // up and to the right. Gravity at 270 then pulls both down.
  for (auto [type, lo, hi] : {std::tuple{&c.storeTypeL, 100.0, 130.0}, std::tuple{&c.storeTypeR, 50.0, 80.0}}) {
    *type = p.typeCreate();
    p.typeSprite(*type, picture, false, false, true);
    p.typeLife(*type, 120, 140);
    // Opaque for the first half of a particle's life, then fading to nothing.
    p.typeAlpha3(*type, 1, 1, 0);
    p.typeOrientation(*type, 0, 360, 0, 0, false);
    p.typeSpeed(*type, 40, 50, -3, 0);
    p.typeGravity(*type, 1.5, 270);
    p.typeBlend(*type, false);
    p.typeDirection(*type, lo, hi, 0, 0);
  }
}

void scr_store_particles_free(obj_ctrl& c) {
  if (plat::gfx::Renderer* g = screen::gfx()) {
    plat::gfx::Particles& p = g->particles();
    if (c.storeSystem >= 0 && p.systemExists(c.storeSystem)) {
      // Emitters and particles go before the system that holds them, and the types last, once no
      // particle of this system uses them.
      p.emitterDestroyAll(c.storeSystem);
      p.systemClear(c.storeSystem);
      p.systemDestroy(c.storeSystem);
    }
    for (int t : {c.storeTypeL, c.storeTypeR})
      if (t >= 0) p.typeDestroy(t);
  }
  // Resetting the ids lets a second call pass without destroying anything twice.
  c.storeSystem = c.storeTypeL = c.storeTypeR = -1;
}
