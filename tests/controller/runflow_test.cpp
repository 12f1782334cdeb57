// The run flow: run start, the playing state's per-frame work, pause, zone retry, Replay.
#include <cmath>

#include "controller/kinds_used.h"
#include "fixture.h"
#include "world/blocks.h"
#include "world/character.h"

namespace {

// Starts a game past the loading screen, with "TutorialComplete" unless told otherwise.
Game& title(GameTest& t, Game& g, bool tutorialDone = true) {
  // Returns the game it was given, so a test can wrap launch() in one expression. The tutorial
  // entry is written after the start and before any frame is stepped here.
  g.start();
  if (tutorialDone) scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
  g.ctrl().loadingScreen = 0;
  g.ctrl().alarm[10] = -1;
  (void)t;
  return g;
}

}  // namespace

TEST_F(GameTest, RunStartWaitsForPopupsThenLaunches) {
  Game& g = title(*this, launch());
  obj_ctrl& c = g.ctrl();
  c.specialPopup = 1;
  // An alarm at 1 fires on the next step. Still reading 1 after five steps shows that it is set
  // again each frame while the popup is up.
  c.alarm[8] = 1;
  g.step(5);
  EXPECT_EQ(c.gameState, 3);
  EXPECT_EQ(c.alarm[8], 1);  // waits frame by frame

  obj_character* ch = g.rt().first<obj_character>();
  ASSERT_NE(ch, nullptr);
  const double y0 = ch->y;
  c.specialPopup = 0;
  g.step();
  EXPECT_EQ(c.gameState, 0);
  EXPECT_EQ(c.cameraState, 5);
  EXPECT_EQ(c.alarm[0], 80);
  EXPECT_EQ(c.alarm[1], 300);
  EXPECT_TRUE(g.engine->audio().isPlaying(global.gameAudio));  // alarm 9 ran after alarm 8
  EXPECT_EQ(ch->jumpsLeft, 0);
  g.step(3);
  // y grows downward, so a launch makes it smaller: more than 20 px of climb within three further
  // frames.
  EXPECT_LT(ch->y, y0 - 20);  // launched straight up
}

TEST_F(GameTest, RunStartWithoutTutorialCompleteEntersTheGuidedTutorial) {
  Game& g = title(*this, launch(), false);
  g.ctrl().alarm[8] = 1;
  g.step();
  EXPECT_EQ(g.ctrl().gameState, 6);
  ASSERT_EQ(g.rt().count<obj_character_tutorial>(), 1);
  const obj_character_tutorial* guide = g.rt().first<obj_character_tutorial>();
  EXPECT_EQ(guide->depth, -4);
  EXPECT_DOUBLE_EQ(guide->x, g.rt().room.width / 2);
  // The guided state holds: only the guide hands the run to the player.
  g.step(30);
  EXPECT_EQ(g.ctrl().gameState, 6);
  EXPECT_EQ(g.rt().count<obj_character_tutorial>(), 1);
  // The guide being on screen must not count as finishing: the entry is still absent from the
  // saved data after 31 frames.
  DsMap map;
  EXPECT_FALSE(map.has(ds::kTutorialComplete));
}

TEST_F(GameTest, PauseFromTheCornerOrBackspaceAndResume) {
  // Each way gets its own launch, so the second pass does not inherit the first one's pause.
  for (int way = 0; way < 2; ++way) {
    Game& g = title(*this, launch());
    obj_ctrl& c = g.ctrl();
    c.gameState = 0;
    if (way == 0) g.engine->input().press(0, 1000, 100);
    else g.engine->input().keyDown(plat::input::Key::Backspace);
    g.step();
    EXPECT_EQ(c.gameState, 1) << way;
    EXPECT_EQ(c.settingsMenu, 1);
    EXPECT_TRUE(g.engine->physics().paused());

    // Both inputs are let go before the resume, whichever was used. A corner press that is still
    // held would ask for the pause again as soon as play returns.
    g.engine->input().release(0, 1000, 100);
    g.engine->input().keyUp(plat::input::Key::Backspace);
    c.alarm[2] = 1;  // resume
    g.step();
    EXPECT_EQ(c.gameState, 0);
    EXPECT_FALSE(g.engine->physics().paused());
    EXPECT_EQ(c.alarm[0], 30);
  }
}

TEST_F(GameTest, PauseMenuClosesIntoPlayByBackspaceTheCloseButtonOrAGoneCharacter) {
  enum Way { kBack, kClose, kGone };
  for (Way way : {kBack, kClose, kGone}) {
    Game& g = title(*this, launch());
    obj_ctrl& c = g.ctrl();
    c.gameState = 0;
    g.engine->input().keyDown(plat::input::Key::Backspace);
    g.step();
    g.engine->input().keyUp(plat::input::Key::Backspace);
    g.step(3);
    // This guards the cases below: if the menu closed by itself within these frames, each of them
    // would pass without testing anything.
    ASSERT_EQ(c.settingsMenu, 1) << way;  // still open: the key went up, nothing closed it
    ASSERT_EQ(c.gameState, 1);
    if (way == kBack) {
      g.engine->input().keyDown(plat::input::Key::Backspace);
      g.step();
    } else if (way == kClose) {
      g.tap(c.settingsButton.X, c.settingsButton.Y);
    } else {
      // With the character gone the menu has to close on the next frame with no input at all, and
      // the physics must run again too.
      g.rt().destroy(g.rt().first<obj_character>());
      g.step();
    }
    EXPECT_EQ(c.settingsMenu, 0) << way;
    EXPECT_EQ(c.gameState, 0) << way;
    EXPECT_FALSE(g.engine->physics().paused()) << way;
  }
}

TEST_F(GameTest, NoPauseDuringACeremonyUntilItEnds) {
  Game& g = title(*this, launch());
  obj_ctrl& c = g.ctrl();
  c.gameState = 0;
  c.beltUpDisplay = 1;
  // The press is never released. It is ignored while the ceremony shows and takes effect on the
  // first frame after it ends, so the corner reacts to a held press and not just to a new one.
  g.engine->input().press(0, 1000, 100);
  g.step(3);
  EXPECT_EQ(c.gameState, 0);
  c.beltUpDisplay = 0;
  g.step();
  EXPECT_EQ(c.gameState, 1);
}

TEST_F(GameTest, PlayClockTriggersShurikensOnItsPeriod) {
  // Clock times (s) at which the trigger fires, starting the clock 2 s before each.
  for (bool boost : {false, true}) {
    // A new game for each time keeps the triggers independent. The boost flag must not move them,
    // so both passes expect the same clock times.
    for (double at : {58.0, 116.0, 177.0}) {
      Game& g = title(*this, launch());
      obj_ctrl& c = g.ctrl();
      c.gameState = 0;
      c.doubleShurikens = boost ? 1 : 0;
      c.doubleShurikenEndTime = -1;
      c.doubleShurikenStartTime = -1;
      c.totalTimePlayed = at - 2;
      double firedAt = -1;
      // 200 frames are about 3.3 seconds at 60 per second, enough to cover the 2 second lead. If
      // nothing fires, firedAt stays at -1 and the check below fails.
      for (int i = 0; i < 200 && firedAt < 0; ++i) {
        g.step();
        // The trigger is recognised by alarm 4 reading exactly 30, so it has to be checked after
        // every single frame, before the alarm counts down.
        if (c.alarm[4] == 30) firedAt = c.totalTimePlayed;
      }
      EXPECT_NEAR(firedAt, at, 2.0 / 60 + 1e-9) << at << (boost ? " boost" : "");
    }
  }
}

TEST_F(GameTest, HeightCounterShakesNearTheZoneTop) {
  Game& g = title(*this, launch());
  obj_ctrl& c = g.ctrl();
  c.gameState = 0;
  obj_character* ch = g.rt().first<obj_character>();
  ASSERT_NE(ch, nullptr);
  // The zone's top is a y position, so adding 3000 places the character below it. updatePlaying is
  // called directly, without stepping the game, so the character stays at the distance set here.
  ch->y = c.stageHeightConverted[0] + 3000;
  c.updatePlaying();
  EXPECT_EQ(c.heightDisplayXShake, 0);  // beyond 2500 px: still
  ch->y = c.stageHeightConverted[0] + 800;
  c.updatePlaying();
  // The first shake from rest is 3 * 0.95 = 2.85 px. Its sign may be either, hence the absolute
  // value.
  EXPECT_NEAR(std::abs(c.heightDisplayXShake), 3 * 0.95, 1e-9);
  // Unlimited steps of 2.85 in one direction would pass 140 px after 51 calls, so this shows that
  // the offset stays within 15 on both axes.
  for (int i = 0; i < 50; ++i) c.updatePlaying();
  EXPECT_LE(std::abs(c.heightDisplayXShake), 15);
  EXPECT_LE(std::abs(c.heightDisplayYShake), 15);
}

TEST_F(GameTest, ZoneRetryRestartsTheZoneThroughItsTransition) {
  Game& g = title(*this, launch());
  obj_ctrl& c = g.ctrl();
  c.stageNumberOn = 3;
  c.gameState = 4;
  g.rt().create<obj_character_ghost>(0, 0, 0);
  scr_restart_zone();
  EXPECT_EQ(c.gameState, 0);
  EXPECT_EQ(g.rt().count<obj_character_ghost>(), 0);
  EXPECT_EQ(c.transitionScreen, 1);
  EXPECT_EQ(c.transitionRestart, 1);
  EXPECT_EQ(c.transitionName, "Dusty Dunes");
  EXPECT_EQ(c.transitionRange, "1100-2000");
  // A zone's ground is the top of the zone below it, so zone 3 takes the height at index 2.
  const double ground = c.stageHeightConverted[2];
  EXPECT_EQ(c.newGroundTop, ground);
  EXPECT_EQ(c.spawnSetY, ground);
  // The same ground line expressed as a height above the room's bottom, which is how lavaHeight is
  // measured.
  EXPECT_EQ(c.lavaHeight, g.rt().room.height - ground);
  EXPECT_EQ(c.stageNumberOnDisplay, 3);
  EXPECT_EQ(c.alarm[1], 350);
  EXPECT_EQ(c.alarm[0], 20);
  auto chars = g.rt().all<obj_character>();
  // The room's first character is still there, so the retry's own character is the second and the
  // last in the list. It starts 500 px above the ground.
  ASSERT_EQ(chars.size(), 2u);
  EXPECT_EQ(chars.back()->y, ground - 500);
  EXPECT_EQ(chars.back()->readyCheck, 0);
}

TEST_F(GameTest, ReplayStartsTheNextRunOnTheNewRoomsThirdFrame) {
  Game& g = title(*this, launch());
  g.step(5);  // the first room's own alarms are done
  // The flag is global, so it carries over the room restart. The run start clears it, which keeps
  // a later room from launching by itself.
  global.autoLaunch = 1;
  g.rt().roomRestart();
  g.step();  // the restart happens at this frame's end; the new room begins
  // Taken only after the restart, so that it refers to the new room's controller.
  obj_ctrl& c = g.ctrl();
  EXPECT_EQ(c.gameState, 3);
  g.step();  // frame 1: alarm 5 asks for the run start
  EXPECT_EQ(c.gameState, 3);
  g.step();  // frame 2: the run start waits for the post-run popup choice, which runs
  EXPECT_EQ(c.gameState, 3);
  g.step();  // frame 3: the run start
  EXPECT_EQ(c.gameState, 0);
  EXPECT_EQ(global.autoLaunch, 0);
}

TEST_F(GameTest, RoomEndSavesXpAndTime) {
  Game& g = title(*this, launch());
  g.ctrl().xpDisplay = 42.5;
  g.ctrl().totalTimePlayed = 77;
  g.rt().roomRestart();
  // The restart waits for the end of the frame, so nothing is saved until this step has run.
  g.step();
  EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::kXp, 0), 42.5);
  EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::kTime, 0), 77);
  // This reads the new room's controller, which shows that the saved XP is loaded back as well as
  // written.
  EXPECT_EQ(g.ctrl().xpDisplay, 42.5);
}
