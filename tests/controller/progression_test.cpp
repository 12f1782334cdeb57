// XP per level, XP gain, the shuriken balance and the double-shuriken boost.
#include <cmath>

#include "fixture.h"
#include "platform/time/datetime.h"
#include "profile/progression.h"

// The index is the level, so entry 0 only fills the place. The table is rounded to two decimals,
// hence the tolerance of half a hundredth.
TEST(Progression, XpNeededPerLevel) {
  const double table[] = {0,      100,    155.45, 187.89, 210.90, 260.94, 279.18, 294.59,
                          307.94, 319.72, 364.80, 375.76, 385.76, 394.97, 403.49};
  for (int l = 1; l <= 14; ++l) EXPECT_NEAR(scr_return_level_xp(l), table[l], 0.005) << l;
  EXPECT_EQ(scr_return_level_xp(0), 100);  // never the logarithm of 0
}

TEST_F(GameTest, XpIncrementBelowAndAtTheTopLevelKeepsUnsavedRunXp) {
  Game& g = launch();
  g.start();
  obj_ctrl& c = g.ctrl();
  struct Case {
    double level;
    double xp;  // < 0: absent
    double add, stored;
  };
  // The top level's need is also the cap on stored XP: 400 + 88 stops at about 403.49, and 450
  // comes down to it.
  const double top = scr_return_level_xp(14);
  const Case cases[] = {
      {3, -1, 88, 88}, {3, 50, 5, 55}, {14, 400, 88, top}, {14, 450, 5, top}, {14, -1, 5, 0},
  };
  for (const Case& k : cases) {
    {
      // The inner scope ends the map's life before the code under test opens the saved data.
      DsMap map;
      map.set(ds::kLevel, k.level);
      if (k.xp >= 0) map.set(ds::kXp, k.xp); else map.erase(ds::kXp);
      map.save();
    }
    const double before = std::max(k.xp, 0.0);
    c.xpDisplay = before + 7;  // 7 XP of height this run, not saved yet
    scr_xp_increment(k.add);
    EXPECT_NEAR(scr_ds_check_file(ds::kGameFile, ds::kXp, -99), k.stored, 1e-9) << k.level << " " << k.xp;
    // The display moves by as much as the stored value did, which keeps the unsaved 7: 50 stored
    // and 57 shown become 55 and 62. At the top level the sum is capped too, so 407 plus 3.49
    // shows as 403.49.
    double shown = before + 7 + (k.stored - before);
    if (k.level >= 14) shown = std::min(shown, top);
    EXPECT_NEAR(c.xpDisplay, shown, 1e-9) << k.level << " " << k.xp;
  }
}

TEST_F(GameTest, DiamondIncrementAppliesOrRefuses) {
  Game& g = launch();
  g.start();
  struct Case {
    double balance;  // < 0: absent
    double n;
    int result;
    double stored;
  };
  // An absent balance counts as 0. Spending more than there is gets refused and leaves the balance
  // alone, while spending exactly all of it is accepted. Adding 0 to an absent balance stores a 0.
  const Case cases[] = {{-1, 1, 1, 1}, {5, -10, 0, 5}, {10, -10, 1, 0}, {-1, 0, 1, 0}, {3, 0, 1, 3}};
  for (const Case& k : cases) {
    {
      DsMap map;
      if (k.balance >= 0) map.set(ds::kDiamond, k.balance); else map.erase(ds::kDiamond);
      map.save();
    }
    EXPECT_EQ(scr_diamond_increment(k.n), k.result) << k.balance << " " << k.n;
    EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::kDiamond, -99), k.balance < 0 && k.result == 0 ? -99 : k.stored);
    if (k.result == 1) {
      EXPECT_EQ(g.ctrl().diamondDisplay, k.stored);
    }
  }
}

TEST_F(GameTest, BoostGrantRegrantExpiryAndClockBack) {
  Game& g = launch();
  g.start();
  obj_ctrl& c = g.ctrl();
  plat::time::ManualClock& clock = *g.engine->manualClock();
  const double t0 = clock.now();
  // The second argument is in minutes: 60 of them give the 3600 seconds expected below.
  scr_double_shurikens_init(0, 60);
  EXPECT_EQ(c.doubleShurikens, 1);
  EXPECT_EQ(c.doubleShurikenStartTime, t0);
  EXPECT_EQ(c.doubleShurikenEndTime, t0 + 3600);
  EXPECT_EQ(c.purchaseConfirmation, 0);  // popup 0 shows nothing

  clock.advance(1800);
  scr_double_shurikens_init(1, 60);
  EXPECT_EQ(c.doubleShurikenEndTime, t0 + 1800 + 3600);  // restarted, not lengthened
  EXPECT_EQ(c.purchaseConfirmation, 1);

  c.gameState = 0;
  // The clock set back by 100 s: the window moves back with it.
  clock.set(t0 + 1700);
  g.step();
  EXPECT_EQ(c.doubleShurikenStartTime, t0 + 1700);
  EXPECT_EQ(c.doubleShurikenEndTime, t0 + 1700 + 3600);
  EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::kDoubleShurikensStart, 0), t0 + 1700);

  // Exactly the end time, which already counts as expired. The end then becomes -1 in memory and
  // in the saved data.
  clock.set(t0 + 1700 + 3600);
  g.step();
  EXPECT_EQ(c.doubleShurikens, 0);
  EXPECT_EQ(c.doubleShurikenEndTime, -1);
  EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::kDoubleShurikens, 9), 0);
  EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::kDoubleShurikensEnd, 9), -1);
}
