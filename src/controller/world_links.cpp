/*
 * Carries out the controller's requests on the play world by looking up objects by type in the
 * runtime, so no pointers are kept between calls. Functions given a plain Instance cast it to the
 * kind they need, and a wrong kind is ignored or answered with 0. Removal is either immediate or
 * left to an alarm of the object itself.
 */
#include "controller/world_links.h"

#include "platform/core/runtime.h"
#include "platform/physics/world.h"
#include "platform/platform.h"
#include "world/blocks.h"
#include "world/character.h"
#include "world/walls.h"

namespace ctrl_world {

plat::Instance* player() { return plat::rt().first<obj_character>(); }

plat::Instance* createCharacter(double x, double y, int depth) {
  return plat::rt().create<obj_character>(x, y, depth);
}

void finishRunsAtRoomEnd(obj_ctrl& c) { scr_finish_runs_at_room_end(c); }
void dropRunsAtRoomEnd() {
  for (obj_character* ch : plat::rt().all<obj_character>()) ch->runFinished = 1;
}

void setReadyCheck(plat::Instance& character, int value) {
  if (auto* c = dynamic_cast<obj_character_parent*>(&character)) c->readyCheck = value;
}

int movementState(const plat::Instance& character) {
  if (auto* c = dynamic_cast<const obj_character*>(&character)) return c->movementState;
  return 0;
}

void launchCharacters(double impulse) {
  plat::physics::World* w = plat::sys().physics;
  for (obj_character* c : plat::rt().all<obj_character>()) {
    // Negative y is up. Without a physics world the impulse is skipped but the jumps are still
    // taken away.
    if (w) w->applyImpulseAtCentre(c->id, 0, -impulse);
    c->jumpsLeft = 0;
  }
}

void createGroundSlab(double x, double y, int depth) {
  plat::rt().create<obj_world_wall>(x, y, depth);
}

int createBlock(BlockKind kind, double x, double y, int depth) {
  switch (kind) {
    case BlockKind::Square: break;
  }
  return plat::rt().create<obj_square>(x, y, depth)->id;
}

double blockHalfHeight(const plat::Instance& block) {
  if (auto* b = dynamic_cast<const obj_moving_block_parent*>(&block)) return b->pictureHeight() / 2;
  return 0;
}

void removeBlocksQuietly() {
  // Only arms the alarm, so the blocks still exist when this returns.
  for (obj_moving_block_parent* b : plat::rt().all<obj_moving_block_parent>()) b->alarm[1] = 1;
}

void removeSideWalls() {
  for (obj_side_wall* w : plat::rt().all<obj_side_wall>()) w->alarm[0] = 1;
}

void destroyGroundSlabs() {
  for (obj_world_wall* w : plat::rt().all<obj_world_wall>()) plat::rt().destroy(w);
}

void placeCharacter(plat::Instance& character, double x, double y) {
  character.x = x;
  character.y = y;
  // The body has its own position, so it is moved along with the instance to keep the two
  // together.
  if (plat::physics::World* w = plat::sys().physics) w->setPosition(character.id, x, y);
}

}  // namespace ctrl_world
