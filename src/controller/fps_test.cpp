#include "controller/fps_test.h"

#include "common/global.h"
#include "controller/obj_ctrl.h"
#include "controller/options.h"
#include "platform/device/device.h"
#include "platform/gfx/renderer.h"
#include "platform/platform.h"
#include "platform/services/message_box.h"
#include "world/blocks.h"
#include "world/character.h"

namespace {

void switchToLowQuality(obj_ctrl& c) {
  opts::write(opts::kLowQualityMode, 1);
  global.lowQualityMode = 1;
  c.fpsTestNotify = 1;
  // In the post-game screen the character is already gone; the blocks still take the depth.
  if (obj_character* ch = scr_player_character()) ch->destroyY = kFpsSwitchDestroyY;
  plat::gfx::Renderer* g = plat::sys().gfx;
  const double layerH = g ? g->guiHeight() : 1920;
  for (obj_square* b : plat::rt().all<obj_square>()) b->destroyY = kFpsSwitchDestroyY + layerH;
}

}  // namespace

void scr_fps_test_update(obj_ctrl& c) {
  if (c.gameState != 0 && c.gameState != 4) return;
  plat::Platform& p = plat::sys();

  if (c.fpsTestNotify == 1 && c.gameState == 4 && ++c.fpsTestNotifyTimer > kFpsNoticeWait) {
    if (p.messages) p.messages->show(kFpsNotice);
    c.fpsTestNotify = 0;
  }

  if (c.fpsTestActive != 1 || global.lowQualityMode != 0 || !p.device) return;
  // A hidden or minimised app draws few frames or none; those say nothing of the device.
  if (p.device->paused()) return;
  const double fps = p.device->fps();
  if (!(fps < kFpsSampleBelow)) return;
  ++c.fpsTestTimer;
  if (c.fpsTestTimer % kFpsSampleEvery == 0) {
    c.fpsTest += fps;
    ++c.fpsTests;
  }
  if (c.fpsTests >= kFpsSamples) {
    if (c.fpsTest / c.fpsTests < kFpsSwitchBelow) switchToLowQuality(c);
    c.fpsTest = 0;
    c.fpsTests = 0;
    c.fpsTestTimer = 0;
  }
}
