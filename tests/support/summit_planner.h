#pragma once
// Where a climber can get from where it is, read off the screen as a person reads it: the blocks
// and the ground on a coarse grid around the character, searched for the highest place to stand
// that it can reach (walking, jumping with the jumps it has, climbing block sides, which give
// the jumps back at every touch) and that no falling block reaches before it could get there.
//
// Used by the scripted player's summit climb (scripted_player.h).

class obj_ctrl;
class obj_character;

namespace support {

struct SummitPlan {
  bool found = false;      // a place to stand was found (else stay and dodge)
  double goalX = 0;        // the character's centre x there
  double goalFeet = 0;     // the room y of its feet there
  double waypointX = 0;    // the character's centre x a few moves along the way
  bool upSoon = false;     // the way rises within its first moves: jump
  int moves = 0;           // moves of the way (a move is a grid cell)
};

// Plans from the character's place; `prevGoalX` (or < 0) is kept as the goal while it is still
// reachable and about as good, so the climber does not dither between two alike places.
// seekCrush: the place is instead the landed block that a falling block reaches soonest after
// the climber can stand on it.
SummitPlan planSummit(const obj_ctrl& c, const obj_character& ch, double prevGoalX, bool seekCrush = false);

}  // namespace support
