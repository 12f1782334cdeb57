#pragma once
// A first zone's goal reached through touches: landed blocks just below the zone's top line,
// the scripted player climbing onto them, the spawner's next block landing above the line with
// the goal on it, and the player climbing into the beam until the flight ends.
#include "fixture.h"
#include "support/scripted_player.h"
#include "world/blocks.h"
#include "world/character.h"
#include "world/objective_belt.h"

struct GoalRun {
  bool goalMade = false, caught = false, flew = false;
  double goalX = 0, callingY = 0;
};

// A landed block placed by hand.
inline void landedBlock(Game& g, double x, double y) {
  auto* b = g.rt().create<obj_square>(x, y, -5);
  b->stickyMode = 1;
  b->alarm[4] = -1;
  b->sprite_index = g.engine->gfx().sprite("spr_block_blossom_1");
}

// From a run under way: the character moved up to a step on the left of a row of blocks whose
// centres stand 50 px below the zone's top line, so every block the spawner drops lands on the
// row; then the player climbs until the goal has flown the character up (or a bound passes).
inline GoalRun climbIntoTheFirstGoal(Game& g, support::ScriptedPlayer& p) {
  GoalRun r;
  obj_ctrl& c = g.ctrl();
  const double line = c.stageHeightConverted[0];
  for (double x : {415.0, 665.0, 915.0}) landedBlock(g, x, line + 50);
  landedBlock(g, 165, line + 300);
  c.spawnSetY = line + 50;  // as the row's landings would have set it
  obj_character* ch = g.rt().first<obj_character>();
  g.engine->physics().setPosition(ch->id, 165, line + 300 - 125 - 70);
  for (long f = 0; f < 4000 && !r.flew; ++f) {
    p.frame();
    if (auto* b = g.rt().first<obj_objective_belt>()) {
      r.goalMade = true;
      r.goalX = b->x;
      r.callingY = b->callingY;
      if (b->gone) r.caught = true;
      if (b->transition == 1) r.flew = true;
    }
  }
  // The flight's 41 frames.
  for (int i = 0; i < 45 && g.rt().exists<obj_objective_belt>(); ++i) p.frame();
  return r;
}
