/*
 * Runs the pickup from its home spot to its collection. Each update bobs and turns it, then either
 * eases it back to a home spot that is moved when a block covers it, or pulls it toward the first
 * character. flyTo switches between these two and is not cleared again after creation. Coming
 * close sets gone, and collect() then pays once, with partBurst as the guard that the room-end
 * handler also reads. The instance lives on without its picture until alarm 1, so its sparkles can
 * finish.
 */
#include "world/diamond_shuriken.h"

#include <cmath>
#include <numbers>

#include "platform/gfx/renderer.h"
#include "platform/physics/world.h"
#include "platform/platform.h"
#include "profile/achievements.h"
#include "profile/progression.h"
#include "world/blocks.h"
#include "world/character.h"
#include "world/death.h"
#include "world/world_common.h"

void obj_diamond_shuriken::onCreate() {
  phyGotoX = x;
  phyGotoY = y;
  flyTo = 0;
  gone = 0;
  partBurst = 0;
  sinFloat = 0;
  image_angle = 0;

  if (auto* w = world::physics()) {
    const int spr = world::sprite("spr_diamond_shuriken");
    const auto* g = world::gfx();
    // Without a renderer or the picture the body still gets a size, 48 px to each side of its
    // centre.
    const double hw = g && spr >= 0 ? g->spriteWidth(spr) / 2.0 : 48;
    const double hh = g && spr >= 0 ? g->spriteHeight(spr) / 2.0 : 48;
    plat::physics::FixtureDef def;
    def.shape = plat::physics::Shape::box(hw, hh);
    def.density = 0;
    def.restitution = 0;
    def.friction = 0;
    def.linearDamping = 1;
    def.angularDamping = 0.005;
    w->bindFixture(*this, def);
  }

  if (auto* g = world::gfx()) {
    auto& p = g->particles();
    partSystem = p.systemCreate();
    p.systemDepth(partSystem, -4);
    p.systemAutomaticDraw(partSystem, false);
    partType = p.typeCreate();
    p.typeLife(partType, 100, 150);
    p.typeAlpha3(partType, 0.7, 0.9, 0);
    p.typeSize(partType, 0.25, 0.25, -0.001, 0);
    p.typeSpeed(partType, 2, 4, 0, 0);
    p.typeDirection(partType, 0, 360, 0, 0);
    p.typeGravity(partType, 0.05, 270);
    p.typeSprite(partType, world::sprite("spr_spark"), false, false, false);
    p.typeOrientation(partType, 0, 360, 1, 0, false);
  }
}

obj_diamond_shuriken* scr_make_prize_shuriken(double x, double y) {
  // flyTo must be set after creation, because onCreate clears it.
  auto* s = plat::rt().create<obj_diamond_shuriken>(x, y, -2);
  s->flyTo = 1;
  s->prize = 1;
  return s;
}

void obj_diamond_shuriken::moveTo(double nx, double ny) {
  x = nx;
  y = ny;
  if (auto* w = world::physics()) w->setPosition(id, nx, ny);
}

void obj_diamond_shuriken::onUpdate() {
  if (gone == 0) {
    sinFloat += std::numbers::pi / 96;
    // The sine is added to the position as a step, not as an offset from home: at most 2 px per
    // update, changing direction every 96 updates.
    moveTo(x, y + 2 * std::sin(sinFloat));
    image_angle += 2;
    auto* w = world::physics();
    if (w) w->setRotation(id, image_angle);

    const obj_character* player = plat::rt().first<obj_character>();
    // Room y grows downward, so a smaller y means the character is higher.
    if (player && player->y < y) flyTo = 1;

    if (flyTo == 1) {
      if (!player) {
        // A prize was earned already: it is paid where it is. A spawned pickup is lost with
        // the run.
        if (prize == 1) {
          gone = 1;
        } else {
          plat::rt().destroy(this);
          return;
        }
      } else {
        // Covers a fifth of the remaining way each update. With a still character 200 px off, and
        // the bob left aside, 160 px remain, then 128, and the seventh step leaves about 42, which
        // is under kCollectDistance.
        moveTo(x + (player->x - x) * 0.2, y + (player->y - y) * 0.2);
        if (std::hypot(player->x - x, player->y - y) < kCollectDistance) gone = 1;
      }
    } else {
      double nx = x, ny = y;
      if (nx != phyGotoX) nx += (phyGotoX - nx) * 0.025;
      if (ny != phyGotoY) ny += (phyGotoY - ny) * 0.025;
      if (nx != x || ny != y) moveTo(nx, ny);
      // The test is made at the home spot, not where the pickup is now, so home moves away before
      // the pickup drifts back into a block.
      if (w && w->bodyOverlapsAt<obj_moving_block_parent>(id, phyGotoX, phyGotoY)) {
        const FreeSpot spot = scr_find_free_spot(id, phyGotoX, phyGotoY);
        phyGotoX = spot.x;
        phyGotoY = spot.y;
      }
    }
  }
  if (gone == 1 && partBurst == 0) collect();
}

void obj_diamond_shuriken::collect() {
  partBurst = 1;
  if (auto* g = world::gfx()) g->particles().create(partSystem, x, y, partType, 25);
  scr_diamond_increment(1);
  if (prize == 1) scr_achievement_prize_shuriken_arrived();
  scr_achievement_increment("shurikencollector", 1);
  world::playSound("snd_shuriken_collect", 75);
  // The wait equals the longest sparkle life set in onCreate, 150 frames; going sooner would cut
  // the burst short.
  alarm[1] = kSparkleFrames;
}

void obj_diamond_shuriken::onAlarm(int index) {
  if (index == 1) plat::rt().destroy(this);
}

void obj_diamond_shuriken::onDraw() {
  auto* g = world::gfx();
  if (!g) return;
  if (gone == 0)
    g->drawSpriteExt(world::sprite("spr_diamond_shuriken"), 0, x, y, 1, 1, -image_angle, plat::gfx::c_white, 1);
  g->partDraw(partSystem);
}

void obj_diamond_shuriken::onDestroy() { world::freeParticles(partSystem, partType); }
void obj_diamond_shuriken::onRoomEnd() {
  // A prize won is paid even when the room (or the game) ends before it arrives.
  if (prize == 1 && partBurst == 0) scr_achievement_prize_shuriken_unarrived();
  world::freeParticles(partSystem, partType);
}
