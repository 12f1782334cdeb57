#pragma once
// The settings panel: over the title, or as the pause menu of a run.
class obj_ctrl;

void scr_init_settings(obj_ctrl& c);
// The panel's per-frame step while it is open (the menus' place in the update handler).
void scr_settings_update(obj_ctrl& c);
// Drawn in the screen-space pass while open.
void scr_settings_draw_gui(obj_ctrl& c);
