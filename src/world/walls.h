#pragma once
// The wall family (what characters and blocks stand on) and the side walls.
#include "platform/core/instance.h"

// Base of the wall family: the ground slab and every block.
class obj_wall_parent : public plat::Instance {
 public:
  int noBreak = 0;   // 1: head-butts take no health
  int spawnTut = 0;  // 1: the tutorial's last falling block
  // 1: a static partner for landings (the ground, a landed block); 0: a falling block.
  int stickyMode = 0;
};

// The floor of the current zone: a static edge across the room. It also draws every block,
// their cracks and the debris.
class obj_world_wall : public obj_wall_parent {
 public:
  int noPrescreen = 0;    // 1 once the controller has left the title and store states
  double adderOffset = 0; // 50 with the blossom ground: the edge lies that much lower

  void onCreate() override;
  void onAlarm(int index) override;
  void onUpdate() override;
  void onDraw() override;
  void onDrawEnd() override;

  // Room y of the edge the characters stand on.
  double edgeY() const;
  bool bodyMade() const { return bodyMade_; }

 private:
  bool bodyMade_ = false;
};

// A static vertical edge from its origin straight up by the room's height. It stands apart
// from the wall family: bodies collide with it, but it restores no jumps and lands no block.
class obj_side_wall : public plat::Instance {
 public:
  void onCreate() override;
  void onAlarm(int index) override;
  void onDraw() override;
};

// The two side walls at the room's left and right edges, standing on its bottom.
void scr_create_side_walls();
