// The controller's world pass: the current zone's sky behind everything else, with the stars
// and the zone's planet fading in as the camera climbs.
#include <algorithm>

#include "controller/obj_ctrl.h"
#include "platform/gfx/renderer.h"
#include "platform/platform.h"

namespace {

struct Planet {
  const char* sprite;
  double x, below;  // room x, and how far below the view's top
};

Planet planetOf(int zone, int stageStarting) {
  switch (zone) {
    case 0: return {stageStarting == 1 ? "spr_blossom_moon" : "spr_grassy_moon", 850, 450};
    case 1: return {"spr_winter_uranus", 560, 850};
    case 2: return {"spr_lava_mars", 300, 490};
    case 3: return {"spr_desert_saturn", 810, 740};
    default: return {"spr_gem_pluto", 820, 430};
  }
}

}  // namespace

void obj_ctrl::onDraw() {
  plat::gfx::Renderer* g = plat::sys().gfx;
  if (!g || transitionScreen != 0) return;
  const int z = zoneIndex(stageNumberOn);
  const double width = plat::rt().room.width;

  const int stops = zoneAt(stageColors, z);
  for (int k = 0; k + 1 < stops; ++k) {
    const double bottom = skyStopHeight(*this, z, k);
    const double top = skyStopHeight(*this, z, k + 1);
    const auto below = static_cast<plat::gfx::Colour>(skyStopColor(*this, z, k));
    const auto above = static_cast<plat::gfx::Colour>(skyStopColor(*this, z, k + 1));
    g->drawRectangleGradient(0, top, width, bottom, above, below, 1);
  }

  const double viewTop = g->view().y;
  const double starLine = skyStopHeight(*this, z, 2);
  if (stops > 2 && viewTop < starLine) {
    const double a = std::min((starLine - viewTop) / 4000.0, 1.0);
    g->drawSpriteExt(g->sprite("spr_stars"), 0, 0, viewTop, 1, 1, 0, plat::gfx::c_white, a);
    const Planet p = planetOf(z, stageStarting);
    g->drawSpriteExt(g->sprite(p.sprite), 0, p.x, viewTop + p.below, 1, 1, 0, plat::gfx::c_white, a);
  }
}
