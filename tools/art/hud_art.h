#pragma once
// The HUD's level star.
#include "draw.h"

namespace art {

// The star the level number sits on, drawn at the XP bar's left end: small, with one tip
// pointing left so its two right-hand tips pass above and below the bar and the fill shows
// from close beside the number. A deeper disc in the middle carries the white number.
void paintLevelStar(Canvas& cv);

}  // namespace art
