// The store's catalogue and its fixed layout, built from the profile in one load.
#include <algorithm>
#include <string>

#include "common/global.h"
#include "common/sprite_info.h"
#include "controller/obj_ctrl.h"
#include "controller/screen_helpers.h"
#include "controller/store.h"
#include "platform/platform.h"
#include "profile/outfits.h"
#include "profile/save_map.h"

namespace {

struct Item {
  int id, cost;
};

// Display order and prices; -1: not for sale (owned from the start, won in play, or no mask).
constexpr std::array<Item, 17> kClothes = {{{0, -1},
                                            {1, 120},
                                            {13, 190},
                                            {3, 160},
                                            {4, 135},
                                            {5, 160},
                                            {12, 160},
                                            {14, 190},
                                            {15, 190},
                                            {11, 160},
                                            {2, 130},
                                            {6, 160},
                                            {16, 190},
                                            {7, 135},
                                            {10, 130},
                                            {9, 120},
                                            {8, 160}}};
// The first entry has id -1 and stands for wearing no mask, so position and id differ: position 1
// holds id 2 and position 2 holds id 0. Code that has a position must go through the table to get
// the id.
constexpr std::array<Item, 9> kMasks = {
    {{-1, -1}, {2, 120}, {0, 100}, {1, 100}, {3, 120}, {4, 120}, {5, 100}, {6, 100}, {7, 120}}};
// These 19 entries fill the per-tab arrays exactly, since kStoreMaxItems is 19. A longer table
// needs that constant raised first, because scr_store_init writes one array element per entry
// without a bounds check.
constexpr std::array<Item, 19> kBelts = {{{0, -1},
                                          {2, -1},
                                          {1, -1},
                                          {7, -1},
                                          {6, -1},
                                          {8, -1},
                                          {9, -1},
                                          {3, 50},
                                          {4, 50},
                                          {5, 50},
                                          {10, 50},
                                          {17, 50},
                                          {11, -1},
                                          {12, -1},
                                          {14, -1},
                                          {15, -1},
                                          {18, -1},
                                          {19, -1},
                                          {20, -1}}};

// One row per tab. The prefix followed by an item's id gives its ownership key, and items points
// into the constant tables above, so nothing has to be freed.
struct Tab {
  const Item* items;
  int count;
  const char* prefix;
  const char* worn;
  StorePictureLookup lookup;
};
// The row order is the tab number used throughout the store. Tests such as w == 1 for masks and w
// == 2 for belts depend on it, as do the drawing's per-tab constants.
const std::array<Tab, kStoreTabs> kTabs = {{
    {kClothes.data(), static_cast<int>(kClothes.size()), "clothes_", ds::kClothesWearing, scr_return_clothing},
    {kMasks.data(), static_cast<int>(kMasks.size()), "mask_", ds::kMaskWearing, scr_return_mask},
    {kBelts.data(), static_cast<int>(kBelts.size()), "belt_", ds::kBeltWearing, scr_return_belt},
}};

// Both indices are checked here, so the two public getters can take any int. They turn the null
// result into -1, which a caller can't tell apart from the no-mask id or from a price that means
// not for sale.
const Item* item(int w, int i) {
  if (w < 0 || w >= kStoreTabs || i < 0 || i >= kTabs[static_cast<std::size_t>(w)].count) return nullptr;
  return &kTabs[static_cast<std::size_t>(w)].items[i];
}

// The layout, screen space for the controls and room space (from the ground's top) for the grid.
constexpr double kBackX = 100, kBackY = 100;
constexpr double kTabH = 200;
constexpr double kArrowX = 100, kArrowFromBottom = 130;
constexpr double kPromptButtonDx = 220, kPromptButtonDy = 400, kPromptButtonBox = 200;
constexpr double kCellBox = 250;
constexpr double kColumnGap = 300;
// Room y grows downwards, so the larger number is the upper row. The rows are 300 apart, like the
// columns, which leaves 50 between neighbouring boxes of 250.
constexpr double kRowTop = 1100, kRowBottom = 800;  // cell centres above the ground's top

void resetScreen(obj_ctrl& c) {
  c.storeMasterPageOn = 0;
  c.storePageOn = 0;
  c.storeConfirmID = -1;
  c.storeConfirmIndex = 0;
  c.storeConfirmDelay = 0;
  c.storeConfirmOffsetY = 0;
  c.storeUIAlpha = 0;
  // Scale 2 is the invisible state: drawScroll multiplies its alpha by 2 minus the scale, which
  // gives 0 here and full strength at scale 1.
  c.storeScrollScale = 2;
  c.storeScrollScaleAccel = 0;
  c.storeScrollExpand = 0.13;
  c.storeSignAnim = 0;
  c.storeSignAnimAccel = 0;
  c.storeSin = 0;
  c.storeSinY = 0;
  c.storeGone = 0;
  // A rebuild while the scroll is cached (a belt prize during a visit) must not lose the surface.
  if (c.storeSurfaceScroll >= 0)
    if (plat::gfx::Renderer* g = screen::gfx()) g->surfaceFree(c.storeSurfaceScroll);
  // With the handle at -1, the next drawScroll composes the picture again.
  c.storeSurfaceScroll = -1;
  const double bw = sprites::width("spr_store_back"), bh = sprites::height("spr_store_back");
  c.storeBack.place(kBackX, kBackY, bw, bh);
}

// Places are worked out from the GUI size at the time of the call and then kept in the buttons.
void placeControls(obj_ctrl& c) {
  const double gw = screen::guiW(), gh = screen::guiH();
  const double aw = sprites::width("spr_store_arrow"), ah = sprites::height("spr_store_arrow");
  c.storeArrowLeft.place(kArrowX, gh - kArrowFromBottom, aw, ah);
  c.storeArrowRight.place(gw - kArrowX, gh - kArrowFromBottom, aw, ah);
  const double cx = gw / 2, cy = gh / 2;
  // These are the prompt's resting places. The slide offset isn't part of them; drawPrompt adds it
  // when it draws the two buttons.
  c.storeConfirm.place(cx - kPromptButtonDx, cy + kPromptButtonDy, kPromptButtonBox, kPromptButtonBox);
  c.storeCancel.place(cx + kPromptButtonDx, cy + kPromptButtonDy, kPromptButtonBox, kPromptButtonBox);
  const double sw = sprites::width("spr_store_scroll_middle");
  // The tab boxes split the scroll's width in three. With a width of 900 the centres fall at cx -
  // 300, cx and cx + 300, the same places where composeScroll puts the captions, so the two must
  // change together.
  const double third = sw / 3, left = cx - sw / 2;
  ui::Button* tabs[kStoreTabs] = {&c.storeMasterPage1, &c.storeMasterPage2, &c.storeMasterPage3};
  for (int w = 0; w < kStoreTabs; ++w)
    tabs[w]->place(left + third * (w + 0.5), kStoreScrollY, third, kTabH);
}

}  // namespace

int scr_store_catalogue_id(int w, int i) {
  const Item* it = item(w, i);
  return it ? it->id : -1;
}

int scr_store_catalogue_cost(int w, int i) {
  const Item* it = item(w, i);
  return it ? it->cost : -1;
}

// The steps depend on their order: the item counts have to be stored before the largest tab can be
// found, and that tab decides how many slots get a box.
void scr_store_init(obj_ctrl& c) {
  // 1.
  resetScreen(c);
  // 2-3. One load for every item: every controller creation runs this.
  {
    DsMap map;
    for (int w = 0; w < kStoreTabs; ++w) {
      const Tab& t = kTabs[static_cast<std::size_t>(w)];
      const auto tw = static_cast<std::size_t>(w);
      c.storeStringID[tw] = t.prefix;
      c.storeStringIDEquip[tw] = t.worn;
      // Filling the whole row first leaves positions past the tab's count as no item and not for
      // sale. Masks, for instance, use 0 to 8 and leave 9 to 18 at -1.
      c.storeID[tw].fill(-1);
      c.storeCost[tw].fill(-1);
      c.storeOwnedDisplay[tw].fill(0);
      c.storeOwnedBlast[tw].fill(0);
      for (int i = 0; i < t.count; ++i) {
        const auto ti = static_cast<std::size_t>(i);
        c.storeID[tw][ti] = t.items[i].id;
        c.storeCost[tw][ti] = t.items[i].cost;
        // The no-mask entry is a choice, never an item the profile owns.
        const bool noMask = w == 1 && t.items[i].id == -1;
        // The key uses the id, not the position: clothes position 2 has id 13 and is looked up as
        // "clothes_13".
        c.storeOwnedDisplay[tw][ti] = !noMask && map.has(t.prefix + std::to_string(t.items[i].id)) ? 1 : 0;
      }
      c.storeNumber[tw] = t.count;
      c.storeReturnScript[tw] = t.lookup;
      // This is an index, not a count: 17 clothes give 16 / 6 = 2, so pages 0 to 2; 9 masks give 1
      // and 19 belts give 3.
      c.storePages[tw] = (t.count - 1) / kStoreCells;
    }
    // 4.
    c.storeMasterPageOn = 0;
    c.storePageOn = 0;
    c.storeConfirmID = -1;
  }
  // 5.
  placeControls(c);
  // 6. Ties go to the higher tab.
  int largest = 0;
  for (int w = 0; w < kStoreTabs; ++w) {
    const int n = c.storeNumber[static_cast<std::size_t>(w)];
    if (std::all_of(c.storeNumber.begin(), c.storeNumber.end(), [n](int m) { return n >= m; })) largest = w;
  }
  c.storeLargestTab = largest;
  // 7.
  c.storeSlotID.fill(-1);
  // The slots start with tab 0's ids because the reset selects tab 0. Slots past its count keep
  // -1.
  for (int i = 0; i < c.storeNumber[0]; ++i) c.storeSlotID[static_cast<std::size_t>(i)] = c.storeID[0][static_cast<std::size_t>(i)];
  // 8.
  const double rw = plat::rt().room.width, ground = plat::rt().room.height - global.worldWallHeight;
  // Running to the largest tab's count gives every position of the smaller tabs a box as well.
  for (int i = 0; i < c.storeNumber[static_cast<std::size_t>(largest)]; ++i) {
    const auto ti = static_cast<std::size_t>(i);
    // Position 10 is cell 4: 4 % 3 - 1 = 0 puts it in the middle column and 4 / 3 = 1 in the lower
    // row, so its centre is rw / 2, ground - 800.
    const int cell = i % kStoreCells;
    const double x = rw / 2 + (cell % 3 - 1) * kColumnGap;
    const double y = ground - (cell / 3 == 0 ? kRowTop : kRowBottom);
    c.storeSlotDisplayID[ti] = -1;
    // A scale of 0 makes drawItems skip the slot, so nothing shows until the scale is raised.
    c.storeSlotScaleX[ti] = c.storeSlotScaleY[ti] = 0;
    c.storeSlotStarted[ti] = c.storeSlotClicked[ti] = 0;
    c.storeSlotL[ti] = x - kCellBox / 2;
    c.storeSlotT[ti] = y - kCellBox / 2;
    c.storeSlotR[ti] = x + kCellBox / 2;
    c.storeSlotB[ti] = y + kCellBox / 2;
  }
}
