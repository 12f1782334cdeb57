#pragma once
// The three full-screen lessons: overlays that slide in from the left over the blurred
// backdrop, play a fixed animation with pictures for captions and slide out to the right by
// themselves. Lesson 1 (how to jump) runs in the tutorial states with two large figures, one
// driven by the lesson and one answering the player's touches; lessons 2 (second wind) and 3
// (rainbow roll) follow the level-up banners of levels 5 and 10 in the post-game state.
//
// W and H are the screen-space layer's width and height; screen y grows downward.
class obj_ctrl;

struct LessonState {
  // Lesson 1, how to jump.
  int fullScreenTutorialAnimation = 0;  // 1 while it runs
  int fullScreenTutorialPart = 0;       // 0..13
  int fullScreenTutorialAnimIndex = 0;  // frames within a part
  double fullScreenTutorialXOffset = -1080;  // the whole overlay's slide; -W at creation
  double fullScreenTutorialHandX = 810, fullScreenTutorialHandY = 2420;  // the finger's point
  int fullScreenTutorialHandIndex = 0;  // 0 lifted, 1 pressing
  double fullScreenTutorialHandRot = 0;
  double fullScreenTutorialAlphaFlashLeft = 0, fullScreenTutorialAlphaFlashRight = 0;
  double fullScreenTutorialAlphaAnywhere = 0, fullScreenTutorialAlphaDouble = 0;
  double fullScreenTutorialAlphaLeft = 0, fullScreenTutorialAlphaRight = 0;

  // Lesson 2, second wind: a faded character leaps up into its ghost.
  int fullScreenTutorialSecondAnimation = 0;
  int fullScreenTutorialSecondPart = 0;
  double fullScreenTutorialSecondTicker = 0;  // the ghost shader's time
  int fullScreenTutorialSecondTicker2 = 0;    // frames of the two pauses
  double fullScreenTutorialSecondXOffset = -1080;
  double fullScreenTutorialSecondCharacterX = 279, fullScreenTutorialSecondCharacterY = 0;
  double fullScreenTutorialSecondCharacterXSpeed = 0, fullScreenTutorialSecondCharacterYSpeed = -50;
  double fullScreenTutorialSecondCharacterRot = 0;
  double fullScreenTutorialSecondCharacterGhostX = 425, fullScreenTutorialSecondCharacterGhostY = 0;
  double fullScreenTutorialSecondAlphaGhost = 0.5;
  double fullScreenTutorialSecondAlpha = 0.55;
  double fullScreenTutorialSecondIntensity = 1;
  int fullScreenTutorialSecondCharacterSurface = -1, fullScreenTutorialSecondCharacterSprite = -1;

  // Lesson 3, rainbow roll: two fingers press both halves and the character spins upward.
  int fullScreenTutorialThirdAnimation = 0;
  int fullScreenTutorialThirdPart = 0;
  double fullScreenTutorialThirdXOffset = -1080;
  double fullScreenTutorialThirdHand1X = 0, fullScreenTutorialThirdHand1Y = 0;
  double fullScreenTutorialThirdHand2X = 0, fullScreenTutorialThirdHand2Y = 0;
  int fullScreenTutorialThirdHand1Index = 0, fullScreenTutorialThirdHand2Index = 0;
  double fullScreenTutorialThirdLeftAlpha = 0, fullScreenTutorialThirdRightAlpha = 0;
  double fullScreenTutorialThirdCharacterX = 540, fullScreenTutorialThirdCharacterY = 0;
  double fullScreenTutorialThirdCharacterYSpeed = 60;
  double fullScreenTutorialThirdCharacterRot = 0;
  double fullScreenTutorialThirdCharacterRainbowX = 0;
  int fullScreenTutorialThirdShaderActive = 0;
  int fullScreenTutorialThirdCharacterSurface = -1, fullScreenTutorialThirdCharacterSprite = -1;
};

// The values of a freshly created controller, which depend on the screen and the room.
void scr_lessons_init(obj_ctrl& c);
// Deletes the lessons' pictures and frees their canvases (the controller's destroy and room
// end: a room restart ends a running lesson with the controller).
void scr_lessons_free(obj_ctrl& c);

// ---- lesson 1
// The tutorial guide's request: the lesson runs from where it stands (once per controller).
void scr_lesson_jump_request(obj_ctrl& c);
// Starts it over from its first part (debug aid).
void scr_lesson_jump_restart(obj_ctrl& c);
// Moves it on to its part 12, the figures' last (debug aid).
void scr_lesson_jump_skip(obj_ctrl& c);
// Each frame of the tutorial states while it runs.
void scr_lesson_jump_update(obj_ctrl& c);
// Screen-space pass, before the title's buttons.
void scr_lesson_jump_draw_gui(obj_ctrl& c);

// ---- lessons 2 and 3
void scr_lesson_second_wind_start(obj_ctrl& c);
void scr_lesson_rainbow_start(obj_ctrl& c);
// Each frame of the post-game state, before the post-game screen's own work.
void scr_lessons_post_game_update(obj_ctrl& c);
// Screen-space pass, after the settings panel: lesson 2, then lesson 3.
void scr_lessons_post_game_draw_gui(obj_ctrl& c);
