// A whole run from launch, played through touches by the scripted player: the title's Play,
// the climb, the death, the post-game screen and Replay.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "common/global.h"
#include "controller/obj_ctrl.h"
#include "game/room.h"
#include "platform/audio/recorder_audio.h"
#include "platform/engine.h"
#include "profile/save_map.h"
#include "support/scripted_player.h"
#include "support/temp_dir.h"
#include "world/character.h"
#include "world/diamond_shuriken.h"
#include "world/objective_tape.h"

namespace {

using support::DeathCause;
using support::PlayerPhase;
using support::ScriptedPlayer;

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::EngineOptions o;
    o.headless = true;
    o.dataDir = dir_;
    o.seed = 20240611;
    o.manualClock = true;
    o.unthrottled = true;
    resetGlobals();
    engine_ = std::make_unique<plat::Engine>(o);
    ASSERT_TRUE(engine_->ok()) << engine_->error();
    game_setup_room(engine_->runtime());
    prepareProfile();
    engine_->runtime().start();
  }
  // The profile the game starts with (written before the controller reads it).
  virtual void prepareProfile() {}
  void TearDown() override { engine_.reset(); }
  double profile(const char* key, double def) { return scr_ds_check_file(ds::kGameFile, key, def); }
  // From launch to the post-game screen, the first-run tutorial done already (it is not part
  // of this run).
  void playToPostGame(ScriptedPlayer& player) {
    scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
    ASSERT_TRUE(player.playUntil(PlayerPhase::Climbing, 3000)) << "Play was tapped and the run began";
    ASSERT_TRUE(player.playUntil(PlayerPhase::PostGame, 40000)) << "the run ended in the post-game screen";
  }

  TempDir temp_;
  std::filesystem::path dir_ = temp_.path;
  std::unique_ptr<plat::Engine> engine_;
};

TEST_F(RunTest, ScriptedPlayerClimbsUntilItDiesAndReplayStartsANewRun) {
  const double levelBefore = profile(ds::kLevel, ds::kLevelDefault);
  const double xpBefore = profile(ds::kXp, ds::kXpDefault);
  ScriptedPlayer player([this] { return engine_->step(); }, 7);
  ASSERT_NO_FATAL_FAILURE(playToPostGame(player));
  const support::RunStats s = player.stats();
  obj_ctrl* c = engine_->runtime().first<obj_ctrl>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->gameState, 4);
  EXPECT_FALSE(engine_->runtime().exists<obj_character>());

  // It climbed: height, blocks under it, the best height kept.
  EXPECT_GT(s.maxHeight, 40) << "feet";
  EXPECT_GE(s.blocksLanded, 10);
  EXPECT_GT(s.jumps, 20);
  EXPECT_EQ(profile(ds::kScore, -1), std::floor(c->maxHeightDisplay));
  EXPECT_GE(profile(ds::kScore, -1), std::floor(s.maxHeight) - 1);
  // The lava or the blocks ended it.
  EXPECT_NE(s.cause, DeathCause::None);

  ASSERT_TRUE(player.replay(3000)) << "Replay starts a new run";
  obj_ctrl* again = engine_->runtime().first<obj_ctrl>();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->gameState, 0);
  EXPECT_TRUE(engine_->runtime().exists<obj_character>());
  EXPECT_EQ(again->maxHeight, 0);
  // The room's end kept the run's XP.
  const double levelAfter = profile(ds::kLevel, ds::kLevelDefault);
  const double xpAfter = profile(ds::kXp, ds::kXpDefault);
  EXPECT_TRUE(levelAfter > levelBefore || (levelAfter == levelBefore && xpAfter > xpBefore))
      << levelBefore << "/" << xpBefore << " -> " << levelAfter << "/" << xpAfter;
}

// A best height to beat, a shuriken due three seconds into play and the top level, so the climb
// meets both a pickup and the new-best tape.
class PickupTapeRunTest : public RunTest {
 protected:
  void prepareProfile() override {
    // The game start keeps only a profile that a finished start of the game has marked.
    scr_ds_replace_file(ds::kGameFile, ds::kGameVerified, 1);
    scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
    scr_ds_replace_file(ds::kGameFile, ds::kScore, 100);
    scr_ds_replace_file(ds::kGameFile, ds::kLevel, 14);
    // The pickup clock fires at whole multiples of 58 s at this play time.
    scr_ds_replace_file(ds::kGameFile, ds::kTime, 113);
  }
};

TEST_F(PickupTapeRunTest, ClimbsPastAPickupThatFliesInAndThroughTheTapeThatBreaks) {
  ScriptedPlayer player([this] { return engine_->step(); }, 7);
  ASSERT_TRUE(player.playUntil(PlayerPhase::Climbing, 3000));
  plat::Runtime& rt = engine_->runtime();
  const double tapeY = rt.room.height - 101 / global.pixelToFeetScale;

  std::set<int> spawned, flew, collected;
  bool spawnedAboveView = false, tapeMade = false, brokeWithClimberAbove = false;
  long brokeAt = -1;
  for (long f = 0; f < 20000 && player.phase() != PlayerPhase::PostGame; ++f) {
    player.frame();
    const obj_ctrl* c = rt.first<obj_ctrl>();
    const obj_character* ch = rt.first<obj_character>();
    for (const obj_diamond_shuriken* s : rt.all<obj_diamond_shuriken>()) {
      if (spawned.insert(s->id).second && c && s->y < c->viewY) spawnedAboveView = true;
      if (s->flyTo == 1 && ch) flew.insert(s->id);
      if (s->gone == 1) collected.insert(s->id);
    }
    const auto tape = rt.all<obj_objective_tape_member>();
    if (!tape.empty()) {
      tapeMade = true;
      EXPECT_EQ(tape.front()->y, tapeY);
      if (brokeAt < 0 && tape.front()->gone == 1) {
        brokeAt = f;
        brokeWithClimberAbove = ch && ch->y < tapeY - obj_objective_ribbon::kBreakRise;
      }
    }
    // Done once the tape has come and gone and no pickup is left in the air.
    if (brokeAt >= 0 && tape.empty() && !collected.empty() && rt.count<obj_diamond_shuriken>() == 0) break;
  }
  EXPECT_TRUE(spawnedAboveView) << "a pickup was spawned above the view";
  EXPECT_FALSE(collected.empty());
  for (int id : collected) EXPECT_TRUE(flew.count(id)) << "collected pickups flew to the climber";
  EXPECT_EQ(profile(ds::kDiamond, 0), static_cast<double>(collected.size())) << "one shuriken each";
  EXPECT_EQ(profile(ds::achievementProgressKey("shurikencollector").c_str(), 0), static_cast<double>(collected.size()));
  EXPECT_TRUE(tapeMade);
  EXPECT_GE(brokeAt, 0) << "the tape broke";
  EXPECT_TRUE(brokeWithClimberAbove);
  ASSERT_NE(engine_->audioRecorder(), nullptr);
  EXPECT_EQ(engine_->audioRecorder()->playCount("snd_new_highscore"), 1);
  EXPECT_EQ(engine_->audioRecorder()->playCount("snd_shuriken_collect"), static_cast<int>(collected.size()));
  EXPECT_EQ(rt.count<obj_objective_tape_member>(), 0) << "the tape faded away";
  EXPECT_EQ(rt.count<obj_diamond_shuriken>(), 0);
}

}  // namespace
