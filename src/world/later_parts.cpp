// Calls into parts of the game that are not built yet. Each does only what the world needs
// until its owner replaces it.
#include <string>

#include "controller/later_kinds.h"
#include "world/character.h"
#include "world/world_common.h"


void scr_draw_physics() {}
