/*
 * Polls the share sheet on each update and, once it has finished, reports the outcome and clears
 * the controller's shareWaiting. Alarm 0 clears the same field without looking at the sheet, so
 * the buttons do not depend on its report.
 */
#include "services/share_ctrl.h"

#include "controller/obj_ctrl.h"
#include "platform/core/runtime.h"
#include "platform/platform.h"
#include "platform/services/analytics.h"
#include "platform/services/share_sheet.h"

namespace {

void release() {
  if (obj_ctrl* c = plat::rt().first<obj_ctrl>()) c->shareWaiting = 0;
}

}  // namespace

std::string scr_share_activity_name(int code, const std::string& sheetText) {
  switch (code) {
    case 0: return "Facebook";
    case 1: return "Twitter";
    case 3: return "Messages";
    case 4: return "Mail";
    case 10: return "Flickr";
    case 11: return "Vimeo";
    // Code 2, for example, has no name here and takes the sheet's text.
    default: return sheetText.empty() ? "unknown activity" : sheetText;
  }
}

void obj_share_ctrl::onAlarm(int index) {
  if (index == 0) release();
}

void obj_share_ctrl::onUpdate() {
  plat::services::ShareSheet* sheet = plat::sys().share;
  if (!sheet || !sheet->finished()) return;
  if (plat::services::Analytics* a = plat::sys().analytics) {
    if (sheet->completed())
      a->event("Share", "Complete", scr_share_activity_name(sheet->activity(), sheet->activityText()), 1);
    else
      a->event("Share", "Cancel");
  }
  // Runs for completed and cancelled shares alike, and without analytics too.
  release();
}
