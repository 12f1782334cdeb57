#include "controller/postgame.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/global.h"
#include "common/sprite_info.h"
#include "common/helpers.h"
#include "controller/obj_ctrl.h"
#include "controller/screen_helpers.h"
#include "controller/share_picture.h"
#include "platform/assets/registry.h"
#include "platform/gfx/renderer.h"
#include "platform/platform.h"
#include "platform/services/analytics.h"
#include "profile/save_map.h"
#include "services/leaderboard.h"

namespace {

using screen::gfx;
using screen::guiH;
using screen::guiW;

constexpr double kFade = 0.05;
constexpr double kRetrySlide = 0.1;
constexpr double kRetryRestFromBottom = 450;
constexpr double kRateWidth = 300, kRateAbove = 20, kRateBelow = 109;
// The panel's lines, as parts of its height; the buttons' row stands on its bottom edge, so its
// text keeps to the part above them.
constexpr double kRunLine = 0.45, kBestLine = 0.74;
// The Rate control's stars and caption, relative to its centre; the caption lies over the
// stars' lower half.
constexpr double kStarsDy = 10, kRateCaptionDy = 60, kStarDx[] = {-200, -110, 0, 110, 200};
constexpr double kRateGap = 8;  // between the buttons' row and the top of the stars


using sprites::height;
using sprites::info;
using sprites::width;
int sprite(const char* name) { return gfx() ? gfx()->sprite(name) : -1; }

void analytics(const char* action) {
  if (plat::services::Analytics* a = plat::sys().analytics) a->event("EndScreen", action);
}

bool levelUpBannerShowing(const obj_ctrl& c) { return c.displayLevelUp == 1; }

// The screen's pictures go from texture memory when it closes (a replay, home or a retry).
void releasePictures() {
  screen::releasePictures({"spr_post_game_menu", "spr_post_game_retry_zone", "spr_post_game_retry_zone_confirm"});
}

double retryPanelH() { return height("spr_post_game_retry_zone"); }

// The confirm button in the lower half of the offer, whose upper half holds its wording and price.
void placeRetryButton(obj_ctrl& c) {
  c.postGameRetryButton.move(guiW() / 2, c.postGameRetryY + retryPanelH() / 4,
                             width("spr_post_game_retry_zone_confirm"),
                             height("spr_post_game_retry_zone_confirm"));
}

// The retry offer is drawn over the lower controls; a touch on it must not reach them.
bool retryCovers(const obj_ctrl& c) {
  if (c.postGameRetry != 1) return false;
  const double pw = width("spr_post_game_retry_zone"), ph = retryPanelH();
  const double x = guiW() / 2, y = c.postGameRetryY;
  const ui::Button& b = c.postGameRetryButton;
  // The button's own box counts too, so a part of it that reaches past the panel still blocks the
  // controls beneath.
  return scr_is_between_window(x - pw / 2, y - ph / 2, x + pw / 2, y + ph / 2) == 1 ||
         scr_is_between_window(b.L, b.T, b.R, b.B) == 1;
}

void retry(obj_ctrl& c) {
  scr_ds_init(ds::kGameFile);
  DsMap map;
  const double balance = map.check(ds::kDiamond, ds::kDiamondDefault);
  // A balance equal to the price is enough. With a price of 10, a balance of 25 leaves 15, while 9
  // returns with the balance unchanged and the screen still open.
  if (balance < c.postGameRetryCost) {
    analytics("Retry_Couldnt_Afford");
    return;
  }
  analytics("Retry_Complete");
  map.set(ds::kDiamond, balance - c.postGameRetryCost);
  c.diamondDisplay = balance - c.postGameRetryCost;
  c.diamondKnown = true;
  // The reduced balance is saved before the zone restart is requested, so the payment comes ahead
  // of what it buys.
  map.save();
  releasePictures();
  scr_restart_zone();
}

void share(obj_ctrl& c) { scr_share_launch(c, "EndScreen"); }

void rate() {
  analytics("Rate");
  scr_launch_store();
}

// The panel with "OUCH!", the run's height and the best height, composed once per showing, at
// the window's resolution: a full-size panel costs a small window its pictures and fonts again
// at full size.
void composePanel(obj_ctrl& c) {
  plat::gfx::Renderer* g = gfx();
  const auto* menu = info("spr_post_game_menu");
  if (!g || !menu) return;
  const int w = menu->width, h = menu->height;
  c.postGameSurface = g->surfaceCreateForScreen(w, h);
  if (!g->surfaceSetTarget(c.postGameSurface)) return;
  g->drawClear(plat::gfx::c_black, 0);
  g->setAlpha(1);
  g->drawSprite(sprite("spr_post_game_menu"), 0, menu->xorig, menu->yorig);
  // The composed panel holds it from now on.
  g->releaseTextures({sprite("spr_post_game_menu")});

  const long long run = static_cast<long long>(std::floor(std::max(c.maxHeightDisplay, 0.0)));
  long long best = run;
  {
    DsMap map;
    if (map.has(ds::kScore)) best = map.checkInt(ds::kScore, 0, 0, ds::kCountMax);
  }
  const int ft = sprite("spr_ft");
  const double ftW = width("spr_ft");
  const auto* ftInfo = info("spr_ft");
  const double ftXo = ftInfo ? ftInfo->xorig : 0, ftYo = ftInfo ? ftInfo->yorig : 0, ftH = height("spr_ft");
  // A number in the style-letter font followed by the foot mark, centred on x, middle at y.
  auto feet = [&](double x, double y, double left, long long v, double scale) {
    const std::string t = std::to_string(v);
    const double tw = g->stringWidth(t, global.styleLetterFont) * scale;
    const double start = left >= 0 ? left : x - (tw + ftW * scale) / 2;
    format(1, 2, plat::gfx::c_white, global.styleLetterFont);
    g->drawTextTransformed(start, y, t, scale, scale, 0);
    g->drawSpriteExt(ft, 0, start + tw + ftXo * scale, y - (ftH / 2 - ftYo) * scale, scale, scale, 0,
                     plat::gfx::c_white, 1);
    return start + tw + ftW * scale;
  };

  format(2, 1, plat::gfx::c_white, global.outlineFont);
  g->drawText(w / 2.0, 60, "OUCH!");
  feet(w / 2.0, h * kRunLine, -1, run, 1.5);
  // The best line: caption and number side by side, smaller than the run's height.
  const double s = 0.8;
  const double capW = g->stringWidth("BEST: ", global.outlineFont) * s;
  const double numW = (g->stringWidth(std::to_string(best), global.styleLetterFont) + ftW) * s;
  const double left = w / 2.0 - (capW + numW) / 2;
  format(1, 2, plat::gfx::c_white, global.outlineFont);
  g->drawTextTransformed(left, h * kBestLine, "BEST:", s, s, 0);
  feet(0, h * kBestLine, left + capW, best, s);
  g->surfaceResetTarget();
}

}  // namespace

void scr_init_post_game(obj_ctrl& c) {
  const double W = guiW(), H = guiH();
  c.postGameRetry = 0;
  c.postGameRetryRan = 0;
  c.postGameRetryCost = 10;
  c.postGameUIAlpha = 0;
  c.postGameDelayMax = 80;
  c.postGameDelay = c.postGameDelayMax;
  c.postGameY = H / 2 - 150;
  if (c.postGameSurface >= 0 && gfx()) gfx()->surfaceFree(c.postGameSurface);
  c.postGameSurface = -1;
  c.postGameRetryY = H + retryPanelH() / 2;

  // The row on the panel's bottom edge and the Rate control just under it, so that the zone
  // retry offer, resting at H - 450, covers none of them.
  const double rowY = c.postGameY + height("spr_post_game_menu") / 2;
  const double rw = width("spr_post_game_button_replay");
  c.postGameReplay.place(W / 2, rowY, rw, height("spr_post_game_button_replay"));
  const double hw = width("spr_post_game_button_home"), sw = width("spr_post_game_button_share");
  c.postGameHome.place(W / 2 - rw / 2 - 40 - hw / 2, rowY, hw, height("spr_post_game_button_home"));
  c.postGameShare.place(W / 2 + rw / 2 + 40 + sw / 2, rowY, sw, height("spr_post_game_button_share"));
  const double rateY =
      rowY + height("spr_post_game_button_replay") / 2 + kRateGap + height("spr_post_game_big_star") / 2 - kStarsDy;
  c.postGameRate.placeBox(W / 2, rateY, W / 2 - kRateWidth / 2, rateY - kRateAbove, W / 2 + kRateWidth / 2,
                          rateY + kRateBelow);
  c.postGameRetryButton.place(W / 2, c.postGameRetryY, width("spr_post_game_retry_zone_confirm"),
                              height("spr_post_game_retry_zone_confirm"));
}

void scr_post_game_update(obj_ctrl& c) {
  if (c.gameState != 4) return;
  if (c.fullScreenTutorialSecondAnimation == 1) return;
  const bool banner = levelUpBannerShowing(c);
  // The level-up banner stops both the countdown and the fade-in, and a screen already showing
  // fades out again while the banner is up. The update that brings the delay to 0 also takes the
  // first fade step.
  if (!banner && c.postGameDelay > 0) --c.postGameDelay;
  if (!banner && c.postGameDelay <= 0) {
    c.postGameUIAlpha = std::min(c.postGameUIAlpha + kFade, 1.0);
    // Repeated additions of 0.05 may end a hair below 1, and the exact comparison with 1 further
    // down would then hold touches back for another update.
    if (c.postGameUIAlpha > 1 - 1e-9) c.postGameUIAlpha = 1;
  } else if (c.postGameUIAlpha > 0) {
    c.postGameUIAlpha = std::max(c.postGameUIAlpha - kFade, 0.0);
  }
  if (c.postGameUIAlpha != 1) return;
  if (c.purchaseConfirmation == 1) return;  // the buttons wait under the reward popup

  using ui::Space;
  // The retry button is stepped without this flag, since it lies inside the covered area itself.
  const bool free = !retryCovers(c);
  if (ui::step(c.postGameReplay, Space::Screen, free)) {
    global.autoLaunch = 1;
    analytics("Replay");
    releasePictures();
    plat::rt().roomRestart();
  }
  if (ui::step(c.postGameShare, Space::Screen, free && c.shareWaiting == 0)) share(c);
  if (ui::step(c.postGameHome, Space::Screen, free)) {
    analytics("Home");
    global.autoLaunch = 0;
    releasePictures();
    plat::rt().roomRestart();
  }
  if (ui::step(c.postGameRate, Space::Screen, free)) rate();
  if (c.postGameRetry == 1) {
    placeRetryButton(c);
    // The button is tested before the panel moves on, so a touch is compared with the position the
    // previous update left.
    const bool acts = ui::step(c.postGameRetryButton, Space::Screen);
    // Each update covers a tenth of the distance left. On a screen 1920 high the panel rests at
    // 1470, so from 1670 it goes to 1650 and then to 1632.
    c.postGameRetryY += (guiH() - kRetryRestFromBottom - c.postGameRetryY) * kRetrySlide;
    if (acts) retry(c);
  }
}

void scr_post_game_draw_gui(obj_ctrl& c) {
  plat::gfx::Renderer* g = gfx();
  if (!g || c.postGameUIAlpha <= 0) return;
  const plat::gfx::Colour colour = g->colour();
  const double alpha = g->alpha();
  const int font = g->font();
  const auto ha = g->halign();
  const auto va = g->valign();
  if (c.postGameSurface < 0 || !g->surfaceExists(c.postGameSurface)) {
    if (c.postGameSurface >= 0) g->surfaceFree(c.postGameSurface);
    c.postGameSurface = -1;
    composePanel(c);
  }
  const double a = c.postGameUIAlpha, W = g->guiWidth();
  g->setColour(plat::gfx::c_white);
  if (c.postGameSurface >= 0)
    g->drawSurfaceExt(c.postGameSurface, W / 2 - g->surfaceWidth(c.postGameSurface) / 2.0,
                      c.postGameY - g->surfaceHeight(c.postGameSurface) / 2.0, 1, 1, 0, plat::gfx::c_white, a);

  if (c.shareWaiting == 1) g->shaderSet(g->shader("shd_black_and_white"));
  ui::draw(c.postGameShare, sprite("spr_post_game_button_share"), 0, a);
  if (c.shareWaiting == 1) {
    g->shaderReset();
    c.shareWaitingSpinner -= 1;
    g->drawSpriteExt(sprite("spr_load_spinner"), 0, c.postGameShare.X, c.postGameShare.Y, 1, 1,
                     c.shareWaitingSpinner, plat::gfx::c_white, 1);
  }
  ui::draw(c.postGameHome, sprite("spr_post_game_button_home"), 0, a);
  ui::draw(c.postGameReplay, sprite("spr_post_game_button_replay"), 0, a);

  // Five stars, biggest in the middle, and the caption over them, all squashing together.
  const ui::Button& r = c.postGameRate;
  const double sx = r.ScaleX, sy = r.ScaleY, starY = r.Y + kStarsDy * sy;
  const char* stars[] = {"spr_post_game_small_star", "spr_post_game_star_middle", "spr_post_game_big_star",
                         "spr_post_game_star_middle", "spr_post_game_small_star"};
  for (int i = 0; i < 5; ++i)
    g->drawSpriteExt(sprite(stars[i]), 0, r.X + kStarDx[i] * sx, starY, sx, sy, 0, plat::gfx::c_white, a);
  g->drawSpriteExt(sprite("spr_post_game_rate_us"), 0, r.X, r.Y + kRateCaptionDy * sy, sx, sy, 0, plat::gfx::c_white,
                   a);

  if (c.postGameRetry == 1) {
    g->drawSpriteExt(sprite("spr_post_game_retry_zone"), 0, W / 2, c.postGameRetryY, 1, 1, 0, plat::gfx::c_white,
                     a);
    ui::draw(c.postGameRetryButton, sprite("spr_post_game_retry_zone_confirm"),
             c.postGameRetryButton.Clicked == 1 ? 1 : 0, 1);
  }
  g->setColour(colour);
  g->setAlpha(alpha);
  g->setFont(font);
  g->setHAlign(ha);
  g->setVAlign(va);
}
