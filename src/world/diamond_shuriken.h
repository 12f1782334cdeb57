#pragma once
// A shuriken pickup: it bobs and spins at a home spot kept clear of blocks until the player's
// character has climbed above it, then flies to the character and, once close, is collected
// (one shuriken, one "shurikencollector" step, a sound and a burst of sparkles).
#include "platform/core/instance.h"

class obj_diamond_shuriken : public plat::Instance {
 public:
  double phyGotoX = 0, phyGotoY = 0;  // the home spot; moved when a block covers it
  int flyTo = 0;      // 1: flying to the player's character (a creator may set it at once)
  int gone = 0;       // 1 once collected
  int partBurst = 0;  // 1 once the collection has been counted and shown
  double sinFloat = 0;  // the bob's phase
  // 1 for an achievement prize: it is paid even when the character it flies to is gone or the
  // room ends first (the profile owes it meanwhile), while a spawned pickup then vanishes
  // uncounted.
  int prize = 0;
  int partSystem = -1, partType = -1;

  // How near the character a flying pickup must come to be collected, in px.
  static constexpr double kCollectDistance = 50;
  // How long the sparkles of a collected pickup last before it goes, in frames.
  static constexpr int kSparkleFrames = 150;

  void onCreate() override;
  void onAlarm(int index) override;
  void onUpdate() override;
  void onDraw() override;
  void onDestroy() override;
  void onRoomEnd() override;

  // Moves the pickup and its body.
  void moveTo(double nx, double ny);

 private:
  void collect();
};

// A prize pickup at (x, y): it flies to the player's character at once and is paid even if the
// character goes before it arrives.
obj_diamond_shuriken* scr_make_prize_shuriken(double x, double y);
