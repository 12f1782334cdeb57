// The ground slab, the blocks (falling, landing into static copies, cracks, breaking, sinking)
// and the side walls.
#include "fixture.h"
#include "world/objective_belt.h"

namespace {

// Blocks are placed by their centre, relative to groundEdge(). The blossom block is 250 px high,
// so one resting on the slab has its centre 125 px above that edge, and each further block in the
// stack lies 250 px higher.
class BlockTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    slab = ground();
    frame();
  }
  // Frames until a block lands (a landed copy appears) or the limit passes; the frames it took.
  int untilLanded(std::size_t count, int limit = 400) {
    // The count is the total of landed copies present, not of new ones, so a second landing is
    // awaited with 2. At least one frame runs even if the count is already met, and -1 means the
    // limit passed, hence the callers' check for more than 0.
    for (int i = 1; i <= limit; ++i) {
      frame();
      if (landed().size() >= count) return i;
    }
    return -1;
  }
  obj_world_wall* slab = nullptr;
};

TEST_F(BlockTest, GroundSlabEdge) {
  EXPECT_TRUE(slab->bodyMade());
  EXPECT_EQ(slab->stickyMode, 1);
  EXPECT_EQ(slab->adderOffset, 50) << "the blossom ground lies lower";
  EXPECT_EQ(slab->edgeY(), H() - 191);
  EXPECT_TRUE(phys().isStatic(slab->id));
  EXPECT_EQ(slab->noPrescreen, 1);
}

TEST_F(BlockTest, FallingBlockLandsIntoAStaticCopy) {
  auto* b = block(400, groundEdge() - 700);
  // These values differ from a new block's (its health is 20, for one), so finding them on the
  // copy shows that they were carried over.
  b->image_index = 2;
  b->noBreak = 1;
  b->hp = 17;
  frame();
  EXPECT_EQ(b->speedSet, 17) << "zone 0's block speed";
  frame();
  EXPECT_NEAR(phys().speed(b->id).y, 17, 0.5) << "set every update, damped between";
  ASSERT_GT(untilLanded(1), 0);
  EXPECT_FALSE(live(b));
  auto* copy = landed().front();
  EXPECT_NEAR(copy->x, 400, 1e-3);
  EXPECT_NEAR(copy->y, groundEdge() - 125, 1.5);
  EXPECT_EQ(copy->sprite_index, assets().sprite("spr_block_blossom_1"));
  EXPECT_EQ(copy->image_index, 2);
  EXPECT_EQ(copy->noBreak, 1);
  EXPECT_EQ(copy->hp, 17);
  EXPECT_EQ(copy->audioPlayedSound, 1);
  EXPECT_EQ(ctrl->spawnSetY, copy->y);
  int drops = 0;
  // The drop sounds share only a prefix, so the name is matched by its beginning. Counting them
  // also catches a landing that plays twice.
  for (const auto& c : audio().calls())
    if (c.op == plat::audio::Call::Op::Play && c.name.rfind("snd_blockdrop_", 0) == 0) {
      ++drops;
      EXPECT_TRUE(c.positional);
      EXPECT_EQ(c.priority, 10);
    }
  EXPECT_EQ(drops, 1);
  frame();
  EXPECT_TRUE(phys().isStatic(copy->id));
  EXPECT_NEAR(copy->x, 400, 1e-3) << "its alarm 4 leaves it where it is";
  // A second block lands on the copy; the stack top follows.
  block(400, groundEdge() - 900);
  ASSERT_GT(untilLanded(2), 0);
  // The second centre lies one block height above the first: 125 + 250 = 375.
  EXPECT_NEAR(ctrl->spawnSetY, groundEdge() - 375, 2);
}

TEST_F(BlockTest, RotatedBlockWaitsUntilStraight) {
  // Held on the ground by a running touch timer, then turned a little and let go.
  auto* b = block(400, groundEdge() - 200);
  // The block's bottom starts 75 px above the slab, about five frames at 17 px each, so it is
  // resting well before the loop ends. Setting the alarm after each frame keeps it from running
  // out.
  for (int i = 0; i < 20; ++i) {
    frame();
    b->alarm[5] = 2;
  }
  ASSERT_TRUE(live(b));
  phys().setRotation(b->id, 5);
  int frames = 0;
  // The checks come before the frame, so they see only states in which the block has not landed
  // yet. The limit keeps a block that never straightens from hanging the test.
  while (live(b) && frames < 100) {
    EXPECT_NE(phys().rotation(b->id), 0);
    EXPECT_EQ(b->stickyMode, 0);
    frame();
    ++frames;
  }
  // 5 degrees times 0.4 per update falls under a thousandth of a degree on the tenth.
  EXPECT_EQ(frames, 10);
  ASSERT_EQ(landed().size(), 1u);
  EXPECT_EQ(landed().front()->rotSet, 0);
}

TEST_F(BlockTest, TouchTimerAndFallingPartnerHoldTheLanding) {
  auto* lower = block(400, groundEdge() - 300);
  // Centres 260 px apart leave a 10 px gap between the two blocks, so the upper one soon comes to
  // rest on the held one.
  auto* upper = block(400, groundEdge() - 300 - 260);
  // A character touching the lower block keeps its touch timer running.
  for (int i = 0; i < 60; ++i) {
    frame();
    lower->alarm[5] = 2;  // as a character's contact sets it
  }
  EXPECT_TRUE(live(lower));
  EXPECT_EQ(lower->stickyMode, 0);
  EXPECT_TRUE(live(upper)) << "resting on a falling block does not land";
  EXPECT_EQ(upper->stickyMode, 0);
  EXPECT_TRUE(landed().empty());
  // Released: it lands two frames after the last touch.
  frame();
  EXPECT_TRUE(live(lower));
  frame();
  EXPECT_FALSE(live(lower));
  EXPECT_EQ(landed().size(), 1u);
  // The upper block now has a static copy under it instead of a falling block, so it may land too.
  ASSERT_GT(untilLanded(2), 0);
}

TEST_F(BlockTest, GoalRequestAtTheZoneTop) {
  auto& top = zoneAt(ctrl->stageHeightConverted, 0);
  struct Case {
    const char* what;
    // Room y grows downward: a copy resting at groundEdge() - 125 has passed a top at
    // groundEdge(), but is still far below one at groundEdge() - 2000.
    double zoneTop;
    bool beamExists;
    int zone, gameBeat;
    bool expect;
  } cases[] = {
      {"at the top line", groundEdge(), false, 0, 0, true},
      {"below the top line", groundEdge() - 2000, false, 0, 0, false},
      {"a beam already stands", groundEdge(), true, 0, 0, false},
      {"last zone of a beaten game", groundEdge(), false, 4, 1, false},
      {"last zone, not beaten", groundEdge(), false, 4, 0, true},
  };
  for (const auto& k : cases) {
    // Copies left from the previous case would satisfy untilLanded(1) at once, and a leftover beam
    // would suppress the request.
    for (auto* s : rt().all<obj_square>()) rt().destroy(s);
    for (auto* o : rt().all<obj_objective_belt>()) rt().destroy(o);
    frame();
    ctrl->stopBlocks = 0;
    // The stack top starts at the room's bottom, so this landing counts as a new highest one,
    // which a request needs.
    ctrl->spawnSetY = H();
    ctrl->stageNumberOn = k.zone;
    ctrl->gameBeat = k.gameBeat;
    zoneAt(ctrl->stageHeightConverted, k.zone) = k.zoneTop;
    if (k.beamExists) rt().create<obj_objective_belt>(0, 0);
    block(400, groundEdge() - 500);
    ASSERT_GT(untilLanded(1), 0) << k.what;
    const auto* copy = landed().front();
    EXPECT_EQ(ctrl->stopBlocks, k.expect ? 1 : 0) << k.what;
    if (k.expect) {
      // The first height is the copy's top edge, the second 175 px above that edge. Both derive
      // from the copy's own y, so they are compared almost exactly, whereas x comes out of the
      // physics.
      EXPECT_NEAR(ctrl->spawnSetYCreateCalling, copy->y - 125, 1e-9);
      EXPECT_NEAR(ctrl->spawnSetYCreate, copy->y - 250 - 50, 1e-9);
      EXPECT_NEAR(ctrl->spawnSetXCreate, 400, 1e-3);
      EXPECT_NEAR(ctrl->spawnSetWidthCreate, 1.0, 1e-9);  // 250 / spr_godrays' 250
    }
  }
  (void)top;
  // Landing below the stack's top so far asks for nothing.
  for (auto* s : rt().all<obj_square>()) rt().destroy(s);
  frame();
  ctrl->stageNumberOn = 0;
  ctrl->stopBlocks = 0;
  // Zone 0's top is still groundEdge() from the third case, so the block does pass it. It rests at
  // about groundEdge() - 125, though, which is below this stack top.
  ctrl->spawnSetY = groundEdge() - 1000;
  block(400, groundEdge() - 500);
  ASSERT_GT(untilLanded(1), 0);
  EXPECT_EQ(ctrl->stopBlocks, 0);
}

TEST_F(BlockTest, TutorialBlockMakesTheTutorialGoal) {
  auto* b = block(400, groundEdge() - 500);
  b->spawnTut = 1;
  // The zone top is put within reach, so the missing request at the end is not merely due to a
  // landing that is too low.
  zoneAt(ctrl->stageHeightConverted, 0) = groundEdge();
  ASSERT_GT(untilLanded(1), 0);
  auto* goal = rt().first<obj_objective_belt>();
  ASSERT_NE(goal, nullptr);
  EXPECT_EQ(goal->function, 2);
  EXPECT_EQ(goal->beltSprite, 2);
  EXPECT_EQ(goal->waitGodray, 1);
  EXPECT_NEAR(goal->y, landed().front()->y - 300, 1e-9);
  EXPECT_EQ(ctrl->stopBlocks, 0) << "the tutorial's block makes no goal request";
}

TEST_F(BlockTest, CrackFrames) {
  auto* b = block(400, groundEdge() - 2000);
  // The rows sit on both sides of the steps: no crack at 19, then a new frame at 18, 15, 10 and 5.
  // Health below zero, such as the -10 a rolling character leaves, keeps the last frame.
  struct Case {
    double hp;
    int frame;
  } cases[] = {{20, -1}, {19, -1}, {18, 0}, {16, 0}, {15, 1}, {11, 1}, {10, 2}, {6, 2}, {5, 3}, {0, 3}, {-10, 3}};
  for (const auto& k : cases) {
    b->hp = k.hp;
    EXPECT_EQ(b->crackFrame(), k.frame) << k.hp;
  }
  // The slab draws the block and, over it, its crack.
  b->hp = 8;
  frame();
  // These are positions in the draw order, with -1 for not drawn. A later position is painted over
  // an earlier one.
  int blockAt = -1, crackAt = -1, i = 0;
  for (const auto& c : calls(plat::gfx::DrawCall::Kind::Sprite)) {
    if (c.sprite == b->sprite_index) blockAt = i;
    if (c.sprite == assets().sprite("spr_crack")) {
      crackAt = i;
      EXPECT_EQ(c.frame, 2);
      // The crack covers the block whatever the two pictures' sizes.
      EXPECT_DOUBLE_EQ(c.xscale * gfx().spriteWidth(c.sprite), gfx().spriteWidth(b->sprite_index));
    }
    ++i;
  }
  EXPECT_GE(blockAt, 0);
  EXPECT_GT(crackAt, blockAt);
}

TEST_F(BlockTest, BrokenBlockLeavesNoCopyAndShakesTheCamera) {
  auto* b = block(400, groundEdge() - 600);
  frames(3);
  b->hp = 0;
  b->alarm[3] = -1;  // a touch stops the check timer
  const double stackTop = ctrl->spawnSetY;
  frame();
  EXPECT_FALSE(live(b));
  EXPECT_EQ(ctrl->camShakeTotal, 21);
  EXPECT_EQ(audio().playCount("snd_blockbreaking"), 1);
  // The remaining fall would take under 30 frames at 17 px each, so after 60 a missing copy cannot
  // just be late.
  frames(60);
  EXPECT_TRUE(landed().empty());
  EXPECT_EQ(ctrl->spawnSetY, stackTop);
}

TEST_F(BlockTest, SunkBlockIsRemovedAtItsNextCheck) {
  for (int lowQuality : {0, 1}) {
    // The mode must be set before the block is created, because destroyY already depends on it
    // before the first frame.
    global.lowQualityMode = lowQuality;
    auto* b = block(400, groundEdge() - 1000);
    EXPECT_EQ(b->destroyY, lowQuality ? 1750 : 3000);
    frames(2);
    // The lava top lies destroyY - 1 above the block's centre: not yet.
    ctrl->lavaHeight = H() - (b->y - b->destroyY + 1);
    b->alarm[3] = -1;
    frame();
    EXPECT_TRUE(live(b));
    // The lava's top is at H() - lavaHeight. This puts it destroyY + 20 above the centre, 3020 px
    // in normal quality, so the block is now deep enough to go.
    ctrl->lavaHeight = H() - (b->y - b->destroyY - 20);
    b->alarm[3] = -1;
    frame();
    EXPECT_FALSE(live(b)) << lowQuality;
    // The lava is lowered again so that the next round's block does not start out sunk.
    ctrl->lavaHeight = 0;
    frame();
    EXPECT_TRUE(landed().empty());
  }
}

TEST_F(BlockTest, SpawnedBlocksTakeARandomXExceptInTheTutorial) {
  auto* b = rt().create<obj_square>(0, groundEdge() - 3000, -5);
  frame();
  const double w = b->pictureWidth();
  EXPECT_GE(b->x, w / 2 + 50);
  EXPECT_LE(b->x, W() - w / 2 - 50);
  EXPECT_NEAR(phys().position(b->id).x, b->x, 1e-3);
  ctrl->gameState = 5;
  // For a 250 px picture the lowest random x is 175, so 123 cannot be a lucky draw.
  auto* t = rt().create<obj_square>(123, groundEdge() - 3000, -5);
  frame();
  EXPECT_NEAR(t->x, 123, 1e-3);
}

TEST_F(BlockTest, QuietRemovalByAlarm1) {
  auto* b = block(400, groundEdge() - 600);
  frame();
  // Unlike breaking at zero health, this way out must give neither sound nor shake.
  b->alarm[1] = 1;
  frame();
  EXPECT_FALSE(live(b));
  EXPECT_EQ(audio().playCount("snd_blockbreaking"), 0);
  EXPECT_EQ(ctrl->camShakeTotal, 0);
}

TEST_F(BlockTest, SideWallsStopBodiesButRestoreNoJumpsAndGoWithAlarm0) {
  scr_create_side_walls();
  auto walls = rt().all<obj_side_wall>();
  ASSERT_EQ(walls.size(), 2u);
  EXPECT_EQ(walls[0]->x, 0);
  EXPECT_EQ(walls[1]->x, W());
  auto* c = rt().create<obj_character>(200, H() - 3000, -5);
  frame();
  // A new character has two jumps. Emptying them first makes any jump restored by the wall
  // visible.
  c->jumpsLeft = 0;
  for (int i = 0; i < 30; ++i) {
    // The speed is renewed each frame because the wall takes it away. The wall is reached after
    // about five frames, and the rest press against it.
    phys().setSpeedX(c->id, -30);
    frame();
  }
  EXPECT_GE(c->x, 47);
  EXPECT_EQ(c->jumpsLeft, 0);
  // A block grazing a wall does not land on it.
  auto* b = block(125, groundEdge() - 1500);
  frames(20);
  EXPECT_TRUE(live(b));
  EXPECT_EQ(b->stickyMode, 0);
  walls[0]->alarm[0] = 1;
  frame();
  EXPECT_FALSE(live(walls[0]));
  EXPECT_TRUE(live(walls[1]));
}

}  // namespace
