#pragma once
// The whole game's first steps, played by the scripted player through touches and keys: the
// first launch with the guided tutorial, the climb of the first zone to its goal, the later
// zones up to the endless top, and the deaths, the post-game screen, the zone retry, Replay and
// Home. Each step starts where the one before it left the game and checks what a person
// watching the screen would see.
#include "support/whole_game.h"

namespace support {

// Step 1: the first launch over an empty data directory: the loading screen, the first-launch
// wipe's marker, the title; Play starts the guided tutorial, the player follows the guide
// (tutorial_play.h) and catches the tutorial's belt with its ceremony. Ends in the first zone's
// run that the tutorial hands over to.
void playFirstLaunch(WholeGame& g);

// Step 2: a real climb of the first zone to its top with the level's own jumps (the summit
// climb of scripted_player.h): the goal beam caught, the belt-up ceremony, the transition
// screen and the second zone set up. Starts from the title (Play is tapped) or from a run under
// way in the first zone. A run that ends under the stack is followed by Replay and a new run,
// as a person plays again, up to a few runs.
void climbFirstZone(WholeGame& g);

// Step 3: zones 1 to 4 climbed to each goal with the debug key H (jumps without end between
// landings): thousands of feet at those zones' block and lava speeds outrun a scripted
// player's own jumps. Each belt is won with its ceremony; the last zone's belt makes the climb
// endless.
void climbToTheEndlessTop(WholeGame& g);

// Step 4: the endless climb goes on to the spare life's level; the run ends and the post-game
// screen shows its level-up banners and the balance banner; a paid zone retry whose crush spends
// the spare life and whose ghost is missed (a final death); Replay, a run whose ghost is caught
// before its final death; Home. Ends on the title.
void endTheRuns(WholeGame& g);

}  // namespace support
