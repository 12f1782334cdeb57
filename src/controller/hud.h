#pragma once
// The in-run heads-up display: the level star and XP bar at the top left, the best and current
// height at the top right, the pause corner. It also turns new best height into XP and saves a
// level-up once the bar fills. The older HUD fields (uiAlpha, levelDisplayUI, ...) stay in
// HudState (controller/screens.h); the fields of the bar's animation live here.
#include <numbers>

class obj_ctrl;

struct HudBarState {
  // The XP bar: XP shown (at most xpMaxDisplay) and the visible part of the fill picture.
  double xpDisplayUI = 0;
  double xpDisplayUILeft = 0, xpDisplayUIWidth = 0;

  // The sliding shuriken-balance banner.
  double totalShurikenDisplayX = -1500;
  int totalShurikenPart = 0, totalShurikenTick = 0;

  // The bar's own level-up animation (phase 0 shake set-up, 1 shake, 2 drain and spin, 3 flip).
  int levelUpDisplayUIPart = 0;
  double levelUpDisplayUIShake = 0;
  double levelUpDisplayUIX = 0, levelUpDisplayUIY = 0;  // shake of the whole left group, px
  double levelUpDisplayUIAccel = 0, levelUpDisplayUIAccel2 = 0;
  double levelUpDisplayUIRot = 0, levelUpDisplayUIAccelRot = 0, levelUpDisplayUIAccelRot2 = 0;
  double levelUpDisplayUIRotSinX = std::numbers::pi / 2;
  double levelUpDisplayTextScale = 1, levelUpDisplayTextRot = 0;

  // Particle types of the two level-up systems (made on first use; -1 none) and the level
  // group whose picture the trail particles take.
  int levelUpType = -1, levelUp2Type = -1;
  int levelUpGroup = -1;

  // The post-game level-up banner.
  double displayLevelUpOffset = 800, displayLevelUpSpeed = 40, displayLevelUpRotSpeed = 18;
  double displayLevelUpRot = 0, displayLevelUpScaler = 2, displayLevelUpAlpha = 0;
  int displayLevelUpPart = 0, displayLevelUpTick = 0;
  double displayLevelUpMasterAlpha = 1;
};

// The HUD's part of the controller's update, in its order: the fade-in, best height and its
// XP, the XP bar with its level-up animation. Runs after the lava step.
void hud_update(obj_ctrl& c);
// The level-up save; runs after the new-zone set-up, in any state.
void hud_level_up_save(obj_ctrl& c);
// The HUD in the screen-space pass, before every overlay.
void hud_draw_gui(obj_ctrl& c);

// Resets of the bar's animation and of the post-game banner's counters.
void hud_level_up_top_init(obj_ctrl& c);
void hud_init_level_up_banner(obj_ctrl& c);
// Releases the particle types the HUD made (the controller's destroy handling).
void hud_free(obj_ctrl& c);

// 0 for levels 1-4, 1 for 5-9, 2 from 10: the bar fill's frame and the trail's picture.
int hud_level_group(int level);
// The trail particles' picture of a level group.
const char* hud_level_trail_picture(int group);
