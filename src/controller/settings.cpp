#include "controller/settings.h"

#include "controller/obj_ctrl.h"
#include "platform/gfx/renderer.h"
#include "platform/input/input.h"
#include "platform/physics/world.h"
#include "platform/platform.h"
#include "world/character.h"

namespace {

plat::gfx::Renderer* gfx() { return plat::sys().gfx; }

double spriteW(const char* name) {
  auto* g = gfx();
  return g ? g->spriteWidth(g->sprite(name)) : 0;
}

void closePanel(obj_ctrl& c) {
  if (auto* g = gfx(); g && c.settingsSurface >= 0) g->surfaceFree(c.settingsSurface);
  c.settingsSurface = -1;
  c.settingsMenu = 0;
  if (c.gameState == 1) {
    // The pause menu hands the run straight back.
    if (plat::sys().physics) plat::sys().physics->setPaused(false);
    c.gameState = 0;
  }
}

}  // namespace

void scr_init_settings(obj_ctrl& c) {
  // The close button sits in the panel's top-left corner.
  const double w = spriteW("spr_settings_x");
  c.settingsButton.place(c.settingsX + w, c.settingsY + w, w, w);
  // TODO(scr_init_settings): the volume sliders, the three toggles with the options they
  // mirror, the rate, cloud save and load and end-run buttons.
}

void scr_settings_update(obj_ctrl& c) {
  // Nothing under the reward popup reacts.
  if (c.settingsMenu != 1 || c.purchaseConfirmation == 1) return;
  plat::input::Input* in = plat::sys().input;
  const bool closeTapped = ui::step(c.settingsButton, ui::Space::Screen, c.loadingScreen == 0);
  const bool back = in && in->keyPressed(plat::input::Key::Backspace) && c.loadingScreen == 0;
  const auto* ch = plat::rt().first<obj_character>();
  if (closeTapped || back || !ch || ch->hp <= 0) closePanel(c);
  if (in && in->released(0)) c.settingsButton.Started = c.settingsButton.Clicked = 0;
}

void scr_settings_draw_gui(obj_ctrl& c) {
  auto* g = gfx();
  if (!g || c.settingsMenu != 1) return;
  const int back = g->sprite("spr_settings_background");
  const double w = g->spriteWidth(back), h = g->spriteHeight(back);
  // The paused run shows blurred behind the panel; over the title nothing is behind it.
  if (c.gameState == 1) scr_draw_backdrop(c);
  g->drawSpriteStretched(back, 0, c.settingsX, c.settingsY, w, h);
  if (c.gameState == 1) {
    const int pause = g->sprite("spr_settings_pause_text");
    g->drawSprite(pause, 0, c.settingsX + w / 2, c.settingsY + 140);
  }
  ui::draw(c.settingsButton, g->sprite("spr_settings_x"), 0, 1);
}
