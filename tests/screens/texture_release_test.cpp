// Screens that close give back the texture memory of the pictures only they show, at the moment
// they close and not before.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "controller/belt_up.h"
#include "controller/reward_popup.h"
#include "controller/transition.h"
#include "controller/zone_table.h"
#include "platform/assets/registry.h"
#include "screen_helpers.h"

namespace {

// The fixture for release checks: onTitle and playing bring the game to a screen, and released
// turns the renderer's log of released pictures into names that the cases can compare.
class TextureReleaseTest : public GameTest {
 public:
  // Public for the cases' steps.
  using GameTest::game;
  // A returning player's title, the camera down on it.
  obj_ctrl& onTitle() {
    Game& g = title(launch());
    g.step(2);
    landOnTitle(g);
    return g.ctrl();
  }
  // In a run in zone `zone`.
  obj_ctrl& playing(int zone = 0) {
    // The run is made by setting the controller's state on the title, without playing through the
    // start. The zone number and its displayed copy are set together so that they agree, and one
    // frame then lets the game act on the new state.
    obj_ctrl& c = onTitle();
    c.gameState = 0;
    c.cameraState = 0;
    c.stageNumberOn = c.stageNumberOnDisplay = zone;
    game().step();
    return c;
  }
  std::vector<std::string> released() {
    std::vector<std::string> out;
    // The renderer logs picture numbers. A number with no entry in the assets is skipped, so the
    // list may be shorter than the log.
    for (int s : game().engine->gfx().releasedTextures())
      if (const auto* i = game().engine->assets().spriteInfo(s)) out.push_back(i->name);
    return out;
  }
  bool releasedOne(const std::string& name) {
    const auto r = released();
    return std::find(r.begin(), r.end(), name) != r.end();
  }
};

TEST_F(TextureReleaseTest, AClosingScreenReleasesTheArtOnlyItShows) {
  // A row separates opening from closing so that the shared loop can look at the release log at
  // the moment in between.
  struct Case {
    const char* what;
    std::function<obj_ctrl&(TextureReleaseTest&)> open;  // the screen showing, for a while
    std::function<void(Game&, obj_ctrl&)> close;         // until it has closed
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"reward popup",
       [](TextureReleaseTest& t) -> obj_ctrl& {
         obj_ctrl& c = t.onTitle();
         scr_purchase_confirmation_popup_init(c, t.game().engine->gfx().sprite("spr_belt_3"), -1, 1);
         t.game().step(30);
         return c;
       },
       [](Game& g, obj_ctrl& c) {
         g.tap(c.purchaseConfirmationExit.X, c.purchaseConfirmationExit.Y);
         EXPECT_EQ(c.purchaseConfirmation, 0);
       },
       {"spr_store_popup_wood", "spr_purchase_confirmation_reward"}},
      {"achievements menu",
       [](TextureReleaseTest& t) -> obj_ctrl& {
         obj_ctrl& c = t.onTitle();
         // The menu is opened by its flag and closed by a real tap on its cancel button, because
         // the closing is what the row tests.
         c.achievementMenu = 1;
         t.game().step(10);
         return c;
       },
       [](Game& g, obj_ctrl& c) {
         g.tap(c.achievementMenuCancel.X, c.achievementMenuCancel.Y);
         EXPECT_EQ(c.achievementMenu, 0);
       },
       {"spr_achievements_back", "spr_achievements_text"}},
      {"post-game screen, home",
       [](TextureReleaseTest& t) -> obj_ctrl& {
         obj_ctrl& c = t.playing();
         c.gameState = 4;
         // Waits until the screen has faded in fully, for at most 1000 frames, so that the art is
         // really in use when the loop checks that it has not been released.
         for (int i = 0; i < 1000 && c.postGameUIAlpha < 1; ++i) t.game().step();
         // The panel's picture is needed only to compose the panel.
         EXPECT_TRUE(t.releasedOne("spr_post_game_menu"));
         return c;
       },
       [](Game& g, obj_ctrl& c) { g.tap(c.postGameHome.X, c.postGameHome.Y); },
       {"spr_post_game_retry_zone", "spr_post_game_retry_zone_confirm"}},
      {"title, once a run has started",
       [](TextureReleaseTest& t) -> obj_ctrl& { return t.onTitle(); },
       [](Game& g, obj_ctrl& c) {
         // An alarm of 1 runs out in the next frame, which starts the run without aiming a tap at
         // the button.
         c.alarm[8] = 1;  // Play
         // Both conditions are needed: the state becomes 0 while the title may still be fading,
         // and its logo and pedestal are needed until the alpha reaches 0. One more frame then
         // follows for the release.
         for (int i = 0; i < 60 && (c.gameState != 0 || c.mainScreenUIAlpha > 0); ++i) g.step();
         g.step();
       },
       {"spr_game_logo", "spr_pedistal"}},
      {"ceremony",
       [](TextureReleaseTest& t) -> obj_ctrl& {
         obj_ctrl& c = t.playing();
         c.beltUpDisplay = 1;
         c.gameState = 1;
         c.beltUpTransition = 0;
         t.game().step(300);
         return c;
       },
       [](Game& g, obj_ctrl& c) {
         for (int i = 0; i < 1000 && c.beltUpDisplay == 1; ++i) g.step();
       },
       {"spr_beltup_banner"}},
      {"transition into the next zone",
       [](TextureReleaseTest& t) -> obj_ctrl& {
         obj_ctrl& c = t.playing(1);
         scr_transition_start(c, 2);
         // After 250 frames the transition is still running and zone 1's ground must still be
         // held; the closing step then runs it to its end in zone 2.
         t.game().step(250);
         return c;
       },
       [](Game& g, obj_ctrl& c) {
         for (int i = 0; i < 200 && c.transitionScreen == 1; ++i) g.step();
         EXPECT_EQ(c.stageNumberOn, 2);
       },
       {"spr_winter_ground"}},  // zone 1's ground, left behind
  };
  // The order matters: open, check that nothing wanted has been released, empty the log, close,
  // check that all of it has been. Emptying the log makes the second check depend on the closing
  // alone.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    obj_ctrl& c = k.open(*this);
    for (const std::string& name : k.want) EXPECT_FALSE(releasedOne(name)) << name << " while showing";
    game().engine->gfx().clearReleasedTextures();
    // The game is asked for again here because each row's open step launches its own, so a
    // reference taken before the loop would not belong to this row.
    k.close(game(), c);
    for (const std::string& name : k.want) EXPECT_TRUE(releasedOne(name)) << name;
  }
}

TEST_F(TextureReleaseTest, ARetriedZoneKeepsItsGround) {
  obj_ctrl& c = playing(1);
  // A retry runs the same transition as a zone change but with the target equal to the current
  // zone, so the ground left behind is also the one needed next and must stay.
  c.transitionRestart = 1;
  scr_transition_start(c, 1);
  // Emptied after the start, so the log holds only what the transition itself releases.
  game().engine->gfx().clearReleasedTextures();
  for (int i = 0; i < 400 && c.transitionScreen == 1; ++i) game().step();
  EXPECT_EQ(c.stageNumberOn, 1);
  EXPECT_FALSE(releasedOne("spr_winter_ground"));
  EXPECT_FALSE(releasedOne("spr_blossom_ground"));
}

}  // namespace
