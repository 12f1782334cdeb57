/*
 * Changes the XP, shuriken balance and boost kept in the profile, then brings the controller's
 * displayed copies into line. Each change loads the profile, edits it and saves it; the controller
 * part is skipped when there is no controller, so the stored values can change without one.
 */
#include "profile/progression.h"

#include <algorithm>
#include <cmath>

#include "controller/obj_ctrl.h"
#include "controller/screens.h"
#include "platform/assets/registry.h"
#include "platform/core/runtime.h"
#include "platform/platform.h"
#include "platform/time/datetime.h"
#include "profile/save_map.h"

namespace {

// Null covers both no current runtime and no controller in it, so callers need a single test.
obj_ctrl* controller() {
  if (!plat::Runtime::hasCurrent()) return nullptr;
  return plat::rt().first<obj_ctrl>();
}

constexpr int kTopLevel = 14;

}  // namespace

double scr_return_level_xp(double level) {
  // Level 1 gives ln 1 = 0, so exactly 100; level 10 gives about 365.
  const double l = std::max(level, 1.0);
  const double factor = l < 5 ? 80 : (l < 10 ? 100 : 115);
  return factor * std::log(l) + 100;
}

void scr_xp_increment(double n) {
  if (!std::isfinite(n)) return;
  obj_ctrl* ctrl = controller();
  const int maxLevel = ctrl ? ctrl->maxLevel : kTopLevel;

  DsMap map;
  const double level = map.check(ds::kLevel, ds::kLevelDefault);
  const bool present = map.has(ds::kXp);
  const double before = map.check(ds::kXp, ds::kXpDefault);
  double after;
  if (level < maxLevel) {
    after = present ? before + n : n;
  } else {
    // With a top level of 14 the cap is about 403.5: a stored 390 plus 30 ends there, and the
    // display moves by 13.5, not 30.
    after = present ? std::min(before + n, scr_return_level_xp(maxLevel)) : 0;
  }
  map.set(ds::kXp, after);
  map.save();

  if (ctrl) {
    // Same cap as the stored value, so the top level's bar never runs past its requirement.
    double shown = ctrl->xpDisplay + (after - before);
    if (level >= maxLevel) shown = std::min(shown, scr_return_level_xp(maxLevel));
    ctrl->xpDisplay = shown;
  }
}

int scr_diamond_increment(double n) {
  if (!std::isfinite(n)) return 0;
  obj_ctrl* ctrl = controller();
  if (ctrl && ctrl->gameState == 0) scr_init_total_shuriken_display(*ctrl, 0);

  DsMap map;
  const double balance = map.check(ds::kDiamond, ds::kDiamondDefault);
  // A balance of 30 accepts -30 and refuses -50; a gain skips this test.
  if (n <= 0 && balance + n < 0) return 0;
  // n is also the default because increment stores the default alone for an absent key: a first
  // gain of 5 must store 5.
  const double stored = map.increment(ds::kDiamond, n, n);
  // Leaving here keeps the controller's displayed balance as it was when the save fails.
  if (!map.save()) return 0;
  if (ctrl) {
    ctrl->diamondDisplay = stored;
    ctrl->diamondKnown = true;
  }
  return 1;
}

void scr_double_shurikens_init(int popup, double minutes) {
  plat::time::Clock* clock = plat::sys().clock;
  const plat::time::DateTime now = clock ? clock->now() : 0;
  // The end counts from now, so time left on a running boost is replaced, not extended. The flag
  // is written last, after both times.
  scr_ds_replace_file(ds::kGameFile, ds::kDoubleShurikensEnd, plat::time::incMinutes(now, minutes));
  scr_ds_replace_file(ds::kGameFile, ds::kDoubleShurikensStart, now);
  scr_ds_replace_file(ds::kGameFile, ds::kDoubleShurikens, 1);

  obj_ctrl* ctrl = controller();
  if (!ctrl) return;
  if (popup == 1) {
    const int picture = plat::sys().assets ? plat::sys().assets->sprite("spr_pregame_ui_double_shuriken") : -1;
    scr_purchase_confirmation_popup_init(*ctrl, picture, -1, 1);
  }
  scr_special_popup_close(*ctrl);
  // Loaded only after the three writes above, since each of them works on its own map and an
  // earlier copy would hold the old values.
  DsMap map;
  ctrl->doubleShurikens = map.check(ds::kDoubleShurikens, 0) == 1 ? 1 : 0;
  ctrl->doubleShurikenEndTime = map.check(ds::kDoubleShurikensEnd, ds::kDoubleShurikensEndDefault);
  ctrl->doubleShurikenStartTime =
      map.check(ds::kDoubleShurikensStart, ds::kDoubleShurikensStartDefault);
}
