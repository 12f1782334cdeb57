/*
 * Lays out, runs and draws the achievements menu and the popup that announces a passed stage, with
 * the state of both kept in obj_ctrl. A reset fixes the menu's scale and then has the rows filled
 * from the profile; drawing reads those stored rows and leaves the profile alone. The menu's
 * update deals only with closing. The popup is started by scr_achievement_increment through
 * scr_achievement_popup_init, then its update moves it through numbered parts while its drawing
 * derives position and fading from the same few numbers.
 */
#include "profile/achievements_menu.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/global.h"
#include "common/helpers.h"
#include "controller/obj_ctrl.h"
#include "controller/screen_helpers.h"
#include "controller/screens.h"
#include "platform/assets/registry.h"
#include "platform/audio/audio.h"
#include "platform/core/runtime.h"
#include "platform/gfx/renderer.h"
#include "platform/input/input.h"
#include "platform/platform.h"
#include "platform/services/analytics.h"
#include "profile/achievements.h"
#include "profile/save_map.h"

namespace {

using screen::gfx;
using screen::guiH;
using screen::guiW;

using plat::gfx::Renderer;

// Inside a row, from its centre, at scale 1: the prize slot on the left, the stage text above
// the bar on the right, the count under the bar.
constexpr double kPrizeDx = -330;
constexpr double kTextDx = 70, kTextDy = -45;
constexpr double kBarDx = -180, kBarDy = 15;
constexpr double kCountDx = 70, kCountDy = 58, kCountH = 40;
constexpr double kPrizeBox = 175;
constexpr double kRowGap = 60;
// In GUI units and not scaled: the popup is drawn at scale 1, while the menu's rows multiply their
// offsets by the menu scale.
constexpr double kPopupTop = 10;


// Sizes from the manifest, so the layout is the same with or without a renderer.
const plat::assets::SpriteInfo* info(const char* name) {
  const plat::assets::Registry* a = plat::sys().assets;
  return a ? a->spriteInfo(a->sprite(name)) : nullptr;
}
// 0 when there is no registry or no entry, so the layout sums still work without assets.
double width(const char* name) { return info(name) ? info(name)->width : 0; }
double height(const char* name) { return info(name) ? info(name)->height : 0; }

// Null outside a running game, which lets achievements be counted there with no popup opened.
obj_ctrl* controller() {
  if (!plat::Runtime::hasCurrent()) return nullptr;
  return plat::rt().first<obj_ctrl>();
}

// A picture at scale s with its middle on (cx, cy), whatever its origin.
void drawCentred(Renderer& g, int picture, double cx, double cy, double s, double alpha) {
  if (!g.spriteExists(picture)) return;
  const double w = g.spriteWidth(picture), h = g.spriteHeight(picture);
  // The origin's distance from the middle is taken off, scaled. A picture 100 wide with origin 0
  // at scale 2 is drawn at cx - 100 and covers cx - 100 to cx + 100; with origin 50 it is drawn at
  // cx itself.
  g.drawSpriteExt(picture, 0, cx - (w / 2 - g.spriteXOrigin(picture)) * s,
                  cy - (h / 2 - g.spriteYOrigin(picture)) * s, s, s, 0, plat::gfx::c_white, alpha);
}

// The scale that fits a picture into the prize box (box x s) without passing s.
double prizeFit(const Renderer& g, int picture, double s) {
  const double w = g.spriteWidth(picture), h = g.spriteHeight(picture);
  double k = s;
  // A picture 350 wide at s 0.9 gets 175 * 0.9 / 350 = 0.45; one that already fits keeps s. A size
  // of 0 is skipped, as it would divide by zero.
  if (w > 0) k = std::min(k, kPrizeBox * s / w);
  if (h > 0) k = std::min(k, kPrizeBox * s / h);
  return k;
}

// The menu's panel, heading and row captions go from texture memory when it closes.
void closeMenu(obj_ctrl& c) {
  c.achievementMenu = 0;
  std::vector<int> pictures;
  if (Renderer* g = gfx()) {
    for (const char* name : {"spr_achievements_back", "spr_achievements_text"})
      if (g->registry().hasSprite(name)) pictures.push_back(g->registry().sprite(name));
    // A caption is -1 when its picture was not found, so it must not reach the release list.
    for (int i = 0; i < kAchievementRows; ++i)
      if (c.achievementTopText[i] >= 0) pictures.push_back(c.achievementTopText[i]);
    g->releaseTextures(pictures);
  }
}

void drawRow(const obj_ctrl& c, Renderer& g, int i) {
  const double s = c.achievementMenuScale;
  const double x = c.achievementX[i], y = c.achievementY[i];
  g.drawSpriteExt(g.sprite("spr_achievements_container"), 0, x, y, s, s, 0, plat::gfx::c_white, 1);
  const double px = x + kPrizeDx * s;
  // Init stores -1 as the prize of stage 4. Such a row has no bar or count, and returning here
  // keeps its total of -1 out of the text below.
  if (c.achievementPrize[i] == -1) {
    drawCentred(g, g.sprite("spr_achievements_check"), px, y, s, 1);
    drawCentred(g, c.achievementTopText[i], x + kTextDx * s, y, s, 1);
    return;
  }
  const double bx = x + kBarDx * s, by = y + kBarDy * s;
  const int behind = g.sprite("spr_achievements_behind_bar"), inside = g.sprite("spr_achievements_inside_bar");
  g.drawSpriteExt(behind, 0, bx, by, s, s, 0, plat::gfx::c_white, 1);
  // Centres the fill inside the wider bar behind it, measured from that bar's left edge.
  const double inset = (g.spriteWidth(behind) - g.spriteWidth(inside)) / 2;
  // The fill is cut to the progress width, and its frame follows the stage: stages 1 to 3 use
  // frames 0 to 2. The part is placed by its top left corner, so the vertical origin is taken off
  // by hand.
  if (c.achievementProgressWidth[i] > 0)
    g.drawSpritePartExt(inside, c.achievementStage[i] - 1, c.achievementProgressLeft[i], 0,
                        c.achievementProgressWidth[i], g.spriteHeight(inside), bx + inset * s,
                        by - g.spriteYOrigin(inside) * s, s, s, plat::gfx::c_white, 1);
  g.drawSpriteExt(g.sprite("spr_achievements_outer_bar"), 0, bx, by, s, s, 0, plat::gfx::c_white, 1);
  drawCentred(g, c.achievementPrize[i], px, y, prizeFit(g, c.achievementPrize[i], s), 1);
  drawCentred(g, c.achievementTopText[i], x + kTextDx * s, y + kTextDy * s, s, 1);

  const std::string count = std::to_string(scr_ds_int(c.achievementValue[i], 0, 0, ds::kCountMax)) + "/" +
                            std::to_string(static_cast<long long>(c.achievementTotalValue[i]));
  const int font = global.outlineFontBlackNumbers;
  const double tw = g.stringWidth(count, font), th = g.stringHeight(count, font);
  // Shrinks the count to the bar's width and to kCountH, never enlarging it past s: at s 1 a text
  // 50 high gets 40 / 50 = 0.8.
  double k = s;
  if (tw > 0) k = std::min(k, g.spriteWidth(behind) * s / tw);
  if (th > 0) k = std::min(k, kCountH * s / th);
  format(2, 2, plat::gfx::c_white, font);
  g.drawTextTransformed(x + kCountDx * s, y + kCountDy * s, count, k, k, 0);
}

}  // namespace

void scr_achievement_menu_reset(obj_ctrl& c) {
  c.achievementMenu = 0;
  // The layout is designed for a height of 1920: that gives 0.9, and a height of 1280 gives 0.6.
  // This must be set before scr_achievement_init, which spaces the rows with it.
  c.achievementMenuScale = guiH() / 1920 * 0.9;
  const double s = c.achievementMenuScale;
  c.achievementTextY = guiH() / 2 - 855 * s;
  const double pw = width("spr_achievements_back"), ph = height("spr_achievements_back");
  // Measured from the panel's top left corner: 75 to the right and 175 down, at the menu's scale.
  c.achievementMenuCancel.place(guiW() / 2 - (pw / 2 - 75) * s, guiH() / 2 - (ph / 2 - 175) * s,
                                width("spr_achievements_x"), height("spr_achievements_x"));
  c.achievementMenuTotal = kAchievementRows;
  scr_achievement_init(c);

  c.achievementPopup = 0;
  c.achievementPopupTopText = c.achievementPopupPrize = -1;
  c.achievementPopupPart = 0;
  c.achievementPopupAlpha = 0;
  c.achievementPopupCheckAnim = 2;
  c.achievementPopupCheckAnimAccel = c.achievementPopupCheckAnimAccel2 = 0;
  c.achievementPopupShake = c.achievementPopupAddX = c.achievementPopupAddY = 0;
}

// Rebuilds the rows from the stored profile, so it has to run again for a changed count or stage
// to show. It does not open or close the menu.
void scr_achievement_init(obj_ctrl& c) {
  const double s = c.achievementMenuScale;
  const double rowH = height("spr_achievements_container");
  const double fillW = width("spr_achievements_inside_bar");
  const double pitch = (rowH + kRowGap) * s;
  c.achievementTotalComplete = 0;
  const auto& table = achievement_table();
  // The table is indexed without a check, so kAchievementRows must not exceed its six entries.
  for (int i = 0; i < kAchievementRows; ++i) {
    const std::string id = table[static_cast<std::size_t>(i)].id;
    plat::files::ValueMap m;
    scr_achievement_progress(m, id);
    // std::get throws if the value is not a double, so scr_achievement_progress must fill both
    // keys with numbers.
    const double value = std::get<double>(m["Progress"]);
    const double stored = std::get<double>(m["Stage"]);
    // A damaged stage shows as the first; only 4 is done.
    const int stage = stored >= 1 && stored <= 4 && stored == std::floor(stored) ? static_cast<int>(stored) : 1;
    const double max = scr_achievement_return_stage_max(id, stage);
    c.achievementName[i] = id;
    c.achievementStage[i] = stage;
    c.achievementValue[i] = value;
    c.achievementTotalValue[i] = max;
    // Grant 0 only asks for the prize code; 1 would hand the prize out at each refresh.
    c.achievementPrize[i] = stage == 4 ? -1 : scr_achievement_return_prize_sprite(scr_achievement_return_prize(id, stage, 0));
    c.achievementTopText[i] = scr_achievement_return_stage_text(id, stage);
    // The count is the one within the current stage, as scr_achievement_increment subtracts each
    // target it passes. A blockbreaker count reaching 30 in stage 1 passes 25 and leaves 5 in
    // stage 2, so 5 / 125 = 0.04. Stage 4 has a target of -1 and takes the full 1; a negative
    // count gives 0.
    c.achievementProgress[i] = max > 0 ? std::max(cClamp(value / max, 1), 0.0) : 1;
    c.achievementProgressLeft[i] = 0;
    c.achievementProgressWidth[i] = fillW * c.achievementProgress[i];
    c.achievementX[i] = guiW() / 2;
    // Spreads the rows evenly about the screen's middle: with six, the offsets run from -2.5 to
    // 2.5 pitches.
    c.achievementY[i] = guiH() / 2 + (i - (kAchievementRows - 1) / 2.0) * pitch;
    if (stage == 4) ++c.achievementTotalComplete;
  }
  if (c.achievementTotalComplete == kAchievementRows) {
    // Belt 20 is the reward for finishing all the rows and is no stage's prize. Ownership is read
    // before the write below; read after it, the belt would look owned already and the store would
    // not be refreshed.
    const bool owned = scr_ds_check_file(ds::kGameFile, ds::beltKey(20), 0) == 1;
    scr_ds_replace_file(ds::kGameFile, ds::beltKey(20), 1);
    // The store shows the new belt as owned at once, as after a belt prize.
    if (!owned) scr_store_init(c);
  }
}

void scr_achievement_menu_update(obj_ctrl& c) {
  // A special popup over the menu takes the touches and the Back key.
  if (c.achievementMenu != 1 || c.specialPopup == 1) return;
  plat::input::Input* in = plat::sys().input;
  if (in && in->keyPressed(plat::input::Key::Backspace)) {
    closeMenu(c);
    // The button is not stepped on this path, so a press in progress is cleared by hand; otherwise
    // it would still be there when the menu opens again.
    c.achievementMenuCancel.Started = c.achievementMenuCancel.Clicked = 0;
    c.achievementMenuCancel.ScaleX = c.achievementMenuCancel.ScaleY = 1;
    return;
  }
  if (ui::step(c.achievementMenuCancel, ui::Space::Screen)) closeMenu(c);
}

void scr_achievement_menu_draw_gui(obj_ctrl& c) {
  Renderer* g = gfx();
  if (!g || c.achievementMenu != 1) return;
  const double s = c.achievementMenuScale;
  g->setAlpha(1);
  g->setColour(plat::gfx::c_white);
  g->drawSpriteExt(g->sprite("spr_achievements_back"), 0, guiW() / 2, guiH() / 2, s, s, 0, plat::gfx::c_white, 1);
  g->drawSpriteExt(g->sprite("spr_achievements_text"), 0, guiW() / 2, c.achievementTextY, s, s, 0, plat::gfx::c_white, 1);
  const ui::Button& b = c.achievementMenuCancel;
  g->drawSpriteExt(g->sprite("spr_achievements_x"), 0, b.X, b.Y, s * b.ScaleX, s * b.ScaleY, 0, plat::gfx::c_white, 1);
  for (int i = 0; i < kAchievementRows; ++i) drawRow(c, *g, i);
}

// ---- the popup ----

void scr_achievement_popup_init(int text, int prize) {
  // Restarts a popup that is already showing. When one increment passes several stages, each call
  // replaces the one before, so the last stage passed is the one shown.
  obj_ctrl* c = controller();
  if (!c) return;
  c->achievementPopup = 1;
  c->achievementPopupTopText = text;
  c->achievementPopupPrize = prize;
  c->achievementPopupPart = 0;
  c->achievementPopupAlpha = 0;
  c->achievementPopupCheckAnim = 2;
  c->achievementPopupCheckAnimAccel = c->achievementPopupCheckAnimAccel2 = 0;
  c->achievementPopupShake = c->achievementPopupAddX = c->achievementPopupAddY = 0;
}

void scr_achievement_popup_update(obj_ctrl& c) {
  if (c.achievementPopup != 1) return;
  switch (c.achievementPopupPart) {
    case 0:
      // Alpha is exactly 0 only on the first step after init, so the sound and the event happen
      // once per showing.
      if (c.achievementPopupAlpha == 0) {
        if (plat::audio::Audio* a = plat::sys().audio) a->play("snd_achievement", 10);
        if (plat::services::Analytics* an = plat::sys().analytics) {
          const plat::assets::Registry* reg = plat::sys().assets;
          const plat::assets::SpriteInfo* text = reg ? reg->spriteInfo(c.achievementPopupTopText) : nullptr;
          an->event("AchievementUnlocked", text ? text->name : std::string());
        }
      }
      c.achievementPopupAlpha += 0.05;
      // Twenty steps of 0.05 may miss 1 by a rounding error; the tolerance avoids an extra step.
      if (c.achievementPopupAlpha >= 1 - 1e-9) {
        c.achievementPopupAlpha = 1;
        c.achievementPopupPart = 1;
      }
      break;
    case 1:
      // The acceleration itself grows, so the check mark falls slowly and then slams down: the
      // scale drops by 0.0005, 0.0015, 0.003 and so on, going from 2 to 1 in 22 steps.
      c.achievementPopupCheckAnimAccel2 += 0.0005;
      c.achievementPopupCheckAnimAccel += c.achievementPopupCheckAnimAccel2;
      c.achievementPopupCheckAnim -= c.achievementPopupCheckAnimAccel;
      if (c.achievementPopupCheckAnim <= 1) {
        c.achievementPopupCheckAnim = 1;
        c.achievementPopupShake = 25;
        c.achievementPopupPart = 2;
      }
      break;
    case 2: {
      c.achievementPopupShake *= 0.95;
      plat::Random& rng = plat::rt().rng;
      // The first step gives 25 * 0.95 = 23.75, so k is 23. Once the shake is below 1, k is 0 and
      // the offsets merely shrink by a tenth each step, which lets the part end.
      const long k = static_cast<long>(c.achievementPopupShake);  // whole steps within the shake
      for (double* o : {&c.achievementPopupAddX, &c.achievementPopupAddY}) {
        *o = std::clamp(*o + static_cast<double>(rng.irandomRange(-k, k)), -30.0, 30.0);
        *o *= 0.9;
      }
      // The offsets are set to exactly 0 here, so the box leaves in a straight line.
      if (c.achievementPopupShake <= 0.05 && std::abs(c.achievementPopupAddX) <= 0.05 &&
          std::abs(c.achievementPopupAddY) <= 0.05) {
        c.achievementPopupShake = c.achievementPopupAddX = c.achievementPopupAddY = 0;
        c.achievementPopupPart = 3;
      }
      break;
    }
    // Part 3: the box leaves over about twenty steps, and the popup then counts as closed. The
    // part number stays at 3 until the next init sets it to 0.
    default:
      c.achievementPopupAlpha -= 0.05;
      if (c.achievementPopupAlpha <= 1e-9) {
        c.achievementPopupAlpha = 0;
        c.achievementPopup = 0;
      }
      break;
  }
}

void scr_achievement_popup_draw_gui(obj_ctrl& c) {
  Renderer* g = gfx();
  if (!g || c.achievementPopup != 1) return;
  const int box = g->sprite("spr_achievements_container");
  const double h = g->spriteHeight(box);
  const double x = guiW() / 2 + c.achievementPopupAddX;
  // Alpha slides the box instead of making it transparent: at 1 its top is at kPopupTop, at 0.5 it
  // is half its height further up, and at 0 a full height.
  const double y = kPopupTop + h / 2 + c.achievementPopupAddY - h * (1 - c.achievementPopupAlpha);
  g->setColour(plat::gfx::c_white);
  drawCentred(*g, box, x, y, 1, 1);
  const int prize = c.achievementPopupPrize == -1 ? g->sprite(kSprAchievementCompleted) : c.achievementPopupPrize;
  const double stamp = c.achievementPopupCheckAnim;
  const double px = x + kPrizeDx;
  // The prize fades out as the check mark shrinks onto it: at stamp 1.25 the prize has alpha 0.25
  // and the check 0.75, and at 1 only the check is left.
  drawCentred(*g, prize, px, y, prizeFit(*g, prize, 1), std::clamp(stamp - 1, 0.0, 1.0));
  drawCentred(*g, c.achievementPopupTopText, x + kTextDx, y, 1, 1);
  const int check = g->sprite("spr_achievements_check");
  if (g->spriteExists(check)) {
    const double w = g->spriteWidth(check), ch = g->spriteHeight(check);
    g->drawSpriteExt(check, 0, px - (w / 2 - g->spriteXOrigin(check)) * stamp, y - (ch / 2 - g->spriteYOrigin(check)) * stamp,
                     stamp, stamp, 0, plat::gfx::c_white, std::clamp(2 - stamp, 0.0, 1.0));
  }
}
