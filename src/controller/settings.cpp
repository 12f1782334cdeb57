#include "controller/settings.h"

#include <algorithm>
#include <string>

#include "common/global.h"
#include "common/sprite_info.h"
#include "controller/obj_ctrl.h"
#include "controller/options.h"
#include "platform/audio/audio.h"
#include "platform/gfx/renderer.h"
#include "platform/input/input.h"
#include "platform/physics/world.h"
#include "platform/platform.h"
#include "platform/services/analytics.h"
#include "platform/settings/settings.h"
#include "services/ads.h"
#include "services/cloud_save.h"
#include "services/reminders.h"
#include "world/character.h"

namespace {

plat::gfx::Renderer* gfx() { return plat::sys().gfx; }

double sprW(const char* name) { return sprites::width(name); }
double sprH(const char* name) { return sprites::height(name); }

// Panel layout, from the panel's top-left corner.
constexpr double kHeadingY = 110;
// The five rows stand at 250, 380, 510, 640 and 770, which puts the button row at 920 and the rate
// button at 1050, or 1180 in the pause menu.
constexpr double kFirstRowY = 250, kRowStep = 130;
constexpr double kCaptionX = 230, kControlX = 660;
constexpr double kButtonsY = kFirstRowY + 5 * kRowStep + 20;
constexpr double kRateY = kButtonsY + kRowStep;
constexpr double kSliderMargin = 15;  // above and below the handle

// The order is the row number: scr_init_settings places the controls on rows 0 to 4 in this same
// order, so a caption moved here needs its control moved there.
constexpr const char* kRowCaptions[5] = {"spr_settings_sound_text", "spr_settings_music_text",
                                         "spr_settings_analytics_text",
                                         "spr_settings_notifications_text",
                                         "spr_settings_quality_text"};

double rowY(int row) { return kFirstRowY + row * kRowStep; }

void placeButton(ui::Button& b, double x, double y, const char* sprite) {
  b.place(x, y, sprW(sprite), sprH(sprite));
}

// The box spans exactly the bar's width, so a finger between L and R maps straight to a volume
// from 0 to 1. A bar 400 wide centred at 660 gives L = 460 and R = 860. Assigning a fresh Slider
// also drops a drag in progress.
void placeSlider(ui::Slider& s, double x, double y) {
  const double w = sprW("spr_settings_slider_bar");
  const double h = sprH("spr_settings_slider_handle");
  s = ui::Slider{};
  s.X = x;
  s.Y = y;
  s.L = x - w / 2;
  s.R = x + w / 2;
  s.T = y - h / 2 - kSliderMargin;
  s.B = y + h / 2 + kSliderMargin;
}

// State 1 is the pause menu and state 0 the running game; both count, so the answer stays the same
// when closePanel turns 1 into 0 in the middle of an update.
bool inRun(const obj_ctrl& c) { return c.gameState == 0 || c.gameState == 1; }

void setGroupGain(const char* group, double v) {
  if (plat::audio::Audio* a = plat::sys().audio) a->setGroupGain(group, v);
}

// Steps 2 and 3: press inside sets and starts, a held start follows the finger (clamped,
// the finger may leave the box), and every release writes the value, wherever it was.
void stepSlider(ui::Slider& s, double& value, const opts::Key& key, const char* group) {
  plat::input::Input* in = plat::sys().input;
  if (!in) return;
  const double x = in->guiX(0), y = in->guiY(0);
  // The span is 0 when the bar sprite has no width; the checks on it below keep that from becoming
  // a division by zero.
  const double span = s.R - s.L;
  if (in->pressed(0) && x > s.L && x < s.R && y > s.T && y < s.B && span > 0) {
    value = std::clamp((x - s.L) / span, 0.0, 1.0);
    s.Started = 1;
  }
  // With L = 460 and R = 860, a finger at 560 gives 0.25 and one at 900 gives 1.1, clamped to 1.
  // The gain follows at once so the change is heard during the drag, while the option waits for
  // the release.
  if (in->held(0) && s.Started == 1 && span > 0) {
    value = std::clamp((x - s.L) / span, 0.0, 1.0);
    setGroupGain(group, value);
  }
  if (in->released(0)) {
    s.Started = 0;
    opts::write(key, value);
    setGroupGain(group, value);
    // Called last, when the option and the group's gain already hold the new value.
    scr_rewarded_video_volume();
  }
}

// Anything but 0 turns into 0, so the result is 0 or 1, as the tests for Index == 1 expect.
int flip(int state) { return state == 0 ? 1 : 0; }

void closePanel(obj_ctrl& c) {
  // The background's texture stays: the panel picture is made from it at every opening, and
  // decoding it again would cost the pause a frame and more (the special popups, which share
  // it, give it back when they close).
  if (auto* g = gfx(); g && c.settingsSurface >= 0) g->surfaceFree(c.settingsSurface);
  c.settingsSurface = -1;
  c.settingsMenu = 0;
  if (c.gameState == 1) {
    // The pause menu hands the run straight back.
    if (plat::sys().physics) plat::sys().physics->setPaused(false);
    c.gameState = 0;
  }
}

void makePanelPicture(obj_ctrl& c, plat::gfx::Renderer& g) {
  const int back = g.sprite("spr_settings_background");
  const int w = g.spriteWidth(back), h = g.spriteHeight(back);
  if (w <= 0 || h <= 0) return;
  // Only ever shown on the screen: at the window's resolution, a small window holds the panel
  // and its background at the size it sees them.
  // A new surface is already clear, and the background is the first thing drawn on it.
  c.settingsSurface = g.surfaceCreateForScreen(w, h);
  if (!g.surfaceSetTarget(c.settingsSurface)) return;
  g.drawSpriteStretched(back, 0, 0, 0, w, h);
  g.drawSpriteExt(g.sprite("spr_settings_heading"), 0, w / 2.0, kHeadingY, 1, 1, 0,
                  plat::gfx::c_white, 1);
  for (int row = 0; row < 5; ++row)
    g.drawSpriteExt(g.sprite(kRowCaptions[row]), 0, kCaptionX, rowY(row), 1, 1, 0,
                    plat::gfx::c_white, 1);
  g.surfaceResetTarget();
}

}  // namespace

bool scr_settings_covered(const obj_ctrl& c) {
  return c.purchaseConfirmation != 0 || c.specialPopup != 0 || c.achievementMenu != 0;
}

void scr_init_settings(obj_ctrl& c) {
  const double x0 = c.settingsX, y0 = c.settingsY;
  // The close button sits in the panel's top-left corner.
  const double w = sprW("spr_settings_x");
  c.settingsButton.place(x0 + w, y0 + w, w, w);
  placeSlider(c.settingsSoundFX, x0 + kControlX, y0 + rowY(0));
  placeSlider(c.settingsMusic, x0 + kControlX, y0 + rowY(1));
  const char* off = "spr_settings_off_text";
  for (auto [t, row] : {std::pair{&c.settingsAnalyticsOn, 2}, std::pair{&c.settingsNotifications, 3},
                        std::pair{&c.settingsPerformance, 4}}) {
    *t = ui::Toggle{};
    placeButton(*t, x0 + kControlX, y0 + rowY(row), off);
  }
  const double panelW = sprW("spr_settings_background");
  placeButton(c.settingsCloudSave, x0 + panelW * 0.27, y0 + kButtonsY, "spr_settings_cloud_save");
  placeButton(c.settingsCloudLoad, x0 + panelW * 0.73, y0 + kButtonsY, "spr_settings_cloud_load");
  placeButton(c.settingsEndRun, x0 + panelW / 2, y0 + kButtonsY, "spr_settings_end_run");
  // In the pause menu the rate button stands one step lower.
  placeButton(c.settingsRate, x0 + panelW / 2, y0 + kRateY + (c.gameState == 1 ? kRowStep : 0),
              "spr_settings_rate");

  c.settingsAnalyticsOn.Index = opts::readState(opts::kAnalytics);
  c.settingsNotifications.Index = opts::readFlag(opts::kPushNotifications);
  c.settingsPerformance.Index = opts::readFlag(opts::kLowQualityMode);
  global.settingsSoundFX = opts::readVolume(opts::kSoundFX);
  setGroupGain(plat::audio::kSfxGroup, global.settingsSoundFX);
  global.settingsMusic = opts::readVolume(opts::kMusic);
  setGroupGain(plat::audio::kMusicGroup, global.settingsMusic);
}

void scr_settings_update(obj_ctrl& c) {
  if (c.settingsMenu != 1 || c.loadingScreen != 0) return;
  plat::Platform& p = plat::sys();
  plat::input::Input* in = p.input;
  // An overlay blocks the controls but not the closing below, which a dead or absent character
  // still brings about.
  const bool live = !scr_settings_covered(c);

  // 1. Close.
  const bool closeTapped = live && ui::step(c.settingsButton, ui::Space::Screen);
  const bool back = live && in && in->keyPressed(plat::input::Key::Backspace);
  const auto* ch = plat::rt().first<obj_character>();
  if (closeTapped || back || !ch || ch->hp <= 0) closePanel(c);
  // Runs even while covered, when the button is not stepped, so a press begun before the overlay
  // came up does not linger.
  if (in && in->released(0)) c.settingsButton.Started = c.settingsButton.Clicked = 0;
  if (!live) return;

  // 2-3. Sliders.
  stepSlider(c.settingsSoundFX, global.settingsSoundFX, opts::kSoundFX, plat::audio::kSfxGroup);
  stepSlider(c.settingsMusic, global.settingsMusic, opts::kMusic, plat::audio::kMusicGroup);

  // 4. Analytics.
  if (ui::step(c.settingsAnalyticsOn, ui::Space::Screen)) {
    c.settingsAnalyticsOn.Index = flip(c.settingsAnalyticsOn.Index);
    opts::write(opts::kAnalytics, c.settingsAnalyticsOn.Index);
    // The tracking id is passed when the toggle is now on and the platform settings exist;
    // otherwise start gets an empty string.
    if (p.analytics)
      p.analytics->start(c.settingsAnalyticsOn.Index == 1 && p.settings ? p.settings->trackingId : "");
  }
  // 5. Reminders.
  if (ui::step(c.settingsNotifications, ui::Space::Screen)) {
    c.settingsNotifications.Index = flip(c.settingsNotifications.Index);
    opts::write(opts::kPushNotifications, c.settingsNotifications.Index);
    if (c.settingsNotifications.Index == 1)
      scr_init_push_notifications();
    else
      scr_push_notification_cancel_all();
  }
  // 6. Low quality: a choice made here ends the automatic test for good.
  if (ui::step(c.settingsPerformance, ui::Space::Screen)) {
    c.settingsPerformance.Index = flip(c.settingsPerformance.Index);
    opts::write(opts::kLowQualityMode, c.settingsPerformance.Index);
    // The option keeps the choice for later, while global.lowQualityMode is the copy read during
    // play, for instance by the sky streams.
    c.fpsTestActive = 0;
    c.fpsTestNotify = 0;
    global.lowQualityMode = c.settingsPerformance.Index;
  }
  // 7. Cloud buttons outside a run, End Run in one.
  if (!inRun(c)) {
    if (ui::step(c.settingsCloudSave, ui::Space::Screen)) scr_cloud_save_button(c);
    if (ui::step(c.settingsCloudLoad, ui::Space::Screen)) scr_cloud_load_button(c);
  } else if (ui::step(c.settingsEndRun, ui::Space::Screen)) {
    // Ends the run through the character's health: the next update finds hp at or below 0 and
    // closes the panel, which also lets physics run again.
    if (auto* player = plat::rt().first<obj_character>()) player->hp = -10;
  }
  // 8. Rate.
  if (ui::step(c.settingsRate, ui::Space::Screen)) scr_launch_store();
}

void scr_settings_draw_gui(obj_ctrl& c) {
  auto* g = gfx();
  if (!g || c.settingsMenu != 1) return;
  const double panelW = sprW("spr_settings_background");
  // 1. The paused run shows blurred behind the panel; over the title nothing is behind it.
  if (c.gameState == 1 && scr_backdrop_exists(c)) {
    scr_draw_backdrop(c);
    g->drawSpriteExt(g->sprite("spr_settings_pause_text"), 0, c.settingsX + panelW / 2,
                     c.settingsY - sprH("spr_settings_pause_text"), 1, 1, 0, plat::gfx::c_white, 1);
  }
  // 2. The cached panel picture.
  if (c.settingsSurface < 0 || !g->surfaceExists(c.settingsSurface)) {
    // A handle can outlive its surface; it is dropped and reset first so that a failed rebuild
    // leaves -1, and the draw below is then skipped.
    if (c.settingsSurface >= 0) g->surfaceFree(c.settingsSurface);
    c.settingsSurface = -1;
    makePanelPicture(c, *g);
  }
  if (c.settingsSurface >= 0) g->drawSurfaceExt(c.settingsSurface, c.settingsX, c.settingsY, 1, 1, 0,
                                                plat::gfx::c_white, 1);
  // 3-5.
  ui::draw(c.settingsButton, g->sprite("spr_settings_x"), 0, 1);
  // The same test as in the update, so the buttons that show are the ones that answer.
  if (!inRun(c)) {
    ui::draw(c.settingsCloudSave, g->sprite("spr_settings_cloud_save"), 0, 1);
    ui::draw(c.settingsCloudLoad, g->sprite("spr_settings_cloud_load"), 0, 1);
  } else {
    ui::draw(c.settingsEndRun, g->sprite("spr_settings_end_run"), 0, 1);
  }
  ui::draw(c.settingsRate, g->sprite("spr_settings_rate"), 0, 1);
  // 6. Toggles.
  const int on = g->sprite("spr_settings_on_text"), off = g->sprite("spr_settings_off_text");
  for (const ui::Toggle* t : {&c.settingsAnalyticsOn, &c.settingsNotifications, &c.settingsPerformance})
    ui::draw(*t, t->Index == 0 ? off : on, 0, 1);
  // 7. Sliders.
  const int bar = g->sprite("spr_settings_slider_bar"), handle = g->sprite("spr_settings_slider_handle");
  const double barW = g->spriteWidth(bar);
  for (auto [s, v] : {std::pair{&c.settingsSoundFX, global.settingsSoundFX},
                      std::pair{&c.settingsMusic, global.settingsMusic}}) {
    g->drawSpriteExt(bar, 0, s->X, s->Y, 1, 1, 0, plat::gfx::c_white, 1);
    // The reverse of the mapping in stepSlider: a bar 400 wide centred at 660 with volume 0.25
    // puts the handle at 660 - 200 + 100 = 560, under the finger that set it.
    g->drawSpriteExt(handle, 0, s->X - barW / 2 + barW * v, s->Y, 1, 1, 0, plat::gfx::c_white, 1);
  }
}
