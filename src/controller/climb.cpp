// The controller's part of the climb: the frame of play (pausing, the clocks, the meters), the blocks and shurikens it drops, the camera that
// follows the climber and the lava that rises under it.
#include <algorithm>
#include <cmath>

#include "common/global.h"
#include "common/sprite_info.h"
#include "controller/obj_ctrl.h"
#include "controller/obj_ctrl_shared.h"
#include "controller/screen_helpers.h"
#include "controller/world_links.h"
#include "controller/zone_table.h"
#include "platform/device/device.h"
#include "platform/gfx/renderer.h"
#include "platform/input/input.h"
#include "platform/physics/world.h"
#include "platform/platform.h"
#include "platform/time/datetime.h"
#include "profile/save_map.h"
#include "world/diamond_shuriken.h"
#include "tutorial/obj_character_tutorial.h"
#include "world/objective_belt.h"
#include "world/objective_tape.h"

namespace {

using namespace ctrl_shared;
using screen::approach;

plat::Runtime& R() { return plat::rt(); }
double roomW() { return R().room.width; }
double roomH() { return R().room.height; }

plat::time::DateTime now() {
  plat::time::Clock* c = plat::sys().clock;
  return c ? c->now() : 0;
}

}  // namespace

bool ctrl_shared::goalInFlyUp() {
  for (obj_objective_belt* b : R().all<obj_objective_belt>())
    if (b->transition != 0) return true;
  return false;
}

// Order matters: a pause entry returns false before any clock or meter moves, so the frame that
// opens the settings costs no play time. True means the whole frame of play ran.
bool obj_ctrl::updatePlaying() {
  plat::Platform& p = plat::sys();
  plat::Runtime& r = R();
  const bool blocked =
      beltUpDisplay != 0 || transitionScreen != 0 || fullScreenTutorialSecondAnimation != 0;

  // 1-2. Pause entries.
  bool corner = false, back = false;
  if (p.input) {
    const double gw = p.gfx ? p.gfx->guiWidth() : 1080;
    corner = p.input->held(0) && p.input->guiX(0) >= gw - 250 && p.input->guiX(0) <= gw &&
             p.input->guiY(0) >= 0 && p.input->guiY(0) <= 250;
    back = p.input->keyPressed(plat::input::Key::Backspace);
  }
  if ((corner || back) && !goalInFlyUp() && !blocked) {
    scr_launch_settings();
    return false;
  }
  if (p.device && p.device->paused() && !blocked) {
    scr_launch_settings();
    return false;
  }

  plat::Instance* ch = ctrl_world::player();
  const int z = stageNumberOn;
  // 3. Height-counter shake near the zone's top.
  if (ch) {
    const double d = std::abs(ch->y - zoneAt(stageHeightConverted, z));
    // Beyond 2500 pixels from the zone's top the push is 0; at 1000 it is floor(2.5) = 2, and from
    // 833 inward 3. The test for 0 avoids the division.
    const double a = d == 0 ? 3 : std::min(std::floor(2500 / d), 3.0);
    if (a > 0) {
      heightDisplayXShake += r.rng.irandom(1) ? a : -a;
      heightDisplayYShake += r.rng.irandom(1) ? a : -a;
      heightDisplayXShake = std::clamp(heightDisplayXShake, -15.0, 15.0);
      heightDisplayYShake = std::clamp(heightDisplayYShake, -15.0, 15.0);
    }
    heightDisplayXShake *= 0.95;
    heightDisplayYShake *= 0.95;
  }
  // 4. Boost expiry and the clock-back guard.
  if (doubleShurikens == 1) {
    const plat::time::DateTime t = now();
    if (doubleShurikenEndTime != -1 && plat::time::compare(t, doubleShurikenEndTime) >= 0) {
      doubleShurikens = 0;
      doubleShurikenStartTime = doubleShurikenEndTime = -1;
      DsMap map;
      map.set(ds::kDoubleShurikensEnd, -1);
      map.set(ds::kDoubleShurikensStart, -1);
      map.set(ds::kDoubleShurikens, 0);
      map.save();
    } else if (doubleShurikenStartTime != -1 &&
               plat::time::compare(t, doubleShurikenStartTime) < 0) {
      // Start and end move by the same span, so the boost keeps its length when the clock has been
      // set back before its start.
      const double s = plat::time::secondSpan(t, doubleShurikenStartTime);
      {
        DsMap map;
        map.set(ds::kDoubleShurikensStart, plat::time::incSeconds(doubleShurikenStartTime, -s));
        map.set(ds::kDoubleShurikensEnd, plat::time::incSeconds(doubleShurikenEndTime, -s));
        map.save();
      }
      DsMap map;
      doubleShurikenStartTime =
          map.check(ds::kDoubleShurikensStart, ds::kDoubleShurikensStartDefault);
      doubleShurikenEndTime = map.check(ds::kDoubleShurikensEnd, ds::kDoubleShurikensEndDefault);
    }
  }
  // 5. Rainbow meter.
  if (rainbowJumpsLeftDisplay != rainbowJumpsLeft) {
    // With 2 jumps left the meter heads for 70; a filler 200 wide then has left 60 and width 140.
    // The count shown catches up only when the value snaps to its target, which ends the easing.
    const double target = rainbowJumpsLeft == 1   ? 40
                          : rainbowJumpsLeft == 2 ? 70
                          : rainbowJumpsLeft == 3 ? 100
                                                  : 0;
    rainbowJumpsNumber = approach(rainbowJumpsNumber, target, 0.1);
    if (std::abs(rainbowJumpsNumber - target) < 0.05) {
      rainbowJumpsNumber = target;
      rainbowJumpsLeftDisplay = rainbowJumpsLeft;
    }
    const double f = rainbowJumpsNumber / 100;
    const double w = sprites::width("spr_level_bar_rainbow_filler");
    rainbowDisplayLeft = w * (1 - f);
    rainbowDisplayWidth = w * f;
  }
  // 6-7. Play clock and the shuriken timer.
  totalTimePlayed += (1.0 + (doubleShurikens == 1 ? 1 : 0)) / kRoomSpeed;
  {
    const double t = totalTimePlayed;
    // Skips the first seconds, where t / period is close to 0 and would count as a whole multiple.
    // A pending alarm is not set again.
    if (t > 10 && alarm[kShuriken] <= 0) {
      // The period creeps up with the logarithm of play time: 56 just after t = 10, 58 at t = 58,
      // 60 at t = 899. So the first whole multiple comes at t = 58.
      const double period = std::ceil(60 + std::log((t + 1) / 900));
      const double q = t / period;
      if (q - std::floor(q) < 0.001) alarm[kShuriken] = 30;
    }
  }
  // 8. New-best tape, never above the current zone's top.
  if (highScoreSpawn != -1) {
    const double y = roomH() - highScoreSpawn / global.pixelToFeetScale;
    if (transitionScreen == 0 && ch && ctrl_world::movementState(*ch) == 1 && camY < y + 50 &&
        y >= zoneAt(stageHeightConverted, z)) {
      scr_objective_ribbon_create(-sprites::width("spr_objective_peg") / 2, y, "New Highscore!", 0);
      highScoreSpawn = -1;
    }
  }
  // 9. The title's logo and buttons fade out.
  if (mainScreenUIAlpha > 0) mainScreenUIAlpha = std::max(0.0, mainScreenUIAlpha - 0.2);
  // 10. Squash recovery.
  if (ch) {
    for (double* s : {&ch->image_xscale, &ch->image_yscale}) {
      // Only stretched scales ease back; values at or below 1, negative ones too, are left as they
      // are.
      if (*s > 1) {
        *s = approach(*s, 1, 0.15);
        if (std::abs(*s - 1) < 0.01) *s = 1;
      }
    }
  }
  return true;
}

void obj_ctrl::blockSpawner() {
  // Armed before the checks, so a return below tries again in 5 frames, except for a missing
  // character, which stops the alarm.
  alarm[kSpawner] = 5;
  if (transitionScreen != 0 || beltUpDisplay != 0) return;
  plat::Instance* ch = ctrl_world::player();
  if (!ch) {
    alarm[kSpawner] = -1;
    return;
  }
  if (gameState != 0) return;
  const int z = stageNumberOn;

  plat::Instance* last = lastBlock >= 0 ? R().find(lastBlock) : nullptr;
  // The goal comes after blocks have stopped and the last one no longer exists. Setting
  // spawnSetXCreate to -1 at the end keeps the next run from making a second belt.
  if (stopBlocks == 1 && (z != stageNumberMax || gameBeat == 0) && spawnSetXCreate != -1 &&
      !last) {
    const double calling = spawnSetYCreateCalling;
    const int belt = zoneAt(stageBelt, z);
    const double width = spawnSetWidthCreate;
    obj_objective_belt* b = R().create<obj_objective_belt>(spawnSetXCreate, spawnSetYCreate + 100, -5);
    b->function = 1;
    b->callingY = calling;
    b->beltSprite = belt;
    b->widthSet = width;
    spawnSetXCreate = -1;
  }

  // New blocks start 500 above whichever is higher, the view's top or spawnSetY: 9000 and 8800
  // give 8300.
  const double S = std::min(viewY - 500, spawnSetY - 500);
  const double lavaTop = roomH() - lavaHeight;
  if (spawnSetY - ch->y < 1600 &&
      (std::abs(ch->y - S) < 3000 || std::abs((spawnSetY - 500) - lavaTop) < 500)) {
    // One block at a time: the next waits until the last has dropped wholly below the view's top
    // edge.
    if (stopBlocks == 0 &&
        (!last || last->y > viewY + ctrl_world::blockHalfHeight(*last))) {
      const int k = static_cast<int>(R().rng.irandom(zoneAt(stageBlockNumber, z) - 1));
      lastBlock = ctrl_world::createBlock(zoneBlockKind(*this, z, k), 0, S, 5);
    }
    // Replaces the 5 set at the top. The wait grows with the distance: 800 pixels give 7 frames.
    alarm[kSpawner] = static_cast<int>(5 + std::abs(ch->y - S) / 400);
  }
}

void obj_ctrl::shurikenSpawn() {
  const double y = viewY - 200;
  // With the drop point at or above the zone's top nothing is made, and the alarm tries again in
  // 60 frames.
  if (y > zoneAt(stageHeightConverted, stageNumberOn)) {
    const double x = static_cast<double>(
        R().rng.irandomRange(75, static_cast<long>(roomW()) - 75));
    R().create<obj_diamond_shuriken>(x, y, -2);
    scr_ds_replace_file(ds::kGameFile, ds::kTime, totalTimePlayed);
  } else {
    alarm[kShuriken] = 60;
  }
}


// cameraState picks the motion. A case that returns skips the common end, which hands the view to
// the renderer; one that breaks reaches it. The zoom on the character runs 5, 4, 0: close in,
// widen back to 1080, normal play.
void obj_ctrl::updateCamera() {
  plat::Runtime& r = R();
  const double charW = sprites::width("spr_character") * global.setCharacterScale;
  plat::Instance* ch = ctrl_world::player();
  double shake = 0;
  // A followed figure sits in the middle across, a little below the view's upper part.
  auto follow = [&](const plat::Instance& who, double xRate) {
    camX = approach(camX, who.x - viewW / 2, xRate);
    camY = approach(camY, who.y - viewH / 1.75 - 150, 0.2);
    placeView();
  };

  switch (cameraState) {
    case 1: {
      if (loadingScreen != 0) return;
      const double bottom = roomH() - viewH;
      // The extra 2 pixels a frame make sure the bottom is reached, and the clamp below takes off
      // the overshoot.
      if (camY < bottom) camY = approach(camY, bottom, 0.025) + 2;
      if (camY >= bottom) camY = bottom;
      placeView();
      break;
    }
    case 5: {
      if (!ch || alarm[kResume] > 0) return;
      const double W = charW + 200;
      const double xt = ch->x - W / 2;
      // camX plus the wanted width equals xt + W, the right edge of the final view, so the zoom
      // closes in step with the pan. It has to use camX before the pan moves it.
      setViewSize(approach(viewW, W + (xt - camX), 0.2));
      const double yt = ch->y - viewH / 2 - 150;
      camX = approach(camX, xt, 0.2);
      camY = approach(camY, yt, 0.2);
      placeView();
      if (std::abs(viewW - W) < 0.05) cameraState = 4;
      break;
    }
    case 4: {
      if (!ch) return;
      setViewSize(approach(viewW, 1080, 0.1));
      follow(*ch, 0.1);
      if (std::abs(viewW - 1080) < 0.05) cameraState = 0;
      break;
    }
    case 0: {
      if (ch) {
        // Removes four fifths of what is left over from a zoom each frame: 1180, 1100, 1084.
        setViewSize(viewW == 1080 ? 1080 : 1080 + 0.2 * (viewW - 1080));
        follow(*ch, 0.2);
      }
      if (camShakeTotal > 0) {
        camShakeTotal *= 0.95;
        if (camShakeTotal <= 0.05) camShakeTotal = 0;
        camShakeX += r.rng.irandom(1) ? camShakeTotal : -camShakeTotal;
        camShakeX = std::clamp(camShakeX, -15.0, 15.0);
      }
      camShakeX *= 0.95;
      shake = camShakeX;
      break;
    }
    case 6: {
      obj_character_tutorial* guide = r.first<obj_character_tutorial>();
      if (!guide || alarm[kResume] > 0) return;
      const double W = charW + 400;
      const double xt = std::min(guide->x - W / 2 + 185, roomW());
      setViewSize(approach(viewW, std::min(W + xt - camX, roomW()), 0.2));
      const double yt = guide->y - viewH / 2 - 150;
      camX = approach(camX, xt, 0.2);
      camY = approach(camY, yt, 0.2);
      placeView();
      break;
    }
    case 7: {
      obj_character_tutorial* guide = r.first<obj_character_tutorial>();
      if (!guide) {
        cameraState = 0;
        return;
      }
      setViewSize(approach(viewW, 1080, 0.2));
      follow(*guide, 0.2);
      if (std::abs(viewW - 1080) < 0.05) cameraState = 0;
      break;
    }
    default: return;
  }
  viewX = camX;
  // The shake goes to the vertical position and not into camY, so the easing toward the target
  // never picks it up.
  viewY = camY + shake;
  if (plat::gfx::Renderer* g = plat::sys().gfx) g->setView(viewX, viewY, viewW, viewH);
}

void obj_ctrl::updateLava() {
  plat::Instance* ch = ctrl_world::player();
  if (gameState != 0 || cameraState != 0 || transitionScreen != 0 || beltUpDisplay != 0 || !ch)
    return;
  // Lava height is measured up from the room's floor. Once the lava's top reaches spawnSetY
  // nothing below runs.
  if (!(roomH() - lavaHeight > spawnSetY)) return;
  const int z = stageNumberOn;
  const double aspect = global.aspectRatio;

  if (alarm[kLavaHold] <= 0) {
    // s is 1 while the lava lies more than half a view below the character. Only then does
    // stagnation speed it up, by 4 a frame for each full 450 frames: 900 frames add 8.
    const double s = roomH() - lavaHeight > ch->y + viewH / 2 ? 1 : 0;
    lavaHeight += lavaSpeed + 4 * std::floor(stagnationTime / 450) * s;
    stagnationTime += 1;
    lavaSpeed = std::min(lavaSpeed + zoneAt(stageAcceleration, z), zoneAt(stageMaxVelocity, z));
    zoneAt(stageDamage, z) += zoneAt(stageDamageAcceleration, z);
  }
  const double half = 1080 * aspect * 0.5;
  // Pulls up lava that lags too far: with a room 10000 high and B at 9000, a lava height of 700
  // becomes 1000. The caps keep this jump from passing the zone's top or spawnSetY. It also runs
  // during the hold.
  const double B = std::max({viewY + viewH, ch->y + half, spawnSetY + half}) +
                   zoneAt(stageZonePadding, z);
  const double T = roomH() - B;
  if (lavaHeight < T)
    lavaHeight = std::min({T, roomH() - zoneAt(stageHeightConverted, z), roomH() - spawnSetY});
}

obj_ctrl::LavaBand obj_ctrl::lavaBand() const {
  LavaBand band;
  const double L = roomH() - lavaHeight;
  const double V = viewY + viewH;
  // How far the lava reaches above the view's bottom edge; zero or less when it is out of sight.
  band.r = V - L;
  plat::gfx::Renderer* g = plat::sys().gfx;
  const double targetH = g ? g->applicationSurfaceHeight() : viewH;
  // A character can sink far below the lava's top; the band never leaves the render target.
  band.b = std::min(std::max(band.r, 0.0), std::max(targetH, 0.0));
  band.top = targetH - band.b;
  // Full depth up to a reach of 1500, then falling: 3000 gives 0.5 to the power 1.4, about 0.38.
  // Testing for a positive reach first avoids dividing by 0.
  band.depth = band.r > 0 ? std::min(std::pow(1500 / band.r, 1.4), 1.0) : 1;
  return band;
}
