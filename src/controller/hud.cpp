/*
 * Keeps the controller's level and XP beside the values on screen and eases the second towards the
 * first, one step per update. hud_update turns a new best height into xpDisplay, then lets
 * xpDisplayUI and the fill's geometry follow it. Once the shown bar is full, hud_level_up_save
 * writes the gain to the profile and moves levelDisplay on; the gap this leaves to levelDisplayUI
 * is what starts the level-up animation. hud_draw_gui reads these fields and changes none of them,
 * so the pace of the animations depends on the updates alone.
 */
#include "controller/hud.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/global.h"
#include "common/helpers.h"
#include "common/sprite_info.h"
#include "controller/obj_ctrl.h"
#include "platform/audio/audio.h"
#include "platform/gfx/renderer.h"
#include "platform/platform.h"
#include "platform/services/analytics.h"
#include "profile/progression.h"
#include "profile/save_map.h"

namespace {

constexpr double kPi = std::numbers::pi;
// The left group's anchors, screen px: the fill's top-left corner and the star's centre.
constexpr double kFillX = 96, kFillY = 65;
constexpr double kStarX = 85, kStarY = 85;
// The balance banner: where it rests, where it hides, its ease and its hold during play.
constexpr double kBannerShownX = 50, kBannerHiddenX = -1500, kBannerEase = 0.085;
constexpr int kBannerHoldFrames = 4 * 60;

// Counting and the bar go on in state 4, so a count or level-up begun late in a run can still
// finish there.
bool hudActive(const obj_ctrl& c) { return c.gameState == 0 || c.gameState == 4; }

double fillWidth() { return sprites::width("spr_level_bar_filler"); }
double fillHeight() { return sprites::height("spr_level_bar_filler"); }

long long wholeFeet(double v) { return static_cast<long long>(std::floor(v)); }

// The two particle types are made once per controller, on the first frame that may need them.
void ensureParticleTypes(obj_ctrl& c) {
  plat::gfx::Renderer* g = plat::sys().gfx;
  // Both types are made together, so the first handle stands for the pair. Without a renderer it
  // stays -1 and the next update tries again.
  if (!g || c.levelUpType >= 0) return;
  plat::gfx::Particles& p = g->particles();
  // Drawn by hand inside the HUD, never among the world's instances.
  for (int sys : {c.levelUpSystem, c.levelUp2System})
    if (p.systemExists(sys)) p.systemAutomaticDraw(sys, false);

  c.levelUpType = p.typeCreate();
  c.levelUpGroup = hud_level_group(c.levelDisplayUI);
  p.typeSprite(c.levelUpType, g->sprite(hud_level_trail_picture(c.levelUpGroup)), false, false, true);
  p.typeLife(c.levelUpType, 100, 140);
  p.typeDirection(c.levelUpType, 0, 0, 0, 40);
  p.typeSpeed(c.levelUpType, 2, 3, 0, 0);
  p.typeSize(c.levelUpType, 1, 1, -0.02, 0);
  p.typeAlpha3(c.levelUpType, 1, 1, 0);
  p.typeOrientation(c.levelUpType, 0, 360, 0, 0, false);

  c.levelUp2Type = p.typeCreate();
  p.typeSprite(c.levelUp2Type, g->sprite("spr_beltup_starburst"), false, false, true);
  p.typeLife(c.levelUp2Type, 75, 100);
  p.typeDirection(c.levelUp2Type, 0, 360, 0, 40);
  p.typeSpeed(c.levelUp2Type, 8, 10, -0.15, 0);
  // The star starts at size 0 and gains 0.01 a step, so a life of 75 to 100 steps ends at a size
  // of 0.75 to 1.
  p.typeSize(c.levelUp2Type, 0, 0, 0.01, 0);
  p.typeAlpha3(c.levelUp2Type, 1, 1, 0);
  p.typeOrientation(c.levelUp2Type, 0, 360, 0, 0, false);
}

// The trail's picture follows the level group the bar's number shows.
void setTrailGroup(obj_ctrl& c, int group) {
  if (group == c.levelUpGroup) return;
  // Noted even when no type exists yet: ensureParticleTypes picks its picture from levelDisplayUI,
  // so a type made later matches too.
  c.levelUpGroup = group;
  plat::gfx::Renderer* g = plat::sys().gfx;
  if (g && c.levelUpType >= 0)
    g->particles().typeSprite(c.levelUpType, g->sprite(hud_level_trail_picture(group)), false, false, true);
}

void createParticles(int sys, double x, double y, int type, int n) {
  plat::gfx::Renderer* g = plat::sys().gfx;
  // With no type or no system the particles are dropped, not kept for a later frame.
  if (!g || type < 0 || !g->particles().systemExists(sys)) return;
  g->particles().create(sys, x, y, type, n);
}

void fadeIn(obj_ctrl& c) {
  if (c.gameState != 0) return;
  // A step of 0.05 takes each factor from 0 to 1 in about 20 frames.
  c.uiAlpha = std::min(c.uiAlpha + 0.05, 1.0);
  c.uiHeightAlpha = std::min(c.uiHeightAlpha + 0.05, 1.0);
  c.uiCharacterAlpha = std::min(c.uiCharacterAlpha + 0.05, 1.0);
}

// The shuriken balance slides in under the level bar, holds, and slides out again during
// play; in the post-game state it slides in and stays.
void balanceBanner(obj_ctrl& c) {
  if (c.totalShurikenDisplay != 1 && c.gameState != 4) return;
  switch (c.totalShurikenPart) {
    case 0:
      // Each frame covers 8.5 % of what is left. The 1550 px from the hidden to the resting place
      // take 117 frames to come within 0.05, where the snap ends an approach that would otherwise
      // go on.
      c.totalShurikenDisplayX += (kBannerShownX - c.totalShurikenDisplayX) * kBannerEase;
      if (std::abs(kBannerShownX - c.totalShurikenDisplayX) < 0.05) {
        c.totalShurikenDisplayX = kBannerShownX;
        c.totalShurikenPart = 1;
      }
      break;
    case 1:
      ++c.totalShurikenTick;
      // The tick also runs in state 4, but only state 0 acts on it; a banner resting there stays.
      if (c.gameState == 0 && c.totalShurikenTick > kBannerHoldFrames) c.totalShurikenPart = 2;
      break;
    default:
      c.totalShurikenDisplayX += (kBannerHiddenX - c.totalShurikenDisplayX) * kBannerEase;
      if (std::abs(kBannerHiddenX - c.totalShurikenDisplayX) < 0.05) scr_init_total_shuriken_display(c, 1);
      break;
  }
}

void bestHeight(obj_ctrl& c) {
  if (!hudActive(c)) return;
  // A best height only grows: a shown number above it (set from outside) is left alone
  // rather than counted down, and it holds back neither the scale nor the lava's stagnation.
  if (wholeFeet(c.maxHeight) <= wholeFeet(c.maxHeightDisplay)) {
    c.maxHeightDisplayScale = std::max(c.maxHeightDisplayScale - 0.1, 1.0);
    return;
  }
  // Reached while the shown number is at least a whole foot mark behind, so a new best keeps the
  // stagnation clock at 0 until the count has caught up.
  c.stagnationTime = 0;
  if (c.maxHeightDisplayScale < 1.5) {
    // The number swells first and only then starts to count up.
    c.maxHeightDisplayScale = std::min(c.maxHeightDisplayScale + 0.1, 1.5);
    return;
  }
  // Each step closes 20 % of the gap and pays 0.15 XP a foot. From 100 to 110 the first step shows
  // 102 and adds 0.3 XP; the whole climb pays about 1.5.
  const double step = (c.maxHeight - c.maxHeightDisplay) * 0.2;
  c.xpDisplay += 0.15 * step;
  c.maxHeightDisplay += step;
  // Without the snap a best of exactly 110 would go on reading 109, because the shown value is
  // rounded down.
  if (std::abs(c.maxHeight - c.maxHeightDisplay) < 0.05) c.maxHeightDisplay = c.maxHeight;
}

// The cap below also makes xpDisplayUI equal xpMaxDisplay exactly, which is the full bar that
// hud_level_up_save waits for.
void barNormal(obj_ctrl& c) {
  if (c.xpDisplayUI != c.xpDisplay) {
    c.xpDisplayUI += (c.xpDisplay - c.xpDisplayUI) * 0.05;
    if (std::abs(c.xpDisplay - c.xpDisplayUI) < 0.05) c.xpDisplayUI = c.xpDisplay;
    // At the top level xpDisplay grows past the requirement; the bar stays full.
    c.xpDisplayUI = std::min(c.xpDisplayUI, c.xpMaxDisplay);
  }
  const double f = c.xpMaxDisplay > 0 ? std::clamp(c.xpDisplayUI / c.xpMaxDisplay, 0.0, 1.0) : 0.0;
  // The visible part is cut from the picture's right end and drawn at a fixed left edge, so the
  // picture slides in as it fills. With a 200 px picture and a quarter of the XP, the cut starts
  // at 150 and is 50 wide.
  c.xpDisplayUILeft = fillWidth() * (1 - f);
  c.xpDisplayUIWidth = fillWidth() * f;
}

void barLevelUp(obj_ctrl& c) {
  plat::Random& rng = plat::rt().rng;
  switch (c.levelUpDisplayUIPart) {
    case 0:
      c.levelUpDisplayUIShake = 15;
      c.levelUpDisplayUIPart = 1;
      break;
    case 1: {
      // The range is rounded to whole pixels. From 15 it falls by 5 % a frame, so it is 0 after 67
      // frames and the offsets merely die down until the phase ends after 112.
      const long s = std::lround(c.levelUpDisplayUIShake);
      c.levelUpDisplayUIX = std::clamp(c.levelUpDisplayUIX + rng.irandomRange(-s, s), -20.0, 20.0);
      c.levelUpDisplayUIY = std::clamp(c.levelUpDisplayUIY + rng.irandomRange(-s, s), -20.0, 20.0);
      c.levelUpDisplayUIShake *= 0.95;
      c.levelUpDisplayUIX *= 0.9;
      c.levelUpDisplayUIY *= 0.9;
      if (c.levelUpDisplayUIShake < 0.05) c.levelUpDisplayUIPart = 2;
      break;
    }
    case 2: {
      c.levelUpDisplayUIX *= 0.9;
      c.levelUpDisplayUIY *= 0.9;
      // The step itself grows, so the drain starts slowly: the sum 0.00025 * n * (n + 1) / 2
      // reaches 1 on frame 89.
      if (c.levelUpDisplayUIAccel < 1) {
        c.levelUpDisplayUIAccel2 += 0.00025;
        c.levelUpDisplayUIAccel += c.levelUpDisplayUIAccel2;
      }
      c.xpDisplayUI -= c.levelUpDisplayUIAccel;
      if (c.levelUpDisplayUIRot < 360) {
        c.levelUpDisplayUIAccelRot2 += 0.0029;
        c.levelUpDisplayUIAccelRot += c.levelUpDisplayUIAccelRot2;
        c.levelUpDisplayUIRot += c.levelUpDisplayUIAccelRot;
        // The number gets the small rate, not the star's speed, so it tilts by about 12 degrees
        // while the star makes its full turn.
        c.levelUpDisplayTextRot += c.levelUpDisplayUIAccelRot2;
      }
      c.levelUpDisplayTextScale += (1.2 - c.levelUpDisplayTextScale) * 0.05;
      c.levelUpDisplayUIAccel = std::min(c.levelUpDisplayUIAccel, 1.0);
      // The fill empties from the right while its picture slides left.
      c.xpDisplayUILeft = fillWidth() * c.levelUpDisplayUIAccel;
      c.xpDisplayUIWidth = fillWidth() * (1 - c.levelUpDisplayUIAccel);
      createParticles(c.levelUpSystem, kFillX + c.levelUpDisplayUIX + c.xpDisplayUIWidth,
                      kFillY + c.levelUpDisplayUIY + rng.irandomRange(-10, 10) + fillHeight() / 2,
                      c.levelUpType, 1);
      // Drain and turn have separate rates and end near frames 89 and 90; both must be done before
      // the flip.
      if (c.levelUpDisplayUIAccel >= 1 && c.levelUpDisplayUIRot >= 360) {
        // barNormal then fills the new level's bar from empty.
        c.xpDisplayUI = 0;
        c.levelUpDisplayUIRot = 0;
        c.levelUpDisplayUIPart = 3;
      }
      break;
    }
    default:
      // The number flips over to the new level; the small slack keeps float sums from
      // costing a sixteenth step.
      if (c.levelUpDisplayUIRotSinX < 1.5 * kPi - 1e-9) {
        c.levelDisplayUI = c.levelDisplay;
        setTrailGroup(c, hud_level_group(c.levelDisplayUI));
        c.levelUpDisplayUIRotSinX += kPi / 15;
        // Over fifteen steps the scale runs from about -1.17 through 0 to 1.2. It is negative on
        // both axes at first, which shows the number turned half round.
        c.levelUpDisplayTextScale = 1.2 * std::sin(c.levelUpDisplayUIRotSinX + kPi);
        c.levelUpDisplayTextRot += (360 - c.levelUpDisplayTextRot) * 0.2;
      } else {
        if (plat::audio::Audio* a = plat::sys().audio) a->play("snd_ingame_level_up", 60, false);
        createParticles(c.levelUp2System, kStarX + c.levelUpDisplayUIX, kStarY + c.levelUpDisplayUIY,
                        c.levelUp2Type, 45);
        hud_level_up_top_init(c);
      }
      break;
  }
}

void xpBar(obj_ctrl& c) {
  if (!hudActive(c)) return;
  // The flip's first step already makes the two levels equal, so phase 3 must be tested as well or
  // the flip would stop after one frame.
  if (c.levelDisplayUI == c.levelDisplay && c.levelUpDisplayUIPart != 3)
    barNormal(c);
  else
    barLevelUp(c);
}

// Right-aligned feet with the "ft" picture after them; x is the right end of the picture.
void drawFeet(plat::gfx::Renderer& g, double right, double y, double feet, double scale, double alpha) {
  const int ft = g.sprite("spr_ft");
  const double ftW = sprites::width("spr_ft") * scale;
  g.drawTextTransformed(right - ftW, y, std::to_string(wholeFeet(feet)), scale, scale, 0);
  g.drawSpriteExt(ft, 0, right - ftW, y, scale, scale, 0, plat::gfx::c_white, alpha);
}

}  // namespace

int hud_level_group(int level) { return level < 5 ? 0 : level < 10 ? 1 : 2; }

const char* hud_level_trail_picture(int group) {
  static const char* const kPictures[] = {"spr_level_particle", "spr_level_particle_5", "spr_level_particle_10"};
  // The clamp lets the unset group -1 take the first picture.
  return kPictures[std::clamp(group, 0, 2)];
}

// Puts the animation back to phase 0 and leaves both levels alone. If levelDisplay has moved on
// again by then, xpBar starts another round.
void hud_level_up_top_init(obj_ctrl& c) {
  c.levelUpDisplayUIPart = 0;
  c.levelUpDisplayUIShake = 0;
  c.levelUpDisplayUIX = c.levelUpDisplayUIY = 0;
  c.levelUpDisplayUIAccel = c.levelUpDisplayUIAccel2 = 0;
  c.levelUpDisplayUIRot = c.levelUpDisplayUIAccelRot = c.levelUpDisplayUIAccelRot2 = 0;
  c.levelUpDisplayUIRotSinX = kPi / 2;
  c.levelUpDisplayTextScale = 1;
  c.levelUpDisplayTextRot = 0;
}

void hud_init_level_up_banner(obj_ctrl& c) {
  c.displayLevelUpOffset = 800;
  c.displayLevelUpSpeed = 40;
  // 800 px at 40 a frame take 20 frames, so 18 degrees a frame make one full turn on the way.
  c.displayLevelUpRotSpeed = 360 / (800 / 40.0);
  c.displayLevelUpRot = 0;
  c.displayLevelUpScaler = 2;
  c.displayLevelUpAlpha = 0;
  c.displayLevelUpPart = 0;
  c.displayLevelUpTick = 0;
  c.displayLevelUpMasterAlpha = 1;
}

void hud_free(obj_ctrl& c) {
  if (plat::gfx::Renderer* g = plat::sys().gfx) {
    for (int* t : {&c.levelUpType, &c.levelUp2Type})
      if (*t >= 0) g->particles().typeDestroy(*t);
  }
  // With -1 back in place, a later hud_update makes the types anew.
  c.levelUpType = c.levelUp2Type = -1;
}

void hud_update(obj_ctrl& c) {
  ensureParticleTypes(c);
  fadeIn(c);
  balanceBanner(c);
  // Best height comes before the bar so that XP earned this frame is eased towards in the same
  // frame.
  bestHeight(c);
  xpBar(c);
}

void hud_level_up_save(obj_ctrl& c) {
  if (c.xpDisplayUI < c.xpMaxDisplay || c.levelDisplay >= c.maxLevel) return;
  DsMap map;
  // A profile that cannot be read must not replace the level and XP the controller holds.
  if (!map.loaded()) return;
  const double x = c.xpDisplay;
  // The requirement is that of the stored level, not the shown one; if they differ, the stored
  // level decides and levelDisplay follows it.
  const double level = map.check(ds::kLevel, ds::kLevelDefault);
  const double need = scr_return_level_xp(level);
  const bool levelled = x >= need;
  if (levelled) {
    map.set(ds::kLevel, map.has(ds::kLevel) ? level + 1 : 2);
    // One level is taken per call and the rest is kept: 130 XP against a need of 100 stores 30. A
    // rest that fills the next bar brings another call here.
    map.set(ds::kXp, x - need);
    map.save();
  }
  const int newLevel = map.checkInt(ds::kLevel, 1, 1, ds::kLevelMax);
  if (levelled && c.gameState == 4 && c.preRunLevelDisplay < newLevel) {
    hud_init_level_up_banner(c);
    c.displayLevelUp = 1;
  }
  // Without a level gained the run's XP is not in the profile yet: keep it.
  if (levelled) c.xpDisplay = map.check(ds::kXp, ds::kXpDefault);
  c.diamondKnown = map.has(ds::kDiamond);
  c.diamondDisplay = map.check(ds::kDiamond, ds::kDiamondDefault);
  c.xpMaxDisplay = scr_return_level_xp(newLevel);
  // levelDisplayUI is left behind on purpose: the difference makes xpBar play the level-up.
  c.levelDisplay = newLevel;
  if (levelled)
    if (plat::services::Analytics* a = plat::sys().analytics) a->event("LevelUp", std::to_string(newLevel));
}

void hud_draw_gui(obj_ctrl& c) {
  plat::gfx::Renderer* g = plat::sys().gfx;
  if (!g) return;
  const double ox = c.levelUpDisplayUIX, oy = c.levelUpDisplayUIY;
  const plat::gfx::Colour white = plat::gfx::c_white;
  const double gw = g->guiWidth();

  // Left group: balance, rainbow meter, level bar, particles, fill, star, cap, pause corner.
  const double leftA = c.uiAlpha * c.uiCharacterAlpha;
  // Text takes its alpha from this setting, while the sprites are handed theirs directly.
  g->setAlpha(leftA);
  const double barX = kFillX - 10 + ox, barY = kFillY + fillHeight() / 2 + oy;
  const double barW = sprites::width("spr_level_bar");
  if (c.totalShurikenDisplay == 1 || c.gameState == 4) {
    const double by = barY + 150;
    const double bx = c.totalShurikenDisplayX;
    g->drawSpriteExt(g->sprite("spr_diamond_shuriken"), 0, bx + 48, by, 1, 1, 0, white, leftA);
    format(1, 2, white, global.outlineFontBlackNumbers);
    const double balance = c.diamondKnown ? c.diamondDisplay : 0;
    g->drawText(bx + 110, by, std::to_string(scr_ds_int(balance, 0, 0, ds::kCountMax)));
  }
  // Tests the shown level, so the meter appears with the flip to 10, not at the save.
  if (c.levelDisplayUI > 9) {
    const double ry = barY + 70;
    g->drawSpriteExt(g->sprite("spr_level_bar_rainbow_under"), 0, barX, ry, 1, 1, 0, white, leftA);
    const double rh = sprites::height("spr_level_bar_rainbow_filler");
    if (c.rainbowDisplayWidth > 0)
      g->drawSpritePartExt(g->sprite("spr_level_bar_rainbow_filler"), 0, c.rainbowDisplayLeft, 0,
                           c.rainbowDisplayWidth, rh, barX + 10, ry - rh / 2, 1, 1, white, leftA);
    g->drawSpriteExt(g->sprite("spr_level_bar_rainbow_ticks"), 0, barX, ry, 1, 1, 0, white, leftA);
  }
  g->drawSpriteExt(g->sprite("spr_level_bar"), 0, barX, barY, 1, 1, 0, white, leftA);
  // Drawn after the bar's frame and before the fill and the star, so both cover the particles.
  g->partDraw(c.levelUpSystem);
  g->partDraw(c.levelUp2System);
  if (c.xpDisplayUIWidth > 0)
    g->drawSpritePartExt(g->sprite("spr_level_bar_filler"), hud_level_group(c.levelDisplayUI),
                         c.xpDisplayUILeft, 0, c.xpDisplayUIWidth, fillHeight(), kFillX + ox, kFillY + oy, 1,
                         1, white, leftA);
  g->drawSpriteExt(g->sprite("spr_level_star"), 0, kStarX + ox, kStarY + oy, 1, 1, c.levelUpDisplayUIRot, white,
                   leftA);
  g->drawSpriteExt(g->sprite("spr_level_bar_cap"), 0, barX + barW, barY, 1, 1, 0, white, leftA);
  {
    const double pw = sprites::width("spr_top_ui_pause"), ph = sprites::height("spr_top_ui_pause");
    g->drawSpriteExt(g->sprite("spr_top_ui_pause"), 0, gw - pw / 2 - 20, ph / 2 + 20, 1, 1, 0, white, leftA);
  }

  // Right group and the level number.
  const double rightA = c.uiAlpha * c.uiHeightAlpha;
  g->setAlpha(rightA);
  format(3, 2, white, global.outlineFont);
  const double right = gw - 40;
  // The swell of the count-up takes the scale from 0.6 to at most 0.9.
  drawFeet(*g, right + c.heightDisplayXShake, 230 + c.heightDisplayYShake, c.maxHeightDisplay,
           0.6 * c.maxHeightDisplayScale, rightA);
  drawFeet(*g, right, 320, c.currentHeightDisplay, 0.42, rightA);
  format(2, 2, white, global.outlineFont);
  const double ts = 0.4 * c.levelUpDisplayTextScale;
  g->drawTextTransformed(kStarX + ox, kStarY + oy, std::to_string(c.levelDisplayUI), ts, ts,
                         c.levelUpDisplayTextRot);
  // Full alpha is put back so that what is drawn next does not inherit the HUD's fade.
  g->setAlpha(1);
}
