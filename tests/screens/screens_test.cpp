// The title's Play and the post-game screen, played through touches only.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets/registry.h"

#include "screen_helpers.h"
#include "support/wait.h"
#include "world/character.h"

namespace {

void tapButton(Game& g, const ui::Button& b) { g.tap(b.X, b.Y); }

// The player's character dies for good: its destroy handler runs and the run is over.
void die(Game& g, int zone) {
  obj_ctrl& c = g.ctrl();
  c.gameState = 0;
  c.stageNumberOn = zone;
  obj_character* ch = g.rt().first<obj_character>();
  ASSERT_NE(ch, nullptr);
  g.rt().destroy(ch);
  c.gameState = 4;
}

}  // namespace

TEST_F(GameTest, TappingPlayStartsTheRunAndOnlyWhereTheCameraShowsIt) {
  Game& g = title(launch());
  obj_ctrl& c = g.ctrl();
  g.step();
  // The button's landed screen point, tapped while the camera is still high above: a miss.
  const double landedY = c.nextLevel.Y - (g.rt().room.height - c.viewH);
  g.tap(c.nextLevel.X, landedY);
  g.step(2);
  EXPECT_EQ(c.gameState, 3);
  EXPECT_EQ(c.alarm[8], -1);

  landOnTitle(g);
  obj_character* ch = g.rt().first<obj_character>();
  ASSERT_NE(ch, nullptr);
  EXPECT_NEAR(ch->y, scr_title_character_y(c, ch->image_yscale), 0.05);  // on the pedestal
  const GuiPoint p = toGui(g, c.nextLevel.X, c.nextLevel.Y);
  EXPECT_NEAR(p.y, landedY, 1e-6);
  g.engine->input().press(0, p.x, p.y);
  g.step(5);
  EXPECT_EQ(c.nextLevel.Clicked, 1);
  EXPECT_LT(c.nextLevel.ScaleY, 0.9);
  EXPECT_EQ(c.gameState, 3);  // nothing happens until the finger lifts
  g.engine->input().release(0, p.x, p.y);
  g.step();
  EXPECT_EQ(c.alarm[8], 1);
  g.step();
  EXPECT_EQ(c.gameState, 0);
  EXPECT_EQ(c.cameraState, 5);
}

TEST_F(GameTest, TitleButtonsAreInertUnderAPopupOrTheLoadingScreen) {
  Game& g = title(launch());
  landOnTitle(g);
  obj_ctrl& c = g.ctrl();
  const GuiPoint p = toGui(g, c.nextLevel.X, c.nextLevel.Y);
  c.specialPopup = 1;
  g.tap(p.x, p.y);
  g.step(3);
  EXPECT_EQ(c.gameState, 3);
  EXPECT_EQ(c.alarm[8], -1);
}

class PostGame : public GameTest {
 protected:
  // A returning player with a balance, after a run that ended in `zone`.
  Game& afterDeath(int zone, double balance) {
    {
      Game& g = launch();
      g.start();
    }
    Game& g = title(launch());
    scr_ds_replace_file(ds::kGameFile, ds::kDiamond, balance);
    g.step();
    g.ctrl().maxHeightDisplay = 123.9;
    die(g, zone);
    return g;
  }
  // Until the controls are live: 80 frames of delay, the last of which starts the fade.
  void untilLive(Game& g) {
    g.step(98);
    EXPECT_LT(g.ctrl().postGameUIAlpha, 1);
    g.step();
    EXPECT_EQ(g.ctrl().postGameUIAlpha, 1);
  }
};

TEST_F(PostGame, FadesInAfterItsDelayAndIgnoresTapsBefore) {
  Game& g = afterDeath(0, 0);
  obj_ctrl& c = g.ctrl();
  g.step(79);
  EXPECT_EQ(c.postGameUIAlpha, 0);
  tapButton(g, c.postGameHome);  // during the delay and the fade: nothing
  tapButton(g, c.postGameReplay);
  g.step(15);
  EXPECT_GT(c.postGameUIAlpha, 0);
  EXPECT_LT(c.postGameUIAlpha, 1);
  EXPECT_EQ(g.ctrl().id, c.id);  // still the same room
  g.step(5);
  EXPECT_EQ(c.postGameUIAlpha, 1);
  EXPECT_EQ(c.postGameRetry, 0);  // the first zone has no retry
}

TEST_F(PostGame, ReplayRestartsTheRoomAndTheNextRunStartsByItself) {
  Game& g = afterDeath(0, 0);
  untilLive(g);
  const int before = g.ctrl().id;  // a new controller may reuse the old one's address
  tapButton(g, g.ctrl().postGameReplay);
  EXPECT_NE(g.ctrl().id, before);
  g.step(6);
  EXPECT_EQ(g.ctrl().gameState, 0);
  EXPECT_EQ(global.autoLaunch, 0);
}

TEST_F(PostGame, HomeRestartsTheRoomOnTheTitle) {
  Game& g = afterDeath(0, 0);
  untilLive(g);
  const int before = g.ctrl().id;  // a new controller may reuse the old one's address
  tapButton(g, g.ctrl().postGameHome);
  EXPECT_NE(g.ctrl().id, before);
  g.step(30);
  EXPECT_EQ(g.ctrl().gameState, 3);
}

TEST_F(PostGame, PanelShowsTheRunsWholeFeetAndTheBest) {
  Game& g = afterDeath(0, 0);
  g.engine->gfx().setRecording(true);
  bool run = false, best = false, ouch = false;
  for (int i = 0; i < 100; ++i) {
    g.step();
    for (const plat::gfx::DrawCall& d : g.engine->gfx().calls()) {
      if (d.kind != plat::gfx::DrawCall::Kind::Text || d.target != g.ctrl().postGameSurface) continue;
      ouch |= d.text == "OUCH!";
      run |= d.text == "123" && d.font == global.styleLetterFont && d.xscale > 1;
      best |= d.text == "123" && d.font == global.styleLetterFont && d.xscale < 1;  // the new best
    }
  }
  EXPECT_TRUE(ouch);
  EXPECT_TRUE(run);
  EXPECT_TRUE(best);
}

TEST_F(PostGame, ZoneRetryCostsTenShurikensAndIsOfferedOncePerRoom) {
  for (double balance : {10.0, 9.0}) {
    Game& g = afterDeath(2, balance);
    obj_ctrl& c = g.ctrl();
    EXPECT_EQ(c.postGameRetry, 1) << balance;
    untilLive(g);
    g.step(120);  // the offer slides up
    EXPECT_NEAR(c.postGameRetryY, g.engine->gfx().guiHeight() - 450, 1);
    tapButton(g, c.postGameRetryButton);
    if (balance == 9) {
      EXPECT_EQ(c.gameState, 4);
      EXPECT_EQ(c.postGameRetry, 1);
      EXPECT_EQ(scr_ds_check(profile(), ds::kDiamond, -1), 9);
      continue;
    }
    EXPECT_EQ(scr_ds_check(profile(), ds::kDiamond, -1), 0);
    EXPECT_EQ(c.diamondDisplay, 0);
    EXPECT_EQ(c.gameState, 0);
    EXPECT_EQ(c.postGameRetry, 0);
    EXPECT_EQ(c.postGameUIAlpha, 0);
    // Dying again beyond the first zone in the same room: no second offer.
    g.step(5);
    die(g, 2);
    EXPECT_EQ(c.postGameRetry, 0);
    untilLive(g);
  }
}

namespace {

struct Box {
  double l, t, r, b;
  bool overlaps(const Box& o) const { return l < o.r && o.l < r && t < o.b && o.t < b; }
  bool inside(const Box& o) const { return l >= o.l && r <= o.r && t >= o.t && b <= o.b; }
};
Box drawnBox(const plat::assets::Registry& reg, const plat::gfx::DrawCall& d) {
  const auto* i = reg.spriteInfo(d.sprite);
  const double l = d.x - i->xorig * d.xscale, t = d.y - i->yorig * d.yscale;
  return {l, t, l + i->width * d.xscale, t + i->height * d.yscale};
}

}  // namespace

TEST_F(PostGame, TheRestingRetryOfferCoversNoButtonAndEachStillActs) {
  Game& g = afterDeath(2, 20);
  obj_ctrl& c = g.ctrl();
  untilLive(g);
  g.engine->gfx().setRecording(true);
  g.step(120);  // the offer slides up to its rest
  ASSERT_NEAR(c.postGameRetryY, g.engine->gfx().guiHeight() - 450, 1);
  const auto& reg = g.engine->assets();
  const int panel = reg.sprite("spr_post_game_retry_zone"), confirm = reg.sprite("spr_post_game_retry_zone_confirm");
  std::optional<Box> offer, button;
  std::vector<std::pair<std::string, Box>> controls;  // every picture of the screen's four controls
  for (const plat::gfx::DrawCall& d : g.engine->gfx().calls()) {
    if (d.kind != plat::gfx::DrawCall::Kind::Sprite || d.target != plat::gfx::kGuiLayer) continue;
    const std::string name = reg.spriteInfo(d.sprite) ? reg.spriteInfo(d.sprite)->name : "";
    if (d.sprite == panel) offer = drawnBox(reg, d);
    else if (d.sprite == confirm) button = drawnBox(reg, d);
    else if (name.rfind("spr_post_game_", 0) == 0) controls.emplace_back(name, drawnBox(reg, d));
  }
  ASSERT_TRUE(offer && button);
  EXPECT_TRUE(button->inside(*offer));
  EXPECT_EQ(controls.size(), 9u);  // Share, Home, Replay, five stars and the Rate caption
  for (const auto& [name, box] : controls) EXPECT_FALSE(box.overlaps(*offer)) << name;
  for (const ui::Button* b : {&c.postGameHome, &c.postGameReplay, &c.postGameShare, &c.postGameRate})
    EXPECT_FALSE((Box{b->L, b->T, b->R, b->B}).overlaps(*offer)) << b->X << "," << b->Y;

  // Under the offer, Rate and Share act and the screen stays; Home then leaves it.
  tapButton(g, c.postGameRate);
  EXPECT_EQ(scr_ds_check(profile(), ds::kHasRated, 0), 1);
  tapButton(g, c.postGameShare);
  EXPECT_EQ(c.shareWaiting, 1);
  const int id = c.id;
  tapButton(g, c.postGameHome);
  EXPECT_NE(g.ctrl().id, id);
}

TEST_F(GameTest, SpinnerAnglesTurnOnceAFrameOutsidePlayAndWrap) {
  Game& g = title(launch());
  obj_ctrl& c = g.ctrl();
  g.step();
  c.loadSpinnerRot = 359;
  c.uiAchievementRot = 359.75;
  g.step();
  EXPECT_DOUBLE_EQ(c.loadSpinnerRot, 1);
  EXPECT_DOUBLE_EQ(c.uiAchievementRot, 0.25);
  g.step(10);
  EXPECT_DOUBLE_EQ(c.loadSpinnerRot, 21);
  EXPECT_DOUBLE_EQ(c.uiAchievementRot, 5.25);
  for (int state : {0, 1, 2, 4}) {
    c.gameState = state;
    const double spin = c.loadSpinnerRot, glow = c.uiAchievementRot;
    scr_spinner_angles(c);
    EXPECT_EQ(c.loadSpinnerRot == spin, state == 0) << state;
    EXPECT_EQ(c.uiAchievementRot == glow, state == 0) << state;
  }
}

TEST_F(PostGame, ControlsWaitForTheLevelUpBannersThenTheDelayAndTheFade) {
  Game& g = afterDeath(0, 0);
  obj_ctrl& c = g.ctrl();
  // The run took the player from level 1 to 3: two banners before the screen.
  c.levelDisplay = 3;
  c.displayLevelUp = 1;
  int banners = 0;  // frames
  for (int i = 0; c.displayLevelUp == 1 && i < 2000; ++i) {
    if (i % 50 == 10) {
      tapButton(g, c.postGameHome);  // nothing is live under a banner
      banners += 2;
    } else {
      g.step();
      ++banners;
    }
    EXPECT_EQ(c.postGameDelay, c.postGameDelayMax);
    EXPECT_EQ(c.postGameUIAlpha, 0);
  }
  EXPECT_EQ(c.preRunLevelDisplay, 3);
  EXPECT_NEAR(banners, 2 * 257, 4);
  const int id = c.id;
  EXPECT_EQ(g.ctrl().id, id);
  untilLive(g);
  tapButton(g, c.postGameHome);
  EXPECT_NE(g.ctrl().id, id);
}

TEST_F(PostGame, ALevelGainedOnTheLiveScreenFadesItOutForTheBannerAndBack) {
  Game& g = afterDeath(2, 0);
  obj_ctrl& c = g.ctrl();
  untilLive(g);
  g.step(120);
  const double retryY = c.postGameRetryY;
  // The shown best height is still counting up XP: the bar fills and the level is saved.
  c.xpDisplay = c.xpMaxDisplay + 1;
  ASSERT_TRUE(stepUntil(
      g, [&] { return c.displayLevelUp != 0; }, 500, "the level-up banner to show"));
  ASSERT_EQ(c.displayLevelUp, 1);
  EXPECT_EQ(c.levelDisplay, 2);
  g.step(20);
  EXPECT_EQ(c.postGameUIAlpha, 0);
  const int id = c.id;
  tapButton(g, c.postGameHome);
  ASSERT_EQ(g.ctrl().id, id);
  ASSERT_TRUE(stepUntil(
      g, [&] { return c.displayLevelUp != 1; }, 2000, "the level-up banner to end"));
  ASSERT_EQ(c.displayLevelUp, 0);
  EXPECT_EQ(c.postGameDelay, 0);  // no second delay
  g.step(19);
  EXPECT_LT(c.postGameUIAlpha, 1);
  g.step();
  EXPECT_EQ(c.postGameUIAlpha, 1);
  EXPECT_NEAR(c.postGameRetryY, retryY, 1);  // the offer kept its place
}

TEST_F(PostGame, PanelIsComposedOncePerShowing) {
  Game& g = afterDeath(2, 20);
  obj_ctrl& c = g.ctrl();
  plat::gfx::Renderer& r = g.engine->gfx();
  r.setRecording(true);
  // Frames in which something was drawn into the panel's picture.
  auto composing = [&](int frames) {
    int n = 0;
    for (int i = 0; i < frames; ++i) {
      g.step();
      bool into = false;
      for (const auto& d : r.calls()) into |= c.postGameSurface >= 0 && d.target == c.postGameSurface;
      n += into ? 1 : 0;
    }
    return n;
  };
  EXPECT_EQ(composing(300), 1);
  // The zone retry ends this showing; the next death shows a panel composed anew, once.
  tapButton(g, c.postGameRetryButton);
  ASSERT_EQ(c.gameState, 0);
  EXPECT_EQ(c.postGameSurface, -1);
  g.step(5);
  die(g, 2);
  EXPECT_EQ(composing(300), 1);
}
