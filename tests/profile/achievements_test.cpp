// The six achievements over a headless game: the table's lookups, counting and stages, the
// prizes, the hold-back queue, the run's end and a whole run played through touches.
#include <cmath>
#include <string>
#include <vector>

#include "controller/fixture.h"
#include "platform/assets/registry.h"
#include "platform/platform.h"
#include "platform/services/game_service.h"
#include "platform/settings/settings.h"
#include "platform/time/datetime.h"
#include "profile/achievements.h"
#include "profile/outfits.h"
#include "services/cloud_save.h"
#include "support/scripted_player.h"
#include "world/character.h"
#include "world/diamond_shuriken.h"

namespace {

using plat::services::FakeGameService;

// Builds the identifier expected from the shipped Android table: a fixed prefix, the two-letter
// code and the stage, so "bb" and 1 end in bb1.
std::string neutralId(const std::string& code, int stage) {
  return "tumblecrest_" + code + std::to_string(stage);
}

// Fixture for the achievement logic. A test seeds count and stage in the profile file, calls the
// scr_achievement functions on a running game, then reads back the file, the controller and the
// posts collected by service_. Whether service_ is set available decides if a passed stage is
// posted at once or held in the profile's queue, so tests set it before incrementing when posts
// matter.
class AchievementTest : public GameTest {
 protected:
  // A game on the title (past the loading screen and the intro pan) with the test's game
  // service installed in place of the desktop one.
  Game& ready(GameOptions o = {}) {
    Game& g = launch(o);
    g.start();
    // Comes after the launch, so that it replaces the service the launch put in place, and before
    // the 700 frames that lead to the title.
    installService();
    g.step(700);
    return g;
  }
  void installService() {
    plat::Platform p = plat::sys();
    p.gameService = &service_;
    plat::install(p);
  }
  void setProfile(const std::string& key, double v) { scr_ds_replace_file(ds::kGameFile, key, v); }
  // The default of -1 lets a check tell a key that was never written from a stored 0.
  double stored(const std::string& key, double def = -1) { return scr_ds_check_file(ds::kGameFile, key, def); }
  // Opens a new map on each call, so it sees what the code under test has saved so far.
  std::string storedText(const std::string& key) {
    DsMap m;
    return m.checkString(key, "<absent>");
  }
  void setAchievement(const std::string& id, double progress, double stage) {
    setProfile(ds::achievementProgressKey(id), progress);
    setProfile(ds::achievementStageKey(id), stage);
  }
  int sprite(const std::string& name) { return game().engine->assets().sprite(name); }
  std::vector<obj_diamond_shuriken*> pickups() { return game().rt().all<obj_diamond_shuriken>(); }
  // Returns identifiers in posting order and also checks that each post reports 100 percent.
  std::vector<std::string> posted() const {
    std::vector<std::string> out;
    for (const auto& [id, percent] : service_.achievementPosts) {
      EXPECT_EQ(percent, 100);
      out.push_back(id);
    }
    return out;
  }
  // The held queue's slots as stored, in slot order (stops at the first missing slot).
  std::vector<std::string> heldSlots() {
    std::vector<std::string> out;
    DsMap m;
    // Goes by the key's presence, not its text, so a slot holding a number is listed as "<number>"
    // instead of ending the walk.
    for (int i = 0; m.map().count(ds::achievementPostKey(i)); ++i)
      out.push_back(m.checkString(ds::achievementPostKey(i), "<number>"));
    return out;
  }
  // Lives as long as the test, across repeated ready() calls, so loops over cases must empty its
  // list of posts themselves.
  FakeGameService service_;
};

// ---- lookups -------------------------------------------------------------------------------

TEST_F(AchievementTest, TableLookupsAndTheirMisses) {
  ready();
  // Both arrays are indexed by stage - 1. Prize codes 0 and 1 are one and two shurikens, 9 is the
  // boost, and 3 to 8 are belts.
  struct Row {
    const char* id;
    double max[3];
    int prize[3];
    int belt;  // the stage-3 belt
  };
  const Row rows[] = {
      {"blockbreaker", {25, 125, 500}, {0, 1, 3}, 11},
      {"climbking", {3000, 12500, 100000}, {0, 1, 4}, 18},
      {"zoneclimber", {15, 40, 150}, {0, 1, 5}, 15},
      {"shurikencollector", {40, 180, 400}, {0, 9, 7}, 19},
      {"zonemaster", {1, 2, 3}, {0, 1, 8}, 12},
      {"shareninja", {2, 5, 10}, {0, 1, 6}, 14},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    for (int s = 1; s <= 3; ++s) {
      EXPECT_EQ(scr_achievement_return_stage_max(r.id, s), r.max[s - 1]);
      EXPECT_EQ(scr_achievement_return_prize(r.id, s, 0), r.prize[s - 1]);
      EXPECT_EQ(scr_achievement_return_stage_text(r.id, s),
                sprite("spr_achievement_" + std::string(r.id) + "_" + std::to_string(s)));
      // Guards the comparison above, which would also hold if both lookups missed and returned the
      // same negative value.
      EXPECT_GE(scr_achievement_return_stage_text(r.id, s), 0);
    }
    // The stage-3 code leads to the belt's own picture: blockbreaker's 3 must give the sprite of
    // belt 11.
    EXPECT_EQ(scr_achievement_return_prize_sprite(r.prize[2]), scr_return_belt(r.belt));
    EXPECT_EQ(scr_achievement_return_stage_text(r.id, 4), sprite("spr_achievement_" + std::string(r.id) + "_done"));
    EXPECT_GE(scr_achievement_return_stage_text(r.id, 4), 0);
    // Just outside 1 to 3 on both sides. Stage 4 means finished: it has a text, but no maximum,
    // prize or identifier.
    for (int s : {0, 4, -1, 5}) {
      EXPECT_EQ(scr_achievement_return_stage_max(r.id, s), -1) << s;
      EXPECT_EQ(scr_achievement_return_prize(r.id, s, 1), -1) << s;
      EXPECT_EQ(scr_achievement_return_id(r.id, s), "") << s;
    }
    EXPECT_EQ(scr_achievement_return_stage_text(r.id, 0), -1);
    EXPECT_EQ(scr_achievement_return_stage_text(r.id, 5), -1);
  }
  EXPECT_EQ(scr_achievement_return_stage_max("nosuch", 1), -1);
  EXPECT_EQ(scr_achievement_return_prize("nosuch", 1, 0), -1);
  EXPECT_EQ(scr_achievement_return_stage_text("nosuch", 1), -1);

  EXPECT_EQ(scr_achievement_return_prize_sprite(0), sprite(kSprPrizeOneShuriken));
  EXPECT_EQ(scr_achievement_return_prize_sprite(1), sprite(kSprPrizeTwoShurikens));
  EXPECT_EQ(scr_achievement_return_prize_sprite(9), sprite(kSprPrizeBoost));
  for (int code : {0, 1, 9}) EXPECT_GE(scr_achievement_return_prize_sprite(code), 0);
  // Includes the unused 2 between the shurikens and the belts, and 10, one past the boost.
  for (int code : {-1, 2, 10, -7}) EXPECT_EQ(scr_achievement_return_prize_sprite(code), -1) << code;

  // Every other system reads the settings' Android table; the shipped one is neutral.
  EXPECT_EQ(scr_achievement_return_id("blockbreaker", 1), neutralId("bb", 1));
  EXPECT_EQ(scr_achievement_return_id("shareninja", 3), neutralId("sn", 3));
  // Changing the table in the running game shows that the identifier is looked up at each call,
  // not kept from the start.
  game().engine->settings().achievements["android"]["zm2"] = "CgkI-zm2";
  EXPECT_EQ(scr_achievement_return_id("zonemaster", 2), "CgkI-zm2");
}

TEST_F(AchievementTest, IosIdentifiersAreBuiltFromTheCodes) {
  GameOptions o;
  // The system has to be chosen in the options, before the launch reads them.
  o.os = plat::device::OsType::iOS;
  ready(o);
  // With the table emptied, a correct identifier can come only from the code and stage.
  game().engine->settings().achievements.clear();  // iOS needs no table
  EXPECT_EQ(scr_achievement_return_id("blockbreaker", 1), "ach_bb1");
  EXPECT_EQ(scr_achievement_return_id("climbking", 2), "ach_ck2");
  EXPECT_EQ(scr_achievement_return_id("shareninja", 3), "ach_sn3");
  EXPECT_EQ(scr_achievement_return_id("nosuch", 1), "");
}

// ---- counting and stages -------------------------------------------------------------------

TEST_F(AchievementTest, IncrementPassesStagesByTheRemainderRule) {
  // What remains above a stage's maximum is measured against the next stage's full maximum.
  // climbking at 2000 plus 14000 is 16000; less 3000 leaves 13000, which passes 12500; the last
  // 500 fall short of 100000, so it stops at stage 3. The stored count stays the full 16000.
  struct Case {
    const char* name;
    const char* id;
    double progress, stage;  // stored before (progress -1: absent)
    double amount;
    double wantProgress, wantStage;
    std::vector<std::string> wantPosts;
  };
  // With 11000 climbking's total is 13000, but only 10000 remain after stage 1, so it stays at
  // stage 2 with a count above 12500. The later case starts from that state: adding 0 is enough to
  // pass, since 13000 is compared afresh. Negative amounts leave the count alone.
  const Case cases[] = {
      {"passes nothing", "blockbreaker", 10, 1, 1, 11, 1, {}},
      {"absent count becomes the amount", "blockbreaker", -1, 1, 3, 3, 1, {}},
      {"one stage at its maximum", "blockbreaker", 24, 1, 1, 25, 2, {neutralId("bb", 1)}},
      {"two stages at once", "climbking", 2000, 1, 14000, 16000, 3, {neutralId("ck", 1), neutralId("ck", 2)}},
      {"remainder short of the next", "climbking", 2000, 1, 11000, 13000, 2, {neutralId("ck", 1)}},
      {"stored count above the maximum passes at zero", "climbking", 13000, 2, 0, 13000, 3, {neutralId("ck", 2)}},
      {"stage 4 only counts", "zoneclimber", 500, 4, 7, 507, 4, {}},
      {"a negative amount lowers nothing", "zoneclimber", 5, 1, -3, 5, 1, {}},
      {"all three in one", "zonemaster", 0, 1, 6, 6, 4, {neutralId("zm", 1), neutralId("zm", 2), neutralId("zm", 3)}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A fresh launch per case, so no popup or pickup from the previous one interferes.
    Game& g = ready();
    service_.setAchievementsAvailable(1);
    service_.achievementPosts.clear();
    if (k.progress >= 0) {
      setProfile(ds::achievementProgressKey(k.id), k.progress);
    } else {
      DsMap m;
      // The erase changes only this map; save() carries it to the file, where the increment will
      // look.
      m.erase(ds::achievementProgressKey(k.id));
      m.save();
    }
    setProfile(ds::achievementStageKey(k.id), k.stage);
    // If no stage passes, the popup's picture must stay as it was, whatever an earlier popup left
    // there.
    const int textBefore = g.ctrl().achievementPopupTopText;

    scr_achievement_increment(k.id, k.amount);
    EXPECT_EQ(stored(ds::achievementProgressKey(k.id)), k.wantProgress);
    EXPECT_EQ(stored(ds::achievementStageKey(k.id)), k.wantStage);
    EXPECT_EQ(posted(), k.wantPosts);
    if (k.wantPosts.empty()) {
      EXPECT_EQ(g.ctrl().achievementPopupTopText, textBefore);
    } else {
      // Several stages at once leave the popup with the last one's pictures.
      const int last = static_cast<int>(k.wantStage) - 1;
      // The last stage passed is one below the stage reached: ending at stage 3 shows the text and
      // prize of stage 2.
      EXPECT_EQ(g.ctrl().achievementPopupTopText, scr_achievement_return_stage_text(k.id, last));
      EXPECT_EQ(g.ctrl().achievementPopupPrize,
                scr_achievement_return_prize_sprite(scr_achievement_return_prize(k.id, last, 0)));
    }
  }
}

TEST_F(AchievementTest, ShurikenPrizesFlyFromTheViewsTopCentreOrPayAtOnceWithoutACharacter) {
  Game& g = ready();
  ASSERT_NE(scr_player_character(), nullptr);  // standing on the title's pedestal
  const plat::gfx::View v = g.engine->gfx().view();
  setAchievement("climbking", 2000, 1);
  const double before = stored(ds::kDiamond, 0);
  scr_achievement_increment("climbking", 14000);  // one shuriken, then two
  // Prizes of both stages are spawned as single pickups, 1 + 2 = 3.
  ASSERT_EQ(pickups().size(), 3u);
  for (obj_diamond_shuriken* p : pickups()) {
    EXPECT_EQ(p->flyTo, 1);
    EXPECT_EQ(p->prize, 1);
    EXPECT_DOUBLE_EQ(p->x, v.x + v.w / 2);
    // Starts 25 units above the view's upper edge, out of sight.
    EXPECT_DOUBLE_EQ(p->y, v.y - 25);
  }
  EXPECT_EQ(stored(ds::kDiamond, 0), before);  // the pickups pay as they arrive

  // The character gone (or going): the prize goes straight into the balance.
  for (obj_diamond_shuriken* p : pickups()) g.rt().destroy(p);
  // Removing the character switches the prize from flying pickups to direct payment.
  g.rt().destroy(scr_player_character());
  setAchievement("blockbreaker", 124, 2);
  scr_achievement_increment("blockbreaker", 1);
  EXPECT_TRUE(pickups().empty());
  // Just blockbreaker's two shurikens arrive: the three pickups destroyed on their way paid
  // nothing.
  EXPECT_EQ(stored(ds::kDiamond, 0), before + 2);
  EXPECT_EQ(g.ctrl().diamondDisplay, before + 2);
  EXPECT_EQ(stored(ds::achievementStageKey("blockbreaker")), 3);
}

// A shuriken prize is paid once whatever ends its pickup's flight: its arrival, a room restart,
// the quit, or the game stopped dead after the frame that won it (its engine gone without a room
// end, as a kill leaves the disk). The shown balance never runs ahead of the stored one.
TEST_F(AchievementTest, AShurikenPrizeInFlightIsPaidOnceWhateverEndsItsFlight) {
  enum class End { Arrives, RoomRestart, Quit, Killed };
  for (End end : {End::Arrives, End::RoomRestart, End::Quit, End::Killed}) {
    SCOPED_TRACE(static_cast<int>(end));
    Game& g = ready();
    ASSERT_NE(scr_player_character(), nullptr);
    setAchievement("blockbreaker", 24, 1);
    const double before = stored(ds::kDiamond, 0);
    scr_achievement_increment("blockbreaker", 1);
    g.step();
    ASSERT_EQ(pickups().size(), 1u);
    ASSERT_EQ(pickups()[0]->gone, 0) << "still flying";
    EXPECT_EQ(stored(ds::achievementStageKey("blockbreaker")), 2);
    EXPECT_EQ(stored(ds::kPrizeShurikensOwed, 0), 1);
    EXPECT_EQ(stored(ds::kDiamond, 0), before);
    EXPECT_EQ(g.ctrl().diamondDisplay, before);
    switch (end) {
      case End::Arrives:
        for (int i = 0; i < 120 && !pickups().empty() && pickups()[0]->gone == 0; ++i) g.step();
        ASSERT_FALSE(pickups().empty());
        ASSERT_EQ(pickups()[0]->gone, 1) << "the pickup did not arrive in 120 frames";
        g.rt().roomRestart();
        g.step(2);
        break;
      case End::RoomRestart:
        g.rt().roomRestart();
        g.step(2);
        break;
      case End::Quit:
        g.engine->quit();
        launch().start();
        game().step(2);
        break;
      case End::Killed:
        game_.reset();
        launch().start();
        game().step(2);
        break;
    }
    EXPECT_EQ(stored(ds::kDiamond, 0), before + 1);
    EXPECT_EQ(stored(ds::kPrizeShurikensOwed, -1), -1) << "nothing owed any more";
    EXPECT_EQ(game().ctrl().diamondDisplay, before + 1);
  }
}

TEST_F(AchievementTest, BoostAndBeltPrizesSurviveTheIncrementsFinalSave) {
  Game& g = ready();
  obj_ctrl& c = g.ctrl();
  // No frame is stepped before the comparison, so the boost's start must equal this time exactly.
  const double now = g.engine->clock().now();
  // The boost writes through the file while the increment holds its map.
  setAchievement("shurikencollector", 179, 2);
  scr_achievement_increment("shurikencollector", 1);
  // The increment saves its own map last. If that map still held the old values, the save would
  // wipe out the boost; the checks on stage and count show that neither write loses the other.
  EXPECT_EQ(stored(ds::kDoubleShurikens), 1);
  EXPECT_EQ(stored(ds::kDoubleShurikensStart), now);
  EXPECT_GT(stored(ds::kDoubleShurikensEnd), now);
  EXPECT_EQ(stored(ds::achievementStageKey("shurikencollector")), 3);
  EXPECT_EQ(stored(ds::achievementProgressKey("shurikencollector")), 180);
  EXPECT_EQ(c.doubleShurikens, 1);
  EXPECT_EQ(c.purchaseConfirmation, 0);  // no popup, no pause
  EXPECT_EQ(c.gameState, 3);

  // A belt: owned, the store badge on, here and after the next controller creation.
  c.newDisplayStore = 0;
  setAchievement("zonemaster", 2, 3);
  scr_achievement_increment("zonemaster", 1);
  EXPECT_EQ(stored(ds::beltKey(12)), 1);
  EXPECT_EQ(stored(ds::kNewStoreDisplay), 1);
  EXPECT_EQ(stored(ds::achievementStageKey("zonemaster")), 4);
  EXPECT_EQ(c.newDisplayStore, 1);
  // The second increment saves the whole profile again and must still carry the boost.
  EXPECT_EQ(stored(ds::kDoubleShurikens), 1);
  g.rt().roomRestart();
  // The restart is carried out by the following frames, and the controller is then fetched anew
  // because c refers to the old one.
  g.step(2);
  EXPECT_EQ(g.ctrl().newDisplayStore, 1);
}

TEST_F(AchievementTest, PrizesWithoutAControllerDoTheProfilesPart) {
  ready();
  // With neither a controller nor a character there is no popup, badge or pickup to update, so the
  // prize must reach the file on its own.
  game().rt().destroy(&game().ctrl());
  game().rt().destroy(scr_player_character());
  setAchievement("shareninja", 9, 3);
  scr_achievement_increment("shareninja", 1);
  EXPECT_EQ(stored(ds::beltKey(14)), 1);
  EXPECT_EQ(stored(ds::kNewStoreDisplay), 1);
  // Reseeded to stage 1, where 1 + 1 reaches the maximum of 2 and pays one shuriken, to cover the
  // other kind of prize.
  setAchievement("shareninja", 1, 1);
  const double before = stored(ds::kDiamond, 0);
  scr_achievement_increment("shareninja", 1);
  EXPECT_EQ(stored(ds::kDiamond, 0), before + 1);
}

// ---- the hold-back queue -------------------------------------------------------------------

TEST_F(AchievementTest, HeldPostsWaitForTheServiceAndFreeTheirSlots) {
  ready();
  service_.setAchievementsAvailable(0);
  setAchievement("blockbreaker", 24, 1);
  scr_achievement_increment("blockbreaker", 1);
  setAchievement("shareninja", 1, 1);
  scr_achievement_increment("shareninja", 1);
  EXPECT_TRUE(posted().empty());
  // Slots fill in the order the stages were passed, and the stored number equals how many are
  // held.
  EXPECT_EQ(heldSlots(), (std::vector<std::string>{neutralId("bb", 1), neutralId("sn", 1)}));
  EXPECT_EQ(stored(ds::kAchievementPostNumber), 2);

  // Unavailable: nothing is touched.
  EXPECT_EQ(scr_achievement_post_held_achievements(), 0);
  // A refused call must leave the queue whole, or the posts would be lost before the service comes
  // back.
  EXPECT_EQ(heldSlots().size(), 2u);
  EXPECT_EQ(stored(ds::kAchievementPostNumber), 2);

  service_.setAchievementsAvailable(1);
  // The result tells whether the service could be used, not whether something was posted: it is 1
  // again below with an empty queue.
  EXPECT_EQ(scr_achievement_post_held_achievements(), 1);
  EXPECT_EQ(posted(), (std::vector<std::string>{neutralId("bb", 1), neutralId("sn", 1)}));
  EXPECT_TRUE(heldSlots().empty());
  EXPECT_EQ(storedText(ds::achievementPostKey(1)), "<absent>");
  EXPECT_EQ(stored(ds::kAchievementPostNumber), 0);
  EXPECT_EQ(scr_achievement_post_held_achievements(), 1);  // nothing held: nothing posted again
  EXPECT_EQ(posted().size(), 2u);

  // The next hold starts again at slot 0.
  service_.setAchievementsAvailable(0);
  setAchievement("zoneclimber", 14, 1);
  scr_achievement_increment("zoneclimber", 1);
  // Emptying the queue reset the number, so the new post takes slot 0 instead of slot 2.
  EXPECT_EQ(heldSlots(), std::vector<std::string>{neutralId("zc", 1)});
  EXPECT_EQ(stored(ds::kAchievementPostNumber), 1);

  // A controller creation that finds the service posts them.
  service_.setAchievementsAvailable(1);
  game().rt().roomRestart();
  // The new controller is created during these frames and empties the queue without an explicit
  // call.
  game().step(2);
  EXPECT_EQ(posted().back(), neutralId("zc", 1));
  EXPECT_TRUE(heldSlots().empty());
}

// A cloud copy holding a huge queue (20 000 slots, a handful of identifiers over and over, then
// many more) keeps its first identifiers once each, up to the bound, renumbered from slot 0;
// the next controller creation posts exactly those, in order.
TEST_F(AchievementTest, ALoadedCopysHeldQueueIsBoundedAndPostedInOrder) {
  Game& g = ready();
  service_.setAchievementsAvailable(0);
  plat::files::ValueMap copy = profile();
  const char* codes[] = {"sn", "bb"};
  for (int i = 0; i < 20000; ++i) copy[ds::achievementPostKey(i)] = neutralId(codes[i % 2], 1 + i % 3);
  for (int i = 0; i < 100; ++i) copy[ds::achievementPostKey(20000 + i)] = "other_" + std::to_string(i);
  copy[ds::kAchievementPostNumber] = 20100.0;
  g.ctrl().loadingScreen = 1;  // the cloud screen waiting for the answer
  scr_cloud_successful_load(g.ctrl(), plat::json{{"GameData", *plat::files::mapToJson(copy)}});
  ASSERT_TRUE(g.ctrl().loadingScreenMap.has_value());
  plat::files::ValueMap into;
  ASSERT_TRUE(scr_cloud_successful_friend_load(g.ctrl(), into));

  std::vector<std::string> expected = {neutralId("sn", 1), neutralId("bb", 2), neutralId("sn", 3),
                                       neutralId("bb", 1), neutralId("sn", 2), neutralId("bb", 3)};
  for (int i = 0; expected.size() < static_cast<std::size_t>(kHeldPostsKept); ++i)
    expected.push_back("other_" + std::to_string(i));
  EXPECT_EQ(heldSlots(), expected);
  EXPECT_EQ(storedText(ds::achievementPostKey(kHeldPostsKept)), "<absent>");
  EXPECT_EQ(stored(ds::kAchievementPostNumber), kHeldPostsKept);

  service_.setAchievementsAvailable(1);
  g.rt().roomRestart();
  g.step(2);
  EXPECT_EQ(posted(), expected);
  EXPECT_TRUE(heldSlots().empty());
}

TEST_F(AchievementTest, AnIdentifierLeftEmptyIsNeitherPostedNorHeld) {
  ready();
  game().engine->settings().achievements["android"]["bb1"] = "";
  // Posting and holding are separate paths, so both states of the service are tried.
  for (int available : {0, 1}) {
    service_.setAchievementsAvailable(available);
    setAchievement("blockbreaker", 24, 1);
    scr_achievement_increment("blockbreaker", 1);
    // A missing identifier must not hold back the player's progress.
    EXPECT_EQ(stored(ds::achievementStageKey("blockbreaker")), 2);
  }
  EXPECT_TRUE(posted().empty());
  EXPECT_TRUE(heldSlots().empty());
  // Still the default, so the queue's number was never written.
  EXPECT_EQ(stored(ds::kAchievementPostNumber), -1);
}

TEST_F(AchievementTest, ADamagedQueueNumberNeitherHangsNorLosesPosts) {
  struct Case {
    const char* name;
    bool number;  // false: a text where the number belongs
    double value;
  };
  // Each value breaks a plain count in its own way: a loop up to 1e300 would never end, -5 would
  // visit no slot, and 1 would stop before slot 3.
  const Case cases[] = {
      {"huge", true, 1e300}, {"negative", true, -5}, {"fractional", true, 2.5}, {"too small", true, 1}, {"text", false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ready();
    {
      // The inner block ends this map's life before the increment opens its own.
      DsMap m;
      m.set(ds::achievementPostKey(0), "first");
      m.set(ds::achievementPostKey(1), 7.0);  // no text: dropped
      // Together with the gap at slot 2, this checks that neither a slot without text nor a
      // missing one stops the delivery of slot 3.
      m.set(ds::achievementPostKey(3), "third");
      // Resembles a slot's key but has no slot number, so delivery must leave it in place.
      m.set("AchievementPost_x", "not a slot");
      if (k.number) m.set(ds::kAchievementPostNumber, k.value);
      else m.set(ds::kAchievementPostNumber, "many");
      m.save();
    }
    // A hold takes a free slot and keeps the others.
    service_.setAchievementsAvailable(0);
    setAchievement("blockbreaker", 24, 1);
    scr_achievement_increment("blockbreaker", 1);
    DsMap after;
    // Checked before delivery: whatever the number says, the new post must not overwrite an
    // occupied slot.
    EXPECT_EQ(after.checkString(ds::achievementPostKey(0), ""), "first");
    EXPECT_EQ(after.checkString(ds::achievementPostKey(3), ""), "third");

    service_.achievementPosts.clear();
    service_.setAchievementsAvailable(1);
    EXPECT_EQ(scr_achievement_post_held_achievements(), 1);
    std::vector<std::string> p = posted();
    // "first", "third" and the newly held post; the numeric slot is dropped without being posted.
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0], "first");
    // Counted instead of compared by position, because the free slot the new post takes may lie
    // before or after slot 3.
    EXPECT_EQ(std::count(p.begin(), p.end(), "third"), 1);
    EXPECT_EQ(std::count(p.begin(), p.end(), neutralId("bb", 1)), 1);
    EXPECT_TRUE(heldSlots().empty());
    EXPECT_EQ(stored(ds::kAchievementPostNumber), 0);
    EXPECT_EQ(storedText("AchievementPost_x"), "not a slot");
  }
}

// ---- the run's end -------------------------------------------------------------------------

TEST_F(AchievementTest, ARunEndedByARoomRestartKeepsItsBestHeightAndCountsItOnce) {
  Game& g = ready();
  setAchievement("climbking", 0, 1);
  obj_ctrl& c = g.ctrl();
  // Puts the controller in play, so the restart counts as the end of a run.
  c.gameState = 0;
  c.maxHeightDisplay = 150.6;
  ASSERT_NE(scr_player_character(), nullptr);
  g.rt().roomRestart();  // Home while the character still climbs
  g.step();
  // The fraction is dropped: 150.6 is stored as 150, both as best score and in climbking's count.
  EXPECT_EQ(stored(ds::kScore), 150);
  EXPECT_EQ(stored(ds::achievementProgressKey("climbking")), 150);

  // A death, a zone retry and a room restart during the retried climb: the run's best height
  // is counted once.
  g.step(2);
  // The restart made a new controller, so the earlier reference must not be used any more.
  obj_ctrl& c2 = g.ctrl();
  c2.gameState = 0;
  c2.stageNumberOn = 1;
  c2.maxHeightDisplay = 250;
  g.rt().destroy(scr_player_character());
  // The death adds this run's 250 to the 150 already counted.
  EXPECT_EQ(stored(ds::achievementProgressKey("climbking")), 400);
  scr_restart_zone();
  g.step(3);
  ASSERT_NE(scr_player_character(), nullptr);
  // The retry continues the same run, whose first 250 are already counted, so the restart may add
  // only 320 - 250 = 70, taking 400 to 470.
  c2.maxHeightDisplay = 320;
  g.rt().roomRestart();
  g.step();
  EXPECT_EQ(stored(ds::kScore), 320);
  EXPECT_EQ(stored(ds::achievementProgressKey("climbking")), 470);
}

TEST_F(AchievementTest, ZonemasterStagesAsProgressReportsThem) {
  ready();
  plat::files::ValueMap m;
  scr_achievement_progress(m, "zonemaster");
  // With nothing stored for this achievement, the report falls back to a count of 0 at stage 1.
  EXPECT_EQ(std::get<double>(m["Progress"]), 0);
  EXPECT_EQ(std::get<double>(m["Stage"]), 1);
  // Zone 3 entered at stage 1, zone 4 at stage 2, the last belt whatever the stage.
  const double wantStage[] = {2, 3, 4};
  // Each step of 1 meets the next maximum exactly (1, 2, then 3), so the stage stays one ahead of
  // the count.
  for (double want : wantStage) {
    scr_achievement_increment("zonemaster", 1);
    scr_achievement_progress(m, "zonemaster");
    EXPECT_EQ(std::get<double>(m["Stage"]), want);
    EXPECT_EQ(std::get<double>(m["Progress"]), want - 1);
  }
  EXPECT_EQ(stored(ds::beltKey(12)), 1);
}

// ---- a whole run through touches -----------------------------------------------------------

TEST_F(AchievementTest, ARunsClimbPassesAStageThatTheNextSignInPosts) {
  launch().start();
  setProfile(ds::kTutorialComplete, 1);
  // One short of the 3000 maximum, so a run reaching a height of 1 is enough to pass the stage.
  setAchievement("climbking", 2999, 1);
  const double balance = stored(ds::kDiamond, 0);

  // Second launch, signed out: the desktop game service stands in for the phone's.
  Game& g = launch();
  g.start();
  plat::services::DesktopGameService& gs = g.engine->gameService();
  // The test depends on starting signed out: only then does the passed stage go into the queue.
  ASSERT_FALSE(gs.signedIn());
  support::ScriptedPlayer player([&g] { return g.engine->step(); }, 5);
  ASSERT_TRUE(player.playUntil(support::PlayerPhase::Climbing, 3000));
  ASSERT_TRUE(player.playUntil(support::PlayerPhase::Dead, 40000));
  g.step();
  // Without at least 1 of height the stage could not pass, and the checks below would fail for the
  // wrong reason.
  ASSERT_GE(player.stats().maxHeight, 1);

  // The removal counted the run: the stage passed, its shuriken is in the balance.
  EXPECT_EQ(stored(ds::achievementStageKey("climbking")), 2);
  // The character is already gone when the run is counted, so the shuriken is paid directly
  // instead of flying in.
  EXPECT_EQ(stored(ds::kDiamond, 0), balance + 1);
  EXPECT_EQ(g.ctrl().diamondDisplay, balance + 1);
  EXPECT_EQ(storedText(ds::achievementPostKey(0)), neutralId("ck", 1));
  EXPECT_TRUE(gs.achievements().empty());

  // Home, once the post-game screen takes taps.
  for (int i = 0; i < 2000 && g.ctrl().postGameUIAlpha < 1; ++i) g.step();
  // The controller's id identifies this instance; a different id later proves the room was
  // rebuilt.
  const int before = g.ctrl().id;
  g.tap(g.ctrl().postGameHome.X, g.ctrl().postGameHome.Y);
  // While the room changes there may be no controller, so its existence is tested before its id is
  // read.
  for (int i = 0; i < 20 && g.rt().first<obj_ctrl>() && g.ctrl().id == before; ++i) g.step();
  g.step(60);
  ASSERT_NE(g.ctrl().id, before);
  EXPECT_EQ(g.ctrl().gameState, 3);

  // The leaderboard button signs in; the sign-in's result posts what was held.
  obj_ctrl& c = g.ctrl();
  const plat::gfx::View& v = g.engine->gfx().view();
  const double gw = g.engine->gfx().guiWidth(), gh = g.engine->gfx().guiHeight();
  // The button's position is in room coordinates but taps are in GUI coordinates: subtract the
  // view's origin, then scale. With a GUI twice as wide as the view, a button 100 from the view's
  // left edge is tapped at 200.
  g.tap((c.uiHighscore.X - v.x) * gw / v.w, (c.uiHighscore.Y - v.y) * gh / v.h);
  g.step(3);
  EXPECT_TRUE(gs.signedIn());
  // The post came from the stored queue, as the run that earned it ended before the sign-in.
  EXPECT_EQ(gs.achievements().count(neutralId("ck", 1)), 1u);
  EXPECT_EQ(storedText(ds::achievementPostKey(0)), "<absent>");
  EXPECT_EQ(stored(ds::kAchievementPostNumber), 0);
}

}  // namespace
