#pragma once
// The motes that rise in a zone's goal beam: petals and glints for the first zone, a snow
// flake for the winter, embers for the magma and grains and sparkles for the desert. Each
// variant is its own picture.
#include <string>

#include "draw.h"

namespace art {

void paintGodrayMote(Canvas& cv, int w, int h, const std::string& family, int variant);

}  // namespace art
