#pragma once
// Shared steps of the screen suites: a returning player's title, and room points seen on the
// screen through the camera.
#include "../controller/fixture.h"

// A started game past the loading screen, with the tutorial done, as a returning player.
inline Game& title(Game& g) {
  g.start();
  scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
  g.ctrl().loadingScreen = 0;
  g.ctrl().alarm[10] = -1;
  return g;
}

// A room point in the screen-space layer, through the view the next frame's touches use.
struct GuiPoint {
  double x, y;
};
inline GuiPoint toGui(Game& g, double roomX, double roomY) {
  const plat::gfx::View& v = g.engine->gfx().view();
  const double gw = g.engine->gfx().guiWidth(), gh = g.engine->gfx().guiHeight();
  return {(roomX - v.x) * gw / v.w, (roomY - v.y) * gh / v.h};
}

// Steps until the intro pan has brought the camera down onto the title.
inline void landOnTitle(Game& g) {
  for (int i = 0; i < 3000 && g.ctrl().camY < g.rt().room.height - g.ctrl().viewH; ++i) g.step();
  ASSERT_EQ(g.ctrl().camY, g.rt().room.height - g.ctrl().viewH);
}
