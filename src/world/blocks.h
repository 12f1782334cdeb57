#pragma once
// The blocks: they fall at their zone's speed, land on the ground or on landed blocks and are
// then replaced in place by a static copy; head-butts and rolls crack and break them; they sink
// out of existence far below the lava.
#include "world/walls.h"

// Behaviour of every block; never created by itself.
class obj_moving_block_parent : public obj_wall_parent {
 public:
  double speedSet = 17;     // fall speed while falling, px per frame
  int audioPlayedSound = 0; // 1 once the landing sound has played
  double destroyY = 3000;   // depth below the lava top at which the block is removed
  double maxHp = 20, hp = 20;
  double rotSet = 0;        // rotation the body is given when it is made
  double crackScale = 1;    // the block picture's width / spr_square_big's width
  int my_fix = -1;

  void onCreate() override;
  void onAlarm(int index) override;
  void onUpdate() override;
  void onContact(plat::Instance& other, const plat::Contact& contact) override;

  bool bodyMade() const { return bodyMade_; }
  // The body's clockwise rotation in degrees (rotSet until the body exists).
  double drawnRotation() const;
  // The crack picture's frame for the present health, 0..3, or -1 for no crack.
  int crackFrame() const;
  double pictureWidth() const;
  double pictureHeight() const;

 protected:
  // What distinguishes the kinds: body size and density, landing sound, the landed copy.
  virtual double bodyHalfWidth() const { return pictureWidth() / 2; }
  virtual double bodyDensity() const { return stickyMode == 1 ? 0 : 0.8; }
  virtual bool landingSound() const { return true; }
  virtual obj_moving_block_parent* createSameKind(double x, double y) = 0;

 private:
  void makeBody();
  void check();
  void breakApart();
  void land();
  bool bodyMade_ = false;
};

// The block the game makes.
class obj_square : public obj_moving_block_parent {
 protected:
  obj_moving_block_parent* createSameKind(double x, double y) override;
};

// A lighter variant that nothing in the game creates: a quarter-size body, always light, silent.
class obj_broken_square : public obj_square {
 protected:
  double bodyHalfWidth() const override { return pictureWidth() / 4; }
  double bodyDensity() const override { return 0.05; }
  bool landingSound() const override { return false; }
  obj_moving_block_parent* createSameKind(double x, double y) override;
};
