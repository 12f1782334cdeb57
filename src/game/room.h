#pragma once
// The game's one room: its size and the instances placed in it.
#include "platform/core/runtime.h"

// Sets the room's size, its placed instances (created in this order at every room start) and
// the reset of the globals at a game restart.
void game_setup_room(plat::Runtime& runtime);
