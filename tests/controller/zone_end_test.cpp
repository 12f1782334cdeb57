// The zone's end: the belt-up ceremony, the transition screen and the new zone's set-up, driven
// through the frame loop with taps at chosen frames.
#include <algorithm>

#include "controller/backdrop.h"
#include "controller/belt_up.h"
#include "controller/transition.h"
#include "controller/world_links.h"
#include "fixture.h"
#include "platform/services/analytics.h"
#include "platform/audio/recorder_audio.h"
#include "world/character.h"
#include "world/walls.h"

namespace {

// A started run in zone `zone` (its scene set up), past the loading screen.
obj_ctrl& playing(Game& g, int zone = 0) {
  g.start();
  scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
  obj_ctrl& c = g.ctrl();
  c.loadingScreen = 0;
  c.alarm[10] = -1;
  g.step(2);
  c.gameState = 0;
  c.cameraState = 0;
  // Both numbers are set together because a difference between them makes the next update run the
  // new zone's set-up. Tests that want that set-up change stageNumberOn alone.
  c.stageNumberOn = c.stageNumberOnDisplay = zone;
  return c;
}

// Only raises the flags; the belt is awarded in the next update. With transition 0 the ceremony
// ends in play, with 1 it hands over to the transition screen.
void startCeremony(obj_ctrl& c, int transition) {
  c.beltUpDisplay = 1;
  c.gameState = 1;
  c.beltUpTransition = transition;
}

// Presses in the frame whose update counts `frame` (counter after the increment), and lets go
// in the next one; `read` looks at the counter just after the pressed frame.
template <class Counter, class Read>
void tapAt(Game& g, Counter counter, int frame, Read read) {
  // Stops one count early, so the step below is the one that counts `frame`. A failed wait returns
  // from this helper alone: `read` is not run and the calling test goes on.
  ASSERT_TRUE(stepUntil(
      g, [&] { return counter() >= frame - 1; }, frame + 200, "the count to reach " + std::to_string(frame - 1)));
  g.engine->input().press(0, 540, 900);
  g.step();
  // Must come before the release, whose own step moves the counter on again.
  read();
  g.engine->input().release(0, 540, 900);
  g.step();
}

bool ownsBelt(int id) { return scr_ds_check_file(ds::kGameFile, ds::beltKey(id), 0) == 1; }

// Counts voices by name whether or not they can be heard, so a faded voice that was never stopped
// shows up. The title music shares the mus_ prefix and is left out.
int playingNamed(Game& g, const std::string& prefix) {
  int n = 0;
  for (const std::string& s : g.engine->audioRecorder()->playingNames())
    if (s.rfind(prefix, 0) == 0 && s != "mus_title") ++n;
  return n;
}

}  // namespace

TEST_F(GameTest, CeremonyTapsSkipAheadByTheTable) {
  struct Case {
    int tapFrame, expect;
  };
  // Both edges of each window are tapped. Counts 2 to 79 jump to 80, 80 to 174 to 175, 175 to 399
  // to 400, and 400 to 449 to 450. Taps at 1 and 460 change nothing. A tap at 80 already belongs
  // to the second window and gives 175.
  const Case cases[] = {{1, 1},     {2, 80},    {50, 80},   {79, 80},   {80, 175},  {100, 175}, {174, 175},
                        {175, 400}, {300, 400}, {399, 400}, {400, 450}, {430, 450}, {449, 450}, {460, 460}};
  for (const Case& k : cases) {
    Game& g = launch();
    obj_ctrl& c = playing(g);
    startCeremony(c, 0);
    // Values the ceremony does not produce here, so a tap that never happened fails the checks
    // below.
    int seen = -1;
    double slide = -1;
    tapAt(g, [&] { return c.beltUpWait; }, k.tapFrame, [&] {
      seen = c.beltUpWait;
      slide = c.beltUpSlideIn;
    });
    EXPECT_EQ(seen, k.expect) << "tap at " << k.tapFrame;
    if (k.tapFrame >= 2 && k.tapFrame < 80) EXPECT_NEAR(slide, 0, 1e-12) << k.tapFrame;  // centred at once
    // A tap in the last window also finishes the slide out and gives up the particle system and
    // type early.
    if (k.tapFrame >= 400 && k.tapFrame < 450) {
      EXPECT_EQ(slide, 2) << k.tapFrame;
      EXPECT_EQ(c.beltUpSystem, -1) << k.tapFrame;
      EXPECT_EQ(c.beltUpType, -1) << k.tapFrame;
    }
  }
}

TEST_F(GameTest, CeremonyRevealsTheNewBeltWithABurstOnceAndLateTapsReleaseNothingTwice) {
  Game& g = launch();
  obj_ctrl& c = playing(g);
  obj_character* ch = g.rt().first<obj_character>();
  ASSERT_NE(ch, nullptr);
  // Read before the first step, which already puts the new belt on the character.
  const int old = ch->beltID;
  const int zoneBelt = c.stageBelt[0];
  startCeremony(c, 0);
  g.step();
  // Frame 1: owned, worn and put on at once; the figure still shows the old belt.
  EXPECT_TRUE(ownsBelt(zoneBelt));
  EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::kBeltWearing, -1), zoneBelt);
  EXPECT_EQ(ch->beltID, zoneBelt);
  EXPECT_EQ(c.beltUpBelt, old);
  EXPECT_EQ(c.beltUpText, c.stageBeltName[0]);
  plat::gfx::Particles& parts = g.engine->gfx().particles();
  ASSERT_TRUE(parts.systemExists(c.beltUpSystem));
  // The field goes back to -1 on release, so the handle is copied to ask the renderer later
  // whether the system is really gone.
  const int sys = c.beltUpSystem;
  g.engine->audioRecorder()->clearCalls();
  ASSERT_TRUE(stepUntil(
      g, [&] { return c.beltUpWait >= 180; }, 400, "the ceremony's count to reach 180"));
  EXPECT_EQ(g.engine->audioRecorder()->playCount("snd_new_belt"), 1);
  EXPECT_GE(parts.count(sys), 80);
  // The figure's belt changes at the reveal, long after the character's own belt changed in frame
  // 1.
  EXPECT_EQ(c.beltUpBelt, zoneBelt);
  ASSERT_TRUE(stepUntil(
      g, [&] { return c.beltUpWait >= 425; }, 600, "the ceremony's count to reach 425"));
  // Without a tap the particles are released by count 425, which is before the tap at 430 below.
  EXPECT_FALSE(parts.systemExists(sys));
  EXPECT_EQ(c.beltUpSystem, -1);
  // A late tap moves everything out at once without releasing anything again.
  const int systems = static_cast<int>(parts.systems().size());
  tapAt(g, [&] { return c.beltUpWait; }, 430, [&] {
    EXPECT_EQ(c.beltUpWait, 450);
    EXPECT_EQ(c.beltUpTopTextSlideIn1, 1);
    EXPECT_EQ(c.beltUpTopTextSlideIn2, 1);
  });
  // The system was already gone before the tap, so an unchanged count shows that nothing else was
  // released in its place.
  EXPECT_EQ(static_cast<int>(parts.systems().size()), systems);
}

TEST_F(GameTest, TwoQuickTapsSkipTheRevealAndTheFigureKeepsItsOldBelt) {
  Game& g = launch();
  obj_ctrl& c = playing(g);
  obj_character* ch = g.rt().first<obj_character>();
  const int old = ch->beltID;
  startCeremony(c, 0);
  g.engine->audioRecorder()->clearCalls();
  tapAt(g, [&] { return c.beltUpWait; }, 100, [] {});
  // The first tap moves 100 to 175 and its release frame counts 176. The second tap, in frame 177,
  // moves on to 400, so the counts in which the reveal falls are passed over.
  tapAt(g, [&] { return c.beltUpWait; }, 177, [&] { EXPECT_EQ(c.beltUpWait, 400); });
  ASSERT_TRUE(stepUntil(
      g, [&] { return c.beltUpDisplay != 1 || c.beltUpWait >= 440; }, 600,
      "the ceremony to end or its count to reach 440"));
  EXPECT_EQ(g.engine->audioRecorder()->playCount("snd_new_belt"), 0);
  EXPECT_EQ(c.beltUpBelt, old);
  // The award belongs to the first frame and not to the reveal, so skipping the reveal costs the
  // player nothing.
  EXPECT_TRUE(ownsBelt(c.stageBelt[0]));
  EXPECT_EQ(ch->beltID, c.stageBelt[0]);
}

TEST_F(GameTest, CeremonyAwardsOnlyABeltNotOwnedAndWithoutACharacterToo) {
  struct Case {
    const char* what;
    bool owned, character;
    int belt;  // -1: the zone's
  };
  const Case cases[] = {
      {"not owned", false, true, -1},
      {"owned", true, true, -1},
      {"no character", false, false, -1},
      {"the tutorial's", false, true, 2},
  };
  for (const Case& k : cases) {
    Game& g = launch();
    obj_ctrl& c = playing(g);
    obj_character* ch = g.rt().first<obj_character>();
    // -1 stands for the belt of zone 0. The tutorial's case names belt 2 itself, and the ceremony
    // must then keep that belt and its text.
    const int belt = k.belt == -1 ? c.stageBelt[0] : k.belt;
    const int worn = 5;
    {
      DsMap map;
      // The profile outlives a launch, so the key is set or erased in every case; a belt awarded
      // in an earlier case would otherwise still be owned.
      if (k.owned) map.set(ds::beltKey(belt), 1); else map.erase(ds::beltKey(belt));
      map.set(ds::kBeltWearing, worn);
      map.save();
    }
    ch->beltID = worn;
    // From here on `ch` may be used only when k.character is true.
    if (!k.character) g.rt().destroy(ch);
    if (k.belt != -1) {
      // Has to be in place before the first step, which picks the belt to award.
      c.beltUpIDNext = k.belt;
      c.beltUpText = "Blue Belt";
    }
    startCeremony(c, 0);
    g.step();
    EXPECT_TRUE(ownsBelt(belt)) << k.what;
    // A belt that is already owned is not put on again: the stored belt stays at 5.
    EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::kBeltWearing, -1), k.owned ? worn : belt) << k.what;
    EXPECT_EQ(c.beltUpIDNext, belt) << k.what;
    if (k.character) {
      EXPECT_EQ(ch->beltID, k.owned ? worn : belt) << k.what;
      EXPECT_EQ(c.beltUpBelt, worn) << k.what;
    } else {
      EXPECT_EQ(c.beltUpBelt, -1) << k.what;
      g.step(3);  // drawn without a character
    }
    if (k.belt != -1) EXPECT_EQ(c.beltUpText, "Blue Belt");
  }
}

TEST_F(GameTest, CeremonyEndsIntoPlayOrIntoTheTransitionWhoseCountStartsAfterTheReset) {
  {
    Game& g = launch();
    obj_ctrl& c = playing(g);
    startCeremony(c, 0);
    ASSERT_TRUE(stepUntil(
        g, [&] { return c.beltUpDisplay != 1; }, 800, "the ceremony to end"));
    EXPECT_EQ(c.beltUpWait, 0);
    EXPECT_EQ(c.transitionScreen, 0);
    EXPECT_EQ(c.alarm[2], 80);  // set in the ceremony's last update
    // One step more than the alarm's 80 frames, enough for it to run out and return the game to
    // play.
    g.step(81);
    EXPECT_EQ(c.gameState, 0);
  }
  Game& g = launch();
  obj_ctrl& c = playing(g, 1);
  startCeremony(c, 1);
  ASSERT_TRUE(stepUntil(
      g, [&] { return c.beltUpWait >= 450; }, 800, "the ceremony's count to reach 450"));
  // From count 450 the transition screen is up while the ceremony is still showing, so both flags
  // are 1 for some frames.
  EXPECT_EQ(c.transitionScreen, 1);
  EXPECT_EQ(c.transitionStage, 2);
  EXPECT_EQ(c.transitionName, c.stageName[2]);
  EXPECT_EQ(c.transitionColor, c.stageColorText[2]);
  EXPECT_EQ(c.transitionRange, scr_zone_range_text(c, 2));
  EXPECT_EQ(c.transitionScreenWait, 0);
  int frames = 0;
  // The transition's count has to stay at 0 for as long as the ceremony shows, or the screen would
  // lose the start of its own timing.
  while (c.beltUpDisplay == 1) {
    ASSERT_LT(frames, 30) << "waited 30 frames for the ceremony to end after its count";
    EXPECT_EQ(c.transitionScreenWait, 0);
    g.step();
    ++frames;
  }
  EXPECT_EQ(c.transitionScreenWait, 1);  // the same update in which the ceremony reset
  // The alarm that returns to play stays unset on this path, since the transition takes over.
  EXPECT_EQ(c.alarm[2], -1);
}

TEST_F(GameTest, TransitionAdvancesTheZoneOnceByCountOrTapAndEnds) {
  struct Case {
    const char* what;
    int tapFrame;      // 0: no tap
    int advanceFrame;  // counter value right after the frame that advances
    int endFrame;      // counter value on the last frame before the end
  };
  // Untapped, the zone advances at 200 and the screen ends after 300. A tap at 120 jumps to 200
  // and advances in that frame. A tap in the frame that counts 200 both advances and jumps, so the
  // counter already reads 300 when the change is seen. A tap at 250 comes after the advance and
  // just shortens the wait.
  const Case cases[] = {
      {"no tap", 0, 200, 300},
      {"tap at 120", 120, 200, 300},
      {"tap as the count reaches 200", 200, 300, 300},
      {"tap at 250", 250, 200, 300},
  };
  for (const Case& k : cases) {
    Game& g = launch();
    obj_ctrl& c = playing(g, 1);
    scr_transition_start(c, 2);
    int advancedAt = -1, advances = 0, last = 0;
    int zone = c.stageNumberOn;
    // Called after every step. `last` is updated only while the screen is up, so it keeps the
    // count of the final frame even if the counter is reset at the end.
    auto watch = [&] {
      if (c.stageNumberOn != zone) {
        ++advances;
        advancedAt = c.transitionScreenWait;
        zone = c.stageNumberOn;
      }
      if (c.transitionScreen == 1) last = c.transitionScreenWait;
    };
    for (int frames = 0; c.transitionScreen == 1; ++frames) {
      ASSERT_LT(frames, 800) << "waited 800 frames for the transition screen to end; " << k.what;
      // The counter goes up during the step, so pressing at tapFrame - 1 puts the tap in the frame
      // that counts tapFrame.
      if (k.tapFrame && c.transitionScreenWait == k.tapFrame - 1) {
        g.engine->input().press(0, 540, 900);
        g.step();
        g.engine->input().release(0, 540, 900);
      } else {
        g.step();
      }
      watch();
    }
    EXPECT_EQ(advances, 1) << k.what;
    EXPECT_EQ(c.stageNumberOn, 2) << k.what;
    EXPECT_EQ(advancedAt, k.advanceFrame) << k.what;
    EXPECT_EQ(last, k.endFrame) << k.what;
  }
}

TEST_F(GameTest, TransitionEndLeavesLavaAtTheGroundAndNothingHeld) {
  Game& g = launch();
  obj_ctrl& c = playing(g, 0);
  plat::gfx::Renderer& r = g.engine->gfx();
  scr_transition_start(c, 1);
  // Well before the advance at 200, but long enough for the zone's picture, the character's sprite
  // and some falling stars or lines to exist.
  g.step(50);
  ASSERT_TRUE(r.surfaceExists(c.transitionScreenSurface));
  ASSERT_TRUE(r.spriteExists(c.transitionScreenCharacterSprite));
  EXPECT_EQ(r.spriteWidth(c.transitionScreenCharacterSprite), 700);
  EXPECT_EQ(r.spriteHeight(c.transitionScreenCharacterSprite), 900);
  EXPECT_GT(r.particles().count(c.partSystemStars) + r.particles().count(c.partSystemLines), 0);
  // Copied because the controller's fields no longer name these resources once the screen has
  // ended.
  const int surf = c.transitionScreenSurface, spr = c.transitionScreenCharacterSprite;
  ASSERT_TRUE(stepUntil(
      g, [&] { return c.transitionScreen != 1; }, 800, "the transition screen to end"));
  // Lava is measured up from the room's bottom while zone heights are y values, so the difference
  // puts its surface exactly at the new ground. Entry 0 is the top of zone 0, where zone 1 begins.
  EXPECT_EQ(c.lavaHeight, g.rt().room.height - c.stageHeightConverted[0]);
  EXPECT_FALSE(r.surfaceExists(surf));
  EXPECT_FALSE(r.spriteExists(spr));
  EXPECT_EQ(r.particles().count(c.partSystemStars) + r.particles().count(c.partSystemLines), 0);
  // Back at its starting place off the screen, ready for the next transition.
  EXPECT_EQ(c.transitionScreenTopTextSlideIn1, -500);
  // The set-up ran in the same update; play resumes on the next frame.
  EXPECT_EQ(c.stageNumberOnDisplay, 1);
  EXPECT_EQ(c.alarm[2], 1);
  g.step();
  EXPECT_EQ(c.gameState, 0);
}

TEST_F(GameTest, NewZoneSetUpReplacesTheSceneAndCountsTheZone) {
  Game& g = launch();
  obj_ctrl& c = playing(g, 0);
  g.engine->analytics().start("test");
  // Kept as an id, because the wall is destroyed by the set-up and a pointer to it could not be
  // used afterwards.
  const int oldGround = g.rt().first<obj_world_wall>()->id;
  const int block = ctrl_world::createBlock(BlockKind::Square, 540, c.stageHeightConverted[0] - 1500, 5);
  obj_character* ch = g.rt().first<obj_character>();
  // Lowered so that the refill to maxHp can be seen.
  ch->hp = 10;
  const double x = ch->x;
  // Only this number changes, so it now differs from stageNumberOnDisplay and the next step runs
  // the set-up.
  c.stageNumberOn = 1;
  g.step();
  const double top = c.stageHeightConverted[0];
  EXPECT_FALSE(g.rt().exists(oldGround));
  obj_world_wall* ground = g.rt().first<obj_world_wall>();
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(ground->y, top);
  // The block is still there right after the set-up; it goes through its own alarm one frame
  // later.
  ASSERT_NE(g.rt().find<plat::Instance>(block), nullptr);
  EXPECT_EQ(g.rt().find<plat::Instance>(block)->alarm[1], 1);  // its quiet removal
  EXPECT_EQ(ch->hp, ch->maxHp);
  EXPECT_NEAR(ch->x, x, 1e-6);
  EXPECT_NEAR(ch->y, top - 500, 20);  // one physics frame after the move
  EXPECT_EQ(c.newGroundTop, top);
  EXPECT_EQ(c.spawnSetY, top);
  EXPECT_EQ(c.lavaHeight, g.rt().room.height - top);
  EXPECT_EQ(c.stageNumberOnDisplay, 1);
  EXPECT_EQ(c.alarm[1], 350);
  EXPECT_EQ(c.alarm[0], 20);
  EXPECT_EQ(playingNamed(g, c.stageMusic[1]), 1);
  for (obj_side_wall* w : g.rt().all<obj_side_wall>()) EXPECT_EQ(w->alarm[0], 1);
  const auto events = g.engine->analytics().events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().category, "NewZone");
  EXPECT_EQ(events.back().action, "ZoneLevel");
  EXPECT_EQ(events.back().label, "1");
  EXPECT_EQ(events.back().value, c.levelDisplay);
  // Once set up, nothing runs again.
  const int ground2 = ground->id;
  g.step(3);
  // A second set-up would have replaced the ground with a wall of another id.
  EXPECT_TRUE(g.rt().exists(ground2));
}

TEST_F(GameTest, ZonemasterCountsOnlyEnteringZoneThreeAtStageOneOrZoneFourAtStageTwo) {
  struct Case {
    int stage, zone;
    bool counts;
  };
  // Stage 1 wants zone 3 and stage 2 wants zone 4. The other rows cross these pairs over or use
  // another zone or stage.
  const Case cases[] = {{1, 3, true}, {2, 4, true}, {1, 4, false}, {2, 3, false},
                        {1, 2, false}, {3, 4, false}, {1, 1, false}};
  for (const Case& k : cases) {
    Game& g = launch();
    // Starts one zone lower, so that the step below enters k.zone.
    obj_ctrl& c = playing(g, k.zone - 1);
    scr_ds_replace_file(ds::kGameFile, ds::achievementStageKey("zonemaster"), k.stage);
    // Progress is stored in the profile and carries over between cases, so the checks compare with
    // the values read here.
    const double before = scr_ds_check_file(ds::kGameFile, ds::achievementProgressKey("zonemaster"), 0);
    const double climbs = scr_ds_check_file(ds::kGameFile, ds::achievementProgressKey("zoneclimber"), 0);
    c.stageNumberOn = k.zone;
    g.step();
    ASSERT_EQ(c.stageNumberOnDisplay, k.zone);
    EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::achievementProgressKey("zonemaster"), 0), before + (k.counts ? 1 : 0))
        << "stage " << k.stage << " zone " << k.zone;
    // Goes up by one in every case, which also shows that the zone was really entered where
    // zonemaster does not count.
    EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::achievementProgressKey("zoneclimber"), 0), climbs + 1);
  }
}

TEST_F(GameTest, ZoneChangesLeaveNoSilentMusicVoiceBehind) {
  Game& g = launch();
  obj_ctrl& c = playing(g, 0);
  plat::audio::RecorderAudio& a = *g.engine->audioRecorder();
  global.gameAudio = a.play(c.stageMusic[0], 100, true);
  // Three changes in a row, because a voice left behind by one of them would still be playing, and
  // be counted, after the next.
  for (int zone = 1; zone <= 3; ++zone) {
    scr_transition_start(c, zone);
    ASSERT_TRUE(stepUntil(
        g, [&] { return c.transitionScreen != 1; }, 800, "the transition screen to end"));
    EXPECT_EQ(c.stageNumberOnDisplay, zone);
    EXPECT_EQ(playingNamed(g, "mus_"), 1) << zone;
    EXPECT_TRUE(a.isPlaying(global.gameAudio));
    EXPECT_EQ(a.gain(global.gameAudio), 1);
    // Returns to play directly instead of waiting a frame for the alarm to do it.
    c.gameState = 0;
  }
}

TEST_F(GameTest, ZoneRetryKeepsTheZoneAndItsMusic) {
  Game& g = launch();
  obj_ctrl& c = playing(g, 2);
  plat::audio::RecorderAudio& a = *g.engine->audioRecorder();
  global.gameAudio = a.play(c.stageMusic[2], 100, true);
  const int music = global.gameAudio;
  // The run has ended: no character, the post-game state.
  g.rt().destroy(g.rt().first<obj_character>());
  c.gameState = 4;
  // Takes no zone: it reads the controller, and the transition must aim at zone 2 again and not at
  // 3.
  scr_restart_zone();
  EXPECT_EQ(c.transitionRestart, 1);
  EXPECT_EQ(c.transitionStage, 2);
  EXPECT_EQ(c.transitionRange, scr_zone_range_text(c, 2));
  ASSERT_TRUE(stepUntil(
      g, [&] { return c.transitionScreen != 1; }, 800, "the transition screen to end"));
  EXPECT_EQ(c.stageNumberOn, 2);
  EXPECT_EQ(c.stageNumberOnDisplay, 2);
  // The ground of zone 2 is the top of zone 1, hence entry 1.
  EXPECT_EQ(c.lavaHeight, g.rt().room.height - c.stageHeightConverted[1]);
  EXPECT_TRUE(a.isPlaying(music));
  EXPECT_EQ(a.gain(music), 1);
  // The same handle, so the music was kept going rather than started afresh.
  EXPECT_EQ(global.gameAudio, music);
  g.step();
  EXPECT_EQ(c.gameState, 0);
}

TEST_F(GameTest, RoomEndReleasesWhatTheZoneEndScreensHold) {
  Game& g = launch();
  obj_ctrl& c = playing(g, 1);
  plat::gfx::Renderer& r = g.engine->gfx();
  startCeremony(c, 1);
  g.step(20);
  scr_transition_start(c, 2);  // drawn over the ceremony, as from its frame 450
  g.step();
  // Handles are copied here because the restart replaces the controller; `c` must not be used
  // after it.
  const int sys = c.beltUpSystem, snap = c.mainGaussianBack, zonePic = c.transitionScreenSurface;
  const int stars = c.partSystemStars;
  ASSERT_TRUE(r.particles().systemExists(sys));
  ASSERT_TRUE(r.surfaceExists(snap));
  ASSERT_TRUE(r.surfaceExists(zonePic));
  g.rt().roomRestart();
  g.step();
  EXPECT_FALSE(r.particles().systemExists(sys));
  EXPECT_FALSE(r.surfaceExists(snap));
  EXPECT_FALSE(r.surfaceExists(zonePic));
  obj_ctrl& fresh = g.ctrl();
  // The new controller makes its own star system, and the old one must be gone rather than taken
  // over.
  EXPECT_NE(fresh.partSystemStars, stars);
  EXPECT_FALSE(r.particles().systemExists(stars));
}
