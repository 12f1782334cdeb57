#pragma once
// Lesson 1 (how to jump), which the tutorial guide asks for by setting
// fullScreenTutorialAnimation to 1. It runs in the two tutorial states and, when it closes,
// hands the run to the player (gameState 5).
class obj_ctrl;

// Each frame of the tutorial states while the lesson runs.
void scr_lesson_one_update(obj_ctrl& c);
