#pragma once
// The transition screen: a full-screen "NOW ENTERING" card for a zone over a blurred picture
// of it, during which the zone index advances; and the new-zone set-up that follows in the
// frame it ends.
#include <string>

class obj_ctrl;

struct TransitionState {
  int transitionScreen = 0;   // 1 while the screen shows
  int transitionRestart = 0;  // 1: a zone retry, which keeps the zone and its music
  int transitionScreenWait = 0;
  double transitionScreenTopTextSlideIn1 = -500, transitionScreenTopTextSlideIn2 = -500;
  int transitionScreenCharacterSprite = -1;  // the character's picture, made on the first drawn frame
  double transitionScreenCharacterOffsetY = 1920;
  double transitionScreenCharacterRot = 0;
  // Set by the starter and kept by the reset.
  int transitionStage = 0;
  std::string transitionName, transitionRange;
  int transitionColor = 0xFFFFFF;
};

// "<previous zone's top>-<this zone's top>" in feet, as the screen shows a zone's range.
std::string scr_zone_range_text(const obj_ctrl& c, int zone);
// Asks for the transition screen introducing zone (its stage, name, colour and range).
void scr_transition_start(obj_ctrl& c, int zone);
// Resets the screen (the create handler and its end); frees its two pictures.
void scr_transition_init(obj_ctrl& c);
// The screen's step, each update while it shows and no ceremony runs.
void scr_transition_update(obj_ctrl& c);
// Its screen-space drawing.
void scr_transition_draw_gui(obj_ctrl& c);
// The new-zone set-up, each update once the zone index has moved past the zone set up.
void scr_new_zone_update(obj_ctrl& c);
