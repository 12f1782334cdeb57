// The final death, the spare life's free spot and glide.
#include "fixture.h"
#include "profile/save_map.h"
#include "world/death.h"
#include "world/ghost.h"

namespace {

class DeathTest : public WorldTest {
 protected:
  obj_character* floating(double x, double y, int level) {
    ctrl->levelDisplay = level;
    auto* c = rt().create<obj_character>(x, y, -5);
    frame();
    return c;
  }
  obj_square* landedBlock(double x, double y) {
    auto* b = rt().create<obj_square>(x, y, -5);
    b->alarm[4] = -1;
    b->stickyMode = 1;
    b->sprite_index = assets().sprite("spr_block_blossom_1");
    return b;
  }
};

TEST_F(DeathTest, FinalDeathEndsTheRunWithSixEvents) {
  scr_ds_replace_file(ds::kGameFile, ds::kGameRuns, 12);
  auto* c = floating(540, H() - 5000, 3);
  ctrl->maxHeight = 321.9;
  ctrl->stageNumberOn = 1;
  ctrl->preRunLevelDisplay = 2;
  c->hp = -1;  // the lava took it
  scr_destroy_character(*c);
  EXPECT_EQ(ctrl->gameState, 4);
  EXPECT_EQ(ctrl->displayLevelUp, 1);
  EXPECT_EQ(audio().playCount("snd_death"), 1);
  using E = plat::services::AnalyticsEvent;
  const std::vector<E> want = {
      {"Death", "Level_Height", "3", 321, true}, {"Death", "Level_Zone", "3", 1, true},
      {"Death", "Level_WayDied", "3", 1, true},  {"Death", "Run_Height", "12", 321, true},
      {"Death", "Run_Zone", "12", 1, true},      {"Death", "Run_WayDied", "12", 1, true},
  };
  EXPECT_EQ(analytics.events, want);
  // A death ghost rises from the body in the character's outfit, its burst due next frame.
  ASSERT_EQ(rt().count<obj_character_ghost>(), 1);
  const auto* g = rt().first<obj_character_ghost>();
  EXPECT_EQ(g->canCatch, 0);
  EXPECT_EQ(g->x, c->x);
  EXPECT_EQ(g->y, c->y);
  EXPECT_EQ(g->beltID, c->beltID);
  EXPECT_EQ(g->clothingID, c->clothingID);
  EXPECT_EQ(g->maskID, c->maskID);
  EXPECT_EQ(g->alarm[1], 1);
  EXPECT_EQ(g->alarm[0], obj_character_ghost::kRiseFrames);
  const int id = c->id;
  frame();
  EXPECT_FALSE(rt().exists(id)) << "removed one frame later";
}

TEST_F(DeathTest, LavaDeathIsFinalEvenWithASpareLife) {
  auto* c = floating(540, H() - 5000, 5);
  ASSERT_EQ(c->lives, 1);
  c->hp = 0;
  scr_destroy_character(*c);
  EXPECT_EQ(ctrl->gameState, 4);
  EXPECT_EQ(c->lives, 1);
  EXPECT_EQ(c->alarm[4], 1);
  ASSERT_EQ(rt().count<obj_character_ghost>(), 1);
  EXPECT_EQ(rt().first<obj_character_ghost>()->canCatch, 0);
  EXPECT_FALSE(phys().paused());
}

TEST_F(DeathTest, CrushWithASpareLifeGlidesToAFreeSpot) {
  auto* c = floating(540, H() - 5000, 5);
  landedBlock(540, c->y);  // the character's place is taken
  frame();
  ctrl->lavaHeight = 0;
  const double oldX = c->x, oldY = c->y;
  c->hp = 40;
  scr_destroy_character(*c);
  EXPECT_EQ(ctrl->gameState, 0);
  EXPECT_EQ(c->lives, 0);
  EXPECT_EQ(c->hp, c->maxHp);
  EXPECT_EQ(c->alarm[4], -1);
  EXPECT_TRUE(phys().paused());
  EXPECT_EQ(c->phyDrawX, oldX);
  EXPECT_EQ(c->phyDrawY, oldY);
  // Right of the block: 125 + 48 px from its centre, on a 5 px step.
  EXPECT_GE(c->x, 540 + 125 + 48);
  EXPECT_LT(c->x, 540 + 125 + 48 + 5 + 1);
  EXPECT_NEAR(c->y, oldY, 1e-3);
  // The ghost to catch waits where the character was crushed.
  ASSERT_EQ(rt().count<obj_character_ghost>(), 1);
  obj_character_ghost* ghost = rt().first<obj_character_ghost>();
  EXPECT_EQ(ghost->canCatch, 1);
  EXPECT_EQ(ghost->canMove, 0);
  EXPECT_EQ(ghost->x, oldX);
  EXPECT_EQ(ghost->y, oldY);

  // The glide eases 8 % a frame and ends with a jump; the lava eases toward 300 px below.
  frame();
  EXPECT_NEAR(c->phyDrawX, oldX + (c->x - oldX) * 0.08, 1e-6);
  int frames = 1;
  while (c->phyDrawX != -1000 && frames < 300) {
    EXPECT_TRUE(phys().paused());
    EXPECT_EQ(ghost->y, oldY) << "the ghost stands still during the glide";
    EXPECT_EQ(ghost->x, oldX);
    frame();
    ++frames;
  }
  EXPECT_EQ(c->phyDrawY, -1000);
  EXPECT_FALSE(phys().paused());
  EXPECT_LT(phys().speed(c->id).y, -30) << "the jump at the end of the glide";
  EXPECT_GT(ctrl->lavaHeight, 0);
  EXPECT_LT(ctrl->lavaHeight, H() - c->y - 300 + 1);
  EXPECT_EQ(ghost->canMove, 1);
  // A second crush is final, and the catchable ghost stays the only one.
  scr_destroy_character(*c);
  EXPECT_EQ(ctrl->gameState, 4);
  EXPECT_EQ(rt().count<obj_character_ghost>(), 1);
}

TEST_F(DeathTest, FreeSpotSearchesRightThenLeftThenUp) {
  auto* c = floating(540, H() - 5000, 1);
  phys().setPaused(true);
  const double y = c->y;
  // A free spot stays.
  FreeSpot s = scr_find_free_spot(c->id, 300, y);
  EXPECT_EQ(s.x, 300);
  EXPECT_EQ(s.y, y);
  // A wall of blocks to the right edge: the search turns left.
  for (double bx = 900; bx <= 1080 + 125; bx += 250) landedBlock(bx, y);
  frame();
  s = scr_find_free_spot(c->id, 950, y);
  EXPECT_LE(s.x, 900 - 125 - 48);
  EXPECT_GT(s.x, 900 - 125 - 48 - 6);
  // Blocks across the whole width: 250 px up at its own x, untested.
  for (double bx = 125; bx < 900; bx += 250) landedBlock(bx, y);
  frame();
  s = scr_find_free_spot(c->id, 500, y);
  EXPECT_EQ(s.x, 500);
  EXPECT_EQ(s.y, y - 250);
}

TEST_F(DeathTest, OtherCharactersAreOnlyRemoved) {
  class Figure : public obj_character_parent {};
  auto* f = rt().create<Figure>(540, H() - 5000, -5);
  frame();
  scr_destroy_character(*f);
  EXPECT_EQ(ctrl->gameState, 0);
  EXPECT_EQ(audio().playCount("snd_death"), 0);
  EXPECT_TRUE(analytics.events.empty());
  EXPECT_EQ(f->alarm[4], 1);
}

}  // namespace
