/*
 * Forwards the frame to scr_lesson_jump_update, which tests state and flag itself.
 */
#include "controller/lesson_one.h"

#include "controller/lessons.h"

void scr_lesson_one_update(obj_ctrl& c) { scr_lesson_jump_update(c); }
