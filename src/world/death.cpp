/*
 * Either ends the run or spends a life and carries the character to a new place. On a spent life
 * the body jumps to the free spot at once and physics pauses, while phyDrawX and phyDrawY stay at
 * the old place; scr_character_glide then eases them to the body and resumes physics. Both at
 * -1000 mean no glide is running, which the ghost code reads too.
 */
#include "world/death.h"

#include <cmath>
#include <string>

#include "common/global.h"
#include "platform/audio/audio.h"
#include "platform/physics/world.h"
#include "platform/platform.h"
#include "platform/services/analytics.h"
#include "profile/save_map.h"
#include "world/blocks.h"
#include "world/character.h"
#include "world/ghost.h"
#include "world/world_common.h"

FreeSpot scr_find_free_spot(int id, double gx, double gy) {
  auto* w = world::physics();
  FreeSpot spot{gx, gy};
  if (!w) return spot;
  auto isFree = [&](double px) { return !w->bodyOverlapsAt<obj_moving_block_parent>(id, px, gy); };
  if (isFree(gx)) return spot;
  const double width = plat::rt().room.width;
  for (double a = 0;; a += 5) {
    if (isFree(gx + a)) {
      spot.x = gx + a;
      return spot;
    }
    // The bound is checked after the overlap test, so one spot just past it is still tried: in a
    // room 800 wide, from 700, the last x tested is 730.
    if (gx + a > width - 75) break;
  }
  for (double a = 0;; a -= 5) {
    if (isFree(gx + a)) {
      spot.x = gx + a;
      return spot;
    }
    if (gx + a < 75) {
      spot.y = gy - 250;
      return spot;
    }
  }
}

void scr_destroy_character(obj_character_parent& who) {
  // Set for every character first; the spare-life path below has to cancel it again.
  who.alarm[4] = 1;
  auto* player = dynamic_cast<obj_character*>(&who);
  if (!player) return;
  world::playSound("snd_death", 75);
  obj_ctrl* c = world::ctrl();
  auto* w = world::physics();

  // Health at 0 ends the run even with lives left.
  if (player->lives <= 0 || player->hp <= 0) {
    if (!c) return;
    c->gameState = 4;
    if (auto* a = plat::sys().analytics) {
      const std::string level = std::to_string(c->levelDisplay);
      const std::string runs = scr_number_text(scr_ds_check_file(ds::kGameFile, ds::kGameRuns, ds::kGameRunsDefault));
      const double height = std::floor(c->maxHeight), zone = c->stageNumberOn;
      const double wayDied = player->hp <= 0 ? 1 : 0;
      a->event("Death", "Level_Height", level, height);
      a->event("Death", "Level_Zone", level, zone);
      a->event("Death", "Level_WayDied", level, wayDied);
      a->event("Death", "Run_Height", runs, height);
      a->event("Death", "Run_Zone", runs, zone);
      a->event("Death", "Run_WayDied", runs, wayDied);
    }
    if (c->preRunLevelDisplay < c->levelDisplay) c->displayLevelUp = 1;
    // A catchable ghost still in the air stays the only one.
    bool catchable = false;
    for (const obj_character_ghost* g : plat::rt().all<obj_character_ghost>())
      if (g->canCatch == 1) catchable = true;
    if (!catchable) scr_make_ghost(player->x, player->y, player->beltID, player->clothingID, player->maskID);
    return;
  }

  // A crush with a spare life left.
  // The ghost to catch waits where the character was crushed until the glide is over.
  obj_character_ghost* ghost = scr_make_ghost(player->x, player->y, player->beltID, player->clothingID, player->maskID);
  // The ghost's own update waits while the glide runs, so its catch window does not start yet.
  ghost->canCatch = 1;
  ghost->canMove = 0;
  player->hp = player->maxHp;
  const FreeSpot spot = scr_find_free_spot(player->id, player->x, player->y);
  // Copied before the body moves, so the glide starts where the crush happened.
  player->phyDrawX = player->x;
  player->phyDrawY = player->y;
  if (w) {
    w->setPosition(player->id, spot.x, spot.y);
    w->setPaused(true);
  }
  player->alarm[4] = -1;
  player->lives -= 1;
}

void scr_character_glide(obj_character_parent& who) {
  constexpr double kNone = -1000;
  if (who.phyDrawX != kNone) {
    // Each update closes 8% of the gap, 100 px becoming 92 and then 84.64; the snap below 0.05 is
    // what lets the glide end.
    who.phyDrawX += (who.x - who.phyDrawX) * 0.08;
    if (std::abs(who.phyDrawX - who.x) < 0.05) who.phyDrawX = who.x;
  }
  if (who.phyDrawY == kNone) return;
  obj_ctrl* c = world::ctrl();
  const auto* player = plat::rt().first<obj_character>();
  if (c && player) {
    // Eases the lava to 300 px below the character: in a room 10000 high with y at 6000, the
    // target height is 3700.
    const double target = plat::rt().room.height - player->y - 300;
    c->lavaHeight += (target - c->lavaHeight) * 0.05;
  }
  who.phyDrawY += (who.y - who.phyDrawY) * 0.08;
  if (std::abs(who.phyDrawY - who.y) < 0.05) who.phyDrawY = who.y;
  if (who.phyDrawY == who.y && std::abs(who.phyDrawX - who.x) < 0.05) {
    who.phyDrawX = who.phyDrawY = kNone;
    if (auto* w = world::physics()) {
      // Old motion is cleared first, so the closing hop starts from rest with just the jump
      // impulse.
      w->setSpeed(who.id, 0, 0);
      w->setAngularVelocity(who.id, 0);
      w->applyImpulseAtCentre(who.id, 0, -global.gravitySet * who.jumpPower);
      for (obj_character_ghost* g : plat::rt().all<obj_character_ghost>()) g->canMove = 1;
      w->setPaused(false);
    }
  }
}
