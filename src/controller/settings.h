#pragma once
// The settings panel: over the title, or as the pause menu of a run. Two volume sliders,
// three toggles, the close and rate buttons and, by where it opened, the cloud save and load
// buttons (outside a run) or End Run (in a run).
#include "controller/buttons.h"

class obj_ctrl;

namespace ui {
// A volume slider: the bar's centre and a box spanning the bar, taller than the handle.
struct Slider {
  double X = 0, Y = 0;
  double L = 0, T = 0, R = 0, B = 0;
  int Started = 0;  // the press began inside; the value follows the finger until release
};
// An on/off toggle: a button with its state.
struct Toggle : Button {
  int Index = 0;
};
}  // namespace ui

struct SettingsState {
  int settingsMenu = 0;
  int settingsSurface = -1, settingsSurfaceBack = -1;
  double settingsX = 0, settingsY = 0;  // top-left corner of the panel, screen space
  ui::Button settingsButton;            // close, in the panel's top-left corner
  ui::Button settingsCloudSave, settingsCloudLoad, settingsRate, settingsEndRun;
  ui::Toggle settingsAnalyticsOn, settingsNotifications, settingsPerformance;
  ui::Slider settingsSoundFX, settingsMusic;
};

// Resets and lays out every control and reads the options (both gains applied at once).
void scr_init_settings(obj_ctrl& c);
// The panel's per-frame step while it is open (the menus' place in the update handler).
void scr_settings_update(obj_ctrl& c);
// Drawn in the screen-space pass while open.
void scr_settings_draw_gui(obj_ctrl& c);
// True while an overlay drawn above the panel shows: the panel's controls then do nothing.
bool scr_settings_covered(const obj_ctrl& c);
