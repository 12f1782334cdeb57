#pragma once
// The outfit store's own controls.
#include "draw.h"

namespace art {

// The store's back button: a round button with an arrow pointing back; frame 1 is pressed.
void paintStoreBack(Canvas& cv, int frame);
// The page arrows: frame 0 points left, frame 1 right.
void paintStoreArrow(Canvas& cv, int frame);

}  // namespace art
