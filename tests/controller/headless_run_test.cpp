// A headless run driven by taps only: Play on the title, then taps through the zoom, the climb
// and the rising lava.
#include "fixture.h"
#include "world/blocks.h"
#include "world/character.h"

TEST_F(GameTest, ScriptedRunZoomsClimbsAndTheLavaRises) {
  Game& g = launch();
  g.start();
  scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
  obj_ctrl& c = g.ctrl();
  g.step(700);  // past the loading screen; the intro pan settles
  EXPECT_EQ(c.loadingScreen, 0);
  EXPECT_EQ(c.camY, g.rt().room.height - c.viewH);

  // Play is placed in room space; the view maps it onto the screen-space layer.
  const plat::gfx::View& v = g.engine->gfx().view();
  const double gw = g.engine->gfx().guiWidth(), gh = g.engine->gfx().guiHeight();
  g.tap((c.nextLevel.X - v.x) * gw / v.w, (c.nextLevel.Y - v.y) * gh / v.h);
  for (int i = 0; i < 10 && c.gameState == 3; ++i) g.step();
  EXPECT_EQ(c.gameState, 0);
  EXPECT_EQ(c.cameraState, 5);

  double lavaAtHoldEnd = -1;
  for (int f = 0; f < 1500 && g.rt().first<obj_character>(); ++f) {
    if (f % 45 == 0) g.tap(540, 1000);
    else g.step();
    if (f == 320) lavaAtHoldEnd = c.lavaHeight;
    if (c.cameraState == 0 && g.rt().first<obj_character>()) {
      obj_character* ch = g.rt().first<obj_character>();
      EXPECT_GE(ch->y, c.viewY - 400) << f;  // the camera keeps the climber in sight
      EXPECT_LE(ch->y, c.viewY + c.viewH + 400) << f;
    }
  }
  EXPECT_EQ(c.cameraState, 0);
  EXPECT_EQ(c.viewW, 1080);
  EXPECT_GT(g.rt().count<obj_moving_block_parent>(), 2);  // the spawner dropped blocks
  EXPECT_LT(c.spawnSetY, g.rt().room.height);             // and they landed
  EXPECT_GT(c.lavaHeight, lavaAtHoldEnd);                  // the lava rises after its hold
  EXPECT_GT(c.lavaSpeed, 0.5);
  EXPECT_GT(c.totalTimePlayed, 10);
}
