#pragma once
// The zone's scenery around the ground slab: the far landscape and four cloud layers with
// parallax and the pieces behind the ground, then the pieces in front of it. The ground slab
// calls both around its own picture every frame; the backdrop calls them for the picture of a
// zone the transition screen introduces.
//
// Every layer stands on the ground's visible edge when it is at rest, so the scenery reads the
// same whatever the ground picture's origin.
#include "world/world_common.h"

// Room y of the ground picture's visible edge for a zone whose picture has its origin at
// groundY.
double scr_scenery_ground_line(int zone, double groundY);
