// Steps 5 and 6 of the whole game (the store, the achievements) and the pieces every menu step
// shares: the title taking taps, the answers to the special popups, a short run for a restart.
#include "support/whole_game_menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "controller/special_popups.h"
#include "platform/gfx/image.h"
#include "platform/services/rewarded_video.h"
#include "platform/services/share_sheet.h"
#include "profile/outfits.h"
#include "support/ui_taps.h"
#include "world/character.h"

namespace support {

namespace {

constexpr long kScreenFrames = 600;  // ample for any opening, closing or slide

bool anyOverlay(const obj_ctrl& c) {
  return c.loadingScreen != 0 || c.settingsMenu != 0 || c.achievementMenu != 0 || c.specialPopup != 0 ||
         c.purchaseConfirmation != 0 || c.achievementPopup != 0;
}

// ---- the store ----

bool storeOpened(const obj_ctrl& c) { return c.storeScrollExpand > 0.99 && c.pedistalScaleX == 1; }

// Lets a new tab's or page's items pop in before a finger goes to them.
void settleGrid(WholeGame& g) { g.frames(40); }

void showTab(WholeGame& g, int tab) {
  obj_ctrl& c = *g.ctrl();
  const ui::Button* tabs[3] = {&c.storeMasterPage1, &c.storeMasterPage2, &c.storeMasterPage3};
  if (c.storeMasterPageOn != tab) tapButton(g, *tabs[tab]);
  ASSERT_EQ(c.storeMasterPageOn, tab);
  settleGrid(g);
}

void showPage(WholeGame& g, int page) {
  obj_ctrl& c = *g.ctrl();
  for (int i = 0; i < 8 && c.storePageOn < page; ++i) tapButton(g, c.storeArrowRight);
  for (int i = 0; i < 8 && c.storePageOn > page; ++i) tapButton(g, c.storeArrowLeft);
  ASSERT_EQ(c.storePageOn, page);
  settleGrid(g);
}

// Taps the item at a catalogue position of the tab shown, going to its page first.
void tapItem(WholeGame& g, int tab, int pos) {
  showTab(g, tab);
  showPage(g, pos / kStoreCells);
  const obj_ctrl& c = *g.ctrl();
  const auto i = static_cast<std::size_t>(pos);
  ui::Button cell;
  cell.X = (c.storeSlotL[i] + c.storeSlotR[i]) / 2;
  cell.Y = (c.storeSlotT[i] + c.storeSlotB[i]) / 2;
  ASSERT_TRUE(tapRoomButton(g, cell)) << "tab " << tab << " position " << pos << " is off the screen";
}

// The catalogue position of the cheapest item on sale and not owned in a tab, -1 when none.
int cheapestForSale(const obj_ctrl& c, int tab) {
  const auto w = static_cast<std::size_t>(tab);
  int best = -1;
  for (int i = 0; i < c.storeNumber[w]; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (c.storeCost[w][k] < 0 || c.storeOwnedDisplay[w][k]) continue;
    if (best < 0 || c.storeCost[w][k] < c.storeCost[w][static_cast<std::size_t>(best)]) best = i;
  }
  return best;
}

int pictureOf(int tab, int id) {
  return tab == 0 ? scr_return_clothing(id) : tab == 1 ? scr_return_mask(id) : scr_return_belt(id);
}
int wornOn(const obj_character& ch, int tab) { return tab == 0 ? ch.clothingID : tab == 1 ? ch.maskID : ch.beltID; }

// Buys the item at `pos` of `tab`: the prompt, Confirm, the reward popup with its picture and
// the bought caption, closed by its cross. Returns the item's id (-1 when it was not bought).
int buy(WholeGame& g, int tab, int pos) {
  obj_ctrl& c = *g.ctrl();
  const auto w = static_cast<std::size_t>(tab), k = static_cast<std::size_t>(pos);
  const int id = c.storeID[w][k], cost = c.storeCost[w][k];
  const double balance = c.diamondDisplay;
  tapItem(g, tab, pos);
  EXPECT_EQ(c.storeConfirmID, pos) << "the buy prompt for tab " << tab << " item " << id;
  if (c.storeConfirmID != pos) return -1;
  g.frames(30);  // the prompt slides up
  tapButton(g, c.storeConfirm);
  EXPECT_EQ(c.purchaseConfirmation, 1) << "no reward popup after buying tab " << tab << " item " << id;
  EXPECT_EQ(c.purchaseConfirmationIsReward, 0);
  EXPECT_EQ(c.purchaseConfirmationItem1, pictureOf(tab, id));
  EXPECT_EQ(c.diamondDisplay, balance - cost);
  EXPECT_EQ(c.storeOwnedDisplay[w][k], 1);
  g.frames(60);
  tapButton(g, c.purchaseConfirmationExit);
  EXPECT_EQ(c.purchaseConfirmation, 0);
  g.frames(5);
  return c.storeOwnedDisplay[w][k] ? id : -1;
}

}  // namespace

// ---- shared pieces ----

bool onTitle(WholeGame& g) {
  obj_ctrl* c = g.ctrl();
  if (!c || c->gameState != 3 || anyOverlay(*c) || c->alarm[8] != -1 || c->alarm[11] != -1) return false;
  return c->camY == g.engine->runtime().room.height - c->viewH && c->mainScreenUIAlpha >= 1;
}

bool waitForTitle(WholeGame& g, long maxFrames) {
  return framesUntil(g, [&] {
    if (obj_ctrl* c = g.ctrl(); c && c->specialPopup == 1 && c->loadingScreen == 0) answerSpecialPopup(g);
    return onTitle(g);
  }, maxFrames);
}

AnsweredPopups& answeredPopups(const WholeGame& g) {
  // One record per data directory: several whole games may play in one process.
  static std::map<std::filesystem::path, AnsweredPopups> answered;
  return answered[g.dataDir];
}

bool answerSpecialPopup(WholeGame& g) {
  obj_ctrl* c = g.ctrl();
  if (!c || c->specialPopup != 1) return false;
  g.frames(30);  // the player reads it
  switch (c->specialPopupIndex) {
    case kPopupConsent:
      tapButton(g, c->specialPopupAnalyticsConfirm);
      EXPECT_EQ(c->specialPopup, 0) << "consent Yes left the popup up";
      ++answeredPopups(g).consent;
      break;
    case kPopupWatchAd: {
      tapButton(g, c->specialPopupPlayConfirm);
      EXPECT_TRUE(g.engine->ads().clip().showing) << "the desktop clip did not start";
      framesUntil(g, [&] { return !g.engine->ads().clip().showing; }, 2000);
      g.frames(2);
      EXPECT_EQ(c->doubleShurikens, 1) << "the clip granted no boost";
      EXPECT_EQ(c->specialPopup, 0);
      EXPECT_EQ(c->purchaseConfirmation, 1);
      EXPECT_EQ(c->purchaseConfirmationIsReward, 1);
      g.frames(60);
      tapButton(g, c->purchaseConfirmationExit);
      EXPECT_EQ(c->purchaseConfirmation, 0);
      ++answeredPopups(g).watchAd;
      break;
    }
    case kPopupRate:
      tapButton(g, c->specialPopupRateConfirm);
      EXPECT_EQ(c->specialPopup, 0);
      ++answeredPopups(g).rate;
      break;
    default:
      ADD_FAILURE() << "an unknown special popup " << c->specialPopupIndex;
      return false;
  }
  return true;
}

bool playShortRun(WholeGame& g) {
  obj_ctrl* c = g.ctrl();
  if (!c || !onTitle(g)) return false;
  if (!tapRoomButton(g, c->nextLevel)) return false;
  if (!framesUntil(g, [&] { return c->gameState == 0 && c->cameraState == 0; }, kScreenFrames)) return false;
  g.frames(20);
  pressKey(g, plat::input::Key::Backspace);  // the back button pauses the run
  if (c->settingsMenu != 1 || c->gameState != 1) return false;
  g.frames(20);
  tapButton(g, c->settingsEndRun);
  return framesUntil(g, [&] { return c->gameState == 4 && c->postGameUIAlpha >= 1; },
                     kScreenFrames * 2);
}

bool goHome(WholeGame& g) {
  obj_ctrl* c = g.ctrl();
  if (!c || c->gameState != 4) return false;
  const int before = c->id;
  tapButton(g, c->postGameHome);
  if (!framesUntil(g, [&] { return g.ctrl() && g.ctrl()->id != before; }, kScreenFrames)) return false;
  g.frames(3);  // the post-run popup choice
  return waitForTitle(g);
}

// ---- 5. the store ----

void stepStore(WholeGame& g) {
  ASSERT_TRUE(waitForTitle(g)) << "the store step starts on the title";
  obj_ctrl& c = *g.ctrl();
  ASSERT_TRUE(tapRoomButton(g, c.storeButton));
  ASSERT_EQ(c.gameState, 2);
  ASSERT_TRUE(framesUntil(g, [&] { return storeOpened(c); }, kScreenFrames));
  ASSERT_TRUE(c.diamondKnown) << "no balance to spend";

  // The cheapest clothing, mask and belt still on sale: what the balance shown must cover.
  int pos[3], total = 0;
  for (int tab = 0; tab < 3; ++tab) {
    pos[tab] = cheapestForSale(c, tab);
    ASSERT_GE(pos[tab], 0) << "nothing left to buy in tab " << tab;
    total += c.storeCost[static_cast<std::size_t>(tab)][static_cast<std::size_t>(pos[tab])];
  }
  ASSERT_GE(c.diamondDisplay, total) << "the run's shurikens do not cover a clothing, a mask and a belt";

  int bought[3];
  for (int tab = 0; tab < 3; ++tab) {
    bought[tab] = buy(g, tab, pos[tab]);
    ASSERT_GE(bought[tab], 0);
    obj_character* ch = g.engine->runtime().first<obj_character>();
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(wornOn(*ch, tab), bought[tab]) << "a bought item is worn at once (tab " << tab << ")";
  }

  // Wearing: the standard clothing, then the bought one again.
  tapItem(g, 0, 0);
  g.frames(2);
  EXPECT_EQ(g.engine->runtime().first<obj_character>()->clothingID, c.storeID[0][0]);
  tapItem(g, 0, pos[0]);
  g.frames(2);
  EXPECT_EQ(g.engine->runtime().first<obj_character>()->clothingID, bought[0]);
  EXPECT_EQ(c.storeConfirmID, -1) << "an owned item wears without a prompt";

  // A buy beyond the balance: the prompt stays, nothing is paid or owned; Cancel closes it.
  int dear = -1, dearTab = -1;
  for (int tab = 0; tab < 3 && dear < 0; ++tab) {
    const auto w = static_cast<std::size_t>(tab);
    for (int i = 0; i < c.storeNumber[w]; ++i) {
      const auto k = static_cast<std::size_t>(i);
      if (!c.storeOwnedDisplay[w][k] && c.storeCost[w][k] > c.diamondDisplay) {
        dear = i;
        dearTab = tab;
        break;
      }
    }
  }
  ASSERT_GE(dear, 0) << "every item is affordable: no refusal to see";
  const double balance = c.diamondDisplay;
  tapItem(g, dearTab, dear);
  ASSERT_EQ(c.storeConfirmID, dear);
  g.frames(30);
  tapButton(g, c.storeConfirm);
  g.frames(2);
  EXPECT_EQ(c.purchaseConfirmation, 0) << "an unaffordable buy was confirmed";
  EXPECT_EQ(c.storeConfirmID, dear) << "the refused prompt stays up";
  EXPECT_EQ(c.diamondDisplay, balance);
  EXPECT_EQ(c.storeOwnedDisplay[static_cast<std::size_t>(dearTab)][static_cast<std::size_t>(dear)], 0);
  tapButton(g, c.storeCancel);
  EXPECT_EQ(c.storeConfirmID, -1);

  // Back to the title: the figure on the pedestal wears all three.
  tapButton(g, c.storeBack);
  ASSERT_TRUE(waitForTitle(g));
  obj_character* ch = g.engine->runtime().first<obj_character>();
  ASSERT_NE(ch, nullptr);
  for (int tab = 0; tab < 3; ++tab) EXPECT_EQ(wornOn(*ch, tab), bought[tab]) << "title figure, tab " << tab;
  g.stepEnded("store");
}

// ---- 6. the achievements ----

namespace {

// The stage each achievement stands at, as the menu shows it (opened and closed again).
std::array<int, kAchievementRows> menuStages(WholeGame& g, bool closeByKey) {
  obj_ctrl& c = *g.ctrl();
  std::array<int, kAchievementRows> stages{};
  tapButton(g, c.uiAchievement);
  EXPECT_EQ(c.achievementMenu, 1) << "the achievements button opened nothing";
  if (c.achievementMenu != 1) return stages;
  g.frames(20);
  for (int i = 0; i < kAchievementRows; ++i) stages[static_cast<std::size_t>(i)] = c.achievementStage[static_cast<std::size_t>(i)];
  if (closeByKey) pressKey(g, plat::input::Key::Backspace);
  else tapButton(g, c.achievementMenuCancel);
  EXPECT_EQ(c.achievementMenu, 0);
  return stages;
}

}  // namespace

void stepAchievements(WholeGame& g) {
  ASSERT_TRUE(waitForTitle(g)) << "the achievements step starts on the title";
  const auto before = menuStages(g, false);

  // A short run, then shares from the post-game screen until a stage passes.
  ASSERT_TRUE(playShortRun(g));
  obj_ctrl& run = *g.ctrl();
  bool popup = false;
  int shares = 0;
  for (; shares < 12 && !popup; ++shares) {
    ASSERT_TRUE(framesUntil(g, [&] { return run.shareWaiting == 0; }, kScreenFrames));
    tapButton(g, run.postGameShare);
    popup = framesUntil(g, [&] { return run.achievementPopup == 1; }, 20);
    framesUntil(g, [&] { return run.shareWaiting == 0; }, kScreenFrames);
  }
  ASSERT_TRUE(popup) << "no achievement stage passed after " << shares << " shares";
  // The popup drops in and leaves by itself.
  EXPECT_TRUE(framesUntil(g, [&] { return run.achievementPopupAlpha >= 1; }, 60));
  EXPECT_TRUE(framesUntil(g, [&] { return run.achievementPopup == 0; }, kScreenFrames));
  const auto shared = g.engine->share().lastSaved();
  plat::gfx::Image png;
  EXPECT_TRUE(plat::gfx::loadPng(shared.string(), png)) << shared;

  ASSERT_TRUE(goHome(g));
  obj_ctrl& c = *g.ctrl();  // the room restarted: a new controller
  const auto after = menuStages(g, true);
  int passed = 0, newly = 0;
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_GE(after[i], before[i]) << c.achievementName[i];
    if (after[i] > 1) ++passed;
    if (after[i] > before[i]) ++newly;
  }
  EXPECT_GE(newly, 1) << "the menu shows no newly passed stage";
  EXPECT_GE(passed, 1);
  g.stepEnded("achievements");
}

}  // namespace support
