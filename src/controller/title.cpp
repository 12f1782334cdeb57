/*
 * Runs the title screen: one function places the buttons, one handles each update's presses, and
 * three draw the room scene, the screen-space art and the leaderboard button. The pedestal's
 * geometry is worked out in one place, and both the drawing and the character's standing height
 * read it, so the two agree at any scale. The high-score sign is composed onto a surface in one
 * frame and drawn from a later one, and that first draw gives the share button its place. Button
 * placement has to come before updates and drawing. The game state, the menu flags and the
 * leaderboard wait decide which presses count.
 */
#include "controller/title.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/global.h"
#include "common/sprite_info.h"
#include "common/helpers.h"
#include "controller/obj_ctrl.h"
#include "controller/screen_helpers.h"
#include "controller/settings.h"
#include "controller/share_picture.h"
#include "controller/world_links.h"
#include "platform/assets/registry.h"
#include "platform/gfx/renderer.h"
#include "platform/physics/world.h"
#include "platform/platform.h"
#include "platform/services/analytics.h"
#include "platform/services/game_service.h"
#include "profile/outfits.h"
#include "profile/save_map.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kButtonCharacterScale = 0.3;
constexpr double kSignShareScale = 0.6;
constexpr double kSignShareBox = 150;
constexpr double kSignGap = 20;

plat::gfx::Renderer* gfx() { return plat::sys().gfx; }
double roomW() { return plat::rt().room.width; }
double roomH() { return plat::rt().room.height; }
// Room y grows downwards, so the slab's top is the room's height less the slab's height, and
// anything standing on it has a smaller y.
double groundTop() { return roomH() - global.worldWallHeight; }

using sprites::height;
using sprites::info;
using sprites::width;
int sprite(const char* name) {
  plat::gfx::Renderer* g = gfx();
  return g ? g->sprite(name) : -1;
}

void analytics(const char* category, const char* action) {
  if (plat::services::Analytics* a = plat::sys().analytics) a->event(category, action);
}
void analytics(const char* category, const char* action, const char* label, double value) {
  if (plat::services::Analytics* a = plat::sys().analytics) a->event(category, action, label, value);
}

// The best height the sign shows, or -1 when it is not shown.
double signHeight(const obj_ctrl& c) {
  // The stored value is one more than the height shown: 101 gives 100, the lowest height that gets
  // a sign, while 100 gives 99 and returns -1.
  const double b = c.highScoreSpawn - 1;
  return c.highScoreSpawn != -1 && b >= 100 ? b : -1;
}

// The settings menu is not in this list because scr_title_update tests it later, after the
// character has been put on the pedestal. With settings open the character is still held in place;
// with one of these open it is not.
bool titleBlocked(const obj_ctrl& c) {
  return c.achievementMenu != 0 || c.specialPopup != 0 || c.purchaseConfirmation != 0 || c.loadingScreen != 0;
}

using screen::DrawState;

// The sign: its caption over the best height and the foot mark, composed once.
void composeSign(obj_ctrl& c, double best) { c.pregameHighscoreSurface = scr_highscore_plate_compose(best); }

void drawSign(obj_ctrl& c, const PedestalScene& p) {
  plat::gfx::Renderer* g = gfx();
  const double best = signHeight(c);
  // The sign and its share button come and go together: scr_title_update steps the button under
  // the same signHeight test.
  if (!g || best < 0) return;
  if (c.pregameHighscoreSurface < 0 || !g->surfaceExists(c.pregameHighscoreSurface)) {
    // Made this frame, shown from the next (also after the platform dropped it).
    if (c.pregameHighscoreSurface >= 0) g->surfaceFree(c.pregameHighscoreSurface);
    c.pregameHighscoreSurface = -1;
    composeSign(c, best);
    return;
  }
  const double sw = g->surfaceWidth(c.pregameHighscoreSurface), sh = g->surfaceHeight(c.pregameHighscoreSurface);
  // The sign and the share button are centred as a pair. A sign 400 wide gives 400 + 20 + 150 =
  // 570, so the sign starts 285 left of the pedestal's centre and the button's centre is 495
  // further right.
  const double pairW = sw + kSignGap + kSignShareBox;
  const double left = p.centreX - pairW / 2;
  const double bottom = c.nextLevel.T - 30;
  const double top = bottom - std::max(sh, kSignShareBox);
  // The row is as high as the taller of the two, and a lower sign is centred in it: a sign 100
  // high in a row of 150 is moved down by 25.
  g->drawSurfaceExt(c.pregameHighscoreSurface, left, top + (std::max(sh, kSignShareBox) - sh) / 2, 1, 1, 0,
                    plat::gfx::c_white, 1);
  if (c.pregameHighscorePlaced == 0 || global.quickTestVar2 == 1) {
    // Placed once, because the button's position depends on the sign's width, which is known only
    // after composing. With quickTestVar2 at 1 it is placed again on each draw.
    c.pregameHighscore.move(left + sw + kSignGap + kSignShareBox / 2, (top + bottom) / 2, kSignShareBox,
                            kSignShareBox);
    c.pregameHighscorePlaced = 1;
  }
  const bool waiting = c.shareWaiting == 1;
  if (waiting) g->shaderSet(g->shader("shd_black_and_white"));
  ui::draw(c.pregameHighscore, sprite("spr_pre_game_button_share"), 0, 1, kSignShareScale);
  if (waiting) {
    // The shader is reset before the spinner is drawn, so only the button turns grey. The
    // spinner's angle advances here, once per drawn frame, and not in the update.
    g->shaderReset();
    c.shareWaitingSpinner -= 1;
    g->drawSpriteExt(sprite("spr_load_spinner"), 0, c.pregameHighscore.X, c.pregameHighscore.Y, 1, 1,
                     c.shareWaitingSpinner, plat::gfx::c_white, 1);
  }
}

// The balance on the pedestal's face, scaled down (never up) to fit it.
void drawBalance(const obj_ctrl& c, const PedestalScene& p) {
  plat::gfx::Renderer* g = gfx();
  if (!g) return;
  // An absent balance reads as 0 already.
  const std::string text = std::to_string(scr_ds_int(c.diamondDisplay, 0, 0, ds::kCountMax));
  const int font = global.outlineFontBlackNumbers;
  // The number may fill at most 70% of the face in each direction, which leaves a margin around
  // it.
  const double faceW = (p.right - p.left) * 0.7, faceH = (groundTop() - p.top) * 0.7;
  const double tw = g->stringWidth(text, font), th = g->stringHeight(text, font);
  double s = 1;
  // The scale starts at 1 and is only ever lowered, and the tighter direction wins. Text 280 wide
  // on a limit of 140 gives 0.5; if the height alone would need 0.8, the result stays 0.5.
  if (tw > faceW && tw > 0) s = std::min(s, faceW / tw);
  if (th > faceH && th > 0) s = std::min(s, faceH / th);
  format(2, 2, plat::gfx::c_white, font);
  g->drawTextTransformed(p.centreX, (p.top + groundTop()) / 2, text, s, s, 0);
}

void openStore(obj_ctrl& c) {
  // The new-items badge is cleared both in memory and in the saved file, so that it does not come
  // back when the file is next read. State 2 then stops scr_title_update at its first test, while
  // the pedestal scene goes on being drawn.
  c.newDisplayStore = 0;
  scr_ds_replace_file(ds::kGameFile, ds::kNewStoreDisplay, 0);
  c.gameState = 2;
}

void openSettings(obj_ctrl& c) {
  analytics("PreScreen", "settingsMenu");
  c.settingsMenu = 1;
  scr_init_settings(c);
}

void openAchievements(obj_ctrl& c) {
  analytics("PreScreen", "achievementMenu");
  scr_achievement_init(c);
  // This flag makes titleBlocked true, so the title's own buttons stop reacting from the next
  // update.
  c.achievementMenu = 1;
}

void leaderboard(obj_ctrl& c) {
  plat::services::GameService* gs = plat::sys().gameService;
  if (!gs || !gs->signedIn()) {
    analytics("PreScreen", "highScores", "notLoggedIn", 1);
    if (gs) gs->signIn();
    // Starts the wait even when there is no game service. While the flag is 1, scr_title_update
    // ignores touches on this button and counts the timer down, and the button is drawn grey with
    // a spinner.
    global.launchLeaderboard = 1;
    c.launchLeaderboardTimer = c.launchLeaderboardTimerMax;
    return;
  }
  analytics("PreScreen", "highScores", "loggedIn", 1);
  // Scores are posted before the board opens, so that the request to show it follows the latest
  // results.
  scr_post_scores();
  gs->showLeaderboard();
}

void shareBest(obj_ctrl& c) { scr_share_launch(c, "PreScreen"); }

void standOnPedestal(obj_ctrl& c) {
  plat::Instance* ch = ctrl_world::player();
  if (!ch) return;
  const double y = scr_title_character_y(c, ch->image_yscale);
  // The instance and its physics body are both moved, or the two would disagree about where the
  // character is. Only y changes; x is kept.
  ch->y = y;
  if (plat::physics::World* w = plat::sys().physics) w->setPosition(ch->id, ch->x, y);
}

}  // namespace

// The caller owns the returned surface and has to free it; drawSign frees its old handle before
// asking for another. Without a renderer, or when the measured size is empty, no surface is made
// and the result is -1.
int scr_highscore_plate_compose(double best) {
  plat::gfx::Renderer* g = gfx();
  if (!g) return -1;
  const std::string text = std::to_string(scr_ds_int(best, 0, 0, ds::kCountMax));
  const int font = global.styleLetterFont;
  const double textW = g->stringWidth(text, font), textH = g->stringHeight(text, font);
  const double capW = width("spr_highscore_bottom_text"), capH = height("spr_highscore_bottom_text");
  const double ftW = width("spr_ft"), ftH = height("spr_ft");
  const double lineH = std::max(textH, ftH);
  // Rounded up so that a fractional text width is not cut off. A caption 300 wide over digits and
  // foot mark of 310.5 together gives a surface 311 wide.
  const int w = static_cast<int>(std::ceil(std::max(capW, textW + ftW)));
  const int h = static_cast<int>(std::ceil(capH + lineH));
  if (w <= 0 || h <= 0) return -1;
  const int surf = g->surfaceCreate(w, h);
  // On failure the handle goes back with nothing drawn on it. drawSign checks that the surface
  // exists before using it, and composes again if it does not.
  if (!g->surfaceSetTarget(surf)) return surf;
  DrawState keep(*g);
  // Cleared to alpha 0 so that only the caption, digits and foot mark show over the scene. Alpha
  // is then set to 1, so a fade in progress elsewhere does not end up in the picture.
  g->drawClear(plat::gfx::c_black, 0);
  g->setAlpha(1);
  const auto* cap = info("spr_highscore_bottom_text");
  // Sprites are drawn by their origin, so the origin is added to the wanted top-left corner. A
  // caption 200 wide on a surface 300 wide starts at 50; with its origin at 100 it is drawn at x
  // 150.
  g->drawSprite(sprite("spr_highscore_bottom_text"), 0, w / 2.0 - capW / 2 + (cap ? cap->xorig : 0),
                cap ? cap->yorig : 0);
  const double left = w / 2.0 - (textW + ftW) / 2;
  const double mid = capH + lineH / 2;
  format(1, 2, plat::gfx::c_white, font);
  g->drawText(left, mid, text);
  const auto* ft = info("spr_ft");
  g->drawSprite(sprite("spr_ft"), 0, left + textW + (ft ? ft->xorig : 0), mid - ftH / 2 + (ft ? ft->yorig : 0));
  g->surfaceResetTarget();
  return surf;
}

PedestalScene scr_title_pedestal(const obj_ctrl& c) {
  PedestalScene p;
  const auto* s = info("spr_pedistal");
  // Without picture information the size is 0, and the pedestal shrinks to a point on the ground
  // line at the room's centre.
  const double h = s ? s->height : 0, yo = s ? s->yorig : 0, w = s ? s->width : 0;
  p.centreX = roomW() / 2;
  // The pedestal's foot stands on the ground slab whatever its scale.
  p.originY = groundTop() - (h - yo) * c.pedistalScaleY;
  // The origin cancels out, leaving the ground less the scaled height. With ground 1700, height
  // 300, origin 100 and scale 0.5, originY is 1600 and top is 1550, which is 1700 - 150.
  p.top = p.originY - yo * c.pedistalScaleY;
  p.left = p.centreX - w / 2 * c.pedistalScaleX;
  p.right = p.centreX + w / 2 * c.pedistalScaleX;
  return p;
}

double scr_title_character_y(const obj_ctrl& c, double characterYScale) {
  const auto* s = info("spr_character");
  // The distance from the picture's origin down to its bottom edge. At height 200 and origin 120
  // it is 80; with a combined scale of 0.5 the character's y is 40 above the pedestal's top.
  const double foot = s ? s->height - s->yorig : 0;
  return scr_title_pedestal(c).top - foot * global.setCharacterScale * characterYScale;
}

void scr_init_pregame_buttons(obj_ctrl& c) {
  plat::gfx::Renderer* g = gfx();
  // Screen-space buttons are measured from the interface width, with 1080 standing in when there
  // is no renderer. Room-space buttons use the room and the ground instead, so the two kinds of
  // coordinate must not be mixed.
  const double gw = g ? g->guiWidth() : 1080;
  const double viewTop = roomH() - c.viewH;  // the title view, once the intro pan has landed
  const double ground = groundTop();

  c.nextLevel.place(roomW() / 2, viewTop + c.viewH / 2, width("spr_play"), height("spr_play"));
  c.uiSettings.place(110, 110, width("spr_pregame_ui_settings"), height("spr_pregame_ui_settings"));
  const double lbX = 200, lbY = ground - 110;
  // The touch box is not centred on the button's point: it reaches 275 up but only 75 down, and
  // 200 to each side. It ends 35 above the ground.
  c.uiHighscore.placeBox(lbX, lbY, lbX - 200, lbY - 275, lbX + 200, lbY + 75);
  c.uiAchievement.place(gw - 110, 110, 400, 150);
  c.storeButton.place(roomW() - 200, ground - 210, 400, 400);
  // No place until the sign has been drawn once: a box at the room's corner that no touch
  // inside the title view reaches.
  c.pregameHighscore.placeBox(0, 0, 0, 0, 0, 0);
  c.pregameHighscorePlaced = 0;
  c.uiDoubleShurikenX = gw - 110;
  c.uiDoubleShurikenY = 280;
  c.uiAchievementRot = 0;
  c.shareWaitingSpinner = 0;

  const plat::files::ValueMap outfit = scr_return_random_outfit(-1);
  // A key the outfit lacks falls back to the same values TitleState starts with: clothing 0, mask
  // -1, belt 0.
  c.storeButtonClothing = static_cast<int>(scr_ds_check(outfit, "Clothing", 0));
  c.storeButtonMask = static_cast<int>(scr_ds_check(outfit, "Mask", -1));
  c.storeButtonBelt = static_cast<int>(scr_ds_check(outfit, "Belt", 0));
}

void scr_title_update(obj_ctrl& c) {
  if (c.gameState != 3 || titleBlocked(c)) return;
  standOnPedestal(c);
  if (c.settingsMenu != 0) return;

  using ui::Space;
  if (ui::step(c.storeButton, Space::Room)) openStore(c);
  // Play only sets alarm 8 here; the title state itself is not changed by this line.
  if (ui::step(c.nextLevel, Space::Room)) c.alarm[8] = 1;
  if (ui::step(c.uiSettings, Space::Screen)) openSettings(c);
  // The drawing functions test the same flag, so a hidden leaderboard or achievements button
  // cannot be pressed either.
  if (c.noShowLeader == 0) {
    // Easing is called separately from the touch test so that the button's animation goes on
    // during the sign-in wait, when touches are ignored. With the timer at 240, the wait ends on
    // the 240th update that gets this far; an open menu or popup holds the count.
    ui::ease(c.uiHighscore);
    if (global.launchLeaderboard == 0) {
      if (ui::touch(c.uiHighscore, Space::Room)) leaderboard(c);
    } else if (--c.launchLeaderboardTimer <= 0) {
      global.launchLeaderboard = 0;  // the sign-in did not come: give up the wait
    }
    if (ui::step(c.uiAchievement, Space::Screen)) openAchievements(c);
  }
  if (signHeight(c) >= 0 && ui::step(c.pregameHighscore, Space::Room)) shareBest(c);
}

// The order of the calls is the layering: the store's lower layer, the pedestal, the store's sign,
// grass and rock, the title's own items, then the balance and the store's captions on top.
void scr_title_draw_scene(obj_ctrl& c) {
  plat::gfx::Renderer* g = gfx();
  if (!g || (c.gameState != 3 && c.gameState != 2)) return;
  DrawState keep(*g);
  g->setColour(plat::gfx::c_white);
  g->setAlpha(1);
  scr_store_draw_under(c);
  const PedestalScene p = scr_title_pedestal(c);
  g->drawSpriteExt(sprite("spr_pedistal"), 0, p.centreX, p.originY, c.pedistalScaleX, c.pedistalScaleY, 0,
                   plat::gfx::c_white, 1);
  scr_store_draw_sign(c);
  const double ground = groundTop();
  // Half the pedestal's scaled width. A pedestal 400 wide at scale 1 gives 200, so the grass and
  // the rock are drawn 120 outside its edges.
  const double spread = width("spr_pedistal") * c.pedistalScaleX * 0.5;
  g->drawSpriteExt(sprite("spr_pregame_grass"), 0, p.left - spread * 0.6, ground, c.pedistalScaleX,
                   c.pedistalScaleY, 0, plat::gfx::c_white, 1);
  g->drawSpriteExt(sprite("spr_pregame_rock"), 0, p.right + spread * 0.6, ground, c.pedistalScaleX,
                   c.pedistalScaleY, 0, plat::gfx::c_white, 1);

  if (c.gameState == 3) {
    // One cycle takes 120 drawn frames. The badge moves 10 up and down with the sine and swaps its
    // picture when the sine changes sign, twice per cycle.
    c.newDisplayStoreSin += kPi / 60;
    const double sine = std::sin(c.newDisplayStoreSin);
    const ui::Button& sb = c.storeButton;
    if (c.newDisplayStore == 1)
      g->drawSprite(sprite("spr_new_store"), sine > 0 ? 0 : 1, sb.X + 120, sb.T - 40 + 10 * sine);
    g->drawSpriteExt(sprite("spr_store_button_text"), 0, sb.X, sb.T + 20, 0.4, 0.4, 0, plat::gfx::c_white, 1);
    drawSign(c, p);
    // The figure is multiplied by the button's own scale, so it grows and shrinks together with
    // the button.
    outfit::drawFigure(sb.X, sb.Y, kButtonCharacterScale * sb.ScaleX, kButtonCharacterScale * sb.ScaleY,
                       c.storeButtonMask, 1, c.storeButtonClothing, c.storeButtonBelt);
    ui::draw(c.nextLevel, sprite("spr_play"), c.nextLevel.Clicked == 1 ? 1 : 0, 1);
  }
  // Outside the state 3 block, so the balance shows in the store as well.
  drawBalance(c, p);
  scr_store_draw_captions(c);
}

void scr_title_draw_gui(obj_ctrl& c) {
  plat::gfx::Renderer* g = gfx();
  // Once a run has started and the logo has faded out, the title's large art is not drawn
  // again until the next title: its texture memory goes.
  const bool onTitle = c.gameState == 3 || c.gameState == 2;
  if (!onTitle && c.mainScreenUIAlpha <= 0 && c.titleArtReleased == 0) {
    // The flag makes the release happen once per run; without it the pictures would be released on
    // every frame of play. Returning to the title or the store clears it. The alpha test matters
    // because the logo is still drawn while it fades.
    c.titleArtReleased = 1;
    screen::releasePictures({"spr_game_logo", "spr_pedistal", "spr_pregame_grass", "spr_store_button_text"});
  } else if (onTitle) {
    c.titleArtReleased = 0;
  }
  // Alpha decides here, not the game state, so the logo and buttons can go on fading after the
  // title has been left.
  if (!g || c.mainScreenUIAlpha <= 0) return;
  DrawState keep(*g);
  g->setColour(plat::gfx::c_white);
  const double a = c.mainScreenUIAlpha;
  g->drawSpriteExt(sprite("spr_game_logo"), 0, g->guiWidth() / 2.0, 420, 1, 1, 0, plat::gfx::c_white, a);
  ui::draw(c.uiSettings, sprite("spr_pregame_ui_settings"), 0, a);
  if (c.noShowLeader == 0) {
    const ui::Button& b = c.uiAchievement;
    g->drawSpriteExt(sprite("spr_pregame_ui_achievements_behind"), 0, b.X, b.Y, b.ScaleX, b.ScaleY,
                     c.uiAchievementRot, plat::gfx::c_white, a);
    ui::draw(b, sprite("spr_pregame_ui_achievements"), 0, a);
  }
  if (c.doubleShurikens == 1)
    g->drawSpriteExt(sprite("spr_pregame_ui_double_shuriken"), 0, c.uiDoubleShurikenX, c.uiDoubleShurikenY, 1, 1,
                     0, plat::gfx::c_white, a);
}

void scr_title_draw_leaderboard_button(const obj_ctrl& c) {
  plat::gfx::Renderer* g = gfx();
  if (!g || (c.gameState != 3 && c.gameState != 2)) return;
  if (c.mainScreenUIAlpha <= 0 || c.noShowLeader != 0) return;
  const ui::Button& b = c.uiHighscore;
  const bool waiting = global.launchLeaderboard == 1;
  if (waiting) g->shaderSet(g->shader("shd_black_and_white"));
  g->drawSpriteExt(sprite("spr_pregame_ui_highscores"), 1, b.X, b.Y, b.ScaleX, b.ScaleY, 0, plat::gfx::c_white,
                   c.mainScreenUIAlpha);
  if (waiting) {
    g->shaderReset();
    // Drawn after the shader reset to keep its colours, and 120 above the button's point because
    // most of the button's box lies above that point.
    g->drawSpriteExt(sprite("spr_load_spinner"), 0, b.X, b.Y - 120, 1, 1, -c.loadSpinnerRot, plat::gfx::c_white,
                     c.mainScreenUIAlpha);
  }
}
