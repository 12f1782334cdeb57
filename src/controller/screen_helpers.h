#pragma once
// Small helpers the zone-end screens share: the drawing layer's size with the layout's size as
// the fall-back when no renderer runs, an easing step, the player's character and capitals,
// the texture release of a closing screen's pictures and a keeper of the draw state.

#include <cctype>
#include <string>
#include <vector>

#include "platform/assets/registry.h"
#include "controller/world_links.h"
#include "platform/gfx/renderer.h"
#include "platform/platform.h"
#include "world/character_parent.h"

namespace screen {

inline plat::gfx::Renderer* gfx() { return plat::sys().gfx; }
inline double guiW() { return gfx() ? gfx()->guiWidth() : 1080; }
inline double guiH() { return gfx() ? gfx()->guiHeight() : 1920; }
inline double approach(double a, double b, double f) { return a + f * (b - a); }

inline obj_character_parent* character() {
  return dynamic_cast<obj_character_parent*>(ctrl_world::player());
}

inline std::string upper(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// A screen that closes gives back the texture memory of the pictures only it shows; they load
// again when next drawn, so nothing seen changes. Names the manifest lacks are skipped.
inline void releasePictures(const std::vector<std::string>& names) {
  plat::gfx::Renderer* g = gfx();
  if (!g) return;
  std::vector<int> ids;
  for (const std::string& n : names)
    if (g->registry().hasSprite(n)) ids.push_back(g->registry().sprite(n));
  if (!ids.empty()) g->releaseTextures(ids);
}

// Keeps the draw state the scene changes, so other drawers find it as they left it.
struct DrawState {
  explicit DrawState(plat::gfx::Renderer& g)
      : g_(g), colour_(g.colour()), alpha_(g.alpha()), font_(g.font()), h_(g.halign()), v_(g.valign()) {}
  ~DrawState() {
    g_.setColour(colour_);
    g_.setAlpha(alpha_);
    g_.setFont(font_);
    g_.setHAlign(h_);
    g_.setVAlign(v_);
  }
  plat::gfx::Renderer& g_;
  plat::gfx::Colour colour_;
  double alpha_;
  int font_;
  plat::gfx::HAlign h_;
  plat::gfx::VAlign v_;
};

}  // namespace screen
