#pragma once
// The ghost: a translucent, shader-drawn copy of a character in its outfit that rises from
// where the character died. A death ghost rises and fades; the catchable ghost of a spent spare
// life drifts toward a free spot and must be caught within its window, or the run ends.
// The tutorial's spirit is a ghost too (weaker shader, no burst).
#include "platform/core/instance.h"

class obj_character_ghost : public plat::Instance {
 public:
  int canCatch = 0;      // 1: the catchable ghost of a spare life (until caught)
  int canMove = 1;       // the catchable ghost may drift sideways
  int gone = 0;          // 1: fading out
  int unpause = 0;       // 1 after a catch: the world resumes once the ghost has faded
  int updatedTimer = 0;  // 1 once the catch window has started
  double intensity = 1;  // strength of the ghost shader
  int noBlast = 0;       // 1: no burst of particles when the picture is made
  double tempTicker = 0; // the shader's animation phase, 0 .. 2 pi
  int beltID = -1, maskID = -1, clothingID = -1;
  int beltIDDisplay = -1, maskIDDisplay = -1, clothingIDDisplay = -1;
  int surfaceGhost = -1;  // the composed picture; -1 none
  double phyGotoX = 0, phyGotoY = 0;
  double adderX = 0;
  int partSystem = -1, partType = -1, partEmitter = -1;

  // How long a death ghost rises, and the catch window of a catchable one, in frames.
  static constexpr int kRiseFrames = 400;
  static constexpr int kCatchWindow = 750;
  // How far the ghost must rise before it can be caught, and how near the player must be.
  static constexpr double kCatchRise = 150;
  static constexpr double kCatchDistance = 100;
  // The hurt animation's frame the ghost is held at.
  static constexpr int kHeldFrame = 100;

  void onCreate() override;
  void onAlarm(int index) override;
  void onUpdate() override;
  void onDrawEnd() override;
  void onDestroy() override;
  void onRoomEnd() override;

  // Moves the ghost and its body.
  void moveTo(double nx, double ny);
  // Whether the ghost's body placed at (px, this y) would overlap a block.
  bool blockedAt(double px) const;

 private:
  void composePicture();
  void burst();
  void release();
};

// The ghost's sideways searches for a spot clear of blocks at its present y, starting at
// phyGotoX: adderX steps 5 px left (right) until clear, and gives up with adderX 0 past x 75
// (the room's width - 75).
void scr_correct_left(obj_character_ghost& g);
void scr_correct_right(obj_character_ghost& g);

// A ghost at (x, y) in the given outfit, its burst due next frame.
obj_character_ghost* scr_make_ghost(double x, double y, int belt, int clothing, int mask);
