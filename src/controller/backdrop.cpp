/*
 * Keeps two blurred, screen-sized pictures: a copy of the application surface while an overlay is
 * open, and a composed view of a zone for the transition screen. Both are built in the draw-end
 * handler when needed and not already there, and their handles live in obj_ctrl, with -1 for none.
 * The draw functions only paint a picture that exists, so they can be called before it is built.
 */
#include "controller/backdrop.h"

#include "controller/obj_ctrl.h"
#include "controller/scenery.h"
#include "common/global.h"
#include "platform/gfx/renderer.h"
#include "platform/platform.h"

namespace {

constexpr double kBlurRadius = 35;

plat::gfx::Renderer* gfx() { return plat::sys().gfx; }

// Resets the handle through the reference, so a second call finds -1 and frees nothing.
void freeSurface(int& s) {
  if (plat::gfx::Renderer* g = gfx(); g && s >= 0) g->surfaceFree(s);
  s = -1;
}

// A new surface of w x h (shown on the screen only, so drawn at its resolution) holding source
// drawn through the blur of the current quality. The
// blur's size is the screen-space layer's, so it looks the same at any render resolution.
int blurredCopy(plat::gfx::Renderer& g, int source, int w, int h) {
  const int out = g.surfaceCreateForScreen(w, h);
  if (!g.surfaceSetTarget(out)) return -1;
  g.drawClear(plat::gfx::c_black, 0);
  if (global.lowQualityMode == 1) {
    g.shaderSet(g.shader("shd_gaussian_low_quality"));
  } else {
    g.shaderSet(g.shader("shd_gaussian"));
    g.shaderSetUniform("size", static_cast<float>(w), static_cast<float>(h), static_cast<float>(kBlurRadius));
  }
  g.drawSurfaceStretched(source, 0, 0, w, h);
  // Shader and target are renderer state: left set, later drawing would go through the blur and
  // into this surface.
  g.shaderReset();
  g.surfaceResetTarget();
  return out;
}

// The zone t as the transition screen shows it: its lowest sky band, its scenery and its
// ground along the bottom edge.
int zonePicture(plat::gfx::Renderer& g, const obj_ctrl& c, int t, int w, int h) {
  const int temp = g.surfaceCreateForScreen(w, h);
  if (!g.surfaceSetTarget(temp)) return -1;
  g.drawClear(plat::gfx::c_black, 0);
  const auto bottom = static_cast<plat::gfx::Colour>(skyStopColor(c, t, 0));
  const auto top = static_cast<plat::gfx::Colour>(skyStopColor(c, t, 1));
  // Painted back to front: sky, scenery, ground, then the foreground over them all.
  g.drawRectangleGradient(0, 0, w, h, top, bottom, 1);
  scr_draw_world_background(t, h + 200, 0, h);
  const std::string& ground = zoneAt(c.stageGroundSprite, t);
  if (!ground.empty())
    g.drawSpriteExt(g.sprite(ground), 0, plat::rt().room.width / 2, h, 1, 1, 0, plat::gfx::c_white, 1);
  scr_draw_world_foreground(t, 0, h);
  // temp must stop being the target before the blur reads from it, and it may be freed only after
  // that copy is done.
  g.surfaceResetTarget();
  const int out = blurredCopy(g, temp, w, h);
  g.surfaceFree(temp);
  return out;
}

}  // namespace

void obj_application_surface_ctrl::onCreate() {
  depth = 0;
  alarm[0] = 1;
}

void obj_application_surface_ctrl::onAlarm(int index) {
  if (index == 0) depth = -9999;
}

void obj_application_surface_ctrl::onDrawEnd() {
  if (obj_ctrl* c = plat::rt().first<obj_ctrl>()) scr_backdrop_draw_end(*c);
}

// storeConfirmID holds -1 for none, so id 0 counts as open, and the settings menu counts only in
// gameState 1. A screen that relies on the blurred backdrop has to be listed here, because the
// picture is freed once this turns false.
bool scr_overlay_open(const obj_ctrl& c) {
  return c.beltUpDisplay == 1 || c.storeConfirmID != -1 ||
         c.fullScreenTutorialAnimation == 1 ||
         c.fullScreenTutorialSecondAnimation == 1 || c.fullScreenTutorialThirdAnimation == 1 ||
         c.loadingScreen == 1 || (c.settingsMenu == 1 && c.gameState == 1) || c.specialPopup == 1 ||
         c.purchaseConfirmation == 1;
}

bool scr_backdrop_exists(const obj_ctrl& c) {
  plat::gfx::Renderer* g = gfx();
  return g && g->surfaceExists(c.mainGaussianBack);
}

void scr_backdrop_draw_end(obj_ctrl& c) {
  plat::gfx::Renderer* g = gfx();
  if (!g) return;
  const int w = g->guiWidth(), h = g->guiHeight();
  const bool open = scr_overlay_open(c);
  // Captured once, so the backdrop stays frozen while the overlay is up, and going straight from
  // one overlay to another keeps the same picture. Asking whether the surface exists, not whether
  // the handle is -1, also rebuilds one that was lost.
  if (open && !g->surfaceExists(c.mainGaussianBack)) {
    c.mainGaussianBack = blurredCopy(*g, plat::gfx::kApplicationSurface, w, h);
  } else if (!open && c.mainGaussianBack != -1) {
    freeSurface(c.mainGaussianBack);
  }
  // Unlike the overlay's picture, this one is not dropped here when the transition ends. Without a
  // call to scr_transition_backdrop_free or scr_backdrop_free, the next transition would find it
  // and show the earlier zone.
  if (c.transitionScreen == 1 && !g->surfaceExists(c.transitionScreenSurface))
    c.transitionScreenSurface = zonePicture(*g, c, zoneIndex(c.transitionStage), w, h);
}

void scr_draw_backdrop(const obj_ctrl& c, double x) {
  plat::gfx::Renderer* g = gfx();
  if (g && g->surfaceExists(c.mainGaussianBack))
    g->drawSurfaceExt(c.mainGaussianBack, x, 0, 1, 1, 0, plat::gfx::c_white, 1);
}

void scr_draw_transition_backdrop(const obj_ctrl& c) {
  plat::gfx::Renderer* g = gfx();
  if (g && g->surfaceExists(c.transitionScreenSurface))
    g->drawSurfaceExt(c.transitionScreenSurface, 0, 0, 1, 1, 0, plat::gfx::c_white, 1);
}

void scr_transition_backdrop_free(obj_ctrl& c) { freeSurface(c.transitionScreenSurface); }

void scr_backdrop_free(obj_ctrl& c) {
  freeSurface(c.mainGaussianBack);
  freeSurface(c.transitionScreenSurface);
}
