#pragma once
// The outfit store (game state 2): its catalogue of three tabs (clothes, masks, belts) sold in
// shurikens, the screen that browses, buys and dresses the character, and its drawing. It shares
// the title's pedestal scene and grows it. obj_ctrl inherits the fields, so each keeps its name.
#include <array>
#include <string>

#include "controller/buttons.h"

class obj_ctrl;

// A tab's picture lookup: an outfit id to its picture index, or -1.
using StorePictureLookup = int (*)(int);

inline constexpr int kStoreTabs = 3;       // 0 clothes, 1 masks, 2 belts
inline constexpr int kStoreMaxItems = 19;  // the largest tab's items
inline constexpr int kStoreCells = 6;      // items a page shows, 3 columns of 2 rows
inline constexpr double kStoreScrollY = 340;  // the scroll's centre, screen space
// Shown when a purchase cannot be written to the profile.
inline constexpr const char* kStoreSaveFailed = "The purchase could not be saved. Your shurikens were not spent.";

struct StoreState {
  // The pedestal scene's scale: 0.75 at the title's rest, growing to pedistalScaleToSet here.
  double pedistalScaleToSet = 1;
  double pedistalScaleX = 0.75, pedistalScaleY = 0.75;

  // The bought burst: drawn by hand in the pedestal scene; outlives the screen until a run.
  int storeSystem = -1, storeTypeL = -1, storeTypeR = -1;

  // Catalogue, per tab.
  std::array<std::string, kStoreTabs> storeStringID{};       // ownership key prefix
  std::array<std::string, kStoreTabs> storeStringIDEquip{};  // the worn item's key
  std::array<StorePictureLookup, kStoreTabs> storeReturnScript{};
  std::array<int, kStoreTabs> storeNumber{};  // items
  std::array<int, kStoreTabs> storePages{};   // index of the last page
  // Per tab and catalogue position.
  std::array<std::array<int, kStoreMaxItems>, kStoreTabs> storeID{};
  std::array<std::array<int, kStoreMaxItems>, kStoreTabs> storeCost{};  // -1 not for sale
  std::array<std::array<int, kStoreMaxItems>, kStoreTabs> storeOwnedDisplay{};
  std::array<std::array<int, kStoreMaxItems>, kStoreTabs> storeOwnedBlast{};
  int storeMaxSpotsPerPage = kStoreCells;
  int storeLargestTab = 2;

  // Slot records, one per catalogue position of the tab shown; positions 6 apart share a cell.
  std::array<int, kStoreMaxItems> storeSlotID{};
  std::array<int, kStoreMaxItems> storeSlotDisplayID{};
  std::array<double, kStoreMaxItems> storeSlotL{}, storeSlotT{}, storeSlotR{}, storeSlotB{};  // room
  std::array<double, kStoreMaxItems> storeSlotScaleX{}, storeSlotScaleY{};
  std::array<int, kStoreMaxItems> storeSlotStarted{}, storeSlotClicked{};

  // Buttons (screen space): back, page arrows, the prompt's confirm and cancel, the three tabs
  // (only their boxes are used: tabs act on press).
  ui::Button storeBack, storeArrowLeft, storeArrowRight, storeConfirm, storeCancel;
  ui::Button storeMasterPage1, storeMasterPage2, storeMasterPage3;

  // Screen state.
  int storeMasterPageOn = 0;  // tab shown
  int storePageOn = 0;        // page of that tab
  int storeConfirmID = -1;    // the buy prompt's catalogue position, -1 closed
  int storeConfirmIndex = 0, storeConfirmDelay = 0;  // the prompt's face animation
  double storeConfirmOffsetY = 0;                    // the prompt's slide from below
  int storeConfirmSurface = -1;
  double storeUIAlpha = 0;
  double storeScrollScale = 2, storeScrollScaleAccel = 0, storeScrollExpand = 0.13;
  double storeSignAnim = 0, storeSignAnimAccel = 0;
  double storeSin = 0, storeSinY = 0;  // the grid's bobbing
  int storeGone = 0;                   // 1 while closing
  int storeSurfaceScroll = -1;         // the scroll with its tab captions, composed once a visit
};

// ---- catalogue (store_catalogue.cpp) ----
// Builds the catalogue from the profile and puts the screen back in its closed, still state.
void scr_store_init(obj_ctrl& c);
// The catalogue's id and price of tab w, position i; -1 outside the table.
int scr_store_catalogue_id(int w, int i);
int scr_store_catalogue_cost(int w, int i);

// ---- screen (store.cpp) ----
// The store's work in the update handler. False when the closing ends the handler this frame.
bool scr_store_update(obj_ctrl& c);
// The burst's particle system and kinds (create handler), and their release (run start, destroy).
void scr_store_particles_create(obj_ctrl& c);
void scr_store_particles_free(obj_ctrl& c);

// ---- drawing (store_draw.cpp) ----
// Room space, in the pedestal scene: the particles and the item grid (before the pedestal), the
// sign (after it), the captions (after the balance).
void scr_store_draw_under(obj_ctrl& c);
void scr_store_draw_sign(const obj_ctrl& c);
void scr_store_draw_captions(const obj_ctrl& c);
// Screen space: caption, back button, scroll, arrows and the buy prompt.
void scr_store_draw_gui(obj_ctrl& c);
// Releases the store's cached scroll picture and the texture memory of its own art.
void scr_store_release(obj_ctrl& c);
