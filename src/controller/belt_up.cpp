/*
 * Runs a full-screen ceremony from one frame counter, beltUpWait: each update raises it, lets a
 * tap jump it forward, then runs the steps whose frame ranges hold the new value. The first frame
 * gives out the belt and builds the particles, frame 180 shows the new belt, and from frame 450
 * the picture fades and the state is reset. The update and the drawing take the figure's position
 * from one shared function, so the burst appears where the figure stands.
 */
#include "controller/belt_up.h"

#include <algorithm>
#include <cctype>

#include "common/global.h"
#include "common/helpers.h"
#include "controller/backdrop.h"
#include "controller/obj_ctrl.h"
#include "controller/screen_helpers.h"
#include "controller/transition.h"
#include "controller/world_links.h"
#include "platform/audio/audio.h"
#include "platform/gfx/renderer.h"
#include "platform/input/input.h"
#include "platform/platform.h"
#include "profile/outfits.h"
#include "profile/save_map.h"
#include "world/character_parent.h"

namespace {

constexpr double kBannerY = 360;
constexpr double kCaptionY = 560, kBeltNameY = 660;
constexpr double kBeltOnBannerScale = 0.45;

using screen::approach;
using screen::character;
using screen::gfx;
using screen::guiH;
using screen::guiW;
using screen::upper;

void makeParticles(obj_ctrl& c) {
  plat::gfx::Renderer* g = gfx();
  // Ids of -1 mean that no particles are held; without a renderer they stay so, and later steps
  // skip their particle work.
  if (!g || c.beltUpSystem >= 0) return;
  plat::gfx::Particles& p = g->particles();
  c.beltUpSystem = p.systemCreate();
  p.systemAutomaticDraw(c.beltUpSystem, false);
  c.beltUpEmitter = p.emitterCreate(c.beltUpSystem);

  c.beltUpType = p.typeCreate();
  p.typeSprite(c.beltUpType, g->sprite("spr_level_particle"), false, false, true);
  p.typeLife(c.beltUpType, 200, 240);
  p.typeDirection(c.beltUpType, 0, 360, 0, 40);
  p.typeSpeed(c.beltUpType, 5, 6, 0, 0);
  p.typeSize(c.beltUpType, 1, 1, -0.02, 0);
  p.typeAlpha3(c.beltUpType, 1, 1, 0);
  p.typeOrientation(c.beltUpType, 0, 360, 0, 0, false);

  for (auto [type, turn] : {std::pair{&c.beltUpTypeSparkle, 1.0}, std::pair{&c.beltUpTypeSparkle2, -1.0}}) {
    *type = p.typeCreate();
    p.typeSprite(*type, g->sprite("spr_spark"), false, false, true);
    p.typeLife(*type, 100, 150);
    p.typeSpeed(*type, 0, 0, 0, 0);
    p.typeSize(*type, 0, 0, 0.02, 0);
    p.typeAlpha3(*type, 1, 1, 0);
    p.typeOrientation(*type, 0, 360, turn, 0, false);
  }
}

// Frame 1: the belt is taken from the zone unless the starter named one; a belt the profile
// lacks is saved, worn and put on the character. An owned one changes nothing.
void award(obj_ctrl& c) {
  // A starter that names a belt must also fill beltUpText, since the text is looked up only
  // together with the id.
  if (c.beltUpIDNext == -1) {
    c.beltUpText = zoneAt(c.stageBeltName, c.stageNumberOn);
    c.beltUpIDNext = zoneAt(c.stageBelt, c.stageNumberOn);
  }
  bool awarded = false;
  {
    DsMap map;
    // An owned belt leaves the save as it is and keeps awarded false, so the character's belt is
    // not changed below either; the ceremony itself still runs on.
    if (!map.has(ds::beltKey(c.beltUpIDNext))) {
      map.set(ds::beltKey(c.beltUpIDNext), 1);
      map.set(ds::kBeltWearing, c.beltUpIDNext);
      map.save();
      awarded = true;
    }
  }
  if (obj_character_parent* ch = character()) {
    // Read before the character gets the new belt, so the figure keeps the old one until reveal
    // swaps it.
    c.beltUpBelt = ch->beltID;
    if (awarded) ch->beltID = c.beltUpIDNext;
  }
  makeParticles(c);
}

// The offset is a random walk held within 20 pixels either way. An intensity below 1 floors to a
// step of 0, so the first frames of the build-up do not move the figure; 7.4 gives whole steps
// from -7 to 7.
void shake(obj_ctrl& c) {
  plat::Random& rng = plat::rt().rng;
  const long k = static_cast<long>(std::floor(c.beltUpShakeIntensity));
  c.beltUpShakeX = std::clamp(c.beltUpShakeX + static_cast<double>(rng.irandomRange(-k, k)), -20.0, 20.0);
  c.beltUpShakeY = std::clamp(c.beltUpShakeY + static_cast<double>(rng.irandomRange(-k, k)), -20.0, 20.0);
}

void reveal(obj_ctrl& c) {
  plat::gfx::Renderer* g = gfx();
  if (g && c.beltUpSystem >= 0) {
    double fx, fy;
    scr_belt_up_figure(c, fx, fy);
    plat::gfx::Particles& p = g->particles();
    // A band across the figure's upper part.
    p.emitterRegion(c.beltUpSystem, c.beltUpEmitter, fx - 160, fx + 160, fy - 260, fy - 60,
                    plat::gfx::EmitterShape::Rectangle, plat::gfx::Distribution::Gaussian);
    p.emitterBurst(c.beltUpSystem, c.beltUpEmitter, c.beltUpType, 80);
  }
  if (plat::audio::Audio* a = plat::sys().audio) a->play("snd_new_belt", 90, false);
  c.beltUpBelt = c.beltUpIDNext;
}

}  // namespace

// On a screen 1080 wide a slide of 1 puts the centre at -540, 0 at 540 and 2 at -1620, so the
// figure enters from the left and leaves the same way.
void scr_belt_up_figure(const obj_ctrl& c, double& x, double& y) {
  x = guiW() / 2 - guiW() * c.beltUpSlideIn + c.beltUpShakeX;
  y = guiH() - 560 + c.beltUpShakeY;
}

void scr_belt_up_release_particles(obj_ctrl& c) {
  if (plat::gfx::Renderer* g = gfx()) {
    plat::gfx::Particles& p = g->particles();
    if (p.systemExists(c.beltUpSystem)) {
      p.emitterDestroyAll(c.beltUpSystem);
      p.systemDestroy(c.beltUpSystem);
    }
    for (int t : {c.beltUpType, c.beltUpTypeSparkle, c.beltUpTypeSparkle2})
      if (p.typeExists(t)) p.typeDestroy(t);
  }
  c.beltUpSystem = c.beltUpEmitter = -1;
  c.beltUpType = c.beltUpTypeSparkle = c.beltUpTypeSparkle2 = -1;
}

void scr_belt_up_init(obj_ctrl& c) {
  // Must come before the assignment, which sets the ids to -1 and would lose the handles still
  // held.
  scr_belt_up_release_particles(c);
  // Assigns just the BeltUpState base, leaving the rest of the controller alone.
  static_cast<BeltUpState&>(c) = BeltUpState{};
}

void scr_belt_up_update(obj_ctrl& c) {
  if (c.beltUpDisplay != 1) return;
  // 1-2.
  if (c.beltUpWait < 450) c.beltUpAlpha = approach(c.beltUpAlpha, 1, 0.1);
  c.beltUpWait += 1;
  // 3. A tap skips ahead to the next part.
  plat::input::Input* in = plat::sys().input;
  // Frame 1 ignores taps: a jump there would pass the n == 1 step that awards the belt.
  if (in && in->pressed(0) && c.beltUpWait > 1) {
    const int w = c.beltUpWait;
    if (w < 80) {
      c.beltUpSlideIn = 0;
      c.beltUpWait = 80;
    } else if (w < 175) {
      c.beltUpWait = 175;
    } else if (w < 400) {
      c.beltUpWait = 400;
    } else if (w < 450) {
      c.beltUpTopSlideIn = approach(c.beltUpTopSlideIn, 1, 0.1);
      c.beltUpTopTextSlideIn1 = c.beltUpTopTextSlideIn2 = 1;
      // The jump to 450 passes frame 425, so its release is done here.
      scr_belt_up_release_particles(c);
      c.beltUpSlideIn = 2;
      c.beltUpWait = 450;
    }
  }
  // Taken after the tap, so the steps of the frame landed on run at once.
  const int n = c.beltUpWait;
  // 4-10.
  if (n == 1) award(c);
  if (n >= 40 && n <= 399) c.beltUpSlideIn = approach(c.beltUpSlideIn, 0, 0.1);
  if (n >= 80 && n <= 179) {
    c.beltUpShakeIntensity += 0.2;
    shake(c);
  }
  if (n == 180) reveal(c);
  if (n >= 180) {
    if (c.beltUpFaceAnim < 100) c.beltUpFaceAnim += 1;
    c.beltUpShakeIntensity = approach(c.beltUpShakeIntensity, 0, 0.1);
    shake(c);
    if (plat::gfx::Renderer* g = gfx(); g && c.beltUpSystem >= 0) {
      plat::gfx::Particles& p = g->particles();
      p.emitterBurst(c.beltUpSystem, c.beltUpEmitter, c.beltUpTypeSparkle, -91);
      p.emitterBurst(c.beltUpSystem, c.beltUpEmitter, c.beltUpTypeSparkle2, -91);
    }
  }
  if (n >= 400) c.beltUpTopSlideIn = approach(c.beltUpTopSlideIn, 1, 0.1);
  if (n >= 405) c.beltUpTopTextSlideIn1 = approach(c.beltUpTopTextSlideIn1, 1, 0.1);
  if (n >= 415) c.beltUpTopTextSlideIn2 = approach(c.beltUpTopTextSlideIn2, 1, 0.1);
  if (n == 425) scr_belt_up_release_particles(c);
  if (n >= 425) c.beltUpSlideIn = approach(c.beltUpSlideIn, 2, 0.1);
  // 11. The fade, with the transition asked for on each of its frames.
  if (n >= 450) {
    // Starting from 1 the alpha falls to 0.0047 on the 24th frame, and the ceremony ends there.
    c.beltUpAlpha *= 0.8;
    if (c.beltUpTransition == 1) scr_transition_start(c, c.stageNumberOn + 1);
    if (c.beltUpAlpha <= 0.005) {
      // The transition flag has to be read before the reset clears it.
      if (c.beltUpTransition == 0) c.alarm[2] = 80;
      scr_belt_up_init(c);
      screen::releasePictures({"spr_beltup_banner"});
      return;
    }
  }
  // 12.
  c.beltUpSpin += 0.175;
}

void scr_belt_up_draw_gui(obj_ctrl& c) {
  plat::gfx::Renderer* g = gfx();
  // Nothing shows until the second update; by then award has filled in the belt and its name.
  if (!g || c.beltUpDisplay != 1 || c.beltUpWait <= 1) return;
  const double W = g->guiWidth();
  const plat::gfx::Colour white = plat::gfx::c_white;
  // 1.
  scr_draw_backdrop(c);
  // 2. Starburst and banner holding the belt.
  const double a = c.beltUpAlpha;
  g->drawSpriteExt(g->sprite("spr_beltup_starburst"), 0, W / 2, kBannerY, 1, 1, c.beltUpSpin, white,
                   a * (1 - c.beltUpTopSlideIn));
  const double bx = W / 2 - W * c.beltUpTopSlideIn;
  g->drawSpriteExt(g->sprite("spr_beltup_banner"), 0, bx, kBannerY, 1, 1, 0, white, a);
  const int belt = scr_return_belt(c.beltUpIDNext);
  if (belt >= 0) {
    // Half the scaled size is taken off to centre the belt on the banner: a picture 400 wide is
    // drawn 180 wide, starting 90 left of bx.
    const double s = kBeltOnBannerScale;
    g->drawSpriteExt(belt, 0, bx - g->spriteWidth(belt) * s / 2, kBannerY - g->spriteHeight(belt) * s / 2, s, s, 0,
                     white, a);
  }
  // 3. Captions.
  format(2, 2, static_cast<int>(white), global.outlineFont);
  g->drawTextExt(W / 2 - W * c.beltUpTopTextSlideIn1, kCaptionY, "NEW BELT UNLOCKED", 1, 1, 0, white, a);
  g->drawTextExt(W / 2 - W * c.beltUpTopTextSlideIn2, kBeltNameY, upper(c.beltUpText), 1.2, 1.2, 0,
                 plat::gfx::c_green, a);
  // 4. The figure, at full opacity.
  const obj_character_parent* ch = character();
  const int mask = ch ? ch->maskIDDisplay : -1;
  const int clothing = ch ? ch->clothingIDDisplay : -1;
  double fx, fy;
  scr_belt_up_figure(c, fx, fy);
  outfit::drawFigure(fx, fy, 1, 1, mask, 1, clothing, c.beltUpBelt, {c.beltUpFaceAnim});
  // 5.
  if (c.beltUpWait >= 180 && c.beltUpSystem >= 0) g->partDraw(c.beltUpSystem);
}
