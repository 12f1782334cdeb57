/*
 * Drives the player's character on top of obj_character_parent. Alarm 0 applies the level perks
 * and then lets the base make the body from them. Each update takes the jump press first, runs the
 * base's gravity, lean and lava step, and then handles the roll, edge wrap, steering and height.
 * Rolls left and best height live in the controller. A run ends through finishRun, which removal
 * and room end both reach but which acts once.
 */
#include "world/character.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <numbers>
#include <sstream>

#include "common/global.h"
#include "platform/audio/audio.h"
#include "platform/files/files.h"
#include "platform/gfx/renderer.h"
#include "platform/input/input.h"
#include "platform/physics/world.h"
#include "platform/platform.h"
#include "profile/save_map.h"
#include "services/leaderboard.h"
#include "world/blocks.h"
#include "world/world_common.h"

namespace {
constexpr double kPi = std::numbers::pi;
}

std::string scr_number_text(double v) {
  std::ostringstream s;
  // Whole numbers past what a long long holds are still whole: written out digit by digit.
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e18)
    s << static_cast<long long>(v);
  else
    s << std::fixed << std::setprecision(std::isfinite(v) && v == std::floor(v) ? 0 : 2) << v;
  return s.str();
}

// Walks up through the levels so that a perk not overridden later stays: level 8 ends with
// jumpPower 80, breakPower 2.5, maxHp 130, regeneration 1.25 and one spare life.
void scr_apply_level_perks(obj_character& c, int level) {
  // A damaged or hostile profile value must not make this loop for ever.
  level = std::clamp(level, 1, 14);
  obj_ctrl* ctrl = world::ctrl();
  for (int l = 1; l <= level; ++l) {
    switch (l) {
      case 2: c.breakPower = 1.5; c.jumpPower = 60; break;
      case 3: c.breakPower = 2; c.maxHp = 115; break;
      case 4: c.jumpPower = 65; c.regeneration = 1.25; break;
      case 5: c.lives = 1; break;
      case 6: c.jumpPower = 75; break;
      case 7: c.maxHp = 130; break;
      case 8: c.jumpPower = 80; c.breakPower = 2.5; break;
      case 9: c.maxHp = 145; break;
      case 10: if (ctrl) ctrl->rainbowJumpsLeft = 3; break;
      case 11: c.breakPower = 3; break;
      case 12: c.breakPower = 2.75; break;
      case 13: c.maxHp = 160; break;
      case 14: c.regeneration = 1.5; break;
      default: break;
    }
  }
}

void scr_init_a_jump(obj_character_parent& who) {
  const obj_ctrl* c = world::ctrl();
  if (c && (c->gameState == 3 || c->cameraState == 5)) return;
  if (who.jumpsLeft <= 0) return;
  world::playSound("snd_jump", 75);
  if (auto* w = world::physics(); w && who.bodyMade()) {
    // The fall is cancelled first, so a jump in mid-air gets the same lift as one from rest.
    w->setSpeedY(who.id, 0);
    w->applyImpulseAtCentre(who.id, 0, -global.gravitySet * who.jumpPower);
  }
  if (auto* g = world::gfx(); g && who.makesJumpPuffs() && who.partSystemBlast >= 0) {
    auto& p = g->particles();
    // jumpsLeft is still the count before this jump: with two jumps, the first shows spr_jump_puff
    // and the second spr_jump_puff_last.
    p.typeSprite(who.partTypeBlast, world::sprite(who.jumpsLeft > 1 ? "spr_jump_puff" : "spr_jump_puff_last"), false,
                 false, false);
    p.typeDirection(who.partTypeBlast, 70, 110, 0, 0);
    auto& rng = plat::rt().rng;
    for (int i = 0; i < 20; ++i)
      p.create(who.partSystemBlast, who.x, who.y - static_cast<double>(rng.irandomRange(10, 30)), who.partTypeBlast, 1);
  }
  who.jumpsLeft -= 1;
}

void obj_character::onCreate() {
  obj_character_parent::onCreate();
  movementState = 1;
  lives = 0;
  blastThrough = 0;
  blastThroughTimerMax = 40;
  blastThroughTimer = 40;
  blastThroughAdder = 0;
  rainbowX = 0;
  auto* g = world::gfx();
  adjustedWidth = (g ? g->spriteHeight(world::sprite("spr_character")) : 0) / 2.0 * global.setCharacterScale;
  destroyY = 3000 - 1250 * global.lowQualityMode;
  if (plat::rt().debugMode) {
    recordMovement = 0;
    movementFrame = 0;
    if (auto* f = plat::sys().files; f && f->exists(kMovementFile)) f->remove(kMovementFile);
  }
}

void obj_character::onAlarm(int index) {
  switch (index) {
    case 0: {
      const obj_ctrl* c = world::ctrl();
      // Perks must come before the base's alarm 0, because makeBody copies maxHp into hp: at level
      // 13 the character starts with 160, not 100.
      scr_apply_level_perks(*this, c ? c->levelDisplay : 1);
      obj_character_parent::onAlarm(0);
      break;
    }
    case 2:
      if (auto* w = world::physics()) w->setPaused(true);
      break;
    case 4:
      plat::rt().destroy(this);
      break;
    default:
      obj_character_parent::onAlarm(index);
  }
}

// In a room 5000 high with y at 4200, the height line reads "room_height - 800".
void obj_character::recordFrame() {
  auto* f = plat::sys().files;
  auto* w = world::physics();
  if (!f) return;
  const double roomH = plat::rt().room.height;
  const double rot = (w && bodyMade()) ? w->rotation(id) : 0;
  std::ostringstream rec;
  rec << "{" << movementFrame << ",\n"
      << "  " << scr_number_text(rot) << ",\n"
      << "  " << scr_number_text(x) << ",\n"
      << "  room_height - " << scr_number_text(roomH - y) << ",\n"
      << "},\n"
      << "\n";
  f->appendText(kMovementFile, rec.str());
  movementFrame += 1;
}

void obj_character::onUpdate() {
  auto& r = plat::rt();
  obj_ctrl* c = world::ctrl();
  auto* in = plat::sys().input;
  auto* w = world::physics();
  const int gameState = c ? c->gameState : 0;

  // A press of the first touch anywhere is a jump.
  if (in && in->pressed(0) && movementState == 1 && (gameState == 0 || gameState == 5)) scr_init_a_jump(*this);

  if (r.debugMode && recordMovement == 1) recordFrame();
  if (auto* a = world::audio()) a->setListener(x, y);

  obj_character_parent::onUpdate();
  // The base update may have destroyed the character in the lava, so this test comes before any
  // further use of the body.
  if (!alive() || frozen() || !w || !bodyMade()) return;

  const double half = r.room.width / 2;
  auto side = [&](int t) { return in->roomX(t) < half ? -1 : 1; };
  const bool held0 = in && in->held(0), held1 = in && in->held(1);

  // Rainbow roll: both halves (or Space) held for nine updates in a row.
  if (blastThrough == 0) {
    // The sides are -1 and 1, so a sum of 0 means one finger on each half; two on the same half
    // give -2 or 2.
    const bool bothHalves = held0 && held1 && side(0) + side(1) == 0;
    const bool space = in && in->keyHeld(plat::input::Key::Space);
    if (bothHalves || space) {
      if (c && c->rainbowJumpsLeft > 0 && ++blastThroughAdder > 8) {
        c->rainbowJumpsLeft -= 1;
        world::playSound("snd_rainbow_roll", 75);
        blastThrough = 1;
        blastThroughAdder = 0;
        blastThroughTimer = 40;
      }
    } else {
      blastThroughAdder = 0;
    }
  }

  // Lasts 40 updates, counting the one that triggers it: 27 degrees each makes 1080, three full
  // turns. Rotation is fixed meanwhile so that contacts do not turn the body, and the roll ends
  // with a normal jump's impulse that costs no jumpsLeft.
  if (blastThrough == 1) {
    rainbowX += kPi / 3;
    w->setPosition(id, x, y - 10);
    w->setSpeedY(id, -6000);
    w->setFixedRotation(id, true);
    double rot = w->rotation(id) + 1080.0 / 40;
    if (rot > 360) rot -= 360;
    w->setRotation(id, rot);
    if (--blastThroughTimer <= 0) {
      w->setFixedRotation(id, false);
      blastThrough = 0;
      rainbowX = 0;
      w->applyImpulseAtCentre(id, 0, -global.gravitySet * jumpPower);
    }
  }

  // With the lava top at 10000 and destroyY 3000, this starts below y 13000 and takes 30 percent
  // of the remaining health each update, on top of the base's lava damage.
  if (y - destroyY > world::lavaTop()) hp *= 0.7;
  if (!held0) w->setSpeedX(id, w->speed(id).x * 0.9);
  // Eases the body upright, 25 degrees becoming 22.5 and then 20.25; during a roll this would work
  // against the turning.
  if (blastThrough == 0) w->setRotation(id, w->rotation(id) * 0.9);

  if (!held0) {
    if (x < 0) w->applyForceAtCentre(id, 25000, 0);
    else if (x > r.room.width) w->applyForceAtCentre(id, -25000, 0);
  }
  // Re-entry is 10 px inside the opposite limit, so the other test does not throw the character
  // straight back. In a room 1000 wide with adjustedWidth 50, x -51 becomes 1040, short of 1050.
  if (x < -adjustedWidth) w->setPosition(id, r.room.width + adjustedWidth - 10, y);
  else if (x > r.room.width + adjustedWidth) w->setPosition(id, -adjustedWidth + 10, y);

  if (movementState == 1 && (gameState == 0 || gameState == 5)) {
    for (int t = 0; t < 2; ++t) {
      if (!in || !in->held(t)) continue;
      // A left touch pushes at 160 degrees and a right one at 20: mostly sideways, with about a
      // third of the force upwards. Both together cancel sideways and lift by about 192 times
      // gravitySet, still less than the base's gravity of 350 times.
      const double d = side(t) < 0 ? 1 : -1;
      w->setFriction(my_fix, 0.95);
      gravMultip = 90 + 70 * d;
      const double force = global.gravitySet * 280, a = gravMultip * kPi / 180;
      const auto com = w->centreOfMass(id);
      w->applyForce(id, com.x, com.y - 20, force * std::cos(a), -force * std::sin(a));
    }
  }

  if (gameState == 5 && !scr_tutorial_guide_exists() && y > r.room.height - 1319)
    w->setPosition(id, 855, r.room.height - 3861);

  // readyCheck is set by the first wall contact, so no height counts before the character has
  // touched something.
  if (movementState == 1 && readyCheck == 1 && c) {
    c->currentHeightDisplay = std::max((c->groundHeightBottom - y) * global.pixelToFeetScale, 0.0);
    if (c->currentHeightDisplay > c->maxHeight) c->maxHeight = c->currentHeightDisplay;
  }
}

void obj_character::onDraw() {
  auto* g = world::gfx();
  if (g && blastThrough == 1) {
    g->shaderSet(g->shader("shd_rainbow"));
    // k gains about 0.16 an update, so the colours go round about once in a roll; the quarter-turn
    // offsets keep the three channels apart, each within 0 to 1.
    const double k = rainbowX * kPi / 20;
    g->shaderSetUniform("rr", static_cast<float>(0.5 + 0.5 * std::sin(k)));
    g->shaderSetUniform("gg", static_cast<float>(0.5 + 0.5 * std::sin(k + kPi / 2)));
    g->shaderSetUniform("bb", static_cast<float>(0.5 + 0.5 * std::sin(k + kPi)));
    obj_character_parent::onDraw();
    g->shaderReset();
    return;
  }
  obj_character_parent::onDraw();
}

void obj_character::finishRun(obj_ctrl& c) {
  if (runFinished) return;
  runFinished = 1;
  const double best = std::floor(c.maxHeightDisplay);
  if (plat::sys().files) {
    DsMap map;
    if (!map.has(ds::kScore) || map.check(ds::kScore, ds::kScoreDefault) < best) map.set(ds::kScore, best);
    map.saveIfChanged();
  }
  scr_post_scores();
  // A zone retry goes on with the same run (its best height carries over): only the feet not
  // counted yet in this room go to "climbking".
  const double fresh = std::max(best - c.climbkingCounted, 0.0);
  // With 120 feet counted and a best of 150, 30 are added and 150 is remembered; a later best of
  // 100 adds 0 and leaves 150.
  c.climbkingCounted = std::max(c.climbkingCounted, best);
  scr_achievement_increment("climbking", fresh);
}

obj_character* scr_player_character() {
  for (obj_character* ch : plat::rt().all<obj_character>())
    if (ch->runFinished == 0) return ch;
  return nullptr;
}

void scr_finish_runs_at_room_end(obj_ctrl& c) {
  for (obj_character* ch : plat::rt().all<obj_character>()) ch->finishRun(c);
}

void obj_character::onDestroy() {
  obj_ctrl* c = world::ctrl();
  if (c) {
    if (c->postGameRetryRan == 0 && c->stageNumberOn > 0) {
      c->postGameRetry = 1;
      c->postGameRetryRan = 1;
    }
    finishRun(*c);
    if (auto* g = world::gfx()) {
      const auto& v = g->view();
      for (obj_square* s : plat::rt().all<obj_square>())
        if (s->y + 500 < v.y || s->y - 500 > v.y + v.h) s->alarm[1] = 1;
    }
  }
  obj_character_parent::onDestroy();
}
