// The store's catalogue: every tab's ids and prices, counts and pages, the shared cells, the
// owned marks read from the profile and the closed state a build leaves.
#include <vector>

#include "profile/achievements.h"
#include "profile/outfits.h"
#include "store_test_helpers.h"

namespace {

using namespace store_test;

struct TabRow {
  const char* name;
  int tab;
  std::vector<int> ids, prices;
  int pages;
};

const TabRow kTabsExpected[] = {
    {"clothes", 0, {0, 1, 13, 3, 4, 5, 12, 14, 15, 11, 2, 6, 16, 7, 10, 9, 8},
     {-1, 120, 190, 160, 135, 160, 160, 190, 190, 160, 130, 160, 190, 135, 130, 120, 160}, 2},
    {"masks", 1, {-1, 2, 0, 1, 3, 4, 5, 6, 7}, {-1, 120, 100, 100, 120, 120, 100, 100, 120}, 1},
    {"belts", 2, {0, 2, 1, 7, 6, 8, 9, 3, 4, 5, 10, 17, 11, 12, 14, 15, 18, 19, 20},
     {-1, -1, -1, -1, -1, -1, -1, 50, 50, 50, 50, 50, -1, -1, -1, -1, -1, -1, -1}, 3},
};

TEST_F(StoreTest, CatalogueHoldsEveryTabsItemsPricesAndPages) {
  Game& g = title(launch());
  g.step();
  const obj_ctrl& c = g.ctrl();
  const char* prefixes[] = {"clothes_", "mask_", "belt_"};
  const char* worn[] = {"clothesWearing", "maskWearing", "beltWearing"};
  for (const TabRow& t : kTabsExpected) {
    const auto w = static_cast<std::size_t>(t.tab);
    ASSERT_EQ(c.storeNumber[w], static_cast<int>(t.ids.size())) << t.name;
    EXPECT_EQ(c.storePages[w], t.pages) << t.name;
    EXPECT_EQ(c.storeStringID[w], prefixes[w]) << t.name;
    EXPECT_EQ(c.storeStringIDEquip[w], worn[w]) << t.name;
    for (std::size_t i = 0; i < t.ids.size(); ++i) {
      EXPECT_EQ(c.storeID[w][i], t.ids[i]) << t.name << " " << i;
      EXPECT_EQ(c.storeCost[w][i], t.prices[i]) << t.name << " " << i;
      EXPECT_EQ(c.storeOwnedBlast[w][i], 0) << t.name << " " << i;
    }
  }
  EXPECT_EQ(c.storeReturnScript[0], &scr_return_clothing);
  EXPECT_EQ(c.storeReturnScript[1], &scr_return_mask);
  EXPECT_EQ(c.storeReturnScript[2], &scr_return_belt);
  EXPECT_EQ(c.storeLargestTab, 2);
  // The slots start with the clothes tab; every position of the largest tab has a cell, and
  // positions six apart share one.
  for (int i = 0; i < 17; ++i) EXPECT_EQ(c.storeSlotID[static_cast<std::size_t>(i)], kTabsExpected[0].ids[static_cast<std::size_t>(i)]);
  for (std::size_t i = 0; i < 19; ++i) {
    const std::size_t cell = i % 6;
    EXPECT_EQ(c.storeSlotL[i], c.storeSlotL[cell]) << i;
    EXPECT_EQ(c.storeSlotT[i], c.storeSlotT[cell]) << i;
    EXPECT_DOUBLE_EQ(c.storeSlotR[i] - c.storeSlotL[i], 250) << i;
    EXPECT_DOUBLE_EQ(c.storeSlotB[i] - c.storeSlotT[i], 250) << i;
    EXPECT_EQ(c.storeSlotDisplayID[i], -1) << i;
    EXPECT_EQ(c.storeSlotScaleX[i], 0) << i;
  }
  // Three columns of two rows, none overlapping.
  EXPECT_LT(c.storeSlotR[0], c.storeSlotL[1]);
  EXPECT_LT(c.storeSlotR[1], c.storeSlotL[2]);
  EXPECT_EQ(c.storeSlotT[3], c.storeSlotT[5]);
  EXPECT_LT(c.storeSlotB[0], c.storeSlotT[3]);
  // The three tabs split the scroll in thirds.
  EXPECT_DOUBLE_EQ(c.storeMasterPage1.R, c.storeMasterPage2.L);
  EXPECT_DOUBLE_EQ(c.storeMasterPage2.R, c.storeMasterPage3.L);
  EXPECT_DOUBLE_EQ(c.storeMasterPage1.B - c.storeMasterPage1.T, 200);
}

TEST_F(StoreTest, OwnedMarksComeFromTheProfile) {
  struct Case {
    const char* name;
    std::vector<const char*> keys;  // written before the launch
    std::vector<std::pair<int, int>> owned;  // (tab, position) marked owned; all others not
  };
  const Case cases[] = {
      {"new profile", {}, {{0, 0}, {2, 0}}},
      // Zone belts won in play, the tutorial belt, an achievement's prize, the all-done belt.
      {"won belts", {"belt_1", "belt_7", "belt_2", "belt_11", "belt_20"}, {{0, 0}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 12}, {2, 18}}},
      {"bought items", {"clothes_13", "mask_2", "belt_17"}, {{0, 0}, {0, 2}, {1, 1}, {2, 0}, {2, 11}}},
      // Even a stray key never marks the no-mask entry owned.
      {"stray no-mask key", {"mask_-1"}, {{0, 0}, {2, 0}}},
  };
  for (const Case& k : cases) {
    TempDir dir;
    {
      Game first(dir.path);
      first.start();
      for (const char* key : k.keys) scr_ds_replace_file(ds::kGameFile, key, 1);
    }
    Game g(dir.path);
    g.start();
    const obj_ctrl& c = g.ctrl();
    for (int w = 0; w < 3; ++w)
      for (int i = 0; i < c.storeNumber[static_cast<std::size_t>(w)]; ++i) {
        const bool expected = std::find(k.owned.begin(), k.owned.end(), std::pair{w, i}) != k.owned.end();
        EXPECT_EQ(c.storeOwnedDisplay[static_cast<std::size_t>(w)][static_cast<std::size_t>(i)], expected ? 1 : 0)
            << k.name << " tab " << w << " position " << i;
      }
  }
}

TEST_F(StoreTest, BuildResetsTheScreenToItsClosedState) {
  Game& g = inStore();
  obj_ctrl& c = g.ctrl();
  pressTab(g, 2);
  c.storePageOn = 1;
  c.storeConfirmID = 3;
  c.storeConfirmIndex = 50;
  c.storeConfirmDelay = 10;
  c.storeGone = 1;
  g.step();  // the scroll's picture is cached by now
  ASSERT_GE(c.storeSurfaceScroll, 0);
  const int surfaces = g.engine->gfx().liveSurfaces();
  scr_store_init(c);
  EXPECT_EQ(c.storeMasterPageOn, 0);
  EXPECT_EQ(c.storePageOn, 0);
  EXPECT_EQ(c.storeConfirmID, -1);
  EXPECT_EQ(c.storeConfirmIndex, 0);
  EXPECT_EQ(c.storeConfirmDelay, 0);
  EXPECT_EQ(c.storeUIAlpha, 0);
  EXPECT_EQ(c.storeScrollScale, 2);
  EXPECT_EQ(c.storeScrollScaleAccel, 0);
  EXPECT_DOUBLE_EQ(c.storeScrollExpand, 0.13);
  EXPECT_EQ(c.storeSignAnim, 0);
  EXPECT_EQ(c.storeSignAnimAccel, 0);
  EXPECT_EQ(c.storeSin, 0);
  EXPECT_EQ(c.storeSinY, 0);
  EXPECT_EQ(c.storeGone, 0);
  EXPECT_EQ(c.storeSurfaceScroll, -1);
  // The cached picture is freed, not lost.
  EXPECT_EQ(g.engine->gfx().liveSurfaces(), surfaces - 1);
  EXPECT_EQ(c.storeBack.Started, 0);
  EXPECT_EQ(c.storeBack.ScaleX, 1);
}

TEST_F(StoreTest, AchievementBeltPrizeShowsAsOwnedAtOnce) {
  Game& g = returning();
  obj_ctrl& c = g.ctrl();
  ASSERT_EQ(c.storeOwnedDisplay[2][12], 0);  // belt 11, the block breaker's prize
  scr_ds_replace_file(ds::kGameFile, ds::achievementProgressKey("blockbreaker"), 10000);
  scr_ds_replace_file(ds::kGameFile, ds::achievementStageKey("blockbreaker"), 3);
  scr_achievement_increment("blockbreaker", 1);
  for (int i = 0; i < 600 && c.storeOwnedDisplay[2][12] == 0; ++i) g.step();
  EXPECT_EQ(c.storeOwnedDisplay[2][12], 1);
  EXPECT_EQ(c.newDisplayStore, 1);
}

}  // namespace
