/*
 * Pairs characters and moving blocks with two wall classes each; no rule joins two characters, or
 * a character with a ghost.
 */
#include "world/contacts.h"

#include "platform/physics/world.h"
#include "world/blocks.h"
#include "world/character_parent.h"
#include "world/walls.h"

void scr_register_contacts(plat::physics::World& world) {
  world.addContactRule<obj_character_parent, obj_wall_parent>();
  world.addContactRule<obj_moving_block_parent, obj_wall_parent>();
  world.addContactRule<obj_character_parent, obj_side_wall>();
  world.addContactRule<obj_moving_block_parent, obj_side_wall>();
}
