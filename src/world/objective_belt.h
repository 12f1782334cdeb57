#pragma once
// The zone-goal beam with its floating belt. Only the fields that a landing block sets are here;
// the beam's own behaviour comes with the objectives.
#include "platform/core/instance.h"

// TODO(objectives): the beam's create, update and drawing handlers.
class obj_objective_belt : public plat::Instance {
 public:
  int function = 0;     // 2: the tutorial's goal
  int waitGodray = 0;
  double callingY = 0;  // top edge of the block it stands on
  int beltSprite = -1;  // belt id shown
  double widthSet = 1;  // beam width as a multiple of spr_godrays' width
  int transition = 0;   // 1 while the beam flies the character up
};
