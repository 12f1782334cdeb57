#include "controller/screens.h"

#include "controller/hud.h"
#include "controller/kinds_used.h"
#include "controller/obj_ctrl.h"
#include "platform/gfx/renderer.h"
#include "platform/platform.h"
#include "profile/save_map.h"

namespace {

void freeSurface(int& surf) {
  if (surf >= 0)
    if (plat::gfx::Renderer* g = plat::sys().gfx) g->surfaceFree(surf);
  surf = -1;
}

}  // namespace

void scr_init_total_shuriken_display(obj_ctrl& c, int hide) {
  // 1 hides the balance banner; 0 starts its slide-in again (from off screen when hidden).
  c.totalShurikenPart = 0;
  c.totalShurikenTick = 0;
  if (hide == 1) {
    c.totalShurikenDisplay = 0;
    c.totalShurikenDisplayX = -1500;
  } else {
    if (c.totalShurikenDisplay == 0) c.totalShurikenDisplayX = -1500;
    c.totalShurikenDisplay = 1;
  }
}

void scr_init_level_up(obj_ctrl& c) {
  // Only the banner's own counters: whoever raises or lowers displayLevelUp does so itself.
  hud_init_level_up_banner(c);
}

void scr_level_up_top_init(obj_ctrl& c) { hud_level_up_top_init(c); }

void scr_spinner_angles(obj_ctrl& c) {
  // During play both stand still.
  if (c.gameState == 0) return;
  c.loadSpinnerRot += 2;
  if (c.loadSpinnerRot >= 360) c.loadSpinnerRot -= 360;
  c.uiAchievementRot += 0.5;
  if (c.uiAchievementRot >= 360) c.uiAchievementRot -= 360;
}

// Releases the surfaces the screens hold (destroy handler).
void scr_screens_free(obj_ctrl& c) {
  freeSurface(c.postGameSurface);
  freeSurface(c.pregameHighscoreSurface);
  freeSurface(c.settingsSurface);
  freeSurface(c.settingsSurfaceBack);
  freeSurface(c.storeConfirmSurface);
  freeSurface(c.storeSurfaceScroll);
}
