#include "controller/scenery.h"

#include "common/global.h"
#include "controller/obj_ctrl.h"
#include "platform/gfx/renderer.h"
#include "platform/platform.h"

namespace {

// One cloud of a layer: its offset from the middle and its height above the layer's line.
struct Cloud {
  double dx, rise;
};
struct CloudLayer {
  const char* sprite;
  double factor;
  Cloud left, right;
};
// Far to near: the nearer a layer, the wider apart and the higher up its pair.
constexpr CloudLayer kClouds[] = {
    {"spr_cloud_2", 0.10, {-190, 700}, {240, 800}},
    {"spr_cloud_2", 0.14, {-290, 960}, {310, 1060}},
    {"spr_cloud_1", 0.18, {-350, 1220}, {370, 1340}},
    {"spr_cloud_1", 0.25, {-410, 1540}, {420, 1680}},
};

const obj_ctrl* controller() { return plat::rt().first<obj_ctrl>(); }

bool blossomLook(int zone) {
  const obj_ctrl* c = controller();
  return zone == 0 && (!c || c->stageStarting == 1);
}

const char* landscapeOf(int zone) {
  switch (zone) {
    case 0: return blossomLook(0) ? "spr_blossom_mountains" : "spr_grassy_hills";
    case 1: return "spr_winter_mountains";
    case 2: return "spr_volcano";
    case 3: return "spr_desert_dunes";
    default: return "spr_gem_mountain";
  }
}

void draw(plat::gfx::Renderer& g, const char* name, double x, double y) {
  g.drawSpriteExt(g.sprite(name), 0, x, y, 1, 1, 0, plat::gfx::c_white, 1);
}

}  // namespace

double scr_scenery_ground_line(int zone, double groundY) {
  // The blossom ground's edge sits 50 px lower in its picture than the other grounds'.
  const obj_ctrl* c = controller();
  const bool blossomGround = c ? zoneAt(c->stageGroundSprite, zone) == "spr_blossom_ground" : blossomLook(zone);
  return groundY - global.worldWallHeight + (blossomGround ? 50 : 0);
}

void scr_draw_world_background(int zone, double bottom, double span, double groundY) {
  plat::gfx::Renderer* g = plat::sys().gfx;
  if (!g) return;
  zone = zoneIndex(zone);
  const double c = plat::rt().room.width / 2;
  // Layers are placed on lines relative to the ground picture's origin; lift puts that line on
  // the ground's visible edge.
  const double lift = groundY - scr_scenery_ground_line(zone, groundY);
  auto line = [&](double f) { return bottom + span * f - lift; };

  draw(*g, landscapeOf(zone), c, line(0.076));
  for (const CloudLayer& l : kClouds) {
    const double y = line(l.factor);
    draw(*g, l.sprite, c + l.left.dx, y - l.left.rise);
    draw(*g, l.sprite, c + l.right.dx, y - l.right.rise);
  }

  const double ground = groundY - lift;
  const double right = plat::rt().room.width;
  switch (zone) {
    case 0:
      if (blossomLook(0)) draw(*g, "spr_blossom_back_ground", c, ground);
      break;
    case 1:
      draw(*g, "spr_winter_tree_left", 0, ground);
      draw(*g, "spr_winter_tree_right", right, ground);
      break;
    case 4:
      draw(*g, "spr_gem_back_right", right, ground);
      draw(*g, "spr_gem_left", 0, ground);
      draw(*g, "spr_gem_right_front", right, ground);
      break;
    default: break;
  }
}

void scr_draw_world_foreground(int zone, int preScreenLeft, double groundY) {
  plat::gfx::Renderer* g = plat::sys().gfx;
  if (!g) return;
  zone = zoneIndex(zone);
  const double c = plat::rt().room.width / 2;
  const double ground = scr_scenery_ground_line(zone, groundY);
  if (zone == 0 && blossomLook(0)) {
    draw(*g, "spr_blossom_tree", 0, ground);
    draw(*g, "spr_blossom_pedals", c, ground);
    if (preScreenLeft == 1) draw(*g, "spr_blossom_grass", c, ground);
  } else if (zone == 1) {
    draw(*g, "spr_winter_tree_far_left", 0, ground);
    draw(*g, "spr_winter_tree_far_right", plat::rt().room.width, ground);
  }
}
