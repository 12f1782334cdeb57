/*
 * Steps one banner at a time through the parts of displayLevelUpPart, and on its end counts
 * preRunLevelDisplay up towards levelDisplay, so a run that gained three levels plays three
 * banners in a row. The update moves the counters and the draw pass only reads them. Each part
 * sets its end value exactly before handing over to the next. Lessons are started through the
 * levelUpLessonStart pointer, which can be replaced.
 */
#include "controller/levelup_banner.h"

#include <algorithm>
#include <string>

#include "common/sprite_info.h"
#include "controller/obj_ctrl.h"
#include "controller/screens.h"
#include "platform/audio/audio.h"
#include "platform/gfx/renderer.h"
#include "platform/platform.h"

LevelUpLessonStart levelUpLessonStart = scr_level_up_lesson_start;

namespace {

constexpr int kHoldFrames = 175;
constexpr double kFade = 0.05;
constexpr int kSoundPriority = 60;
constexpr double kCaptionGap = 10;

// One banner has ended: count its level and start the lesson or the next banner it leads to.
void finish(obj_ctrl& c) {
  // The count goes up before the tests, so they see the level just announced. From 4 with
  // levelDisplay 6, it becomes 5, lesson 2 is asked for and displayLevelUp returns to 1; the next
  // banner then waits for that lesson's flag to clear.
  scr_init_level_up(c);
  c.displayLevelUp = 0;
  c.preRunLevelDisplay += 1;
  if (c.preRunLevelDisplay == 5) levelUpLessonStart(c, 2);
  if (c.preRunLevelDisplay == 10) levelUpLessonStart(c, 3);
  if (c.preRunLevelDisplay < c.levelDisplay) c.displayLevelUp = 1;
}

}  // namespace

void scr_level_up_lesson_start(obj_ctrl& c, int lesson) {
  if (lesson == 2) scr_lesson_second_wind_start(c);
  if (lesson == 3) scr_lesson_rainbow_start(c);
}

void scr_level_up_banner_update(obj_ctrl& c) {
  if (c.displayLevelUp != 1 || c.fullScreenTutorialSecondAnimation == 1) return;
  switch (c.displayLevelUpPart) {
    case 0:  // the shuriken flies in, spinning
      c.displayLevelUpOffset -= c.displayLevelUpSpeed;
      c.displayLevelUpRot += c.displayLevelUpRotSpeed;
      if (c.displayLevelUpOffset < 0) {
        c.displayLevelUpOffset = 0;
        c.displayLevelUpRot = 0;
        c.displayLevelUpPart = 1;
      }
      break;
    case 1:  // the banner shrinks into place
      c.displayLevelUpScaler -= kFade;
      // Repeated steps of 0.05 need not land exactly on 1 in floating point, hence the small
      // tolerance and the exact value set after it.
      if (c.displayLevelUpScaler <= 1 + 1e-9) {
        c.displayLevelUpScaler = 1;
        c.displayLevelUpPart = 2;
      }
      break;
    case 2:
      c.displayLevelUpAlpha = std::min(c.displayLevelUpAlpha + kFade, 1.0);
      if (c.displayLevelUpAlpha >= 1 - 1e-9) {
        c.displayLevelUpAlpha = 1;
        if (plat::audio::Audio* a = plat::sys().audio) a->play("snd_level_up_banner", kSoundPriority, false);
        c.displayLevelUpPart = 3;
      }
      break;
    case 3:  // hold
      if (++c.displayLevelUpTick > kHoldFrames) c.displayLevelUpPart = 4;
      break;
    default:  // fade out
      c.displayLevelUpMasterAlpha -= kFade;
      if (c.displayLevelUpMasterAlpha <= 1e-9) finish(c);
      break;
  }
}

void scr_level_up_banner_draw_gui(obj_ctrl& c) {
  plat::gfx::Renderer* g = plat::sys().gfx;
  if (!g || c.displayLevelUp != 1) return;
  const plat::gfx::Colour white = plat::gfx::c_white;
  const double cx = g->guiWidth() / 2.0, cy = g->guiHeight() / 2.0 - 200;
  const double master = std::max(c.displayLevelUpMasterAlpha, 0.0);
  // The scale doubles as the fade-in: scale 2 gives 0, 1.5 gives half and 1 gives the full master
  // alpha.
  const double shown = std::clamp(master * (2 - c.displayLevelUpScaler), 0.0, 1.0);

  const double o = c.displayLevelUpOffset;
  g->drawSpriteExt(g->sprite("spr_level_up_shuriken"), 0, cx + o, cy + o, 1, 1,
                   c.displayLevelUpRot, white, master);
  const double s = c.displayLevelUpScaler;
  g->drawSpriteExt(g->sprite("spr_level_up_banner"), 0, cx, cy, s, s, 0, white, shown);

  // The level this banner announces is the one after the last banner shown.
  const int level = c.preRunLevelDisplay + 1;
  // From here y is the top edge of the next caption. Adding yorig when drawing cancels the
  // picture's own origin, and an unknown name is skipped without leaving a gap.
  double y = cy + sprites::height("spr_level_up_banner") / 2 + kCaptionGap;
  for (int k = 0; k < levelUnlockCount(c, level); ++k) {
    const std::string name = levelUnlockAt(c, level, k);
    const auto* info = sprites::info(name.c_str());
    if (!info) continue;
    g->drawSpriteExt(g->sprite(name), 0, cx, y + info->yorig, 1, 1, 0, white, shown);
    y += info->height + kCaptionGap;
  }
}
