/*
 * Moves, fades and draws the ghost, and settles how a spent spare life ends. Each update lifts it;
 * a catchable one also drifts sideways to a clear x and tests whether the player has reached it. A
 * catch pauses the physics world until the ghost has faded, while a missed one kills the character
 * once the fade is over. canCatch, gone and unpause together choose the branch, so they have to
 * change together. The outfit is composed once into a surface at draw time, and the burst waits
 * for that surface because it takes its region from the surface's size.
 */
#include "world/ghost.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/global.h"
#include "platform/assets/registry.h"
#include "platform/gfx/renderer.h"
#include "platform/physics/world.h"
#include "platform/platform.h"
#include "profile/outfits.h"
#include "world/blocks.h"
#include "world/character.h"
#include "world/death.h"
#include "world/world_common.h"


namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

obj_character* playerCharacter() { return plat::rt().first<obj_character>(); }

// -1000 in both fields means no glide; either one differing counts as gliding.
bool gliding(const obj_character* p) { return p && (p->phyDrawX != -1000 || p->phyDrawY != -1000); }

// The face frame of the hurt animation's held frame.
int heldFaceFrame() {
  const auto* reg = plat::sys().assets;
  const plat::assets::SkeletonInfo* sk = reg ? reg->skeletonInfo(reg->skeleton("spr_character")) : nullptr;
  const plat::assets::Animation* anim = sk ? sk->animation("animation2") : nullptr;
  const int f = obj_character_ghost::kHeldFrame;
  if (!anim || anim->frames.empty()) return f;
  // The held frame is clamped to the animation's length: with 60 frames, index 100 becomes 59.
  return anim->frames[static_cast<std::size_t>(std::clamp(f, 0, static_cast<int>(anim->frames.size()) - 1))];
}

// The canvas's size: the ghost's own picture with room for the outfit around it.
int canvasWidth(const plat::gfx::Renderer& g) { return g.spriteWidth(g.sprite("spr_ghost")) + 75; }
int canvasHeight(const plat::gfx::Renderer& g) { return g.spriteHeight(g.sprite("spr_ghost")) + 75; }

}  // namespace

void obj_character_ghost::onCreate() {
  canCatch = 0;
  canMove = 1;
  gone = 0;
  unpause = 0;
  updatedTimer = 0;
  intensity = 1;
  noBlast = 0;
  tempTicker = 0;
  image_alpha = 0.75;
  beltID = maskID = clothingID = -1;
  beltIDDisplay = maskIDDisplay = clothingIDDisplay = -1;
  surfaceGhost = -1;
  phyGotoX = x;
  phyGotoY = y;
  adderX = 0;
  // This is the death ghost's time; a catchable ghost replaces it with its own window in its first
  // active update.
  alarm[0] = kRiseFrames;
  depth = -95;

  if (auto* w = world::physics()) {
    // The character's box; no contact rule names the ghost, so it touches nothing.
    w->bindFixture(*this, world::characterBody());
  }

  if (auto* g = world::gfx()) {
    auto& p = g->particles();
    partSystem = p.systemCreate();
    p.systemDepth(partSystem, -8);
    p.systemAutomaticDraw(partSystem, false);
    partType = p.typeCreate();
    p.typeLife(partType, 40, 50);
    p.typeAlpha3(partType, 1, 1, 0);
    p.typeSprite(partType, world::sprite("spr_ghost_burst"), false, false, false);
    p.typeOrientation(partType, 0, 360, 0, 0, true);
    p.typeDirection(partType, 0, 360, 0, 0);
    p.typeSpeed(partType, 10, 10, -0.05, 0);
    p.typeBlend(partType, true);
    partEmitter = p.emitterCreate(partSystem);
  }
}

void obj_character_ghost::moveTo(double nx, double ny) {
  x = nx;
  y = ny;
  if (auto* w = world::physics()) w->setPosition(id, nx, ny);
}

bool obj_character_ghost::blockedAt(double px) const {
  const auto* w = world::physics();
  return w && w->bodyOverlapsAt<obj_moving_block_parent>(id, px, y);
}

// Expects adderX to be 0 at the start. The limit is checked before the step, so a goal of 75 may
// still step to 70 and be accepted if clear; if 70 is blocked, the search gives up. An adderX of 0
// tells the caller that nothing was found, which is unambiguous only because the caller has
// already seen the goal blocked.
void scr_correct_left(obj_character_ghost& g) {
  while (g.blockedAt(g.phyGotoX + g.adderX)) {
    if (g.phyGotoX + g.adderX < 75) {
      g.adderX = 0;
      return;
    }
    g.adderX -= 5;
  }
}

void scr_correct_right(obj_character_ghost& g) {
  const double limit = plat::rt().room.width - 75;
  while (g.blockedAt(g.phyGotoX + g.adderX)) {
    if (g.phyGotoX + g.adderX > limit) {
      g.adderX = 0;
      return;
    }
    g.adderX += 5;
  }
}

obj_character_ghost* scr_make_ghost(double x, double y, int belt, int clothing, int mask) {
  auto* g = plat::rt().create<obj_character_ghost>(x, y, -95);
  g->beltID = belt;
  g->clothingID = clothing;
  g->maskID = mask;
  g->alarm[1] = 1;
  return g;
}

void obj_character_ghost::onAlarm(int index) {
  if (index == 0) gone = 1;
  else if (index == 1) burst();
}

void obj_character_ghost::burst() {
  if (noBlast == 1) return;
  auto* g = world::gfx();
  if (!g) return;
  if (!g->surfaceExists(surfaceGhost)) {
    // The picture is made while drawing and may not exist yet, so the burst tries again next
    // frame.
    alarm[1] = 1;
    return;
  }
  const double w = g->surfaceWidth(surfaceGhost), h = g->surfaceHeight(surfaceGhost);
  auto& p = g->particles();
  p.emitterRegion(partSystem, partEmitter, x - w / 2, x + w / 2, y - h / 2, y + h / 2,
                  plat::gfx::EmitterShape::Rectangle, plat::gfx::Distribution::Gaussian);
  p.emitterBurst(partSystem, partEmitter, partType, 45);
}

void obj_character_ghost::onUpdate() {
  obj_ctrl* c = world::ctrl();
  obj_character* player = playerCharacter();
  // Nothing below runs during a glide, so the catch window opens only after the character has
  // arrived.
  if ((c && c->gameState == 1) || gliding(player)) return;
  auto* w = world::physics();
  const double roomH = plat::rt().room.height;

  // Rises 5 px per update, or as fast as the lava when that is quicker.
  moveTo(x, y - std::max(5.0, c ? c->lavaSpeed : 0.0));
  tempTicker += std::numbers::pi / 14;
  if (tempTicker >= kTwoPi) tempTicker = 0;

  if (gone == 1) {
    // After a catch the fade is ten times slower: from an alpha of 0.5 it takes about 100 updates
    // instead of 10. The world stays paused that long.
    image_alpha -= unpause == 1 ? 0.005 : 0.05;
    intensity -= 0.05;
    const bool caught = canCatch == 0 && unpause == 1;
    if (caught && player) {
      // Eases the lava by 5 % per update toward a top 900 px below the player. In a room 10000
      // high with the player at y 4000 the target height is 5100, which puts the lava top at y
      // 4900.
      if (c) c->lavaHeight += (roomH - player->y - 900 - c->lavaHeight) * 0.05;
      player->movementState = 0;
    }
    if (image_alpha <= 0) {
      if (canCatch == 1) {
        // The window ran out. A character that is gone or already dying has met its end
        // another way: it must not die twice.
        if (player && player->alive() && !(player->alarm[4] > 0)) scr_destroy_character(*player);
      } else if (caught) {
        if (w) w->setPaused(false);
        if (player) player->movementState = 1;
      }
      plat::rt().destroy(this);
      return;
    }
  }

  // A fading ghost that is still catchable passes here too, so a catch in the few updates after
  // the window closes still counts.
  if (canCatch != 1 || !player) return;
  player->image_alpha = image_alpha;
  if (updatedTimer == 0) {
    updatedTimer = 1;
    alarm[0] = kCatchWindow;
  }
  // Shows the time left: 0.75 with the full window, 0.5 at 375 frames and 0.25 at its end. The
  // player takes on the same value one update later.
  if (gone == 0) image_alpha = 0.25 + 0.5 * (std::max(alarm[0], 0) / static_cast<double>(kCatchWindow));

  // At 5 px per update the rise condition is first met on the 31st update, since exactly 150 is
  // not enough.
  if (ystart - y > kCatchRise && std::hypot(x - player->x, y - player->y) < kCatchDistance) {
    gone = 1;
    world::playSound("snd_ghost_catch", 80);
    // Clearing canCatch while setting unpause sends the following updates into the caught branch,
    // which resumes the world at the end of the fade.
    canCatch = 0;
    player->image_alpha = 1;
    if (w) w->setPaused(true);
    unpause = 1;
    return;
  }

  if (canMove == 1) {
    moveTo(x + (phyGotoX - x) * 0.025, y);
    // Tests the goal at the new height, not the ghost's present x. The side toward the player is
    // searched first; if both sides fail, the goal stays and the next update tries again from
    // higher up.
    if (blockedAt(phyGotoX)) {
      adderX = 0;
      if (player->x > x) {
        scr_correct_right(*this);
        if (adderX == 0) scr_correct_left(*this);
      } else {
        scr_correct_left(*this);
        if (adderX == 0) scr_correct_right(*this);
      }
      phyGotoX += adderX;
    }
  }
}

void obj_character_ghost::composePicture() {
  auto* g = world::gfx();
  if (!g) return;
  clothingIDDisplay = clothingID;
  beltIDDisplay = beltID;
  maskIDDisplay = maskID;
  const int w = canvasWidth(*g), h = canvasHeight(*g);
  // Only ever shown: drawn at the window's resolution, so a small window holds few pixels.
  surfaceGhost = g->surfaceCreateForScreen(w, h);
  // When the surface can't be drawn to, it is freed and reset to -1, so the next draw composes it
  // again.
  if (!g->surfaceSetTarget(surfaceGhost)) {
    g->surfaceFree(surfaceGhost);
    surfaceGhost = -1;
    return;
  }
  g->drawClear(plat::gfx::c_black, 0);
  const double s = global.setCharacterScale;
  outfit::drawFigure(w / 2.0, h / 2.0, s, s, maskIDDisplay, 1, clothingIDDisplay, beltIDDisplay, {static_cast<double>(heldFaceFrame())});
  g->surfaceResetTarget();
  alarm[1] = 1;
}

void obj_character_ghost::onDrawEnd() {
  auto* g = world::gfx();
  if (!g) return;
  if (!g->surfaceExists(surfaceGhost)) {
    // The frame that composes the picture doesn't show the ghost yet, only the particles.
    composePicture();
  } else {
    g->shaderSet(g->shader("shd_ghost"));
    g->shaderSetUniform("Time", static_cast<float>(tempTicker));
    g->shaderSetUniform("Intensity", static_cast<float>(intensity));
    g->shaderSetUniform("Alpha", static_cast<float>(image_alpha));
    const double w = g->surfaceWidth(surfaceGhost), h = g->surfaceHeight(surfaceGhost);
    // The shader fades the ghost by its Alpha uniform.
    g->drawSurfaceExt(surfaceGhost, x - w / 2, y - h / 2, 1, 1, 0, plat::gfx::c_white, 1);
    g->shaderReset();
  }
  g->partDraw(partSystem);
}

// Can run more than once: each handle is checked and then reset to -1. The emitter goes before the
// system it belongs to.
void obj_character_ghost::release() {
  auto* g = world::gfx();
  if (!g) return;
  auto& p = g->particles();
  if (partSystem >= 0) {
    if (partEmitter >= 0) p.emitterDestroy(partSystem, partEmitter);
    p.systemDestroy(partSystem);
  }
  if (partType >= 0) p.typeDestroy(partType);
  partSystem = partType = partEmitter = -1;
  if (surfaceGhost >= 0) g->surfaceFree(surfaceGhost);
  surfaceGhost = -1;
}

void obj_character_ghost::onDestroy() { release(); }
void obj_character_ghost::onRoomEnd() { release(); }
