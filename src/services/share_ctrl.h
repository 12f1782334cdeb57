#pragma once
// The share controller: placed in the room, it releases the controller's share buttons 5
// frames after a share tap (alarm 0) and again when the share sheet reports its end, and sends
// the outcome to analytics. The controller reads the same report for its own bookkeeping.
#include <string>

#include "platform/core/instance.h"

class obj_share_ctrl : public plat::Instance {
 public:
  void onAlarm(int index) override;
  void onUpdate() override;
};

// The name of the activity a share went through: the sheet's own code when it has a name of
// ours, else the sheet's text for it, else "unknown activity". Both pollers report with it.
std::string scr_share_activity_name(int code, const std::string& sheetText);
