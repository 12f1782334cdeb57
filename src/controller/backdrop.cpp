#include "controller/backdrop.h"

#include <algorithm>

#include "controller/obj_ctrl.h"
#include "controller/scenery.h"
#include "common/global.h"
#include "platform/gfx/renderer.h"
#include "platform/platform.h"

namespace {

constexpr double kBlurRadius = 35;
// Pixels per unit the blurs work at. What they make is smooth, so it is kept coarse and
// stretched, filtered, when shown: the wide blur at an eighth (a 64th of the pixels; its radius
// still spans four texels, so the stretch shows no steps), the narrow low-quality one at a half.
// The same at every window size, so is the look.
constexpr double kBlurDetail = 0.125;
constexpr double kLowBlurDetail = 0.5;

plat::gfx::Renderer* gfx() { return plat::sys().gfx; }

// Resets the handle through the reference, so a second call finds -1 and frees nothing.
void freeSurface(int& s) {
  if (plat::gfx::Renderer* g = gfx(); g && s >= 0) g->surfaceFree(s);
  s = -1;
}

double blurDetail() { return global.lowQualityMode == 1 ? kLowBlurDetail : kBlurDetail; }

// source drawn, through shader (-1: plainly), into a new surface of w x h units at detail. A
// new surface is already clear: clearing it again would cost the rasteriser a pass.
int drawnInto(plat::gfx::Renderer& g, int source, int w, int h, double detail, int shader,
              float dirX = 0, float dirY = 0) {
  int out = g.surfaceCreateForScreen(w, h, detail);
  if (!g.surfaceSetTarget(out)) {
    freeSurface(out);
    return -1;
  }
  g.shaderSet(shader);
  if (shader >= 0 && (dirX != 0 || dirY != 0)) {
    g.shaderSetUniform("size", static_cast<float>(w), static_cast<float>(h), static_cast<float>(kBlurRadius));
    g.shaderSetUniform("direction", dirX, dirY);
  }
  g.drawSurfaceStretched(source, 0, 0, w, h);
  g.shaderReset();
  g.surfaceResetTarget();
  return out;
}

// A new surface of w x h holding source drawn through the blur of the current quality, at the
// blur's detail. The source is first brought down by quarters and halves, each a draw that
// averages whole blocks of pixels, so nothing thin flickers in and out of the coarse copy;
// the low-quality blur takes the last half itself (each of its taps averages a block). A
// quarter is one draw of a sixteenth of the pixels where two halvings would fill a copy of a
// quarter first: at a large window that copy was most of the cost of opening an overlay. The
// wide blur is then drawn across and down: two passes of a few taps instead of one of many.
// The blur's sizes are in the layer's units, so it looks the same at any render resolution.
int blurredCopy(plat::gfx::Renderer& g, int source, int w, int h) {
  const bool low = global.lowQualityMode == 1;
  const double detail = blurDetail();
  const int quartering = g.shader("shd_quarter");
  int from = source, owned = -1;
  for (double at = g.surfaceScale(source); at > detail * 1.01;) {
    // The low-quality blur's own last half must be left to it.
    const bool quarter = quartering >= 0 && at / 4 >= detail * (low ? 1.01 : 0.99);
    const double next = quarter ? at / 4 : std::max(detail, at / 2);
    if (low && next <= detail) break;
    const int smaller = drawnInto(g, from, w, h, next, quarter ? quartering : -1);
    freeSurface(owned);
    if (smaller < 0) return -1;
    from = owned = smaller;
    at = next;
  }
  int out = -1;
  if (low) {
    out = drawnInto(g, from, w, h, detail, g.shader("shd_gaussian_low_quality"));
  } else {
    const int blur = g.shader("shd_gaussian");
    const int across = drawnInto(g, from, w, h, detail, blur, 1, 0);
    if (across >= 0) out = drawnInto(g, across, w, h, detail, blur, 0, 1);
    g.surfaceFree(across);
  }
  freeSurface(owned);
  return out;
}

// The zone t as the transition screen shows it: its lowest sky band, its scenery and its
// ground along the bottom edge. Drawn straight at the blur's detail: it is only ever seen
// blurred.
int zonePicture(plat::gfx::Renderer& g, const obj_ctrl& c, int t, int w, int h) {
  int temp = g.surfaceCreateForScreen(w, h, blurDetail());
  if (!g.surfaceSetTarget(temp)) {
    freeSurface(temp);
    return -1;
  }
  const auto bottom = static_cast<plat::gfx::Colour>(skyStopColor(c, t, 0));
  const auto top = static_cast<plat::gfx::Colour>(skyStopColor(c, t, 1));
  g.drawRectangleGradient(0, 0, w, h, top, bottom, 1);
  scr_draw_world_background(t, h + 200, 0, h);
  const std::string& ground = zoneAt(c.stageGroundSprite, t);
  if (!ground.empty())
    g.drawSpriteExt(g.sprite(ground), 0, plat::rt().room.width / 2, h, 1, 1, 0, plat::gfx::c_white, 1);
  scr_draw_world_foreground(t, 0, h);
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
