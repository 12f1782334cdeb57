// The achievements menu's rows and layout, its closing, and the popup's phases.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "controller/fixture.h"
#include "platform/assets/registry.h"
#include "platform/audio/recorder_audio.h"
#include "platform/gfx/recorder.h"
#include "platform/platform.h"
#include "platform/services/analytics.h"
#include "profile/achievements.h"
#include "profile/achievements_menu.h"
#include "profile/progression.h"
#include "support/scripted_player.h"
#include "world/blocks.h"
#include "world/character.h"

namespace {

// Fixture for the menu and popup tests. A test seeds the profile with setAchievement, launches
// through title(), then steps frames or taps and reads the results from obj_ctrl's arrays, the
// draw recorder and analytics_. The stored profile outlives a launch, so a test can call
// launch().start(), write values and have the second launch read them. Values written while a game
// runs need scr_achievement_init or another launch before the rows are compared.
class AchievementMenuTest : public GameTest {
 protected:
  Game& title(GameOptions o = {}) {
    Game& g = launch(o);
    g.start();
    // The installed platform is copied and a single pointer swapped, so the other services stay as
    // the launch set them up.
    plat::Platform p = plat::sys();
    p.analytics = &analytics_;
    plat::install(p);
    analytics_.start("consented");
    g.step(700);
    return g;
  }
  // Writes the file directly instead of counting through scr_achievement_increment, so seeding
  // passes no stage and pays no prize.
  void setAchievement(const std::string& id, double progress, double stage) {
    scr_ds_replace_file(ds::kGameFile, ds::achievementProgressKey(id), progress);
    scr_ds_replace_file(ds::kGameFile, ds::achievementStageKey(id), stage);
  }
  int sprite(const std::string& name) { return game().engine->assets().sprite(name); }
  // Finds a row by its name so the checks don't depend on position; -1 means no row has it, which
  // callers must rule out before indexing.
  int row(const std::string& id) {
    obj_ctrl& c = game().ctrl();
    for (int i = 0; i < kAchievementRows; ++i)
      if (c.achievementName[i] == id) return i;
    return -1;
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& d : game().engine->recorder()->callsOf(plat::gfx::DrawCall::Kind::Text)) out.push_back(d.text);
    return out;
  }
  // Counts over the fixture's whole life, so a later check includes the events of earlier popups
  // in the same test.
  int unlockedEvents() {
    return static_cast<int>(std::count_if(analytics_.events.begin(), analytics_.events.end(),
                                          [](const auto& e) { return e.category == "AchievementUnlocked"; }));
  }
  // Down and up get a frame each, so the game sees the press and the release separately.
  void pressKey(plat::input::Key k) {
    game().engine->input().keyDown(k);
    game().step();
    game().engine->input().keyUp(k);
    game().step();
  }
  plat::services::FakeAnalytics analytics_;
};

TEST_F(AchievementMenuTest, RowsFollowTheProfile) {
  launch().start();
  setAchievement("climbking", 13000, 2);    // above its stage's maximum
  setAchievement("zoneclimber", 151, 4);    // done
  setAchievement("shareninja", 1, 1);
  Game& g = title();
  obj_ctrl& c = g.ctrl();
  // The finished zoneclimber keeps its third place: rows stay in this order whatever their stage.
  const std::vector<std::string> order = {"blockbreaker", "climbking", "zoneclimber", "shurikencollector",
                                          "zonemaster", "shareninja"};
  for (int i = 0; i < kAchievementRows; ++i) EXPECT_EQ(c.achievementName[i], order[i]);
  // Unscaled width of a full bar. Each row's width is this times its progress, so shareninja at 1
  // of 2 gets half.
  const double fill = g.engine->assets().spriteInfo(sprite("spr_achievements_inside_bar"))->width;
  struct Want {
    const char* id;
    int stage;
    double value, max, progress;
    int prize;
    std::string text;
  };
  // climbking's 13000 / 12500 is 1.04 and is capped at 1, while its value stays raw. Stage 4 has
  // no maximum and no prize, so zoneclimber shows -1 for both and a progress of 1.
  const Want wants[] = {
      {"blockbreaker", 1, 0, 25, 0, sprite(kSprPrizeOneShuriken), "spr_achievement_blockbreaker_1"},
      {"climbking", 2, 13000, 12500, 1, sprite(kSprPrizeTwoShurikens), "spr_achievement_climbking_2"},
      {"zoneclimber", 4, 151, -1, 1, -1, "spr_achievement_zoneclimber_done"},
      {"shareninja", 1, 1, 2, 0.5, sprite(kSprPrizeOneShuriken), "spr_achievement_shareninja_1"},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.id);
    const int i = row(w.id);
    ASSERT_GE(i, 0);
    EXPECT_EQ(c.achievementStage[i], w.stage);
    EXPECT_EQ(c.achievementValue[i], w.value);
    EXPECT_EQ(c.achievementTotalValue[i], w.max);
    EXPECT_DOUBLE_EQ(c.achievementProgress[i], w.progress);
    EXPECT_DOUBLE_EQ(c.achievementProgressWidth[i], fill * w.progress);
    EXPECT_EQ(c.achievementPrize[i], w.prize);
    EXPECT_EQ(c.achievementTopText[i], sprite(w.text));
  }
  EXPECT_EQ(c.achievementTotalComplete, 1);

  // Drawn: the raw count over a full bar; a finished row has neither bar nor count.
  c.achievementMenu = 1;
  g.step();
  const auto t = texts();
  EXPECT_NE(std::find(t.begin(), t.end(), "13000/12500"), t.end());
  EXPECT_NE(std::find(t.begin(), t.end(), "0/25"), t.end());
  // Six rows less the finished zoneclimber leave five counts with a slash.
  EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const std::string& s) { return s.find('/') != std::string::npos; }), 5);
}

TEST_F(AchievementMenuTest, AllSixDoneGivesTheAllDoneBeltFiveDoNot) {
  launch().start();
  const auto& table = achievement_table();
  // Stops one short of the table's end, leaving the last achievement unfinished.
  for (std::size_t i = 0; i + 1 < table.size(); ++i) setAchievement(table[i].id, 1000, 4);
  title();
  EXPECT_EQ(game().ctrl().achievementTotalComplete, 5);
  EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::beltKey(20), 0), 0);
  setAchievement(table.back().id, 10, 4);
  // Run again on the live controller, this recounts the finished rows and grants belt 20 once the
  // count reaches six.
  scr_achievement_init(game().ctrl());
  EXPECT_EQ(game().ctrl().achievementTotalComplete, 6);
  EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::beltKey(20), 0), 1);
}

TEST_F(AchievementMenuTest, LayoutScalesWithTheLayersHeight) {
  for (int windowH : {960, 1200}) {
    SCOPED_TRACE(windowH);
    GameOptions o;
    o.windowW = 540;
    o.windowH = windowH;
    Game& g = title(o);
    obj_ctrl& c = g.ctrl();
    const double W = g.engine->gfx().guiWidth(), H = g.engine->gfx().guiHeight();
    // A layer 1920 high gives 0.9, which puts the text at 960 - 855 * 0.9 = 190.5.
    const double s = H / 1920 * 0.9;
    EXPECT_DOUBLE_EQ(c.achievementMenuScale, s);
    EXPECT_DOUBLE_EQ(c.achievementTextY, H / 2 - 855 * s);
    const auto* back = g.engine->assets().spriteInfo(sprite("spr_achievements_back"));
    const auto* box = g.engine->assets().spriteInfo(sprite("spr_achievements_container"));
    // The panel is centred, so this is its left edge moved 75 scaled pixels inwards; the next line
    // moves 175 down from its top edge.
    EXPECT_DOUBLE_EQ(c.achievementMenuCancel.X, W / 2 - (back->width / 2.0 - 75) * s);
    EXPECT_DOUBLE_EQ(c.achievementMenuCancel.Y, H / 2 - (back->height / 2.0 - 175) * s);
    for (int i = 0; i < kAchievementRows; ++i) EXPECT_DOUBLE_EQ(c.achievementX[i], W / 2);
    // Row positions are centres, so the distance between two neighbours less one box height is the
    // visible gap.
    for (int i = 0; i + 1 < kAchievementRows; ++i)
      EXPECT_NEAR(c.achievementY[i + 1] - c.achievementY[i] - box->height * s, 60 * s, 1e-9);  // the gap
    EXPECT_NEAR((c.achievementY[0] + c.achievementY[5]) / 2, H / 2, 1e-9);
    // The column stays inside the panel, below the close button.
    const double closeBottom = c.achievementMenuCancel.Y + 55 * s;
    // Y grows downwards: the first row's upper edge must lie below the button, and the last row's
    // lower edge above the panel's bottom.
    EXPECT_GT(c.achievementY[0] - box->height / 2.0 * s, closeBottom);
    EXPECT_LT(c.achievementY[5] + box->height / 2.0 * s, H / 2 + back->height / 2.0 * s);
  }
}

TEST_F(AchievementMenuTest, TheTitleButtonOpensItsCloseAndBackspaceCloseIt) {
  launch().start();
  setAchievement("blockbreaker", 12, 1);
  Game& g = title();  // a second launch shows the button
  obj_ctrl& c = g.ctrl();
  ASSERT_EQ(c.noShowLeader, 0);
  // Two rounds, closed by a tap and then by Backspace, also show that the menu opens again after
  // being closed.
  for (int i = 0; i < 2; ++i) {
    g.tap(c.uiAchievement.X, c.uiAchievement.Y);
    ASSERT_EQ(c.achievementMenu, 1);
    EXPECT_EQ(c.achievementValue[row("blockbreaker")], 12);
    // While it is open the title's buttons do not react.
    const int state = c.gameState;
    g.tap(c.uiSettings.X, c.uiSettings.Y);
    EXPECT_EQ(c.settingsMenu, 0);
    EXPECT_EQ(c.gameState, state);
    if (i == 0) {
      g.tap(c.achievementMenuCancel.X, c.achievementMenuCancel.Y);
    } else {
      // Backspace, with the close button held down.
      g.engine->input().press(0, c.achievementMenuCancel.X, c.achievementMenuCancel.Y);
      // The held press needs frames to register; Clicked confirms the button is mid-press before
      // the key arrives.
      g.step(3);
      EXPECT_EQ(c.achievementMenuCancel.Clicked, 1);
      pressKey(plat::input::Key::Backspace);
      // Letting go after the menu has closed must not bring it back.
      g.engine->input().release(0, c.achievementMenuCancel.X, c.achievementMenuCancel.Y);
      g.step();
    }
    EXPECT_EQ(c.achievementMenu, 0);
  }
}

TEST_F(AchievementMenuTest, ThePopupsPhasesOneSoundAndOneEventPerOpening) {
  Game& g = title();
  obj_ctrl& c = g.ctrl();
  auto* audio = g.engine->audioRecorder();
  const int sounds = audio->playCount("snd_achievement");
  // Two stages in one frame: one popup, the later pictures.
  setAchievement("zonemaster", 0, 1);
  // The 3 pass stage 1 (maximum 1), and the 2 left pass stage 2 (maximum 2), so the popup must
  // show stage 2.
  scr_achievement_increment("zonemaster", 3);
  EXPECT_EQ(c.achievementPopup, 1);
  EXPECT_EQ(c.achievementPopupTopText, sprite("spr_achievement_zonemaster_2"));
  EXPECT_EQ(c.achievementPopupPrize, sprite(kSprPrizeTwoShurikens));

  int frames[4] = {0, 0, 0, 0};
  // The limit makes a popup that never ends fail the check below instead of hanging the test; the
  // expected phases add up to about 184 frames.
  for (int f = 0; f < 400 && c.achievementPopup == 1; ++f) {
    // Read before the step, because the step may move on to the next phase; the frame belongs to
    // the phase it began in.
    const int part = c.achievementPopupPart;
    g.step();
    ++frames[part];
    if (part == 1) EXPECT_LE(c.achievementPopupCheckAnim, 2);
    EXPECT_LE(std::abs(c.achievementPopupAddX), 30);
  }
  EXPECT_EQ(c.achievementPopup, 0);
  EXPECT_EQ(frames[0], 20);
  EXPECT_NEAR(frames[1], 22, 2);
  EXPECT_NEAR(frames[2], 122, 6);
  EXPECT_EQ(frames[3], 20);
  EXPECT_EQ(audio->playCount("snd_achievement"), sounds + 1);
  // Must stop the test on failure, since back() on an empty list is undefined.
  ASSERT_EQ(unlockedEvents(), 1);
  EXPECT_EQ(analytics_.events.back().action, "spr_achievement_zonemaster_2");

  // A new opening while one shows starts it again.
  scr_achievement_popup_init(sprite("spr_achievement_climbking_1"), -1);
  // Thirty frames outlast the 20 of phase 0, so finding phase 0 again proves a restart.
  g.step(30);
  scr_achievement_popup_init(sprite("spr_achievement_climbking_2"), -1);
  EXPECT_EQ(c.achievementPopupPart, 0);
  EXPECT_EQ(c.achievementPopupAlpha, 0);
  g.step();
  // One event from the first popup and one for each of the two openings here.
  EXPECT_EQ(unlockedEvents(), 3);
}

TEST_F(AchievementMenuTest, ABlockBreakDuringARunDropsThePopupOverPlay) {
  launch().start();
  scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
  setAchievement("blockbreaker", 24, 1);
  Game& g = launch();
  g.start();
  // Each player frame steps the engine through this callback, so the loops below advance the game
  // and the touches together.
  support::ScriptedPlayer player([&g] { return g.engine->step(); }, 3);
  ASSERT_TRUE(player.playUntil(support::PlayerPhase::Climbing, 3000));
  obj_ctrl& c = g.ctrl();
  // Blocks appear as the climb goes on, so the player keeps playing until one exists or 600 frames
  // have passed.
  for (int f = 0; f < 600 && !g.rt().first<obj_moving_block_parent>(); ++f) player.frame();
  obj_moving_block_parent* b = g.rt().first<obj_moving_block_parent>();
  ASSERT_NE(b, nullptr);
  // The next frame handles the break and counts it: 24 + 1 reaches blockbreaker's first maximum of
  // 25.
  b->hp = 0;  // a strike from below took its last point
  player.frame();
  EXPECT_EQ(c.achievementPopup, 1);
  EXPECT_EQ(c.gameState, 0);
  for (int f = 0; f < 400 && c.achievementPopup == 1; ++f) player.frame();
  EXPECT_EQ(c.achievementPopup, 0);  // it left by itself
  // The default is 1, so reading 2 proves the new stage was stored.
  EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::achievementStageKey("blockbreaker"), 1), 2);

  // A boost granted with its popup, as a finished video grants it: the run pauses into the
  // settings under the popup; a tap closes the popup, the settings stay, their close resumes.
  ASSERT_EQ(c.gameState, 0);
  scr_double_shurikens_init(1, 60);
  EXPECT_EQ(c.purchaseConfirmation, 1);
  EXPECT_EQ(c.gameState, 1);
  EXPECT_EQ(c.settingsMenu, 1);
  g.step(30);
  // The settings lie open underneath; this tap must close just the popup and leave the game
  // paused.
  g.tap(c.purchaseConfirmationExit.X, c.purchaseConfirmationExit.Y);
  EXPECT_EQ(c.purchaseConfirmation, 0);
  EXPECT_EQ(c.settingsMenu, 1);
  EXPECT_EQ(c.gameState, 1);
  g.step(2);
  g.tap(c.settingsButton.X, c.settingsButton.Y);
  EXPECT_EQ(c.settingsMenu, 0);
  EXPECT_EQ(c.gameState, 0);
}

}  // namespace
