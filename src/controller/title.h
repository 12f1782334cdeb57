#pragma once
// The title screen (game state 3): the pedestal scene with the character, the logo and the
// title's buttons. The store (state 2) shares the pedestal scene.
#include "controller/buttons.h"

class obj_ctrl;

// The title's buttons, badges and sign; obj_ctrl inherits them.
struct TitleState {
  double mainScreenUIAlpha = 1;
  int launchLeaderboardTimerMax = 240, launchLeaderboardTimer = 240;
  double newDisplayStoreSin = 0;
  int pregameHighscoreSurface = -1;  // the high-score sign's composed picture; -1 none
  int storeButtonClothing = 0, storeButtonMask = -1, storeButtonBelt = 0;

  ui::Button storeButton;       // room: the outfit store
  ui::Button nextLevel;         // room: Play
  ui::Button uiSettings;        // screen: the settings menu
  ui::Button uiHighscore;       // room: the leaderboard
  ui::Button uiAchievement;     // screen: the achievements menu
  ui::Button pregameHighscore;  // room: share the best height (placed by the sign's first draw)
  int pregameHighscorePlaced = 0;
  double uiDoubleShurikenX = 0, uiDoubleShurikenY = 0;  // screen: the boost badge
  double uiAchievementRot = 0;     // the achievements glow's angle
  double shareWaitingSpinner = 0;  // the spinner over a share button while a share waits
  int titleArtReleased = 0;        // 1 once the logo has faded out in play and its art went
};

// Places the title's buttons for the title view of a freshly created controller and dresses
// the store button in a random preset outfit.
void scr_init_pregame_buttons(obj_ctrl& c);

// The title's per-frame work (the controller's update handler, in every state: the parts that
// belong to state 3 check it themselves).
void scr_title_update(obj_ctrl& c);
// The pedestal scene, room space (end-of-draw pass, states 2 and 3).
void scr_title_draw_scene(obj_ctrl& c);
// The logo and the screen-space buttons (screen-space pass).
void scr_title_draw_gui(obj_ctrl& c);
// The leaderboard button, room space; the ground slab draws it in its end-of-draw pass while
// the game is in the title or store state.
void scr_title_draw_leaderboard_button(const obj_ctrl& c);

// The best-height plate (the caption over the height's digits and the foot mark) on a new
// transparent surface of its size, or -1. The title's sign and the share picture show it.
int scr_highscore_plate_compose(double best);

// Geometry of the pedestal scene, room space.
struct PedestalScene {
  double centreX = 0;  // the pedestal's centre line
  double originY = 0;  // where the pedestal's picture is drawn (its origin)
  double top = 0;      // the top of the pedestal, where the character stands
  double left = 0, right = 0;
};
PedestalScene scr_title_pedestal(const obj_ctrl& c);
// The y at which the player's character stands on the pedestal.
double scr_title_character_y(const obj_ctrl& c, double characterYScale);
