// The controller's world pass: the current zone's sky behind everything else, with the stars
// and the zone's planet fading in as the camera climbs, and the falling stars and lines.
#include "controller/sky.h"

#include <algorithm>
#include <array>

#include "common/global.h"
#include "controller/obj_ctrl.h"
#include "platform/gfx/renderer.h"
#include "platform/platform.h"

namespace {

struct Planet {
  const char* sprite;
  double x, below;  // room x, and how far below the view's top
};

// Zone 0 has two moons, chosen by stageStarting; zone 4 and any number outside the list get the
// default.
Planet planetOf(int zone, int stageStarting) {
  switch (zone) {
    case 0: return {stageStarting == 1 ? "spr_blossom_moon" : "spr_grassy_moon", 850, 450};
    case 1: return {"spr_winter_uranus", 560, 850};
    case 2: return {"spr_lava_mars", 300, 490};
    case 3: return {"spr_desert_saturn", 810, 740};
    default: return {"spr_gem_pluto", 820, 430};
  }
}

plat::gfx::Particles* parts() {
  plat::gfx::Renderer* g = plat::sys().gfx;
  return g ? &g->particles() : nullptr;
}

// Both streams' systems and emitters, for the steps that treat them alike.
struct Stream {
  int sys, type, emitter;
};
// Returns copies of the handles, in the order stars, lines; resetting the controller's fields does
// not change an array already taken.
std::array<Stream, 2> streams(const obj_ctrl& c) {
  return {Stream{c.partSystemStars, c.partTypeStars, c.partEmitterStars},
          Stream{c.partSystemLines, c.partTypeLines, c.partEmitterLines}};
}

// Particles head straight down (270 degrees) at a steady 1 to 10 per step for 80 to 100 steps, so
// one falls between 80 and 1000 units while it fades from opaque to nothing.
int makeType(plat::gfx::Renderer& g, const char* sprite) {
  plat::gfx::Particles& p = g.particles();
  const int t = p.typeCreate();
  p.typeSprite(t, g.sprite(sprite), false, false, true);
  p.typeLife(t, 80, 100);
  p.typeDirection(t, 270, 270, 0, 0);
  p.typeSpeed(t, 1, 10, 0, 0);
  p.typeAlpha2(t, 1, 0);
  p.typeOrientation(t, 0, 0, 0, 0, false);
  return t;
}

}  // namespace

void scr_sky_streams_create(obj_ctrl& c) {
  plat::gfx::Renderer* g = plat::sys().gfx;
  if (!g) return;
  plat::gfx::Particles& p = g->particles();
  c.partSystemStars = p.systemCreate();
  c.partSystemLines = p.systemCreate();
  // Automatic drawing is off so that scr_sky_streams_draw decides when they appear: behind the
  // world in one pass, in screen space in the other.
  for (int sys : {c.partSystemStars, c.partSystemLines}) p.systemAutomaticDraw(sys, false);
  c.partTypeStars = makeType(*g, "spr_star_particle");
  c.partTypeLines = makeType(*g, "spr_line_particle");
  c.partEmitterStars = p.emitterCreate(c.partSystemStars);
  c.partEmitterLines = p.emitterCreate(c.partSystemLines);
  scr_sky_streams_stop(c, false);
}

void scr_sky_streams_update(obj_ctrl& c) {
  plat::gfx::Particles* p = parts();
  // During the transition the same emitters belong to scr_sky_streams_screen, so this step leaves
  // them alone.
  if (!p || global.lowQualityMode == 1 || c.transitionScreen != 0) return;
  const int z = zoneIndex(c.stageNumberOn);
  const double viewTop = plat::sys().gfx->view().y;
  // Heights grow downwards, so d is how far the top of the view has climbed past stop 2, and 0 or
  // less means it is not there yet.
  const double d = skyStopHeight(c, z, 2) - viewTop;
  if (zoneAt(c.stageColors, z) <= 2 || d <= 0) {
    scr_sky_streams_stop(c, false);
    return;
  }
  // The stream thins out with height: a chance of 1/2 just above stop 2, 1/3.5 (about 0.29) at
  // 450, and 1/5 from 900 upwards.
  const double chance = 1 / (2 + 3 * std::min(d / 900, 1.0));
  const double w = plat::rt().room.width;
  for (const Stream& s : streams(c)) {
    // Spread evenly along a line just above the view.
    p->emitterRegion(s.sys, s.emitter, 0, w, viewTop - 50, viewTop - 100, plat::gfx::EmitterShape::Line,
                     plat::gfx::Distribution::Uniform);
    p->emitterStreamChance(s.sys, s.emitter, s.type, chance);
  }
}

void scr_sky_streams_screen(obj_ctrl& c) {
  plat::gfx::Particles* p = parts();
  if (!p) return;
  // Low quality streams nothing, here as above the view.
  if (global.lowQualityMode == 1) {
    scr_sky_streams_stop(c, false);
    return;
  }
  // Positions here are in screen space, unlike the world positions of scr_sky_streams_update,
  // because the transition draws the systems over the screen.
  const double w = plat::sys().gfx->guiWidth();
  for (const Stream& s : streams(c)) {
    p->emitterRegion(s.sys, s.emitter, 0, w, -100, -50, plat::gfx::EmitterShape::Rectangle,
                     plat::gfx::Distribution::Uniform);
    p->emitterStreamChance(s.sys, s.emitter, s.type, 0.5);
  }
}

void scr_sky_streams_stop(obj_ctrl& c, bool clear) {
  plat::gfx::Particles* p = parts();
  if (!p) return;
  for (const Stream& s : streams(c)) {
    // A count of 0 ends the stream but leaves particles in flight to fade out by themselves,
    // unless clear is set.
    p->emitterStream(s.sys, s.emitter, s.type, 0);
    if (clear) p->systemClear(s.sys);
  }
}

void scr_sky_streams_draw(const obj_ctrl& c) {
  plat::gfx::Renderer* g = plat::sys().gfx;
  if (!g) return;
  g->partDraw(c.partSystemStars);
  g->partDraw(c.partSystemLines);
}

void scr_sky_streams_free(obj_ctrl& c) {
  plat::gfx::Particles* p = parts();
  if (p) {
    for (const Stream& s : streams(c)) {
      // The existence checks let this run again after an earlier release. Emitters go before the
      // system that holds them.
      if (p->systemExists(s.sys)) {
        p->emitterDestroyAll(s.sys);
        p->systemDestroy(s.sys);
      }
      if (p->typeExists(s.type)) p->typeDestroy(s.type);
    }
  }
  // Reset after the loop, which needs the old handles, and even when there is no renderer.
  c.partSystemStars = c.partTypeStars = c.partEmitterStars = -1;
  c.partSystemLines = c.partTypeLines = c.partEmitterLines = -1;
}

void obj_ctrl::onDraw() {
  plat::gfx::Renderer* g = plat::sys().gfx;
  // The transition screen draws the streams in its own pass, so the world pass stays out of the
  // way.
  if (!g || transitionScreen != 0) return;
  const int z = zoneIndex(stageNumberOn);
  const double width = plat::rt().room.width;

  const int stops = zoneAt(stageColors, z);
  // Each pair of neighbouring stops makes one band, so 4 stops give 3. The higher stop has the
  // smaller y and is the top edge, and its colour is also the bottom colour of the next band,
  // which hides the seam.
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
    // The fade runs over 4000 units: 1000 above stop 2 gives an alpha of 0.25, and from 4000 on
    // stars and planet are fully opaque. Both are placed from viewTop, so they travel with the
    // camera.
    const double a = std::min((starLine - viewTop) / 4000.0, 1.0);
    g->drawSpriteExt(g->sprite("spr_stars"), 0, 0, viewTop, 1, 1, 0, plat::gfx::c_white, a);
    const Planet p = planetOf(z, stageStarting);
    g->drawSpriteExt(g->sprite(p.sprite), 0, p.x, viewTop + p.below, 1, 1, 0, plat::gfx::c_white, a);
  }
  // Outside the condition above, so particles already falling are still drawn once the view is
  // back below stop 2.
  scr_sky_streams_draw(*this);
}
