#include "controller/lesson_one.h"

#include "controller/obj_ctrl.h"

void scr_lesson_one_update(obj_ctrl& c) {
  if (c.gameState != 5 && c.gameState != 6) return;
  if (c.fullScreenTutorialAnimation != 1) return;
  // TODO(lesson 1): the lesson's slide-in, finger, captions and figures. Until they exist the
  // lesson closes as soon as it is asked for, so the guide's part 2 goes on.
  c.fullScreenTutorialPart = 13;
  c.fullScreenTutorialAnimation = 0;
  c.gameState = 5;
}
