// Draws every picture of the manifest in a grid through the real renderer and writes the
// picture: docs/art-sheet.png shows the game's look at a glance.
//
//   tumblecrest_art_sheet [out.png]     (SDL_VIDEODRIVER=offscreen works without a display)
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "platform/assets/registry.h"
#include "platform/gfx/gl_renderer.h"

int main(int argc, char** argv) {
  std::string out = argc > 1 ? argv[1] : std::string(TUMBLECREST_SOURCE_DIR) + "/docs/art-sheet.png";
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  auto reg = plat::assets::Registry::fromBuild();
  auto win = plat::gfx::GlWindow::create("art sheet", 64, 64, true);
  if (!win) return 1;
  // Cells of 180 px; big pictures are shrunk into their cell, keeping their shape.
  const int cell = 180, cols = 16;
  std::vector<int> shown;
  for (int i = 0; i < reg.spriteCount(); ++i) {
    const auto& n = reg.spriteInfo(i)->name;
    // One of each numbered family is enough to show its look, except the outfits.
    bool family = (n.rfind("spr_loading_text_", 0) == 0 && n != "spr_loading_text_1") ||
                  (n.rfind("spr_loading_tip_", 0) == 0 && n != "spr_loading_tip_1");
    if (!family) shown.push_back(i);
  }
  int rows = (static_cast<int>(shown.size()) + cols - 1) / cols;
  const int W = cols * cell, H = rows * cell;
  plat::gfx::GlRenderer r(reg, win->window());
  r.setPresent(false);
  r.setGuiSize(W, H);
  r.resizeApplicationSurface(W, H);
  r.setView(0, 0, W, H);
  r.beginFrame();
  r.beginWorldDraw();
  r.drawRectangleGradient(0, 0, W, H, plat::gfx::makeColour(120, 170, 220), plat::gfx::makeColour(250, 220, 190), 1);
  for (std::size_t k = 0; k < shown.size(); ++k) {
    int i = shown[k];
    const auto* s = reg.spriteInfo(i);
    double cx = (k % cols) * cell + cell / 2.0, cy = (k / cols) * cell + cell / 2.0;
    double sc = std::min(1.0, (cell - 16.0) / std::max(s->width, s->height));
    // Centre the picture's box in its cell whatever its origin.
    double x = cx + (s->xorig - s->width / 2.0) * sc, y = cy + (s->yorig - s->height / 2.0) * sc;
    r.drawSpriteExt(i, 0, x, y, sc, sc, 0, plat::gfx::c_white, 1);
    if (s->name == "spr_character") {
      // The dressed character: body, belt, clothing, face, as the outfit drawing composes it.
      double ox = s->xorig * sc, oy = s->yorig * sc;
      r.drawSpriteExt(reg.sprite("spr_belt_6"), 0, x - ox, y - oy + 59 * sc, sc, sc, 0, plat::gfx::c_white, 1);
      r.drawSpriteExt(reg.sprite("spr_clothes_5"), 0, x, y - oy + s->height * sc, sc, sc, 0, plat::gfx::c_white, 1);
      double a = -58 * 3.14159265358979 / 180, f = sc / 0.22;
      double dx = 75 + 74 * (f - 1);
      r.drawSpriteExt(reg.sprite("spr_face"), 0, x + dx * std::cos(a), y - dx * std::sin(a), sc, sc, 0,
                      plat::gfx::c_white, 1);
    }
  }
  r.beginEndDraw();
  r.beginGuiDraw();
  r.endFrame();
  if (!r.saveScreenshot(out)) {
    std::cerr << "art sheet: cannot write " << out << "\n";
    return 1;
  }
  std::cout << "wrote " << out << " (" << shown.size() << " pictures, " << r.texturePages() << " texture pages)\n";
  return 0;
}
