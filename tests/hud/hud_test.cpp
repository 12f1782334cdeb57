// The HUD: height XP, the XP bar's level-up save and animation, and what the HUD draws.
#include <cmath>

#include "common/sprite_info.h"
#include "controller/fixture.h"
#include "controller/hud.h"
#include "platform/services/analytics.h"
#include "profile/progression.h"

namespace {

// A game past its loading screen, with the controller in the playing state and no character
// work in the way: the HUD steps are driven directly.
obj_ctrl& playing(Game& g) {
  g.start();
  obj_ctrl& c = g.ctrl();
  c.loadingScreen = 0;
  c.alarm[10] = -1;
  c.gameState = 0;
  return c;
}

void hudFrames(obj_ctrl& c, int n) {
  for (int i = 0; i < n; ++i) {
    hud_update(c);
    hud_level_up_save(c);
  }
}

void setProfile(double level, double xp) {
  DsMap map;
  if (level > 0) map.set(ds::kLevel, level); else map.erase(ds::kLevel);
  map.set(ds::kXp, xp);
  map.save();
}

}  // namespace

TEST_F(GameTest, NewBestHeightEarnsXpWhileTheShownNumberEasesUp) {
  obj_ctrl& c = playing(launch());
  c.xpDisplay = 0;
  c.maxHeight = 100;
  hudFrames(c, 4);
  EXPECT_EQ(c.maxHeightDisplay, 0);  // swelling first
  EXPECT_EQ(c.xpDisplay, 0);
  hudFrames(c, 2);
  EXPECT_NEAR(c.maxHeightDisplayScale, 1.5, 1e-12);
  EXPECT_GT(c.maxHeightDisplay, 0);
  hudFrames(c, 200);
  EXPECT_EQ(c.maxHeightDisplay, 100);
  EXPECT_NEAR(c.xpDisplay, 15, 0.01);
  EXPECT_LE(c.xpDisplay, 15);  // the final snap earns nothing
  EXPECT_EQ(c.maxHeightDisplayScale, 1);  // shrinks back once the feet agree
  c.stagnationTime = 50;

  // Within the same whole foot nothing moves.
  c.maxHeightDisplay = 10;
  c.maxHeight = 10.7;
  const double xp = c.xpDisplay;
  hudFrames(c, 30);
  EXPECT_EQ(c.maxHeightDisplay, 10);
  EXPECT_EQ(c.xpDisplay, xp);
  EXPECT_EQ(c.stagnationTime, 50);
  c.maxHeight = 11.2;
  hudFrames(c, 30);
  EXPECT_GE(c.maxHeightDisplay, 11);
  EXPECT_EQ(c.stagnationTime, 0);

  // A shown number above the best is not counted down.
  c.maxHeightDisplay = 200;
  c.stagnationTime = 50;
  hudFrames(c, 30);
  EXPECT_EQ(c.maxHeightDisplay, 200);
  EXPECT_EQ(c.stagnationTime, 50);

  // Not on the title screen.
  c.gameState = 3;
  c.maxHeight = 500;
  const double shown = c.maxHeightDisplay;
  hudFrames(c, 30);
  EXPECT_EQ(c.maxHeightDisplay, shown);
}

TEST_F(GameTest, FullBarSavesTheLevelWithTheSurplus) {
  Game& g = launch();
  obj_ctrl& c = playing(g);
  g.engine->analytics().start("test");
  struct Case {
    double level;  // profile "Level"; 0: absent
    int shown;     // levelDisplay
    double surplus;
    double savedLevel, savedXp;
  };
  const Case cases[] = {
      {0, 1, 7, 2, 7},      // absent "Level" counts as 1 and becomes 2
      {4, 4, 0, 5, 0},      // exactly the requirement
      {13, 13, 3.5, 14, 3.5},
  };
  for (const Case& k : cases) {
    const double need = scr_return_level_xp(k.level > 0 ? k.level : 1);
    setProfile(k.level, 0);
    c.levelDisplay = c.levelDisplayUI = k.shown;
    c.xpMaxDisplay = need;
    c.xpDisplay = need + k.surplus;
    c.xpDisplayUI = need;
    hud_level_up_save(c);
    plat::files::ValueMap m = profile();
    EXPECT_EQ(scr_ds_check(m, ds::kLevel, -1), k.savedLevel) << k.level;
    EXPECT_NEAR(scr_ds_check(m, ds::kXp, -1), k.savedXp, 1e-9) << k.level;
    EXPECT_EQ(c.levelDisplay, k.savedLevel) << k.level;
    EXPECT_NEAR(c.xpDisplay, k.surplus, 1e-9) << k.level;
    EXPECT_EQ(c.xpMaxDisplay, scr_return_level_xp(k.savedLevel)) << k.level;
  }
  const auto events = g.engine->analytics().events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events.back().category, "LevelUp");
  EXPECT_EQ(events.back().action, "14");

  // At the top level the bar stays full and nothing more is saved.
  c.xpMaxDisplay = scr_return_level_xp(14);
  c.xpDisplay = c.xpMaxDisplay + 50;
  hudFrames(c, 400);
  EXPECT_EQ(c.xpDisplayUI, c.xpMaxDisplay);
  EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::kLevel, -1), 14);
  EXPECT_EQ(c.xpDisplay, c.xpMaxDisplay + 50);
  EXPECT_EQ(g.engine->analytics().events().size(), 3u);
}

TEST_F(GameTest, XpBarFillsLevelsUpAndPlaysItsAnimation) {
  Game& g = launch();
  obj_ctrl& c = playing(g);
  setProfile(2, 0);
  c.levelDisplay = c.levelDisplayUI = 2;
  c.xpMaxDisplay = scr_return_level_xp(2);
  c.xpDisplay = c.xpMaxDisplay + 20;
  c.xpDisplayUI = 0;
  int frames = 0;
  while (c.levelDisplay == 2 && frames < 1000) {
    hudFrames(c, 1);
    ++frames;
  }
  ASSERT_EQ(c.levelDisplay, 3);
  EXPECT_EQ(c.levelDisplayUI, 2);  // the bar still shows the old level
  EXPECT_NEAR(c.xpDisplay, 20, 1e-9);
  // Shake, drain and spin, then the flip; the number changes at the flip.
  bool shook = false, drained = false;
  int animFrames = 0;
  while ((c.levelDisplayUI != c.levelDisplay || c.levelUpDisplayUIPart != 0) && animFrames < 1000) {
    hudFrames(c, 1);
    ++animFrames;
    shook = shook || c.levelUpDisplayUIX != 0 || c.levelUpDisplayUIY != 0;
    EXPECT_LE(std::abs(c.levelUpDisplayUIX), 20);
    if (c.levelUpDisplayUIPart == 2 && c.xpDisplayUIWidth < 1) drained = true;
  }
  EXPECT_TRUE(shook);
  EXPECT_TRUE(drained);
  EXPECT_NEAR(animFrames, 112 + 91 + 16, 6);
  EXPECT_EQ(c.levelDisplayUI, 3);
  EXPECT_EQ(c.levelUpDisplayTextScale, 1);
  EXPECT_EQ(g.engine->gfx().particles().count(c.levelUp2System), 45);
  EXPECT_GT(g.engine->gfx().particles().count(c.levelUpSystem), 0);
  // Back to normal: the bar fills toward the new level's XP.
  hudFrames(c, 300);
  EXPECT_NEAR(c.xpDisplayUI, 20, 1e-9);
  EXPECT_NEAR(c.xpDisplayUIWidth, sprites::width("spr_level_bar_filler") * 20 / c.xpMaxDisplay, 1e-6);
  EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::kLevel, -1), 3);
}

TEST_F(GameTest, PostGameLevelUpRaisesTheBanner) {
  obj_ctrl& c = playing(launch());
  setProfile(3, 0);
  c.gameState = 4;
  c.preRunLevelDisplay = 3;
  c.levelDisplay = c.levelDisplayUI = 3;
  c.xpMaxDisplay = c.xpDisplayUI = scr_return_level_xp(3);
  c.xpDisplay = c.xpMaxDisplay;
  c.displayLevelUpPart = 3;
  hud_level_up_save(c);
  EXPECT_EQ(c.displayLevelUp, 1);
  EXPECT_EQ(c.displayLevelUpPart, 0);  // starts over
  EXPECT_EQ(c.displayLevelUpOffset, 800);
}

TEST_F(GameTest, HudDrawsHeightsAndLevelInScreenSpace) {
  Game& g = launch();
  obj_ctrl& c = playing(g);
  c.uiAlpha = 1;
  c.uiHeightAlpha = 0.5;
  c.uiCharacterAlpha = 1;
  c.maxHeightDisplay = 123.9;
  c.currentHeightDisplay = 45.2;
  c.levelDisplayUI = 7;
  c.heightDisplayXShake = 3;
  c.xpDisplayUILeft = 100;
  c.xpDisplayUIWidth = 200;
  plat::gfx::Renderer& r = g.engine->gfx();
  r.setRecording(true);
  r.clearCalls();
  hud_draw_gui(c);
  const plat::gfx::DrawCall *best = nullptr, *cur = nullptr, *level = nullptr;
  int ft = 0, filler = 0;
  for (const auto& d : r.calls()) {
    if (d.kind == plat::gfx::DrawCall::Kind::Text) {
      if (d.text == "123") best = &d;
      if (d.text == "45") cur = &d;
      if (d.text == "7") level = &d;
    }
    if (d.kind == plat::gfx::DrawCall::Kind::Sprite && d.sprite == r.sprite("spr_ft")) ++ft;
    if (d.kind == plat::gfx::DrawCall::Kind::SpritePart && d.sprite == r.sprite("spr_level_bar_filler")) {
      ++filler;
      EXPECT_EQ(d.left, 100);
      EXPECT_EQ(d.width, 200);
    }
  }
  ASSERT_NE(best, nullptr);
  ASSERT_NE(cur, nullptr);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(ft, 2);
  EXPECT_EQ(best->font, global.outlineFont);
  EXPECT_EQ(best->halign, plat::gfx::HAlign::Right);
  EXPECT_NEAR(best->xscale, 0.6, 1e-12);
  EXPECT_NEAR(cur->xscale, 0.42, 1e-12);
  EXPECT_NEAR(best->alpha, 0.5, 1e-12);
  EXPECT_NEAR(best->x - cur->x, 3 + sprites::width("spr_ft") * (0.42 - 0.6), 1e-9);  // shake only on the best
  EXPECT_LT(best->y, cur->y);
  EXPECT_GT(best->x, r.guiWidth() / 2.0);
  EXPECT_LT(level->x, r.guiWidth() / 2.0);
  EXPECT_EQ(filler, 1);
  r.setRecording(false);
}
