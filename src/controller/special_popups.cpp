/*
 * Runs the modal popups, one at a time. The post-run choice works out an index from counters in
 * the profile and opens that popup; each update then lays out the buttons and steps only the
 * handler of the current index, while the GUI draw paints the panel and that popup's art. Handlers
 * close the popup through one shared function, which also gives back the textures and the composed
 * character picture. specialPopup tells whether a popup shows and specialPopupIndex which one, so
 * both are needed to act on it.
 */
#include "controller/special_popups.h"

#include <cmath>
#include <vector>

#include "common/global.h"
#include "controller/backdrop.h"
#include "controller/obj_ctrl.h"
#include "controller/options.h"
#include "controller/screen_helpers.h"
#include "platform/assets/registry.h"
#include "platform/input/input.h"
#include "platform/services/analytics.h"
#include "platform/settings/settings.h"
#include "profile/outfits.h"
#include "profile/save_map.h"
#include "services/ads.h"
#include "services/leaderboard.h"

namespace {

// The controller alarm of a pending run start. Writing -1 drops that start, which the rate and
// video confirms do; the cancel paths leave it alone, so the run can still begin.
constexpr int kRunStartAlarm = 8;
// The figure is composed at 700 by 900 and drawn at 0.375, so it covers 262.5 by 337.5 on the GUI
// layer.
constexpr int kCharacterW = 700, kCharacterH = 900;
constexpr double kCharacterScale = 0.375;

// The art the popups draw (the panel is the settings menu's too); given back on every close.
constexpr const char* kArtwork[] = {
    "spr_settings_background",           "spr_special_offer_rate_game",
    "spr_special_offer_rate_game_no",    "spr_special_offer_rate_top_text",
    "spr_special_offer_rate_middle_text", "spr_special_offer_play_ad",
    "spr_special_offer_play_ad_text",    "spr_special_offer_shuriken",
    "spr_special_offer_analytics_yes",   "spr_special_offer_analytics_no",
    "spr_special_offer_analytics_text",
};

struct Size {
  double w = 0, h = 0;
};
// Without a registry or a sprite of that name the size is 0 by 0, which placeAt passes on to the
// button.
Size size(const char* name) {
  const plat::assets::Registry* a = plat::sys().assets;
  const plat::assets::SpriteInfo* s = a ? a->spriteInfo(a->sprite(name)) : nullptr;
  return s ? Size{static_cast<double>(s->width), static_cast<double>(s->height)} : Size{};
}

// Offsets from the layer's middle.
constexpr double kRateTopDy = -380, kRateMiddleDy = -230, kRateConfirmDy = 110, kRateCancelDy = 300;
// kPlayPictureDx is used with both signs: the character stands 200 to the right of the middle and
// the shuriken 200 to the left.
constexpr double kPlayTextDy = -330, kPlayPictureDx = 200, kPlayPictureDy = 50, kPlayConfirmDy = 420;
constexpr double kConsentTextDy = -250, kConsentYesDy = 170, kConsentNoDy = 340;

void placeAt(ui::Button& b, double x, double y, const char* picture) {
  const Size s = size(picture);
  b.move(x, y, s.w, s.h);
}

// Runs in the reset and in each update while a popup shows, so the buttons follow a change of the
// screen's size.
void place(obj_ctrl& c) {
  const double cx = screen::guiW() / 2, cy = screen::guiH() / 2;
  placeAt(c.specialPopupRateConfirm, cx, cy + kRateConfirmDy, "spr_special_offer_rate_game");
  placeAt(c.specialPopupRateCancel, cx, cy + kRateCancelDy, "spr_special_offer_rate_game_no");
  placeAt(c.specialPopupPlayConfirm, cx, cy + kPlayConfirmDy, "spr_special_offer_play_ad");
  // The close cross in the panel's top-left corner, as on the settings panel.
  const Size panel = size("spr_settings_background"), cross = size("spr_settings_x");
  // The cross's centre lies one cross width in from both edges: with a panel of 800 by 1000 and a
  // cross 60 wide, that is cx - 340, cy - 440.
  placeAt(c.specialPopupPlayCancel, cx - panel.w / 2 + cross.w, cy - panel.h / 2 + cross.w, "spr_settings_x");
  placeAt(c.specialPopupAnalyticsConfirm, cx, cy + kConsentYesDy, "spr_special_offer_analytics_yes");
  placeAt(c.specialPopupAnalyticsCancel, cx, cy + kConsentNoDy, "spr_special_offer_analytics_no");
}

void analytics(const char* category, const char* action) {
  if (plat::services::Analytics* a = plat::sys().analytics) a->event(category, action);
}

// The Back key arrives as Backspace. Without an input service it counts as not pressed.
bool backPressed() {
  plat::input::Input* in = plat::sys().input;
  return in && in->keyPressed(plat::input::Key::Backspace);
}

void updateRate(obj_ctrl& c) {
  // Both buttons are stepped before either result is used, so neither misses a frame of its press.
  // If both fire, confirm wins.
  const bool confirm = ui::step(c.specialPopupRateConfirm, ui::Space::Screen);
  const bool cancel = ui::step(c.specialPopupRateCancel, ui::Space::Screen);
  if (confirm) {
    scr_special_popup_close(c);
    analytics("Special_Popup_Rate", "Confirm");
    scr_launch_store();
    c.alarm[kRunStartAlarm] = -1;
  } else if (cancel || backPressed()) {
    scr_special_popup_close(c);
    analytics("Special_Popup_Rate", "Cancel");
  }
}

void updateWatchAd(obj_ctrl& c) {
  // Counted down before the test: a tap sets 480, the next update makes it 479, and the 480th
  // update after the tap reaches 0 and unlocks the button in that same frame.
  if (c.specialPopupPlayTimer > 0) --c.specialPopupPlayTimer;
  const bool confirm =
      ui::step(c.specialPopupPlayConfirm, ui::Space::Screen, c.specialPopupPlayTimer <= 0);
  // The cross has no lock, so the popup can be left while the confirm button is still waiting.
  const bool cancel = ui::step(c.specialPopupPlayCancel, ui::Space::Screen);
  // The timer is tested here as well as in the step, so a confirm counts only once the lock has
  // run out.
  if (confirm && c.specialPopupPlayTimer <= 0) {
    // The popup stays open: the reward closes it, a video closed early leaves it.
    c.specialPopupPlayTimer = kPlayConfirmLockFrames;
    analytics("Special_Popup_Reward_Video", "Confirm");
    c.alarm[kRunStartAlarm] = -1;
    scr_launch_rewarded_video();
  } else if (cancel || backPressed()) {
    analytics("Special_Popup_Reward_Video", "Cancel");
    scr_special_popup_close(c);
  }
}

void startTracker(bool on) {
  plat::Platform& p = plat::sys();
  if (p.analytics) p.analytics->start(on && p.settings ? p.settings->trackingId : std::string());
}

void updateConsent(obj_ctrl& c) {
  const bool yes = ui::step(c.specialPopupAnalyticsConfirm, ui::Space::Screen);
  const bool no = ui::step(c.specialPopupAnalyticsCancel, ui::Space::Screen);
  if (yes) {
    scr_special_popup_close(c);
    analytics("Special_Popup_Analytics", "Confirm");
    opts::write(opts::kAnalytics, 1);
    // The settings panel's toggle is read back from the stored option, so it shows what was really
    // kept.
    c.settingsAnalyticsOn.Index = opts::readFlag(opts::kAnalytics);
    startTracker(true);
  } else if (no) {
    scr_special_popup_close(c);
    analytics("Special_Popup_Analytics", "Cancel");
    opts::write(opts::kAnalytics, 0);
    c.settingsAnalyticsOn.Index = opts::readFlag(opts::kAnalytics);
    // A tracker started because the option was on must not go on sending after a no.
    startTracker(false);
  } else if (backPressed()) {
    // Back sends the same event as a no but writes no option and leaves the tracker as it was: the
    // question is put off, not answered.
    scr_special_popup_close(c);
    analytics("Special_Popup_Analytics", "Cancel");
  }
}

// The character in the outfit the loading screen shows, composed once into a picture that holds
// no more pixels than the window shows.
void makeCharacterPicture(obj_ctrl& c, plat::gfx::Renderer& g) {
  const int surf = g.surfaceCreateForScreen(kCharacterW, kCharacterH);
  // The sprite id stays -1 here, so the next draw of the popup tries again.
  if (surf < 0) return;
  if (g.surfaceSetTarget(surf)) {
    g.drawClear(plat::gfx::c_black, 0);
    const double x = kCharacterW / 2.0, y = kCharacterH / 2.0;
    outfit::drawFigure(x, y, 1, 1, c.loadingScreenCharacterMask, 1, c.loadingScreenCharacterClothing,
                       c.loadingScreenCharacterBelt);
    g.surfaceResetTarget();
    // The origin is the picture's middle, 350 by 450, so the popup can place the figure by its
    // centre.
    c.specialOfferPlayAdCharacterSprite =
        g.spriteCreateFromSurface(surf, 0, 0, kCharacterW, kCharacterH, kCharacterW / 2, kCharacterH / 2);
  }
  g.surfaceFree(surf);
}

void drawAt(plat::gfx::Renderer& g, const char* name, double x, double y, double angle = 0) {
  g.drawSpriteExt(g.sprite(name), 0, x, y, 1, 1, angle, plat::gfx::c_white, 1);
}

void drawWatchAd(obj_ctrl& c, plat::gfx::Renderer& g, double cx, double cy) {
  drawAt(g, "spr_special_offer_play_ad_text", cx, cy + kPlayTextDy);
  const bool locked = c.specialPopupPlayTimer > 0;
  // The grey shader covers the button only; it is reset before the spinner, which keeps its own
  // colours.
  if (locked) g.shaderSet(g.shader("shd_black_and_white"));
  ui::draw(c.specialPopupPlayConfirm, g.sprite("spr_special_offer_play_ad"), 0, 1);
  if (locked) {
    g.shaderReset();
    const ui::Button& b = c.specialPopupPlayConfirm;
    g.drawSpriteExt(g.sprite("spr_load_spinner"), 0, b.X, b.Y, 1, 1, -c.loadSpinnerRot, plat::gfx::c_white, 1);
  }
  // Composed on the popup's first draw and reused after that. A sprite that no longer exists is
  // forgotten and made anew.
  if (c.specialOfferPlayAdCharacterSprite < 0 || !g.spriteExists(c.specialOfferPlayAdCharacterSprite)) {
    c.specialOfferPlayAdCharacterSprite = -1;
    makeCharacterPicture(c, g);
  }
  if (c.specialOfferPlayAdCharacterSprite >= 0)
    g.drawSpriteExt(c.specialOfferPlayAdCharacterSprite, 0, cx + kPlayPictureDx, cy + kPlayPictureDy,
                    kCharacterScale, kCharacterScale, 0, plat::gfx::c_white, 1);
  // Two copies on one spot, the second turned by 45 degrees, overlap into a single figure.
  drawAt(g, "spr_special_offer_shuriken", cx - kPlayPictureDx, cy + kPlayPictureDy);
  drawAt(g, "spr_special_offer_shuriken", cx - kPlayPictureDx, cy + kPlayPictureDy, 45);
  ui::draw(c.specialPopupPlayCancel, g.sprite("spr_settings_x"), 0, 1);
}

}  // namespace

// Leaves specialPopupIndex and the character picture untouched; deleting the picture is the job of
// scr_release_ad_popup_picture.
void scr_special_popup_reset(obj_ctrl& c) {
  c.specialPopup = 0;
  c.specialPopupPlayTimer = 0;
  for (ui::Button* b : {&c.specialPopupRateConfirm, &c.specialPopupRateCancel, &c.specialPopupPlayConfirm,
                        &c.specialPopupPlayCancel, &c.specialPopupAnalyticsConfirm,
                        &c.specialPopupAnalyticsCancel})
    *b = ui::Button{};
  // Must follow the loop above, because assigning a fresh button also wipes its position.
  place(c);
}

// The count is runs minus launches: 12 runs over 4 launches give 8, which offers the video if one
// is cached. At 40 both the video and the rating rule match, and rating wins unless the player has
// rated; with no video cached, the later offer is still requested.
void scr_post_run_popup_choice(obj_ctrl& c) {
  double restarts, rated;
  {
    DsMap map;
    restarts = map.check(ds::kGameRuns, ds::kGameRunsDefault) -
               map.check(ds::kGameLaunches, ds::kGameLaunchesDefault);
    rated = map.check(ds::kHasRated, ds::kHasRatedDefault);
  }
  // Later rules override earlier ones.
  int index = -1;
  if (restarts == 1) index = kPopupConsent;
  // The test against 0 matters because 0 is also a multiple of 8 and would offer the video before
  // any restart.
  if (c.doubleShurikens == 0 && restarts != 0 && std::fmod(restarts, 8) == 0) {
    if (global.rewardCached == 1)
      index = kPopupWatchAd;
    else
      scr_rewarded_video_offer_later();
  }
  if (rated == 0 && (restarts == 13 || restarts == 40 || restarts == 100)) index = kPopupRate;
  if (index >= 0) scr_special_popup_open(c, index);
}

// Only the state changes here; art is looked up when drawn. Pass one of the three kPopup
// constants: another index, such as 2, has no handler, and the popup would show a bare panel that
// no button closes.
void scr_special_popup_open(obj_ctrl& c, int index) {
  c.specialPopupIndex = index;
  c.specialPopup = 1;
}

void scr_release_ad_popup_picture(obj_ctrl& c) {
  if (c.specialOfferPlayAdCharacterSprite >= 0)
    if (plat::gfx::Renderer* g = screen::gfx()) g->spriteDelete(c.specialOfferPlayAdCharacterSprite);
  // The id is dropped even without a renderer, so a second call finds nothing to delete.
  c.specialOfferPlayAdCharacterSprite = -1;
}

// Also works with no popup showing. Names without a sprite are left out of the list, so only valid
// ids reach the release.
void scr_special_popup_close(obj_ctrl& c) {
  c.specialPopup = 0;
  if (plat::gfx::Renderer* g = screen::gfx()) {
    std::vector<int> art;
    for (const char* name : kArtwork)
      if (const int s = g->sprite(name); s >= 0) art.push_back(s);
    g->releaseTextures(art);
  }
  scr_release_ad_popup_picture(c);
}

void scr_special_popups_update(obj_ctrl& c) {
  if (c.specialPopup != 1) return;
  place(c);
  switch (c.specialPopupIndex) {
    case kPopupRate: updateRate(c); break;
    case kPopupWatchAd: updateWatchAd(c); break;
    case kPopupConsent: updateConsent(c); break;
    default: break;
  }
}

void scr_special_popups_draw_gui(obj_ctrl& c) {
  plat::gfx::Renderer* g = screen::gfx();
  if (!g || c.specialPopup != 1) return;
  // This must be the same middle that place uses, or the texts and pictures drift away from the
  // buttons.
  const double cx = g->guiWidth() / 2, cy = g->guiHeight() / 2;
  g->setColour(plat::gfx::c_white);
  g->setAlpha(1);
  if (scr_backdrop_exists(c)) scr_draw_backdrop(c);
  drawAt(*g, "spr_settings_background", cx, cy);
  switch (c.specialPopupIndex) {
    case kPopupRate:
      drawAt(*g, "spr_special_offer_rate_top_text", cx, cy + kRateTopDy);
      drawAt(*g, "spr_special_offer_rate_middle_text", cx, cy + kRateMiddleDy);
      ui::draw(c.specialPopupRateConfirm, g->sprite("spr_special_offer_rate_game"), 0, 1);
      ui::draw(c.specialPopupRateCancel, g->sprite("spr_special_offer_rate_game_no"), 0, 1);
      break;
    case kPopupWatchAd: drawWatchAd(c, *g, cx, cy); break;
    case kPopupConsent:
      drawAt(*g, "spr_special_offer_analytics_text", cx, cy + kConsentTextDy);
      ui::draw(c.specialPopupAnalyticsConfirm, g->sprite("spr_special_offer_analytics_yes"), 0, 1);
      ui::draw(c.specialPopupAnalyticsCancel, g->sprite("spr_special_offer_analytics_no"), 0, 1);
      break;
    default: break;
  }
}
