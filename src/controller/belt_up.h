#pragma once
// The belt-up ceremony: a full-screen overlay that awards the zone's belt (or the tutorial's),
// shows the character receiving it and, at its end, either hands play back or asks for the
// transition screen into the next zone.
#include <string>

class obj_ctrl;

struct BeltUpState {
  int beltUpDisplay = 0;     // 1 while the ceremony runs
  int beltUpTransition = 0;  // 1: the transition screen follows
  int beltUpIDNext = -1;     // belt awarded; -1 takes the zone's at the first frame
  std::string beltUpText;    // belt name shown
  int beltUpWait = 0;        // frame counter
  double beltUpAlpha = 0;
  double beltUpSlideIn = 1;  // figure: 1 one width left, 0 centred, 2 two widths left
  double beltUpTopSlideIn = 0, beltUpTopTextSlideIn1 = 0, beltUpTopTextSlideIn2 = 0;
  double beltUpShakeIntensity = 0, beltUpShakeX = 0, beltUpShakeY = 0;
  int beltUpBelt = -1;  // belt drawn on the figure: the old one until the reveal
  double beltUpFaceAnim = 0;
  double beltUpSpin = 0;
  // The ceremony's particles, held from its first frame until frame 425 or a late tap.
  int beltUpSystem = -1, beltUpEmitter = -1;
  int beltUpType = -1, beltUpTypeSparkle = -1, beltUpTypeSparkle2 = -1;
};

// Resets the ceremony (the create handler and the ceremony's end). Releases its particles.
void scr_belt_up_init(obj_ctrl& c);
// The ceremony's step, each update while beltUpDisplay is 1.
void scr_belt_up_update(obj_ctrl& c);
// Its screen-space drawing.
void scr_belt_up_draw_gui(obj_ctrl& c);
// Releases the particle system and types while they are held.
void scr_belt_up_release_particles(obj_ctrl& c);
// Where the figure stands on the screen (its centre), with its slide and shake.
void scr_belt_up_figure(const obj_ctrl& c, double& x, double& y);
