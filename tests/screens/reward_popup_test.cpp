// The reward confirmation popup over the title, the post-game screen and a paused run.
#include <cmath>
#include <string>
#include <vector>

#include "controller/fixture.h"
#include "controller/reward_popup.h"
#include "platform/assets/registry.h"
#include "platform/gfx/recorder.h"
#include "platform/physics/world.h"
#include "world/character.h"

namespace {

// These tests open the reward popup by calling scr_purchase_confirmation_popup_init on the
// controller of a launched game, then judge it by controller fields, recorded draw calls and
// simulated taps or keys. The fixture's helpers bring the game to the title or into a run, because
// opening behaves differently there: in state 0 it also pauses physics and opens the settings
// menu, while on the title the state stays 3. Frames must be stepped between opening and checking
// whatever is drawn or slides, since the popup starts a full screen height below its place.
class RewardPopupTest : public GameTest {
 protected:
  // On the title, past the loading screen and the intro pan.
  Game& title() {
    Game& g = launch();
    g.start();
    g.step(700);
    return g;
  }
  // In a run: the character plays and the controller is in state 0.
  Game& playing() {
    Game& g = title();
    obj_ctrl& c = g.ctrl();
    c.gameState = 0;
    c.cameraState = 0;
    g.step();
    return g;
  }
  int sprite(const char* name) { return game().engine->gfx().sprite(name); }
  std::vector<std::string> guiSprites() {
    std::vector<std::string> out;
    auto* rec = game().engine->recorder();
    // Only sprites aimed at the screen-space layer count, so a sprite of the same name drawn into
    // another target cannot satisfy a check. The list is read after a step and is expected to hold
    // the latest frame alone: the caption test relies on that when it finds the previous popup's
    // caption gone.
    for (const auto& d : rec->callsOf(plat::gfx::DrawCall::Kind::Sprite))
      if (d.target == plat::gfx::kGuiLayer)
        if (const auto* i = game().engine->assets().spriteInfo(d.sprite)) out.push_back(i->name);
    return out;
  }
  bool drew(const std::string& name) {
    const auto v = guiSprites();
    return std::find(v.begin(), v.end(), name) != v.end();
  }
  // Press and release each get a frame of their own, so the game sees the key held for one step
  // and then up again before the caller checks anything.
  void pressBackspace() {
    game().engine->input().keyDown(plat::input::Key::Backspace);
    game().step();
    game().engine->input().keyUp(plat::input::Key::Backspace);
    game().step();
  }
};

TEST_F(RewardPopupTest, OpeningPausesOnlyAPlayedRunAndNeedsAPicture) {
  struct Case {
    const char* name;
    bool play;
    const char* picture;  // null: -1
    int second;           // -2: a real second picture
    int wantOpen, wantState, wantNum;
  };
  // The state columns read 0 for a run still going, 1 for a paused one and 3 for the title. A
  // refused opening must leave the run in state 0, as a pause with no popup would strand the
  // player. wantNum is compared only when the popup opens.
  const Case cases[] = {
      {"missing picture during play", true, nullptr, -1, 0, 0, 1},
      {"unknown picture index", true, "", -1, 0, 0, 1},
      {"boost during play", true, "spr_pregame_ui_double_shuriken", -1, 1, 1, 1},
      {"on the title", false, "spr_belt_3", -1, 1, 3, 1},
      {"two pictures", false, "spr_belt_3", -2, 1, 3, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Game& g = k.play ? playing() : title();
    obj_ctrl& c = g.ctrl();
    // Three cases in one expression: null gives -1, an empty name gives 99999 as an index no
    // sprite has, and a real name is looked up.
    const int pic = k.picture == nullptr ? -1 : (*k.picture ? sprite(k.picture) : 99999);
    const int second = k.second == -2 ? sprite("spr_belt_4") : k.second;
    scr_purchase_confirmation_popup_init(c, pic, second, 1);
    EXPECT_EQ(c.purchaseConfirmation, k.wantOpen);
    EXPECT_EQ(c.gameState, k.wantState);
    EXPECT_EQ(c.settingsMenu, k.wantState == 1 ? 1 : 0);
    // Physics may stop only together with the change to state 1, so the title case expects it
    // running under an open popup.
    EXPECT_EQ(g.engine->physics().paused(), k.wantState == 1);
    if (k.wantOpen) {
      EXPECT_EQ(c.purchaseConfirmationNum, k.wantNum);
      EXPECT_EQ(c.purchaseConfirmationItem1, pic);
      EXPECT_EQ(c.purchaseConfirmationItem2, second);
      EXPECT_EQ(c.purchaseConfirmationYOffset, g.engine->gfx().guiHeight());
    }
  }
}

TEST_F(RewardPopupTest, SlidesInAndAReopeningReplacesAndSlidesAgain) {
  Game& g = title();
  obj_ctrl& c = g.ctrl();
  const double h = g.engine->gfx().guiHeight();
  scr_purchase_confirmation_popup_init(c, sprite("spr_belt_3"), -1, 0);
  g.step(5);
  // Each frame keeps 80% of the offset, so after 5 frames 0.8^5 = 0.32768 of the screen height is
  // left.
  EXPECT_NEAR(c.purchaseConfirmationYOffset, h * std::pow(0.8, 5), 1e-6);
  // Drawn below its place by the offset.
  const double panelY = [&] {
    for (const auto& d : g.engine->recorder()->callsOf(plat::gfx::DrawCall::Kind::Sprite))
      if (d.sprite == sprite("spr_store_popup_wood")) return d.y;
    // No panel drawn gives -1, which cannot match the expected height, so a missing panel fails
    // the check below.
    return -1.0;
  }();
  EXPECT_NEAR(panelY, h / 2 + c.purchaseConfirmationYOffset, 1e-6);
  scr_purchase_confirmation_popup_init(c, sprite("spr_pregame_ui_double_shuriken"), -1, 1);
  EXPECT_EQ(c.purchaseConfirmationYOffset, h);
  EXPECT_EQ(c.purchaseConfirmationIsReward, 1);
  EXPECT_EQ(c.purchaseConfirmationItem1, sprite("spr_pregame_ui_double_shuriken"));
  // After 60 frames the factor is about 0.0000015, far below one pixel for a screen of ordinary
  // height.
  g.step(60);
  EXPECT_LT(c.purchaseConfirmationYOffset, 1);
  EXPECT_EQ(c.purchaseConfirmation, 1);  // it stays until closed
}

TEST_F(RewardPopupTest, TheCloseBoxIsThePicturesFullSizeAtItsFinalPlaceAndBackspaceDoesNotClose) {
  Game& g = title();
  obj_ctrl& c = g.ctrl();
  const auto* info = g.engine->assets().spriteInfo(sprite("spr_store_unequip"));
  ASSERT_NE(info, nullptr);
  const double w = info->width, h = info->height;
  const double cx = g.engine->gfx().guiWidth() / 2.0 - 460, cy = g.engine->gfx().guiHeight() / 2.0 - 345;
  struct Case {
    const char* name;
    double x, y;
    int slideFrames;
    bool closes;
  };
  // The picture is drawn at half size but touched at full size. With w = 200 the drawn edge lies
  // 50 from the centre and the box edge 100, so taps at 49 and 98 close the popup and one at 103
  // does not. The case with 0 slide frames taps the final place while the panel is still far below
  // it.
  const Case cases[] = {
      {"the drawn edge", cx + w / 4 - 1, cy, 40, true},
      {"outside the drawn edge, inside the picture", cx + w / 2 - 2, cy + h / 2 - 2, 40, true},
      {"during the slide's first frames", cx, cy, 0, true},
      {"just outside the picture", cx + w / 2 + 3, cy, 40, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    scr_purchase_confirmation_popup_init(c, sprite("spr_belt_3"), -1, 1);
    g.step(k.slideFrames);
    g.tap(k.x, k.y);
    EXPECT_EQ(c.purchaseConfirmation, k.closes ? 0 : 1);
    // Reset by hand because the last case leaves the popup open.
    c.purchaseConfirmation = 0;
  }
  scr_purchase_confirmation_popup_init(c, sprite("spr_belt_3"), -1, 1);
  pressBackspace();
  EXPECT_EQ(c.purchaseConfirmation, 1);
}

TEST_F(RewardPopupTest, CaptionsByKindAndPicturesFitted) {
  Game& g = title();
  obj_ctrl& c = g.ctrl();
  scr_purchase_confirmation_popup_init(c, sprite("spr_pregame_ui_double_shuriken"), -1, 1);
  g.step();
  EXPECT_TRUE(drew("spr_purchase_confirmation_reward"));
  EXPECT_FALSE(drew("spr_purchase_confirmation_successful_text"));
  EXPECT_FALSE(drew("spr_purchase_confirmation_bottom_text"));
  EXPECT_TRUE(drew("spr_store_unequip"));
  scr_purchase_confirmation_popup_init(c, sprite("spr_belt_3"), sprite("spr_belt_4"), 0);
  g.step();
  EXPECT_FALSE(drew("spr_purchase_confirmation_reward"));
  EXPECT_TRUE(drew("spr_purchase_confirmation_successful_text"));
  EXPECT_TRUE(drew("spr_purchase_confirmation_bottom_text"));
  // Two pictures, one each side of the middle, both centred on the middle's height.
  std::vector<plat::gfx::DrawCall> belts;
  for (const auto& d : g.engine->recorder()->callsOf(plat::gfx::DrawCall::Kind::Sprite))
    if (d.sprite == sprite("spr_belt_3") || d.sprite == sprite("spr_belt_4")) belts.push_back(d);
  // An assertion that stops the test, because belts is indexed right after it. The first picture
  // is expected to be drawn first, on the left.
  ASSERT_EQ(belts.size(), 2u);
  const double mid = g.engine->gfx().guiWidth() / 2.0;
  EXPECT_LT(belts[0].x, mid);
  EXPECT_GT(belts[1].x, mid);

  // The fit: never enlarged, 256 wide and 380 high at most.
  struct Fit {
    const char* picture;
    double want;
  };
  auto size = [&](const char* n) { return g.engine->assets().spriteInfo(sprite(n)); };
  // Each expected scale names the limit that binds: a picture 512 wide and low enough would give
  // 256 / 512 = 0.5, and one within both limits stays at 1.
  const Fit fits[] = {
      {"spr_achievements_container", 256.0 / size("spr_achievements_container")->width},  // wide
      {"spr_achievements_back", 380.0 / size("spr_achievements_back")->height},           // tall
      {"spr_achievements_check", 1},                                                      // small
  };
  for (const Fit& f : fits) EXPECT_DOUBLE_EQ(scr_purchase_confirmation_fit(sprite(f.picture)), f.want) << f.picture;
}

TEST_F(RewardPopupTest, NothingBeneathReactsAndClosingLeavesThePauseMenuOpen) {
  Game& g = playing();
  obj_ctrl& c = g.ctrl();
  // Opened during play, so the popup brings the pause and the settings menu with it; the rest of
  // the test depends on both.
  scr_purchase_confirmation_popup_init(c, sprite("spr_pregame_ui_double_shuriken"), -1, 1);
  ASSERT_EQ(c.settingsMenu, 1);
  g.step(30);
  // The settings' close and Backspace do nothing under the popup.
  g.tap(c.settingsButton.X, c.settingsButton.Y);
  pressBackspace();
  EXPECT_EQ(c.settingsMenu, 1);
  EXPECT_EQ(c.gameState, 1);
  EXPECT_EQ(c.purchaseConfirmation, 1);
  // The popup's own exit is the one control that answers here, and it must not resume the run:
  // state 1 and the menu stay.
  g.tap(c.purchaseConfirmationExit.X, c.purchaseConfirmationExit.Y);
  EXPECT_EQ(c.purchaseConfirmation, 0);
  EXPECT_EQ(c.settingsMenu, 1);
  EXPECT_EQ(c.gameState, 1);
  g.step(2);
  // The same tap that was ignored under the popup now closes the menu and returns the run to state
  // 0.
  g.tap(c.settingsButton.X, c.settingsButton.Y);
  EXPECT_EQ(c.settingsMenu, 0);
  EXPECT_EQ(c.gameState, 0);
}

TEST_F(RewardPopupTest, ThePostGameButtonsWaitUnderThePopup) {
  Game& g = playing();
  obj_ctrl& c = g.ctrl();
  c.gameState = 4;
  // The bound of 1000 frames turns a fade that never completes into a failed assertion instead of
  // an endless loop.
  for (int i = 0; i < 1000 && c.postGameUIAlpha < 1; ++i) g.step();
  ASSERT_EQ(c.postGameUIAlpha, 1);
  scr_purchase_confirmation_popup_init(c, sprite("spr_belt_3"), -1, 0);
  g.step(40);
  // The id is copied before the tap, because a room restart would replace the controller and c
  // could then no longer be relied on. The controller is therefore looked up again and compared by
  // id before c is read once more.
  const int id = c.id;
  g.tap(c.postGameHome.X, c.postGameHome.Y);
  g.step(3);
  ASSERT_NE(g.rt().first<obj_ctrl>(), nullptr);
  EXPECT_EQ(g.ctrl().id, id);  // no room restart
  EXPECT_EQ(c.purchaseConfirmation, 1);
}

}  // namespace
