// The title screen: its buttons and their events, the leaderboard's sign-in wait, the
// high-score sign, the badges, and the title standing still under overlays.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "platform/assets/registry.h"
#include "platform/platform.h"
#include "platform/services/analytics.h"
#include "platform/services/game_service.h"
#include "screen_helpers.h"
#include "world/character.h"

namespace {

// The test double in place of the desktop game service, for one test.
struct FakeService {
  // Remembers the service in place, then registers the double for the game's hooks and puts it in
  // the global slot. Both are needed: the first lets it take part in the game's frames, the second
  // is where the service is looked up.
  explicit FakeService(Game& g) : game(g), old(plat::sys().gameService) {
    g.rt().addHooks(&svc);
    plat::sys().gameService = &svc;
  }
  // Undoes both steps, so no pointer to the double outlives it. An instance must end before its
  // game does, because it holds a reference to it; the tests get this by declaring it after the
  // launch.
  ~FakeService() {
    game.rt().removeHooks(&svc);
    plat::sys().gameService = old;
  }
  Game& game;
  plat::services::GameService* old;
  plat::services::FakeGameService svc;
};

// A room restart, which takes effect at the end of the frame.
void restart(Game& g) {
  g.rt().roomRestart();
  g.step();
}

void tapRoom(Game& g, const ui::Button& b) {
  // These buttons lie in the room, while taps are given in screen coordinates, so the point is
  // converted first. Buttons placed on the screen, such as the settings one, are tapped directly.
  const GuiPoint p = toGui(g, b.X, b.Y);
  g.tap(p.x, p.y);
}

// An empty label matches an event with any label; a given one must be equal, which is how the
// signed-in and signed-out taps are told apart.
bool sent(Game& g, const std::string& category, const std::string& action, const std::string& label = "") {
  for (const auto& e : g.engine->analytics().events())
    if (e.category == category && e.action == action && (label.empty() || e.label == label)) return true;
  return false;
}

// Whether the frame just stepped drew the picture.
int drawn(Game& g, const char* sprite) {
  const plat::gfx::Renderer& r = g.engine->gfx();
  return static_cast<int>(std::count_if(r.calls().begin(), r.calls().end(), [&](const plat::gfx::DrawCall& d) {
    return d.kind == plat::gfx::DrawCall::Kind::Sprite && d.sprite == g.engine->gfx().sprite(sprite);
  }));
}

class Title : public GameTest {
 protected:
  // A returning player (the first launch hides the leaderboard) on the landed title.
  Game& returning(double best = 0) {
    {
      Game& first = launch();
      first.start();
    }
    // Written between the two launches, so that the second one starts with the score already in
    // the profile. With 0 the key is left alone.
    if (best > 0) scr_ds_replace_file(ds::kGameFile, ds::kScore, best);
    Game& g = title(launch());
    g.engine->analytics().start("test");
    landOnTitle(g);
    return g;
  }
};

}  // namespace

TEST_F(Title, FirstLaunchShowsNeitherLeaderboardNorAchievements) {
  Game& g = title(launch());
  FakeService gs(g);
  landOnTitle(g);
  obj_ctrl& c = g.ctrl();
  ASSERT_EQ(c.noShowLeader, 1);
  g.engine->gfx().setRecording(true);
  g.step();
  EXPECT_EQ(drawn(g, "spr_pregame_ui_highscores"), 0);
  EXPECT_EQ(drawn(g, "spr_pregame_ui_achievements"), 0);
  EXPECT_EQ(drawn(g, "spr_pregame_ui_achievements_behind"), 0);
  EXPECT_EQ(drawn(g, "spr_pregame_ui_settings"), 1);
  // Taps the place where the hidden button would be: being undrawn is not enough, it must not
  // react either.
  tapRoom(g, c.uiHighscore);
  EXPECT_EQ(gs.svc.signInCalls, 0);
  EXPECT_EQ(global.launchLeaderboard, 0);

  // The next room start shows both.
  restart(g);
  landOnTitle(g);
  g.step();
  EXPECT_EQ(drawn(g, "spr_pregame_ui_highscores"), 1);
  EXPECT_EQ(drawn(g, "spr_pregame_ui_achievements_behind"), 1);
}

TEST_F(Title, ButtonsSendTheirPreScreenEvents) {
  Game& g = returning(150);
  obj_ctrl& c = g.ctrl();
  // Spelled out as press and release over two frames, where the other taps here use the helper.
  g.engine->input().press(0, c.uiSettings.X, c.uiSettings.Y);
  g.step();
  g.engine->input().release(0, c.uiSettings.X, c.uiSettings.Y);
  g.step();
  EXPECT_EQ(c.settingsMenu, 1);
  EXPECT_TRUE(sent(g, "PreScreen", "settingsMenu"));
  // The menu is closed by hand so that it cannot get in the way of the next tap; the achievements
  // menu is treated the same way below.
  c.settingsMenu = 0;
  g.tap(c.uiAchievement.X, c.uiAchievement.Y);
  EXPECT_TRUE(sent(g, "PreScreen", "achievementMenu"));
  EXPECT_EQ(c.achievementMenu, 1);
  c.achievementMenu = 0;
  // The best score of 150 is over the limit of 100, so the sign stands and its share button can be
  // hit.
  ASSERT_EQ(c.pregameHighscorePlaced, 1);
  tapRoom(g, c.pregameHighscore);
  EXPECT_TRUE(sent(g, "PreScreen", "Share"));
  EXPECT_EQ(c.gameState, 3);
}

TEST_F(Title, LeaderboardWaitsForTheSignInAndGivesUp) {
  Game& g = returning();
  FakeService gs(g);
  obj_ctrl& c = g.ctrl();
  tapRoom(g, c.uiHighscore);
  EXPECT_EQ(gs.svc.signInCalls, 1);
  EXPECT_EQ(global.launchLeaderboard, 1);
  EXPECT_TRUE(sent(g, "PreScreen", "highScores", "notLoggedIn"));
  tapRoom(g, c.uiHighscore);  // a second tap during the wait is ignored
  EXPECT_EQ(gs.svc.signInCalls, 1);
  // The ignored second tap took two frames, so 2 + 237 gives 239 and the wait is still on; the
  // single step after it is number 240 and ends it.
  g.step(237);
  EXPECT_EQ(global.launchLeaderboard, 1);
  g.step();
  EXPECT_EQ(global.launchLeaderboard, 0);  // 240 title frames without a sign-in
  EXPECT_EQ(gs.svc.leaderboardShows, 0);
  // A new tap after the wait has run out must ask for the sign-in again, so the count goes to 2.
  tapRoom(g, c.uiHighscore);
  EXPECT_EQ(gs.svc.signInCalls, 2);

  // Signed in within the wait: the watchdog shows the board and ends the wait.
  gs.svc.answerSignIn("p1", "Player");
  // 62 frames are far below the limit of 240, so the wait can only have ended through the sign-in,
  // and the board shown once confirms it.
  g.step(62);
  EXPECT_EQ(gs.svc.leaderboardShows, 1);
  EXPECT_EQ(global.launchLeaderboard, 0);
  // Signed in, a tap shows the board at once.
  tapRoom(g, c.uiHighscore);
  // The signed-in tap opens the board without another sign-in call, so that count stays at 2 while
  // the shows go from 1 to 2.
  EXPECT_EQ(gs.svc.leaderboardShows, 2);
  EXPECT_EQ(gs.svc.signInCalls, 2);
  EXPECT_TRUE(sent(g, "PreScreen", "highScores", "loggedIn"));
}

TEST_F(Title, HighScoreSignFromOneHundredFeetComposedOnceAndShownFromTheNextFrame) {
  // The two scores stand on either side of the limit: 99 gives no sign and no surface, 100 gives
  // both.
  for (double best : {99.0, 100.0}) {
    Game& g = returning(best);
    obj_ctrl& c = g.ctrl();
    if (best < 100) {
      EXPECT_EQ(c.pregameHighscoreSurface, -1);
      EXPECT_EQ(c.pregameHighscorePlaced, 0);
      continue;
    }
    // A new room start: the sign's picture does not exist yet and its share button has no box.
    restart(g);
    // The controller is fetched again after the restart instead of relying on the earlier
    // reference.
    obj_ctrl& d = g.ctrl();
    EXPECT_EQ(d.pregameHighscoreSurface, -1);
    EXPECT_EQ(d.pregameHighscore.R - d.pregameHighscore.L, 0);
    plat::gfx::Renderer& r = g.engine->gfx();
    r.setRecording(true);
    int composed = 0, firstComposed = -1, firstShown = -1;
    for (int f = 0; f < 120; ++f) {
      g.step();
      bool compose = false, show = false;
      for (const auto& call : r.calls()) {
        // Composing is recognised by text drawn onto the sign's own surface, showing by that
        // surface being drawn as a picture. The two are recorded separately so that their frames
        // can be compared.
        compose |= call.target == d.pregameHighscoreSurface && call.kind == plat::gfx::DrawCall::Kind::Text;
        show |= call.kind == plat::gfx::DrawCall::Kind::Surface && call.sprite == d.pregameHighscoreSurface;
      }
      if (compose && firstComposed < 0) firstComposed = f;
      if (show && firstShown < 0) {
        firstShown = f;
        EXPECT_EQ(d.pregameHighscore.R - d.pregameHighscore.L, 150);
      }
      composed += compose ? 1 : 0;
      // Until the sign has been seen once it must not count as placed, which keeps the share
      // button from reacting where nothing is drawn.
      if (firstShown < 0) EXPECT_EQ(d.pregameHighscorePlaced, 0) << f;
    }
    // One composition in 120 frames shows that the picture is kept and reused; the first showing
    // comes exactly one frame after it.
    EXPECT_EQ(composed, 1);
    EXPECT_EQ(firstShown, firstComposed + 1);
    // A picture the platform dropped is made again.
    r.surfaceFree(d.pregameHighscoreSurface);
    g.step(2);
    EXPECT_TRUE(r.surfaceExists(d.pregameHighscoreSurface));
  }
}

TEST_F(Title, NewItemsBadgeGoesWithTheStoreButtonAlsoAfterARestart) {
  {
    Game& first = launch();
    first.start();
  }
  scr_ds_replace_file(ds::kGameFile, ds::kNewStoreDisplay, 1);
  Game& g = title(launch());
  landOnTitle(g);
  obj_ctrl& c = g.ctrl();
  ASSERT_EQ(c.newDisplayStore, 1);
  g.engine->gfx().setRecording(true);
  // Over a period it blinks: two different pictures of the badge, not one frame wrapped.
  const int badge = g.engine->gfx().sprite("spr_new_store");
  const int frames = g.engine->assets().spriteInfo(badge)->frames;
  std::set<int> shown;
  for (int i = 0; i < 120; ++i) {
    g.step();
    EXPECT_EQ(drawn(g, "spr_new_store"), 1);
    for (const plat::gfx::DrawCall& d : g.engine->gfx().calls())
      if (d.kind == plat::gfx::DrawCall::Kind::Sprite && d.sprite == badge) shown.insert(d.frame % frames);
  }
  EXPECT_EQ(shown.size(), 2u);
  tapRoom(g, c.storeButton);
  EXPECT_EQ(c.newDisplayStore, 0);
  EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::kNewStoreDisplay, -1), 0);
  g.step();
  EXPECT_EQ(drawn(g, "spr_new_store"), 0);
  restart(g);
  landOnTitle(g);
  g.step();
  EXPECT_EQ(g.ctrl().newDisplayStore, 0);
  EXPECT_EQ(drawn(g, "spr_new_store"), 0);
}

TEST_F(Title, BoostBadgeShowsOnlyWhileTheBoostRuns) {
  Game& g = returning();
  obj_ctrl& c = g.ctrl();
  g.engine->gfx().setRecording(true);
  // The value doubles as the expected number of draw calls. Going back to 0 checks that the badge
  // also disappears again.
  for (int boost : {0, 1, 0}) {
    c.doubleShurikens = boost;
    g.step();
    EXPECT_EQ(drawn(g, "spr_pregame_ui_double_shuriken"), boost) << boost;
  }
}

TEST_F(Title, NothingReactsAndTheCharacterStaysUnderAnOverlay) {
  // The flags are held as pointers to members, so one loop can raise and clear a different overlay
  // each time; a new overlay needs only a row here.
  const struct {
    const char* name;
    int obj_ctrl::*flag;
  } overlays[] = {
      {"achievements menu", &obj_ctrl::achievementMenu},
      {"special popup", &obj_ctrl::specialPopup},
      {"reward popup", &obj_ctrl::purchaseConfirmation},
      {"loading screen", &obj_ctrl::loadingScreen},
  };
  for (const auto& o : overlays) {
    // A score of 150 puts up the high-score sign, so the share tap below aims at a button that
    // would otherwise work.
    Game& g = returning(150);
    FakeService gs(g);
    obj_ctrl& c = g.ctrl();
    c.*o.flag = 1;
    obj_character* ch = g.rt().first<obj_character>();
    ASSERT_NE(ch, nullptr);
    // The pedestal grows: a live title would stand the character on its new top.
    c.pedistalScaleX = c.pedistalScaleY = 1;
    // Six taps cover the title's controls. An accepted one would set the alarm, change the state,
    // open a menu, ask for a sign-in or send an event, and those are the things checked below.
    tapRoom(g, c.nextLevel);
    tapRoom(g, c.storeButton);
    tapRoom(g, c.uiHighscore);
    tapRoom(g, c.pregameHighscore);
    g.tap(c.uiSettings.X, c.uiSettings.Y);
    g.tap(c.uiAchievement.X, c.uiAchievement.Y);
    g.step(3);
    EXPECT_EQ(c.alarm[8], -1) << o.name;
    EXPECT_EQ(c.settingsMenu, 0) << o.name;
    EXPECT_EQ(gs.svc.signInCalls, 0) << o.name;
    EXPECT_FALSE(sent(g, "PreScreen", "Share")) << o.name;
    EXPECT_FALSE(sent(g, "PreScreen", "achievementMenu")) << o.name;
    // The pedestal's new size moves the place where the title would stand the character. A
    // distance of more than 10 shows that the title's update was not moving it.
    EXPECT_GT(std::abs(ch->y - scr_title_character_y(c, ch->image_yscale)), 10) << o.name;
    EXPECT_EQ(c.gameState, 3) << o.name;
    // With the overlay gone, one frame is enough to put the character on the pedestal. This proves
    // that the overlay alone was holding it back and that the expected height is the right one.
    c.*o.flag = 0;
    g.step();
    EXPECT_NEAR(ch->y, scr_title_character_y(c, ch->image_yscale), 0.05) << o.name;
  }
}
