#pragma once
// The screens and overlays that the start-up and the run flow open or wait for. Each keeps its
// fields in a state struct that obj_ctrl inherits, so every field keeps its name. The scripts
// here do what the start-up and the run flow need of them; each screen's own work lives in its
// own file.
#include <string>

#include "controller/belt_up.h"
#include "controller/buttons.h"
#include "controller/lessons.h"
#include "controller/loading_screen.h"
#include "controller/postgame.h"
#include "controller/settings.h"
#include "controller/special_popups.h"
#include "controller/store.h"
#include "controller/title.h"
#include "controller/transition.h"
#include "services/leaderboard.h"

class obj_ctrl;

// The automatic frame-rate test (low-quality mode).
struct FpsTestState {
  int fpsTestActive = 0;
  int fpsTestNotify = 0;
  int fpsTestNotifyTimer = 0;
  int fpsTests = 0;
  double fpsTest = 0;
  int fpsTestTimer = 0;
};

// HUD, XP bar and the level-up banner.
struct HudState {
  double uiAlpha = 1;
  int uiCharacterInformation = 1;
  double uiCharacterAlpha = 0;
  int uiHeightInformation = 1;
  double uiHeightAlpha = 0;
  double maxHeightDisplayScale = 1;
  int tutorialText = 0;
  int levelDisplayUI = 1;
  int levelUpSystem = -1, levelUp2System = -1;  // the two level-up particle systems
  int totalShurikenDisplay = 0;  // 1 while the balance banner is out during play
};

// The special popups, and the slide speed the overlays share.
struct PopupState : SpecialPopupState {
  double overlayYSpeed = 0.8;
};

// ---- scripts of the screens, as far as the start-up and the run flow need them ----
void scr_init_total_shuriken_display(obj_ctrl& c, int hidden);
void scr_init_level_up(obj_ctrl& c);
void scr_level_up_top_init(obj_ctrl& c);
// Turns the two spinner angles (loading spinner, achievements glow) outside play; part of the
// loading screen's stretch of the controller's update.
void scr_spinner_angles(obj_ctrl& c);
// Releases the surfaces the screens hold (destroy handler).
void scr_screens_free(obj_ctrl& c);
