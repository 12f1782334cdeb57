#pragma once
// Kinds of later work that the controller creates, finds or reads. Each holds the fields the
// controller uses and nothing else yet.
#include "platform/core/instance.h"
#include "services/backend_ctrl.h"
#include "world/ghost.h"

// TODO(obj_character_tutorial): the tutorial guide (a character kind) and its eleven parts.
// Until the guide exists it hands the run straight to the player one frame after the run
// start, so a first run is an ordinary climb instead of a guided state nothing ever leaves.
// It does not mark the tutorial as done: the real guide still comes at the next run.
class obj_character_tutorial : public plat::Instance {
 public:
  void onCreate() override;
  void onAlarm(int index) override;
};

