#pragma once
// The post-game screen (game state 4): after the character's final death and a short delay,
// a panel with the run's height and the best height fades in with Replay, Home, Share and
// Rate, and, for a run that ended beyond the first zone, a paid retry of that zone.
#include "controller/buttons.h"

class obj_ctrl;

struct PostGameState {
  int postGameRetry = 0;     // 1 while the zone retry is offered
  int postGameRetryRan = 0;  // 1 once the offer has been made in this room
  int postGameRetryCost = 10;
  double postGameRetryY = 0;  // the retry panel's centre, screen space
  double postGameUIAlpha = 0;
  int postGameDelayMax = 80;
  int postGameDelay = 80;
  double postGameY = 0;      // the panel's centre, screen space
  int postGameSurface = -1;  // the composed panel; -1 none

  ui::Button postGameReplay, postGameHome, postGameShare, postGameRate;
  ui::Button postGameRetryButton;
};

// Every field of the screen at its start (the controller's creation).
void scr_init_post_game(obj_ctrl& c);
// The screen's per-frame work (controller update, game state 4).
void scr_post_game_update(obj_ctrl& c);
// The screen (screen-space pass).
void scr_post_game_draw_gui(obj_ctrl& c);
