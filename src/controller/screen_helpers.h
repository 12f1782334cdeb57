#pragma once
// Small helpers the zone-end screens share: the drawing layer's size with the layout's size as
// the fall-back when no renderer runs, an easing step, the player's character and capitals,
// and the texture release of a closing screen's pictures.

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

}  // namespace screen
