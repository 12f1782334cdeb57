#pragma once
// The two large figures of the how-to-jump lesson: a demonstrator that the lesson drives with
// artificial presses, and a translucent practice dummy in the player's outfit that answers the
// player's own touches. Both are real bodies standing on the ground slab, twice the size of a
// character; nothing draws them in the world: the lesson's overlay draws them in screen space.
#include "world/character_parent.h"

// What the two figures share beyond the character base: the large body, no lava, their own
// gravity, the lean and the wrap, and a picture composed once.
namespace howto {
// Jump strength from a figure's first update on (100 at its creation).
inline constexpr double kJumpPower = 1500;
inline constexpr double kDrawScale = 2;
// The six extra upward impulses a dummy's tap adds, the first in the tap's own frame.
inline constexpr int kJumpHoldFrames = 6;
}  // namespace howto

class obj_character_full_tutorial : public obj_character_parent {
 public:
  // Written by the lesson: 1 starts a press (the figure clears it once the press is under way);
  // the press is held while artificialMousePressed is 1, and the lesson releases it with 0;
  // dirLaunch 0 holds straight up, 1 tilted to the left, -1 tilted to the right.
  int artificialMousePressedGoing = 0;
  int artificialMousePressed = 0;
  int dirLaunch = 0;

  void onCreate() override;
  void onAlarm(int index) override;
  void onUpdate() override;
  void onDraw() override;

 protected:
  plat::physics::FixtureDef bodyDef() const override;
};

class obj_character_full_dummy : public obj_character_parent {
 public:
  int jumpHold = 0;       // 1 while the tap's extra impulses run
  int jumpHoldTimer = 0;  // extra impulses left

  void onCreate() override;
  void onAlarm(int index) override;
  void onUpdate() override;
  void onDraw() override;
  // The ground gives the jumps back only once the tap's extra impulses are spent: in the tap's
  // own frame the figure still touches the ground, and an early reset would give endless jumps.
  void onContact(plat::Instance& other, const plat::Contact& contact) override;
  bool makesJumpPuffs() const override { return false; }

 protected:
  plat::physics::FixtureDef bodyDef() const override;
};

// Draws a figure's composed picture (and its face when it wears no mask) at the screen point
// (sx, sy), as the lesson overlay shows it: twice a character's size, turned by its body. Does
// nothing until the picture exists.
void scr_draw_howto_figure(const obj_character_parent& who, double sx, double sy);
