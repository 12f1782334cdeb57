// The camera modes, the lava's rise, catch-up and pass, and the block spawner.
#include <cmath>

#include "fixture.h"
#include "world/blocks.h"
#include "world/character.h"
#include "world/objective_belt.h"

namespace {

// A controller in the playing state with the lava free to rise, the character at y.
obj_ctrl& playing(Game& g, double charY) {
  g.start();
  obj_ctrl& c = g.ctrl();
  c.loadingScreen = 0;
  // Both states are set by hand, so the tests need not play through the intro pan and the zoom.
  c.gameState = 0;
  c.cameraState = 0;
  // An alarm at -1 is off. Alarm 1 holds the lava while it runs and alarm 0 times the block
  // spawner, so neither may be left over from the start.
  c.alarm[1] = -1;
  c.alarm[0] = -1;
  c.alarm[11] = -1;
  obj_character* ch = g.rt().first<obj_character>();
  // EXPECT and not ASSERT, because ASSERT needs a function that returns void; hence the separate
  // null check.
  EXPECT_NE(ch, nullptr);
  if (ch) ch->y = charY;
  return c;
}

}  // namespace

TEST_F(GameTest, IntroPanWaitsForTheLoadingScreenThenSettlesAtTheBottom) {
  Game& g = launch();
  g.start();
  obj_ctrl& c = g.ctrl();
  const double H = g.rt().room.height;
  const double y0 = c.camY;
  EXPECT_EQ(y0, H - 1920 - 5000);
  g.step(30);
  EXPECT_EQ(c.camY, y0);  // the loading screen shows
  c.loadingScreen = 0;
  g.step(400);
  EXPECT_EQ(c.camY, H - c.viewH);
  EXPECT_EQ(c.cameraState, 1);
}

TEST_F(GameTest, RunStartZoomsInThenOutThenFollows) {
  Game& g = launch();
  g.start();
  scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
  obj_ctrl& c = g.ctrl();
  c.loadingScreen = 0;
  g.step(300);
  c.alarm[8] = 1;
  std::vector<int> modes;
  for (int i = 0; i < 600; ++i) {
    g.step();
    // Records a mode just when it changes, so 600 frames shrink to the sequence compared below.
    if (modes.empty() || modes.back() != c.cameraState) modes.push_back(c.cameraState);
    EXPECT_GE(c.camX, 0);
    EXPECT_LE(c.camX, g.rt().room.width - c.viewW + 1e-9);
    EXPECT_LE(c.camY, c.newGroundTop - c.viewH + 1e-9);
    EXPECT_NEAR(c.viewH, c.viewW * global.aspectRatio, 1e-6);
  }
  EXPECT_EQ(modes, (std::vector<int>{5, 4, 0}));
  EXPECT_EQ(c.viewW, 1080);
}

TEST_F(GameTest, ShakeStaysWithin15AndDies) {
  obj_ctrl& c = playing(launch(), 280000);
  c.camShakeTotal = 21 * 3;
  for (int i = 0; i < 400; ++i) {
    // Called directly, with no frames stepped, so nothing else moves the camera between the
    // checks.
    c.updateCamera();
    EXPECT_LE(std::abs(c.camShakeX), 15);
    // The shake offset lands on the view's y and leaves camY itself alone.
    EXPECT_EQ(c.viewY, c.camY + c.camShakeX);
  }
  EXPECT_EQ(c.camShakeTotal, 0);
  EXPECT_LT(std::abs(c.camShakeX), 0.01);
}

TEST_F(GameTest, LavaAcceleratesToTheZoneCapAndCarriesOver) {
  Game& g = launch();
  obj_ctrl& c = playing(g, 250000);
  c.spawnSetY = 200000;  // a high stack: the lava may rise
  c.viewY = 250000 - 1000;
  // lavaHeight is measured up from the room's bottom while y runs down, so a surface at y is
  // written as room height minus y throughout these tests.
  c.lavaHeight = g.rt().room.height - (c.viewY + c.viewH);  // at the view's bottom: no catch-up
  for (int i = 0; i < 10; ++i) c.updateLava();
  EXPECT_NEAR(c.lavaSpeed, 1.0, 1e-9);
  for (int i = 0; i < 100; ++i) c.updateLava();
  EXPECT_EQ(c.lavaSpeed, 1.45);
  c.stageNumberOn = 1;
  c.updateLava();
  // The speed goes on from the old zone's 1.45 by one step of 0.1 instead of starting again.
  EXPECT_NEAR(c.lavaSpeed, 1.55, 1e-9);
  for (int i = 0; i < 100; ++i) c.updateLava();
  EXPECT_EQ(c.lavaSpeed, 3.7);
}

TEST_F(GameTest, LavaHoldStagnationAndStopAtTheStack) {
  Game& g = launch();
  const double H = 290000;
  obj_ctrl& c = playing(g, 250000);
  c.spawnSetY = 200000;
  c.viewY = 249000;
  // The surface is at y 252000, 2000 px below the character, where half a view is 960.
  c.lavaHeight = H - 252000;  // more than half a view below the character, above the catch-up
  c.lavaSpeed = 1.45;
  c.stagnationTime = 900;
  const double before = c.lavaHeight;
  c.updateLava();
  // The speed is already at the first zone's cap, so the rise is 1.45 plus 8 for the stagnation.
  EXPECT_NEAR(c.lavaHeight - before, 1.45 + 8, 1e-9);

  c.alarm[1] = 100;  // held: no rise
  const double held = c.lavaHeight;
  c.updateLava();
  EXPECT_EQ(c.lavaHeight, held);
  c.alarm[1] = -1;

  c.lavaHeight = H - c.spawnSetY;  // at the stack's top: stops
  c.updateLava();
  EXPECT_EQ(c.lavaHeight, H - c.spawnSetY);

  c.transitionScreen = 1;
  c.lavaHold();
  EXPECT_EQ(c.alarm[1], 120);
}

TEST_F(GameTest, LavaCatchUpNeverAboveTheZoneTopOrTheStack) {
  Game& g = launch();
  const double H = 290000;
  obj_ctrl& c = playing(g, 280000);
  // The hold stops the ordinary rise, so a change in lavaHeight here comes from the catch-up
  // alone.
  c.alarm[1] = 1000;
  c.viewY = 279000;
  c.spawnSetY = 285000;
  c.lavaHeight = 0;
  c.updateLava();
  const double half = 1920 * 0.5;
  // The lowest of the three limits counts, plus 1250. The stack gives 285000 + 960 = 285960 and
  // wins unless the view is taller than 6960, so B is 287210 and the lava stands 2790 high.
  const double B = std::max({c.viewY + c.viewH, 280000 + half, 285000 + half}) + 1250;
  EXPECT_EQ(c.lavaHeight, H - B);

  // A catch-up target above the zone's top stops at the zone's top.
  c.spawnSetY = 200000;
  // View, stack and character all go up together, because one of them left low would hold the
  // target below the zone's top.
  c.viewY = 200000;
  g.rt().first<obj_character>()->y = 200000;
  c.lavaHeight = 0;
  c.updateLava();
  EXPECT_EQ(c.lavaHeight, H - c.stageHeightConverted[0]);
}

TEST_F(GameTest, LavaBandDepthAndClamp) {
  Game& g = launch();
  obj_ctrl& c = playing(g, 280000);
  const double H = g.rt().room.height;
  const double V = c.viewY + c.viewH;
  // A surface 3000 px above the view's bottom gives 0.5 to the power 1.4, about 0.379; at 1500 px
  // the depth is 1.
  c.lavaHeight = H - (V - 3000);
  EXPECT_NEAR(c.lavaBand().depth, std::pow(0.5, 1.4), 1e-12);
  c.lavaHeight = H - (V - 1500);
  EXPECT_EQ(c.lavaBand().depth, 1);
  c.lavaHeight = H - (V - 50000);  // far more lava than the target is high
  obj_ctrl::LavaBand b = c.lavaBand();
  EXPECT_EQ(b.b, g.engine->gfx().applicationSurfaceHeight());
  EXPECT_EQ(b.top, 0);
  c.lavaHeight = 0;
  // With no lava the surface is the room's bottom edge, so the band is just the part of the view
  // below the room, if there is one.
  EXPECT_EQ(c.lavaBand().b, std::max(0.0, V - H));
}

TEST_F(GameTest, SpawnerSpawnPointPeriodAndGoalAfterTheLastBlock) {
  Game& g = launch();
  obj_ctrl& c = playing(g, 285000);
  c.viewY = 284000;
  c.spawnSetY = 286000;
  c.blockSpawner();
  // The higher of the two points: min(283500, 285500) = 283500. The period is then 5 + 1500 / 400
  // = 8.75, cut to 8.
  const double S = std::min(c.viewY - 500, c.spawnSetY - 500);
  obj_square* block = g.rt().find<obj_square>(c.lastBlock);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->y, S);
  EXPECT_EQ(c.alarm[0], static_cast<int>(5 + std::abs(285000 - S) / 400));

  // A character far above the stack gets no block.
  const int last = c.lastBlock;
  g.rt().destroy(block);
  // The distance no longer adds to the period when no block is made: the alarm is back at its base
  // of 5.
  g.rt().first<obj_character>()->y = c.spawnSetY - 2000;
  c.blockSpawner();
  EXPECT_EQ(c.lastBlock, last);
  EXPECT_EQ(c.alarm[0], 5);

  // The goal waits for the last block, then stands 100 px below the requested y.
  c.stopBlocks = 1;
  c.spawnSetXCreate = 400;
  c.spawnSetYCreate = 250000;
  c.spawnSetYCreateCalling = 250010;
  // A living block under lastBlock keeps the goal back; once it is destroyed the same call creates
  // the goal.
  c.lastBlock = g.rt().create<obj_square>(0, 1000, 5)->id;
  c.blockSpawner();
  EXPECT_EQ(g.rt().count<obj_objective_belt>(), 0);
  g.rt().destroy(c.lastBlock);
  c.blockSpawner();
  obj_objective_belt* goal = g.rt().first<obj_objective_belt>();
  ASSERT_NE(goal, nullptr);
  EXPECT_EQ(goal->y, 250100);
  EXPECT_EQ(goal->callingY, 250010);
  EXPECT_EQ(goal->beltSprite, c.stageBelt[0]);
  // The request is cleared once it has been served.
  EXPECT_EQ(c.spawnSetXCreate, -1);
}

TEST_F(GameTest, GameBeatPutsTheLastZonesTopAtTheRoomsTop) {
  launch().start();
  // Written between the two starts, so it is the second game that finds the flag when it loads.
  scr_ds_replace_file(ds::kGameFile, ds::beltKey(9), 1);
  Game& g = launch();
  g.start();
  EXPECT_EQ(g.ctrl().gameBeat, 1);
  // Zero is the room's top edge, as y runs down.
  EXPECT_EQ(g.ctrl().stageHeightConverted[4], 0);
}
