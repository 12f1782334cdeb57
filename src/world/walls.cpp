/*
 * Builds the zone's floor and the room's two side walls as static edges, and draws the slab with
 * everything lying on it. The floor's picture and edge are made in an alarm one frame after
 * creation, so bodyMade() is false until then. The normal draw places the slab between background
 * and foreground scenery; the end draw adds the blocks, their cracks and the debris on top.
 */
#include "world/walls.h"

#include <cmath>

#include "common/global.h"
#include "controller/title.h"
#include "platform/gfx/renderer.h"
#include "platform/physics/world.h"
#include "world/blocks.h"
#include "world/world_common.h"

using plat::physics::FixtureDef;
using plat::physics::Shape;

void obj_world_wall::onCreate() {
  stickyMode = 1;
  depth = 4;
  alarm[0] = 1;
}

// Has to match the edge bound in onAlarm, which is the same height without y because shapes are
// relative to the body. With y 5000, a wall height of 200 and an offset of 50, the edge is at
// 4850.
double obj_world_wall::edgeY() const { return y - global.worldWallHeight + adderOffset; }

void obj_world_wall::onAlarm(int index) {
  if (index != 0) return;
  const obj_ctrl* c = world::ctrl();
  const std::string ground = c ? zoneAt(c->stageGroundSprite, c->stageNumberOn) : std::string("spr_blossom_ground");
  // A zone with an empty ground name has no slab picture, but it still gets its edge.
  sprite_index = ground.empty() ? -1 : world::sprite(ground);
  adderOffset = ground == "spr_blossom_ground" ? 50 : 0;
  auto* w = world::physics();
  if (!w) return;
  const double half = plat::rt().room.width / 2;
  const double ey = -global.worldWallHeight + adderOffset;
  FixtureDef def;
  // Reaches 400 px beyond half the room's width on both sides of the origin: -900 to 900 in a room
  // 1000 wide.
  def.shape = Shape::edge(-400 - half, ey, half + 400, ey);
  def.density = 0;
  def.friction = 0.9;
  def.restitution = 0;
  bodyMade_ = w->bindFixture(*this, def) >= 0;
}

void obj_world_wall::onUpdate() {
  const obj_ctrl* c = world::ctrl();
  // Set once and not cleared here, so a later return to those states doesn't bring the opening
  // scenery back.
  if (c && c->gameState != 3 && c->gameState != 2) noPrescreen = 1;
}

void obj_world_wall::onDraw() {
  auto* g = world::gfx();
  if (!g) return;
  const obj_ctrl* c = world::ctrl();
  const int zone = c ? c->stageNumberOn : 0;
  // 200 px below the lower edge of the view.
  const double bottom = g->view().y + g->view().h + 200;
  const double distance = (c ? c->newGroundTop : 0) - bottom;
  scr_draw_world_background(zone, bottom, distance, y);
  if (sprite_index >= 0) g->drawSprite(sprite_index, 0, x, y);
  scr_draw_world_foreground(zone, noPrescreen, y);
}

void obj_world_wall::onDrawEnd() {
  auto* g = world::gfx();
  if (!g) return;
  const obj_ctrl* c = world::ctrl();
  if (noPrescreen == 0) {
    if ((!c || (c->stageNumberOn == 0 && c->stageStarting == 1)))
      g->drawSprite(world::sprite("spr_blossom_grass"), 0, x, y - 180);
    if (c) scr_title_draw_leaderboard_button(*c);
  }
  const auto squares = plat::rt().all<obj_square>();
  for (const obj_square* s : squares)
    g->drawSpriteExt(s->sprite_index, s->image_index, s->x, s->y, 1, 1, -s->drawnRotation(), plat::gfx::c_white, 1);
  const int crack = world::sprite("spr_crack");
  // Cracks get a second pass so that no block drawn later covers them; a negative frame means the
  // block has none.
  for (const obj_square* s : squares) {
    const int frame = s->crackFrame();
    if (frame < 0) continue;
    g->drawSpriteExt(crack, frame, s->x, s->y, s->crackScale, s->crackScale, -s->drawnRotation(),
                     plat::gfx::c_white, 1);
  }
  if (c && c->explosionSystem >= 0) g->partDraw(c->explosionSystem);
}

void obj_side_wall::onCreate() {
  auto* w = world::physics();
  if (!w) return;
  FixtureDef def;
  // Negative y is up, so the origin must stand on the room's bottom for the edge to span its
  // height.
  def.shape = Shape::edge(0, 0, 0, -plat::rt().room.height);
  def.density = 0;
  def.friction = 0.9;
  def.restitution = 0;
  w->bindFixture(*this, def);
}

void obj_side_wall::onAlarm(int index) {
  if (index == 0) plat::rt().destroy(this);
}

void obj_side_wall::onDraw() { scr_draw_physics(); }

// The walls are invisible: the world pass draws nothing of them.
void scr_draw_physics() {}

void scr_create_side_walls() {
  auto& r = plat::rt();
  r.create<obj_side_wall>(0, r.room.height);
  r.create<obj_side_wall>(r.room.width, r.room.height);
}
