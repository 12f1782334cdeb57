#pragma once
// The backdrop controller: after everything else of the world is drawn it keeps one blurred
// snapshot of the frame while any overlay is open (the overlays draw it as their background),
// and the blurred picture of the zone the transition screen introduces.
#include "platform/core/instance.h"

class obj_ctrl;

// The backdrop's pictures, kept on the controller (surface ids; -1 none).
struct BackdropState {
  int mainGaussianBack = -1;         // the blurred frame behind the open overlays
  int transitionScreenSurface = -1;  // the blurred zone behind the transition screen
};

// Placed in the room after the controller. It starts at depth 0 and moves to -9999 on its
// second frame, so from then on its end-of-draw runs after every other instance's.
class obj_application_surface_ctrl : public plat::Instance {
 public:
  void onCreate() override;
  void onAlarm(int index) override;
  void onDrawEnd() override;
};

// True while any overlay that draws the snapshot behind itself is open.
bool scr_overlay_open(const obj_ctrl& c);
// The end-of-draw work of the backdrop controller, in the controller's scope.
void scr_backdrop_draw_end(obj_ctrl& c);
// A picture the platform dropped counts as not existing.
bool scr_backdrop_exists(const obj_ctrl& c);
// Overlays draw the snapshot first, at the screen's origin shifted by x; nothing when it is
// gone.
void scr_draw_backdrop(const obj_ctrl& c, double x = 0);
// Draws the transition's blurred zone over the whole screen when it exists.
void scr_draw_transition_backdrop(const obj_ctrl& c);
// Frees the transition's picture (the transition's reset).
void scr_transition_backdrop_free(obj_ctrl& c);
// Frees both pictures (room end).
void scr_backdrop_free(obj_ctrl& c);
