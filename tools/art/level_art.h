#pragma once
// The pictures that follow the player's level group (levels 1-4, 5-9, 10 and up): the XP
// bar's fill, one frame per group, and the trail particles of the bar's level-up, one picture
// per group.
#include <string>

#include "draw.h"

namespace art {

// Frame f of the fill is group f's colour.
void paintLevelFill(Canvas& cv, int frame, int w, int h);
// The trail particle of a group ("gold", "jade" or "rainbow"), a few frames of it.
void paintLevelTrail(Canvas& cv, const std::string& group, int frame, int w, int h);

}  // namespace art
