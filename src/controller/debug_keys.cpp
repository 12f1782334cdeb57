/*
 * Lets the last key pressed run a test action, but only while debug mode is on.
 * scr_debug_keys_update takes the key, clears it and hands it to act with the room position of
 * touch 0. Changing the window's size takes several events: act opens a width and a height dialog
 * and keeps their ids on the controller, and scr_debug_keys_async matches the answers to those
 * ids. The width is stored until the height's answer arrives, which applies both, so the width has
 * to come first.
 */
#include "controller/debug_keys.h"

#include <cmath>

#include "common/global.h"
#include "common/sprite_info.h"
#include "controller/kinds_used.h"
#include "controller/lessons.h"
#include "controller/obj_ctrl.h"
#include "controller/special_popups.h"
#include "controller/world_links.h"
#include "platform/device/device.h"
#include "platform/files/files.h"
#include "platform/gfx/renderer.h"
#include "platform/input/input.h"
#include "platform/platform.h"
#include "platform/services/number_dialog.h"
#include "profile/achievements.h"
#include "profile/progression.h"
#include "profile/save_map.h"
#include "services/backend_ctrl.h"
#include "world/character.h"
#include "world/diamond_shuriken.h"
#include "world/objective_belt.h"
#include "world/objective_tape.h"

namespace {

using plat::input::Key;

plat::Runtime& R() { return plat::rt(); }

bool windows() {
  plat::device::Device* d = plat::sys().device;
  return !d || d->osType() == plat::device::OsType::Windows;
}

// The window's new size laid out as the create handler lays out the first one.
void applyWindowSize(obj_ctrl& c, int w, int h) {
  plat::Platform& p = plat::sys();
  if (!p.device || !p.device->resizeWindow(w, h)) return;
  // Laid out from the size the device reports after the change, not from the size asked for.
  const obj_ctrl::Layout l =
      obj_ctrl::layoutFor(p.device->windowWidth(), p.device->windowHeight(), windows());
  global.aspectRatio = l.aspect;
  if (p.gfx) {
    p.gfx->setGuiSize(static_cast<int>(l.guiW), static_cast<int>(std::lround(l.guiH)));
    p.gfx->resizeApplicationSurface(p.gfx->guiWidth(), p.gfx->guiHeight());
  }
  // Puts the view 5000 above the room's floor: at an aspect of 16/9 the view is 1920 high and its
  // top lies 6920 above the floor.
  c.camY = R().room.height - 1080 * global.aspectRatio - 5000;
  c.camX = R().room.width / 2 - 540;
  c.viewW = l.viewW;
  c.viewH = l.viewH;
  c.viewX = c.camX;
  c.viewY = c.camY;
  if (p.gfx) p.gfx->setView(c.viewX, c.viewY, c.viewW, c.viewH);
  R().print(global.aspectRatio);
}

void toggleRecorder(obj_character& ch) {
  if (ch.recordMovement == 0) {
    plat::files::Files* f = plat::sys().files;
    // The old recording is removed first, so a new one does not mix with it.
    if (f && f->exists(kMovementFile)) f->remove(kMovementFile);
    ch.recordMovement = 1;
  } else {
    ch.recordMovement = 0;
  }
  ch.movementFrame = 0;
}

void queuePublicRecord() {
  plat::json outfit = plat::json::object();
  {
    DsMap map;
    for (const char* key : {ds::kBeltWearing, ds::kMaskWearing, ds::kClothesWearing})
      outfit[key] = map.check(key, -1);
  }
  backend::Client& client = backend_ops();
  const int e = client.entityCreate("key", "r", global.OurId + "_public");
  // A negative id means there is nothing to fill, save or free.
  if (e < 0) return;
  client.entitySet(e, "PublicData", outfit.dump());
  client.entitySaveQueued(e);
  client.entityFree(e);
}

// px and py are room coordinates. ch can be null, so each case that uses it tests it first.
void act(obj_ctrl& c, Key key, double px, double py) {
  plat::Platform& p = plat::sys();
  plat::Runtime& r = R();
  obj_character* ch = scr_player_character();
  switch (key) {
    case Key::A:
      if (auto* guide = r.first<obj_character_tutorial>(); guide && ch)
        ctrl_world::placeCharacter(*ch, guide->x, guide->y);
      break;
    case Key::B:
      if (auto* b = r.create<obj_objective_belt>(px, py, -5)) {
        b->function = 1;
        b->beltSprite = 3;
        b->callingY = py;
      }
      break;
    case Key::D:
      if (ch) toggleRecorder(*ch);
      break;
    case Key::E:
      for (const AchievementDef& a : achievement_table()) scr_achievement_increment(a.id, 1000);
      break;
    case Key::G:
      scr_ds_replace_file(ds::kGameFile, ds::kLevel, 1);
      break;
    case Key::H:
      if (ch) {
        ch->maxJumps = 9999999;
        ch->maxHp = 9999999;
        ch->hp = 9999999;
      }
      break;
    case Key::I:
      scr_lesson_rainbow_start(c);
      break;
    case Key::J:
      if (ch) ch->jetpack = ch->jetpack == 0 ? 1 : 0;
      break;
    case Key::K:
      // y grows downward, so this prints the height above the floor: 9400 in a room of 10000 gives
      // 600.
      r.print("Mouse Position: ", px, r.room.height - py);
      break;
    case Key::L:
      c.lavaSpeed += 10;
      break;
    case Key::M:
      scr_lesson_jump_restart(c);
      break;
    case Key::N:
      backend_ops().keyLogin(global.OurId, {}, {});
      break;
    case Key::O:
      queuePublicRecord();
      break;
    case Key::Q:
      for (int i = 0; i < 10; ++i) r.create<obj_diamond_shuriken>(px, py, -2);
      break;
    case Key::R:
      scr_objective_ribbon_create(-sprites::width("spr_objective_peg") / 2, py, kDebugTapeCaption, 0);
      break;
    case Key::S:
      scr_lesson_jump_skip(c);
      break;
    case Key::T:
      scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
      break;
    case Key::U:
      scr_special_popup_open(c, 3);
      break;
    case Key::V:
      ctrl_world::createBlock(BlockKind::Square, px, py, 5);
      break;
    case Key::W:
      if (p.numberDialog && p.device) {
        // Drops a width left from an earlier pair of dialogs, so it cannot be joined with the new
        // height.
        c.debugWidthAnswer = -1;
        c.debugWidthDialog = p.numberDialog->ask("Window Width", p.device->windowWidth());
        c.debugHeightDialog = p.numberDialog->ask("Window Height", p.device->windowHeight());
      }
      break;
    case Key::X:
      scr_xp_increment(5);
      break;
    case Key::Z:
      if (ch) ch->hp -= 15;
      break;
    default:
      break;
  }
}

}  // namespace

void scr_debug_keys_update(obj_ctrl& c) {
  if (!R().debugMode) return;
  plat::input::Input* in = plat::sys().input;
  if (!in) return;
  const auto key = in->lastKey();
  // Without this the same key would act again on the next update.
  in->clearLastKey();
  if (key) act(c, *key, in->roomX(0), in->roomY(0));
}

// Reads one dialog answer as a window side, or gives -1 for a cancel, a missing or non-number
// value, a fraction or a value outside 1 to most. With most at 1920, 1080 passes while 1080.5 and
// 2000 give -1.
int scr_debug_window_side(const plat::json& data, int most) {
  auto status = data.find("status");
  if (status == data.end() || !status->is_number() || status->get<double>() != 1) return -1;
  auto value = data.find("value");
  if (value == data.end() || !value->is_number()) return -1;
  const double v = value->get<double>();
  // The range test also guards the cast, since turning a double too large for int into an int is
  // undefined.
  if (!std::isfinite(v) || v != std::floor(v) || v < 1 || v > most) return -1;
  return static_cast<int>(v);
}

// True means the event was one of the two awaited answers and is used up; other dialogs' events
// return false.
bool scr_debug_keys_async(obj_ctrl& c, const plat::AsyncEvent& event) {
  if (event.kind != plat::AsyncKind::Dialog || !plat::services::isNumberDialogEvent(event.data))
    return false;
  auto id = event.data.find("id");
  if (id == event.data.end() || !id->is_number()) return false;
  const int which = id->get<int>();
  plat::device::Device* d = plat::sys().device;
  // -1 is the idle value, so an event that carries -1 must not match.
  if (which == c.debugWidthDialog && c.debugWidthDialog != -1) {
    c.debugWidthDialog = -1;
    c.debugWidthAnswer = d ? scr_debug_window_side(event.data, d->displayWidth()) : -1;
    return true;
  }
  if (which == c.debugHeightDialog && c.debugHeightDialog != -1) {
    c.debugHeightDialog = -1;
    const int h = d ? scr_debug_window_side(event.data, d->displayHeight()) : -1;
    // Both sides must be usable; a cancel or a bad number in either leaves the window alone.
    if (c.debugWidthAnswer > 0 && h > 0) applyWindowSize(c, c.debugWidthAnswer, h);
    c.debugWidthAnswer = -1;
    return true;
  }
  return false;
}
