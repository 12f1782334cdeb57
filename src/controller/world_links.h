#pragma once
// What the controller asks of the play world: the player's character, the ground slab and the
// blocks. Kept in one place so the controller's rules read the same whichever character and
// block kinds stand behind them.
#include "controller/zone_table.h"
#include "platform/core/instance.h"

class obj_ctrl;

namespace ctrl_world {

// The player's character (the first obj_character), or null.
plat::Instance* player();
// Creates an obj_character at (x, y).
plat::Instance* createCharacter(double x, double y, int depth);
void setReadyCheck(plat::Instance& character, int value);
int movementState(const plat::Instance& character);
// Every obj_character: an impulse (0, -impulse) at its centre of mass, and jumpsLeft 0.
void launchCharacters(double impulse);

// Every player's character still in the room ends its run ("Score", "climbking") with c.
void finishRunsAtRoomEnd(obj_ctrl& c);
// Every player's character in the room is marked as done without ending its run: the profile
// was replaced under it, so nothing of the run may be written into the new one.
void dropRunsAtRoomEnd();

// Creates the ground slab obj_world_wall at (x, y).
void createGroundSlab(double x, double y, int depth);

// Creates a block of the kind at (x, y); returns its id.
int createBlock(BlockKind kind, double x, double y, int depth);
// Half the height of the block's picture (0 when it has none).
double blockHalfHeight(const plat::Instance& block);
// Every obj_moving_block_parent (falling and landed): alarm 1 at 1 frame, its quiet removal.
void removeBlocksQuietly();
// Every obj_side_wall: alarm 0 at 1 frame, which destroys it.
void removeSideWalls();
// Destroys every ground slab obj_world_wall.
void destroyGroundSlabs();
// Moves the character (and its body) to (x, y).
void placeCharacter(plat::Instance& character, double x, double y);

}  // namespace ctrl_world
