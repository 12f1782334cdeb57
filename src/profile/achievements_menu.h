#pragma once
// The achievements menu (six rows: stage, bar, count and prize of each achievement, opened from
// the title) and the achievement popup that drops in at the top of the screen whenever a stage
// passes, wherever the player is, and leaves by itself.
#include <array>
#include <string>

#include "controller/buttons.h"

class obj_ctrl;

inline constexpr int kAchievementRows = 6;

struct AchievementMenuState {
  int achievementMenu = 0;  // 1 while open
  double achievementMenuScale = 1;
  double achievementTextY = 0;    // the title picture's height on the layer
  ui::Button achievementMenuCancel;  // screen space
  int achievementMenuTotal = kAchievementRows;
  // Rows, in the menu's order.
  std::array<std::string, kAchievementRows> achievementName;
  std::array<double, kAchievementRows> achievementX{}, achievementY{};
  std::array<int, kAchievementRows> achievementStage{};
  std::array<double, kAchievementRows> achievementValue{}, achievementTotalValue{};
  std::array<int, kAchievementRows> achievementPrize{};    // prize picture, -1 when done
  std::array<int, kAchievementRows> achievementTopText{};  // stage-text picture
  std::array<double, kAchievementRows> achievementProgress{};  // bar fraction 0..1
  std::array<double, kAchievementRows> achievementProgressLeft{}, achievementProgressWidth{};
  int achievementTotalComplete = 0;

  // The popup.
  int achievementPopup = 0;
  int achievementPopupTopText = -1, achievementPopupPrize = -1;  // prize -1: the finished picture
  int achievementPopupPart = 0;  // 0 fade in, 1 stamp, 2 shake, 3 fade out
  double achievementPopupAlpha = 0;
  double achievementPopupCheckAnim = 2, achievementPopupCheckAnimAccel = 0, achievementPopupCheckAnimAccel2 = 0;
  double achievementPopupShake = 0, achievementPopupAddX = 0, achievementPopupAddY = 0;
};

// The create handler's part: the menu closed and placed, its rows built, the popup idle.
void scr_achievement_menu_reset(obj_ctrl& c);
// Builds the six rows from the profile (also stores the all-done belt when all six are done).
void scr_achievement_init(obj_ctrl& c);
void scr_achievement_menu_update(obj_ctrl& c);
void scr_achievement_menu_draw_gui(obj_ctrl& c);
// scr_achievement_popup_init (profile/achievements.h) opens the popup.
void scr_achievement_popup_update(obj_ctrl& c);
void scr_achievement_popup_draw_gui(obj_ctrl& c);
