/*
 * Plays a scripted first run as a state machine over tutorialPart; one class acts as guide, replay
 * copy or spirit, told apart by tutorialGhost and the part. Each onUpdate refreshes the rays'
 * floor, runs the base update, fades the speech and lets partStep advance the part, which counts
 * frames in tutorialStep and writes game and camera states on obj_ctrl. In demonstrate the guide
 * follows a recorded track, while endZone freezes the player on arrival and moves on once the
 * track has run out. The guide's onDestroy creates the spirit, whose part 10 ends by leaving a
 * ghost.
 */
#include "tutorial/obj_character_tutorial.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/global.h"
#include "platform/gfx/renderer.h"
#include "platform/physics/world.h"
#include "platform/platform.h"
#include "tutorial/tracks.h"
#include "world/character.h"
#include "world/death.h"
#include "world/ghost.h"
#include "world/walls.h"
#include "world/world_common.h"

namespace {

constexpr double kPi = std::numbers::pi;

using TrackScript = void (*)(plat::Instance&, int);
// Indexed by track number, hence the null slot 0. trackOf gives 0 outside parts 2, 5 and 8, and
// partStep calls demonstrate in just those three, so the null entry is not reached.
constexpr TrackScript kScripts[4] = {nullptr, scr_tutorial_movement_script_1,
                                     scr_tutorial_movement_script_2, scr_tutorial_movement_script_3};

// The track a demonstration part plays, 0 for any other part.
int trackOf(int part) { return part == 2 ? 1 : part == 5 ? 2 : part == 8 ? 3 : 0; }

bool tutorialState(const obj_ctrl& c) { return c.gameState == 5 || c.gameState == 6; }

// Every write to the player goes through here: nothing happens without one.
obj_character* player() { return scr_player_character(); }

void playerSpeed(obj_character& p, double vx, double vy) {
  if (auto* w = world::physics(); w && w->hasBody(p.id)) w->setSpeed(p.id, vx, vy);
}

// Writes both the body and the instance: demonstrate may move the player here and then call
// endZone, which tests p->x and p->y in the same frame and would otherwise see the old place. The
// speed is left as it was.
void playerPosition(obj_character& p, double px, double py) {
  if (auto* w = world::physics(); w && w->hasBody(p.id)) w->setPosition(p.id, px, py);
  p.x = px;
  p.y = py;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Lifecycle

void obj_character_tutorial::onCreate() {
  obj_character_parent::onCreate();
  beltID = 2;
  maskID = -1;
  clothingID = 1;
  depth = -4;
}

// onDestroy sets alarm 1 on a new spirit, three frames ahead, so the burst starts after its
// rectangle has been filled in. Alarms 1 and 4 do not reach the base.
void obj_character_tutorial::onAlarm(int index) {
  if (index == 4) {
    plat::rt().destroy(this);
    return;
  }
  if (index == 1) {
    spiritBurst();
    return;
  }
  obj_character_parent::onAlarm(index);
}

void obj_character_tutorial::onDestroy() {
  obj_character_parent::onDestroy();
  releaseSpirit();
  if (!isGuide()) return;
  // Only a guide that dies in the tutorial hands the run to the player. A guide crushed after
  // the player's final death must not pull the post-game state back into the tutorial.
  world::playSound("snd_death", 50);
  obj_ctrl* c = world::ctrl();
  if (c && tutorialState(*c)) c->gameState = 5;
  auto& r = plat::rt();
  // A new instance counts as a guide (tutorialGhost 0) until the next lines change it; left so,
  // its own destruction would create another spirit. It waits at this fixed place, not where the
  // guide died, and its ghost later starts from here.
  obj_character_tutorial* spirit = r.create<obj_character_tutorial>(450, r.room.height - 4215, -4);
  spirit->tutorialGhost = 1;
  spirit->tutorialPart = 10;
  spirit->tutorialActive = tutorialActive;
  spirit->image_alpha = 0;
  auto* g = world::gfx();
  const double ch = g ? g->spriteHeight(world::sprite("spr_character")) : 0;
  const double cw = g ? g->spriteWidth(world::sprite("spr_character")) : 0;
  // Half extents of the scaled picture around the dead guide's x and y. Without a renderer both
  // are 0 and the rectangle shrinks to a point.
  const double hw = cw * global.setCharacterScale / 2, hh = ch * global.setCharacterScale / 2;
  spirit->deadLeft = x - hw;
  spirit->deadRight = x + hw;
  spirit->deadTop = y - hh;
  spirit->deadBottom = y + hh;
  spirit->alarm[1] = 3;
}

// A room that ends releases what the instance holds and nothing more: no death sound, no state
// change and no spirit in a room that is going away.
void obj_character_tutorial::onRoomEnd() {
  obj_character_parent::onDestroy();
  releaseSpirit();
}

void obj_character_tutorial::spiritBurst() {
  auto* g = world::gfx();
  if (!g) return;
  auto& p = g->particles();
  partSystemSpirit = p.systemCreate();
  // Automatic drawing is off because onDrawEnd draws this system itself, after the base's own end
  // drawing.
  p.systemAutomaticDraw(partSystemSpirit, false);
  partTypeSpirit = p.typeCreate();
  p.typeSprite(partTypeSpirit, world::sprite("spr_ghost_burst"), false, false, true);
  p.typeLife(partTypeSpirit, 40, 50);
  p.typeAlpha3(partTypeSpirit, 1, 1, 0);
  p.typeDirection(partTypeSpirit, 0, 360, 0, 0);
  p.typeOrientation(partTypeSpirit, 0, 360, 0, 0, true);
  // A particle starts at 10 px a step and loses 0.05 each step, so one that lives 50 steps ends
  // near 7.5.
  p.typeSpeed(partTypeSpirit, 10, 10, -0.05, 0);
  p.typeBlend(partTypeSpirit, true);
  partEmitterSpirit = p.emitterCreate(partSystemSpirit);
  p.emitterRegion(partSystemSpirit, partEmitterSpirit, deadLeft, deadRight, deadTop, deadBottom,
                  plat::gfx::EmitterShape::Rectangle, plat::gfx::Distribution::Uniform);
  p.emitterBurst(partSystemSpirit, partEmitterSpirit, partTypeSpirit, 45);
}

void obj_character_tutorial::releaseSpirit() {
  auto* g = world::gfx();
  if (!g) return;
  auto& p = g->particles();
  // The emitter goes before the system that holds it. The handles then return to -1, so a second
  // call frees nothing twice.
  if (partSystemSpirit >= 0) {
    if (partEmitterSpirit >= 0) p.emitterDestroy(partSystemSpirit, partEmitterSpirit);
    p.systemDestroy(partSystemSpirit);
  }
  if (partTypeSpirit >= 0) p.typeDestroy(partTypeSpirit);
  partSystemSpirit = partTypeSpirit = partEmitterSpirit = -1;
}

// ---------------------------------------------------------------------------------------
// Update

void obj_character_tutorial::onUpdate() {
  obj_ctrl* c = world::ctrl();
  auto& r = plat::rt();
  // While this returns, tutorialStep stands still too, so a part resumes where it stopped instead
  // of missing its timed steps.
  if (!c || c->gameState == 3 || c->cameraState == 5 || !bodyMade()) return;
  // 2. The rays' floor.
  if (isGuide()) {
    const tutorial::EndZone* z = tutorial::endZone(tutorialPart);
    drawSetY = z ? tutorial::anchor() - z->floorHeight : -1;
  }
  // 3.
  obj_character_parent::onUpdate();
  if (!alive()) return;
  // 4.
  speechFade();
  // 5.
  if (isCopy()) {
    image_alpha = 0.45;
    // A copy lasts while the guide stays in the same part; otherwise it would go on replaying a
    // climb that is already over. Reaching the end of its track, in demonstrate, ends it as well.
    const obj_character_tutorial* guide = scr_tutorial_guide();
    if (!guide || guide->tutorialPart != tutorialPart) {
      r.destroy(this);
      return;
    }
  } else if (isGuide()) {
    // The tick completes a cycle in 166 frames. Since its sine is summed, tutorialGodRaySin swings
    // between 0 and about 0.106, which drawRays adds to the central ray's vertical scale.
    tutorialGodRaySinTick += kPi / 83;
    tutorialGodRaySin += 0.002 * std::sin(tutorialGodRaySinTick);
    obj_character* p = player();
    // y grows downward, so this means the player has dropped below the checkpoint's limit. endZone
    // sets recoverY after parts 5 and 8; until then it is -1 and no rescue happens.
    if (p && recoverY != -1 && p->y > recoverY) {
      playerPosition(*p, resetX, resetY);
      playerSpeed(*p, 0, 0);
      if (auto* w = world::physics(); w && w->hasBody(p->id)) w->setRotation(p->id, 0);
    }
  }
  // 6.
  if (tutorialActive == 1 && tutorialState(*c)) partStep(*c);
  // partStep can destroy this instance (a copy at the end of its track, the spirit at step 260),
  // so the second base update needs its own check.
  if (!alive()) return;
  // 7. The base's update runs a second time: its gravity, lean, lava and regeneration all act
  // twice a frame on every tutorial instance.
  obj_character_parent::onUpdate();
}

// Changes text through a full fade: the old one loses 0.05 a frame, the wanted one replaces it at
// 0 and then rises, about 20 frames each way. Text 0 follows the same path, so a speech that comes
// after silence also waits for alphaBox to run down first.
void obj_character_tutorial::speechFade() {
  if (totalString != totalStringDisplay) {
    alphaBox -= 0.05;
    if (alphaBox <= 0) totalStringDisplay = totalString;
  } else if (alphaBox < 1) {
    alphaBox = std::min(1.0, alphaBox + 0.05);
  }
}

void obj_character_tutorial::partStep(obj_ctrl& c) {
  obj_character* p = player();
  switch (tutorialPart) {
    case 0:
      if (!p) return;
      // The side walls go as they do at the first zone change: the tutorial's blocks reach past
      // the left edge (a wall would shove them onto the second end zone) and its climbs wrap
      // round the edges, which a player copying them must be free to do.
      for (obj_side_wall* wall : plat::rt().all<obj_side_wall>()) wall->alarm[0] = 1;
      tutorial::dropBlocks(0, c);
      tutorialPart = 1;
      c.gameState = 6;
      c.cameraState = 6;
      totalString = 1;
      return;
    case 1:
      // The counter is raised before the test, so the part lasts 241 frames. It must be cleared on
      // leaving, because part 2 reads it as the track frame.
      if (++tutorialStep > 240) {
        totalString = 0;
        tutorialPart = 2;
        tutorialStep = 0;
        c.cameraState = 7;
      }
      return;
    case 3:
    case 6:
      totalString = tutorialPart == 3 ? 2 : 3;
      // Drops before the increment, because the blocks are looked up by the part being left.
      tutorial::dropBlocks(tutorialPart, c);
      ++tutorialPart;
      c.gameState = 6;
      c.cameraState = 6;
      return;
    case 4:
    case 7:
      ++tutorialStep;
      // Closes 5% of the remaining gap each frame: from 915 the first step is 50, the next 47.5.
      if (tutorialPart == 7) c.lavaHeight += (1915 - c.lavaHeight) * 0.05;
      if (tutorialStep >= 181) {
        totalString = 0;
        c.cameraState = 7;
      }
      if (tutorialStep > 215) {
        c.gameState = 5;
        ++tutorialPart;
        tutorialStep = 0;
        c.cameraState = 7;
      }
      return;
    case 2:
    case 5:
    case 8:
      demonstrate(c, trackOf(tutorialPart));
      return;
    case 9:
      // No step here leaves part 9: it lasts until the guide is destroyed, and onDestroy carries
      // on with the spirit. The equality tests fire once each as the counter runs on.
      ++tutorialStep;
      if (tutorialStep == 70) {
        totalString = 0;
        c.cameraState = 7;
        if (p) p->movementState = 1;
      }
      if (tutorialStep == 100) {
        c.cameraState = 0;
        totalString = 5;
        tutorial::dropBlocks(9, c);
      }
      if (tutorialStep == 110 && p) {
        if (auto* w = world::physics(); w && w->hasBody(p->id)) {
          // Pushing 20 px above the centre of mass makes the body turn as well as fly to the
          // right.
          const auto com = w->centreOfMass(p->id);
          w->applyImpulse(p->id, com.x, com.y - 20, 400000, 0);
        }
      }
      return;
    case 10:
      spiritStep(c);
      return;
    default:
      return;
  }
}

void obj_character_tutorial::demonstrate(obj_ctrl& c, int track) {
  auto& r = plat::rt();
  // 1. The lesson is the guide's to ask for: a copy in part 2 would reopen it.
  if (tutorialPart == 2) {
    if (isGuide() && lessonAsked_ == 0 && c.cameraState == 0 && tutorialStep == 0) {
      lessonAsked_ = 1;
      c.fullScreenTutorialAnimation = 1;
    }
    if (c.gameState != 5) return;
  }
  // 2.
  const int length = tutorial::track(track).count - 1;
  int& lengthField = track == 1 ? scriptOneLength : track == 2 ? scriptTwoLength : scriptThreeLength;
  if (lengthField == -1) lengthField = length;
  kScripts[track](*this, tutorialStep);
  // 3.
  const int before = tutorialStep;
  if (tutorialPart != 2 || c.cameraState == 0) ++tutorialStep;
  // 4. Fall-back spots.
  obj_character* p = player();
  const double H = r.room.height;
  // In part 5 a player less than 546 px above the room's bottom goes back to a height of 1160.
  // These heights count from the room's bottom, not from the tutorial anchor.
  if (p && tutorialPart == 5 && p->y > H - 546) playerPosition(*p, 100, H - 1160);
  if (p && tutorialPart == 8 && p->y > H - 1319) playerPosition(*p, 405, H - 2274);
  if (isCopy()) {
    if (tutorialStep >= lengthField) r.destroy(this);
    return;
  }
  // 5. A copy only in the frame the counter reaches a multiple of 250: in part 2 the counter
  // stands still while the camera is not following.
  if (tutorialStep != before && tutorialStep > 0 && tutorialStep % 250 == 0) {
    // The guide's counter runs on past the last row, where the script changes nothing, so new
    // copies keep coming while the player still climbs. Each starts at row 0 and needs
    // tutorialActive set, or partStep would not run for it.
    obj_character_tutorial* copy = r.create<obj_character_tutorial>(x, y, -4);
    copy->tutorialGhost = 1;
    copy->tutorialPart = tutorialPart;
    copy->tutorialActive = 1;
    copy->image_alpha = 0;
  }
  // 6.
  endZone(c, p, track);
}

void obj_character_tutorial::endZone(obj_ctrl& c, obj_character* p, int track) {
  const tutorial::EndZone* z = tutorial::endZone(tutorialPart);
  if (!p || !z) return;
  const double A = tutorial::anchor();
  const bool inside = p->x >= z->xFrom && p->x <= z->xTo && p->y >= A - z->heightTo &&
                      p->y <= A - z->heightFrom;
  // Once frozen, the player stays handled here even after sinking out of the rectangle; leaving it
  // does not undo the arrival.
  if (!inside && p->movementState != 0) return;
  if (p->movementState != 0) {
    p->movementState = 0;
    world::playSound("snd_end_zone", 50);
  }
  // drawRays adds 0.05 back each frame, so the net loss is 0.05 and full rays fade in about 20
  // frames.
  if (tutorialGodRayAlpha > -0.05) tutorialGodRayAlpha -= 0.1;
  // Stops sideways and upward motion but keeps a fall, so a player caught in mid-air still comes
  // down.
  if (auto* w = world::physics(); w && w->hasBody(p->id))
    w->setSpeed(p->id, 0, std::max(0.0, w->speed(p->id).y));
  const int length = track == 1 ? scriptOneLength : track == 2 ? scriptTwoLength : scriptThreeLength;
  if (tutorialStep < length) return;
  // Sets the last pose again, since physics may have moved the guide after the track ran out. It
  // must come before recoverY is taken from y below.
  kScripts[track](*this, length);
  tutorialStep = 0;
  const int done = tutorialPart++;
  // After part 8 the player stays frozen; step 70 of part 9 lets go.
  if (done == 2 || done == 5) p->movementState = 1;
  if (done == 5 || done == 8) {
    // With the guide ending at y 2000 the limit is 3500. The player returns 75 px above the spot
    // held now, clear of the surface below.
    recoverY = y + 1500;
    resetY = p->y - 75;
    resetX = p->x;
  }
  if (done == 8) {
    totalString = 4;
    c.gameState = 6;
    c.cameraState = 6;
  }
}

void obj_character_tutorial::spiritStep(obj_ctrl& c) {
  ++tutorialStep;
  obj_character* p = player();
  auto* w = world::physics();
  // The spirit hands the states back and forth only while the tutorial is still on.
  const bool on = tutorialState(c);
  if (tutorialStep == 1 && on) c.gameState = 6;
  // Nine steps of 0.05, from 81 to 89, bring the spirit to 0.45 just before it speaks at step 90.
  if (tutorialStep >= 81) image_alpha = std::min(0.45, image_alpha + 0.05);
  if (tutorialStep == 90) {
    totalString = 6;
    if (on) c.gameState = 6;
    c.cameraState = 6;
    if (w) w->setPaused(true);
  }
  if (tutorialStep == 240) {
    if (w) w->setPaused(false);
    if (on) c.gameState = 5;
    c.cameraState = 7;
    totalString = 0;
  }
  if (tutorialStep >= 240 && p) p->hp = p->maxHp;
  if (tutorialStep == 260) {
    obj_character_ghost* ghost = scr_make_ghost(x, y, beltID, clothingID, maskID);
    ghost->intensity = 0.7;
    ghost->noBlast = 1;
    scr_destroy_character(*this);
  }
}

// ---------------------------------------------------------------------------------------
// Finding the guide

obj_character_tutorial* scr_tutorial_guide() {
  for (obj_character_tutorial* t : plat::rt().all<obj_character_tutorial>())
    if (t->isGuide()) return t;
  return nullptr;
}

// True for a copy or the spirit as well, unlike scr_tutorial_guide.
bool scr_tutorial_guide_exists() { return plat::rt().exists<obj_character_tutorial>(); }

void scr_tutorial_activate_guides() {
  for (obj_character_tutorial* t : plat::rt().all<obj_character_tutorial>()) t->tutorialActive = 1;
}
