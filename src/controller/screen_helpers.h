#pragma once
// Small helpers the zone-end screens share: the drawing layer's size with the layout's size as
// the fall-back when no renderer runs, an easing step, the player's character and capitals.

#include <cctype>
#include <string>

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

}  // namespace screen
