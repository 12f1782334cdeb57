#pragma once
// Sizes of the pictures in the asset manifest by name: layouts and hit boxes are built from
// them. A missing picture (or no registry) measures 0.
#include "platform/assets/registry.h"

namespace sprites {

const plat::assets::SpriteInfo* info(const char* name);
double width(const char* name);
double height(const char* name);

}  // namespace sprites
