#include "support/whole_game_climb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "controller/obj_ctrl.h"
#include "platform/audio/audio.h"
#include "platform/audio/recorder_audio.h"
#include "platform/gfx/renderer.h"
#include "platform/input/input.h"
#include "platform/platform.h"
#include "profile/save_map.h"
#include "support/tutorial_play.h"
#include "world/character.h"
#include "world/diamond_shuriken.h"
#include "world/ghost.h"
#include "world/objective_belt.h"
#include "world/walls.h"

namespace support {

namespace {

using plat::input::Key;
using Aim = ScriptedPlayer::Aim;

double profileNumber(const std::string& key, double def) { return scr_ds_check_file(ds::kGameFile, key.c_str(), def); }
bool ownsBelt(int id) { return profileNumber(ds::beltKey(id), 0) == 1; }

obj_character* character() { return plat::rt().first<obj_character>(); }

// The zone's music is what plays now (the recorder knows the names; a window only knows the
// handle is live).
bool zoneMusicPlays(WholeGame& g, const std::string& name) {
  plat::audio::Audio* a = plat::sys().audio;
  if (!a || !a->isPlaying(global.gameAudio)) return false;
  if (auto* rec = g.engine->audioRecorder()) {
    for (const std::string& s : rec->playingNames())
      if (s == name) return true;
    return false;
  }
  return true;
}

// Play under way and the player free to act: no ceremony, no transition, no flight, the
// camera following.
bool playing(obj_ctrl& c) {
  obj_character* ch = character();
  return c.gameState == 0 && c.cameraState == 0 && c.beltUpDisplay == 0 && c.transitionScreen == 0 && ch &&
         ch->bodyMade() && ch->jetpack == 0 && c.alarm[2] < 0 && !plat::rt().exists<obj_objective_belt>();
}

// What a zone's end showed, watched frame by frame.
struct ZoneEnd {
  bool goal = false, caught = false, flew = false, ceremony = false, transition = false;
  int ceremonyBelt = -1;
  std::string entering;
};

void watchZoneEnd(obj_ctrl& c, ZoneEnd& e) {
  for (const obj_objective_belt* b : plat::rt().all<obj_objective_belt>()) {
    if (b->function != 1) continue;
    e.goal = true;
    e.caught |= b->gone == 1;
    e.flew |= b->transition == 1;
  }
  if (c.beltUpDisplay == 1) {
    e.ceremony = true;
    if (c.beltUpIDNext >= 0) e.ceremonyBelt = c.beltUpIDNext;
  }
  if (c.transitionScreen == 1) {
    e.transition = true;
    e.entering = c.transitionName;
  }
}

// The new zone's scene as the set-up leaves it, checked in the frame play resumes.
void expectZoneSetUp(WholeGame& g, obj_ctrl& c, int z) {
  SCOPED_TRACE("zone " + std::to_string(z));
  EXPECT_EQ(c.stageNumberOn, z);
  EXPECT_EQ(c.stageNumberOnDisplay, z);
  const double top = c.stageHeightConverted[z - 1];
  EXPECT_EQ(c.newGroundTop, top);
  const auto grounds = plat::rt().all<obj_world_wall>();
  ASSERT_EQ(grounds.size(), 1u) << "one ground slab, the new zone's";
  EXPECT_EQ(grounds.front()->y, top);
  EXPECT_EQ(grounds.front()->sprite_index, g.engine->gfx().sprite(c.stageGroundSprite[z]));
  EXPECT_TRUE(zoneMusicPlays(g, c.stageMusic[z])) << c.stageMusic[z];
  // The lava stands at the new ground and holds; the spawner is armed.
  EXPECT_LE(c.lavaHeight, plat::rt().room.height - top + 1);
  EXPECT_GT(c.lavaHeight, plat::rt().room.height - top - 400);
  EXPECT_EQ(c.spawnSetY <= top, true);
  EXPECT_EQ(c.stopBlocks, 0);
  EXPECT_GE(c.alarm[0], 0) << "the block spawner runs";
  obj_character* ch = character();
  ASSERT_NE(ch, nullptr);
  EXPECT_LT(ch->y, top);
}

// The debug key H: jumps without end between landings (and health to match), so the climb keeps
// ahead of the stack, which outgrows a level-1 double jump within the first minute.
void giveUnlimitedJumps(WholeGame& g) {
  // Once the character has taken its level's perks (its alarm 0), which would undo the key's.
  auto ready = [&] { return playing(*g.ctrl()) && character()->alarm[0] < 0; };
  for (long f = 0; f < 3000 && !ready(); ++f) ASSERT_TRUE(g.player->frame());
  ASSERT_TRUE(playing(*g.ctrl()));
  g.setDebugMode(true);
  g.player->pressKey(Key::H);
  ASSERT_TRUE(g.player->frame());
  ASSERT_TRUE(g.player->frame());
  g.setDebugMode(false);
  ASSERT_NE(character(), nullptr);
  EXPECT_GT(character()->maxJumps, 1000);
}

// Climbs the current zone z to its goal, through its ceremony when the belt is new and its
// transition, until play resumes in zone z + 1. A run that ends on the way is followed by
// Replay and a new climb, `runs` runs in all.
void climbZone(WholeGame& g, int z, bool newBelt, int runs = 1) {
  SCOPED_TRACE("climbing zone " + std::to_string(z));
  ScriptedPlayer& p = *g.player;
  obj_ctrl* c = g.ctrl();
  ZoneEnd e;
  bool resumed = false;
  long f = 0;
  for (; f < 120000 && !resumed; ++f) {
    ASSERT_TRUE(p.frame());
    c = g.ctrl();
    ASSERT_NE(c, nullptr);
    if (c->gameState == 4 && --runs > 0) {
      std::printf("[ run      ] zone %d: the run ended at %.0f ft, frame %ld; Replay\n", z, c->maxHeight, f);
      ASSERT_TRUE(p.replay(3000)) << "Replay started a new run";
      ASSERT_TRUE(p.playUntil(PlayerPhase::Climbing, 3000));
      c = g.ctrl();
      ASSERT_EQ(c->stageNumberOn, z);
      continue;
    }
    ASSERT_NE(c->gameState, 4) << "the climb ended at " << c->maxHeight << " ft, frame " << f;
    watchZoneEnd(*c, e);
    resumed = c->stageNumberOnDisplay == z + 1 && c->gameState == 0;
  }
  ASSERT_TRUE(resumed) << "best " << c->maxHeight << " ft";
  std::printf("[ climbed  ] zone %d in %ld frames\n", z, f);
  EXPECT_GE(c->maxHeight, c->stageHeight[z]);
  EXPECT_TRUE(e.goal) << "the goal beam stood on the block at the top";
  EXPECT_TRUE(e.caught);
  EXPECT_TRUE(e.flew) << "the character flew up through the beam";
  EXPECT_EQ(e.ceremony, newBelt);
  if (newBelt) {
    EXPECT_EQ(e.ceremonyBelt, c->stageBelt[z]);
  }
  EXPECT_TRUE(e.transition);
  EXPECT_EQ(e.entering, c->stageName[z + 1]);
  EXPECT_TRUE(ownsBelt(c->stageBelt[z]));
  expectZoneSetUp(g, *c, z + 1);
}

}  // namespace

void playFirstLaunch(WholeGame& g) {
  // The loading screen first; the profile the launch starts is marked as the game's own.
  ASSERT_TRUE(g.frames(2));
  obj_ctrl* c = g.ctrl();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->loadingScreen, 1) << "the start-up loading screen";
  EXPECT_EQ(profileNumber(ds::kGameVerified, 0), 1) << "the first launch's wipe leaves the marker";
  EXPECT_EQ(profileNumber(ds::kTutorialComplete, 0), 0);
  ASSERT_TRUE(g.player->playUntil(PlayerPhase::Title, 3000)) << "the loading screen closed onto the title";
  EXPECT_EQ(g.ctrl()->loadingScreen, 0);

  // Play: the guided tutorial, followed through its parts and lessons to its belt.
  const TutorialPlay t = playTutorial(g);
  EXPECT_EQ(t.stoppedAt, "");
  EXPECT_TRUE(t.tutorialStarted);
  EXPECT_TRUE(t.lessonAsked);
  EXPECT_TRUE(t.lessonEndedInState5);
  EXPECT_EQ(t.zonesReached, 3);
  EXPECT_TRUE(t.guideCrushed);
  EXPECT_TRUE(t.spiritSeen);
  EXPECT_TRUE(t.goalClimbed);
  EXPECT_TRUE(t.beltTwoCeremony) << "the tutorial's belt and its ceremony";
  ASSERT_TRUE(t.ordinaryAfter) << "the run goes on as an ordinary run";
  EXPECT_NEAR(t.xpAfter - t.xpBefore, obj_objective_belt::kTutorialXp, 1e-9);
  EXPECT_EQ(profileNumber(ds::kTutorialComplete, 0), 1);
  EXPECT_TRUE(ownsBelt(2));
  g.player->resetStats();
  g.stepEnded("1-first-launch");
}

void climbFirstZone(WholeGame& g) {
  ScriptedPlayer& p = *g.player;
  if (p.phase() != PlayerPhase::Climbing) {
    ASSERT_TRUE(p.playUntil(PlayerPhase::Climbing, 3000)) << "Play started a run";
  }
  // The level's own jumps: no debug key.
  p.setAim(Aim::Summit);
  obj_ctrl* c = g.ctrl();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->stageNumberOn, 0);
  const int firstBelt = c->stageBelt[0];
  ASSERT_FALSE(ownsBelt(firstBelt));

  // A run may end under the stack; a person plays again. Each run is a new room from the ground.
  constexpr int kRuns = 6;
  ASSERT_NO_FATAL_FAILURE(climbZone(g, 0, true, kRuns));
  ASSERT_NE(character(), nullptr);
  EXPECT_LE(character()->maxJumps, 2) << "climbed with the level's own jumps";
  EXPECT_EQ(profileNumber(ds::kBeltWearing, -1), firstBelt);
  ASSERT_NE(character(), nullptr);
  EXPECT_EQ(character()->beltID, firstBelt) << "the character wears the new belt";
  g.stepEnded("2-first-zone");
}

void climbToTheEndlessTop(WholeGame& g) {
  ScriptedPlayer& p = *g.player;
  obj_ctrl* c = g.ctrl();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->stageNumberOn, 1);
  const int last = c->stageNumberMax;
  // Thousands of feet of stack at these zones' block and lava speeds outrun the level's jumps:
  // the debug key H (jumps without end) carries the climb, still block by block to each goal.
  ASSERT_NO_FATAL_FAILURE(giveUnlimitedJumps(g));
  p.setAim(Aim::Hover);
  for (int z = 1; z < last; ++z) ASSERT_NO_FATAL_FAILURE(climbZone(g, z, true));

  // The last zone: its goal's belt is the last; the ceremony has no transition, the zone's top
  // moves to the room's top and the climb goes on.
  SCOPED_TRACE("climbing the last zone");
  const double zonemasterBefore = profileNumber(ds::achievementProgressKey("zonemaster"), 0);
  ZoneEnd e;
  bool resumed = false;
  long f = 0;
  for (; f < 200000 && !resumed; ++f) {
    ASSERT_TRUE(p.frame());
    c = g.ctrl();
    ASSERT_NE(c->gameState, 4) << "the climb ended at " << c->maxHeight << " ft, frame " << f;
    watchZoneEnd(*c, e);
    resumed = e.ceremony && playing(*c);
  }
  ASSERT_TRUE(resumed) << "best " << c->maxHeight << " ft";
  std::printf("[ climbed  ] zone %d in %ld frames\n", last, f);
  EXPECT_GE(c->maxHeight, c->stageHeight[last]);
  EXPECT_TRUE(e.goal);
  EXPECT_TRUE(e.caught);
  EXPECT_FALSE(e.flew) << "the last goal has no flight";
  EXPECT_FALSE(e.transition) << "the last zone's belt has no transition";
  EXPECT_EQ(e.ceremonyBelt, c->stageBelt[last]);
  EXPECT_TRUE(ownsBelt(c->stageBelt[last]));
  EXPECT_EQ(c->stageNumberOn, last);
  EXPECT_EQ(c->stageHeightConverted[last], 0) << "the top moved to the room's top";
  EXPECT_EQ(profileNumber(ds::achievementProgressKey("zonemaster"), 0), zonemasterBefore + 1);
  // Endless: a while later the climb is still in the last zone, above its old top.
  const double best = c->maxHeight;
  for (int i = 0; i < 1200 && g.ctrl()->gameState == 0; ++i) ASSERT_TRUE(p.frame());
  EXPECT_EQ(g.ctrl()->stageNumberOn, last);
  EXPECT_GE(g.ctrl()->maxHeight, best);
  g.stepEnded("3-endless-top");
}

namespace {

// What a run's end showed, from the aim set until the post-game screen takes taps.
struct RunEnd {
  bool spareLife = false;   // a catchable ghost came
  bool caught = false;      // and was caught
  bool banner = false;      // a level-up banner showed
  bool secondLesson = false, thirdLesson = false;
  bool balanceBanner = false;
  int livesAtStart = -1;
};

// Plays with the given aims (the second once a catchable ghost has come) until the post-game
// screen takes taps.
void playToPostGame(WholeGame& g, ScriptedPlayer::PostGameChoice choice, Aim first, Aim onGhost, Aim afterCatch,
                    RunEnd& r) {
  ScriptedPlayer& p = *g.player;
  p.resetStats();
  p.setPostGameChoice(choice);
  p.setAim(first);
  if (obj_character* ch = character()) r.livesAtStart = ch->lives;
  for (long f = 0; f < 60000 && p.phase() != PlayerPhase::PostGame; ++f) {
    ASSERT_TRUE(p.frame());
    obj_ctrl* c = g.ctrl();
    ASSERT_NE(c, nullptr);
    for (const obj_character_ghost* gh : plat::rt().all<obj_character_ghost>()) {
      if (gh->canCatch == 1 && !r.spareLife) {
        r.spareLife = true;
        p.setAim(onGhost);
      }
      if (r.spareLife && gh->canCatch == 0 && gh->unpause == 1 && !r.caught) {
        r.caught = true;
        p.setAim(afterCatch);
      }
    }
    if (c->gameState == 4) {
      r.banner |= c->displayLevelUp == 1;
      r.secondLesson |= c->fullScreenTutorialSecondAnimation == 1;
      r.thirdLesson |= c->fullScreenTutorialThirdAnimation == 1;
      r.balanceBanner |= c->totalShurikenDisplayX > 40;
    }
  }
  ASSERT_EQ(p.phase(), PlayerPhase::PostGame);
  std::printf("[ run      ] %ld frames, cause %d, spare %d caught %d\n", p.stats().frames,
              static_cast<int>(p.stats().cause), r.spareLife, r.caught);
}

}  // namespace

// Ten shurikens each.
constexpr int kDebugShurikenDrops = 30;

void endTheRuns(WholeGame& g) {
  ScriptedPlayer& p = *g.player;
  obj_ctrl* c = g.ctrl();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->gameState, 0);
  const int zone = c->stageNumberOn;
  const double levelAtStart = c->preRunLevelDisplay;
  p.setAnswerConsent(true);
  using Choice = ScriptedPlayer::PostGameChoice;

  // The endless climb goes on until the level whose perk is the spare life.
  constexpr int kSpareLifeLevel = 5;
  for (long f = 0; f < 60000 && c->levelDisplay < kSpareLifeLevel; ++f) {
    ASSERT_TRUE(p.frame());
    c = g.ctrl();
    ASSERT_EQ(c->gameState, 0) << "the climb ended at " << c->maxHeight << " ft";
  }
  ASSERT_GE(c->levelDisplay, kSpareLifeLevel);

  // The store's first buys cost more than a climb's pickups bring: the debug key Q scatters ten
  // pickups at the pointer, just above the climber, thirty times over.
  const double balanceBefore = profileNumber(ds::kDiamond, 0);
  g.setDebugMode(true);
  for (int i = 0; i < kDebugShurikenDrops; ++i) {
    // Just above the climber, once that is on the screen (a jump can carry it to the screen's top).
    bool pointed = false;
    for (int k = 0; k < 120 && !pointed; ++k) {
      obj_character* ch = character();
      ASSERT_NE(ch, nullptr);
      pointed = p.pointAtRoom(ch->x, ch->y - 200);
      if (!pointed) {
        ASSERT_TRUE(p.frame());
      }
    }
    ASSERT_TRUE(pointed);
    p.pressKey(Key::Q);
    for (int k = 0; k < 10; ++k) ASSERT_TRUE(p.frame());
  }
  g.setDebugMode(false);
  for (long f = 0; f < 3000 && plat::rt().exists<obj_diamond_shuriken>(); ++f) ASSERT_TRUE(p.frame());
  EXPECT_FALSE(plat::rt().exists<obj_diamond_shuriken>()) << "every pickup collected";
  EXPECT_GE(profileNumber(ds::kDiamond, 0), balanceBefore + 10 * kDebugShurikenDrops);
  c = g.ctrl();

  // The long run ends under a falling block. Its levels show their banners (and the lessons of
  // levels 5 and 10) before the screen, whose balance banner stays out.
  RunEnd a;
  ASSERT_NO_FATAL_FAILURE(playToPostGame(g, Choice::Retry, Aim::BeCrushed, Aim::AvoidGhost, Aim::BeCrushed, a));
  c = g.ctrl();
  std::printf("[ run end  ] level %g -> %d, lives %d, ghost %d, shurikens %g\n", levelAtStart, c->levelDisplay,
              a.livesAtStart, a.spareLife, profileNumber(ds::kDiamond, 0));
  EXPECT_GT(c->levelDisplay, levelAtStart);
  EXPECT_TRUE(a.banner);
  EXPECT_EQ(a.secondLesson, levelAtStart < 5 && c->levelDisplay >= 5);
  EXPECT_EQ(a.thirdLesson, levelAtStart < 10 && c->levelDisplay >= 10);
  EXPECT_TRUE(a.balanceBanner);
  EXPECT_EQ(profileNumber(ds::kScore, 0), std::floor(c->maxHeightDisplay));
  ASSERT_EQ(c->postGameRetry, 1) << "a run that ended beyond the first zone is offered its retry";
  const double shurikens = profileNumber(ds::kDiamond, 0);
  ASSERT_GE(shurikens, c->postGameRetryCost) << "the climb collected enough shurikens for the retry";

  // The retry: paid, through the zone's transition, with a character that has the spare life of
  // its level. Its ghost is missed, and the run ends for good.
  bool retryTransition = false;
  for (long f = 0; f < 2000 && !(g.ctrl()->gameState == 0 && playing(*g.ctrl())); ++f) {
    ASSERT_TRUE(p.frame());
    retryTransition |= g.ctrl()->transitionScreen == 1 && g.ctrl()->transitionRestart == 1;
  }
  c = g.ctrl();
  ASSERT_TRUE(playing(*c)) << "the retry resumed play";
  ASSERT_NO_FATAL_FAILURE(giveUnlimitedJumps(g));
  EXPECT_TRUE(retryTransition);
  EXPECT_EQ(c->stageNumberOn, zone);
  EXPECT_EQ(profileNumber(ds::kDiamond, 0), shurikens - c->postGameRetryCost);
  EXPECT_EQ(c->diamondDisplay, shurikens - c->postGameRetryCost);
  RunEnd b;
  ASSERT_NO_FATAL_FAILURE(playToPostGame(g, Choice::Replay, Aim::BeCrushed, Aim::AvoidGhost, Aim::Climb, b));
  EXPECT_GE(b.livesAtStart, 1) << "the retry's character has its level's spare life";
  EXPECT_TRUE(b.spareLife) << "a crush spent the spare life";
  EXPECT_FALSE(b.caught) << "the ghost was missed";
  EXPECT_EQ(g.ctrl()->postGameRetry, 0) << "one retry offer a room";

  // Replay: a new room, the first zone. The consent question that follows the first room
  // restart is answered; the player climbs onto a block under a falling one, its ghost is
  // caught, and the next crush ends the run.
  const int oldCtrl = g.ctrl()->id;
  ASSERT_TRUE(p.replay(3000)) << "Replay started a new run";
  c = g.ctrl();
  EXPECT_NE(c->id, oldCtrl);
  EXPECT_EQ(c->stageNumberOn, 0);
  RunEnd r;
  ASSERT_NO_FATAL_FAILURE(playToPostGame(g, Choice::Home, Aim::CrushOnBlock, Aim::CatchGhost, Aim::CrushOnBlock, r));
  EXPECT_TRUE(r.spareLife) << "a crush spent the spare life";
  EXPECT_TRUE(r.caught) << "the ghost was caught";
  EXPECT_EQ(g.ctrl()->postGameRetry, g.ctrl()->stageNumberOn > 0 ? 1 : 0);

  // Home: the title.
  ASSERT_TRUE(p.playUntil(PlayerPhase::Title, 3000)) << "Home led to the title";
  EXPECT_EQ(g.ctrl()->gameState, 3);
  g.frames(60);  // the title drawn, for the step's picture
  p.setPostGameChoice(ScriptedPlayer::PostGameChoice::Replay);
  g.stepEnded("4-runs-end");
}

}  // namespace support
