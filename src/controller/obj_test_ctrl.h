#pragma once
// The tuning object, a debug aid placed in the room: eleven numbers that the mouse wheel moves
// while a number key is held (the wheel alone moves the first), printed while any is not 0.
// Outside debug mode it only zeroes them, so a player's wheel never reaches them.
#include "platform/core/instance.h"

class obj_test_ctrl : public plat::Instance {
 public:
  void onCreate() override;
  void onUpdate() override;
};
