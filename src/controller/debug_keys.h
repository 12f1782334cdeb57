#pragma once
// One-press keyboard commands for trying things out, only in the platform's debug mode. The
// controller's update runs them first each frame: the last key pressed is examined and
// cleared, so each press acts once. The pointer is touch 0's room position. Keys that act on
// the player's character do nothing without one.
#include "platform/core/async.h"

class obj_ctrl;

// The window-size dialogs of key W (-1: none asked).
struct DebugKeysState {
  int debugWidthDialog = -1, debugHeightDialog = -1;
  int debugWidthAnswer = -1;  // a usable width answered, or -1
};

// The caption of key R's tape.
inline constexpr const char* kDebugTapeCaption = "Debug Tape!";

void scr_debug_keys_update(obj_ctrl& c);
// The answers of key W's dialogs; true when the event was one of them.
bool scr_debug_keys_async(obj_ctrl& c, const plat::AsyncEvent& event);
// A dialog's answer as a window side: a whole number from 1 to `most`, else -1.
int scr_debug_window_side(const plat::json& data, int most);
