#pragma once
// The post-game level-up banner: one banner per level gained in the run, each announcing what
// that level unlocks. A shuriken flies in spinning, the banner shrinks into place, the unlock
// captions fade in under it, it holds and fades out; then the next level's banner follows.
// The post-game screen waits while one plays (displayLevelUp 1). Its counters live in
// HudBarState (controller/hud.h).
class obj_ctrl;

// The banner's step in the controller's update (after the new-zone set-up, before the
// level-up save). Stands still while the second-wind lesson shows.
void scr_level_up_banner_update(obj_ctrl& c);
// The banner in the screen-space pass, after the post-game screen.
void scr_level_up_banner_draw_gui(obj_ctrl& c);

// What a finished banner runs when the level it announced starts a full-screen lesson: lesson
// 2 once the banners have reached level 5, lesson 3 at level 10. A script reference, so the
// lessons can take it over.
using LevelUpLessonStart = void (*)(obj_ctrl& c, int lesson);
extern LevelUpLessonStart levelUpLessonStart;
void scr_level_up_lesson_start(obj_ctrl& c, int lesson);
