#include "support/scripted_player.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "controller/obj_ctrl.h"
#include "platform/gfx/renderer.h"
#include "platform/input/input.h"
#include "platform/physics/world.h"
#include "platform/platform.h"
#include "world/blocks.h"
#include "world/character.h"
#include "world/ghost.h"
#include "world/objective_belt.h"
#include "support/summit_planner.h"
#include "controller/special_popups.h"

namespace support {

namespace {

constexpr double kHalfBody = 67;  // half the character's 134 px box

obj_ctrl* controller() { return plat::rt().first<obj_ctrl>(); }

double guiW() {
  auto* g = plat::sys().gfx;
  return g ? g->guiWidth() : 1080;
}
double guiH() {
  auto* g = plat::sys().gfx;
  return g ? g->guiHeight() : 1920;
}

// A room point on the screen-space layer, through the camera view as it stands.
std::pair<double, double> roomToScreen(double rx, double ry) {
  auto* g = plat::sys().gfx;
  if (!g) return {rx, ry};
  const plat::gfx::View& v = g->view();
  return {(rx - v.x) * g->guiWidth() / v.w, (ry - v.y) * g->guiHeight() / v.h};
}

bool onScreen(double gx, double gy) { return gx > 0 && gy > 0 && gx < guiW() && gy < guiH(); }

bool overlayOpen(const obj_ctrl& c) {
  return c.achievementMenu != 0 || c.specialPopup != 0 || c.purchaseConfirmation != 0 || c.loadingScreen != 0 ||
         c.settingsMenu != 0;
}

// The top edge of a block, room y.
double blockTop(const obj_moving_block_parent& b) {
  return b.y - b.pictureHeight() / 2 * std::abs(b.image_yscale);
}

}  // namespace

ScriptedPlayer::ScriptedPlayer(std::function<bool()> step, std::uint64_t seed)
    : step_(std::move(step)), rng_(seed) {}

void ScriptedPlayer::resetStats() {
  stats_ = RunStats{};
  landedSeen_.clear();
  lastCharacterId_ = -1;
  lastHp_ = 0;
  replayTapped_ = false;
}

void ScriptedPlayer::pressAt(double gx, double gy) {
  if (auto* in = plat::sys().input) in->press(0, gx, gy);
  held_ = true;
  heldX_ = gx;
  heldY_ = gy;
}

void ScriptedPlayer::releaseTouch() {
  if (!held_) return;
  if (auto* in = plat::sys().input) in->release(0, heldX_, heldY_);
  held_ = false;
}

void ScriptedPlayer::moveTo(double gx, double gy) {
  if (auto* in = plat::sys().input) in->move(0, gx, gy);
  heldX_ = gx;
  heldY_ = gy;
}

void ScriptedPlayer::tap(double gx, double gy) {
  releaseTouch();
  pressAt(gx, gy);
  releaseNext_ = true;
}

void ScriptedPlayer::observe() {
  obj_ctrl* c = controller();
  obj_character* ch = plat::rt().first<obj_character>();
  if (!c) {
    phase_ = PlayerPhase::Launch;
    return;
  }
  // The health as last seen, also in the frame the death has already ended play.
  if (ch && ch->id == lastCharacterId_) lastHp_ = ch->hp;
  if (ch && (c->gameState == 0 || c->gameState == 1)) {
    if (lastCharacterId_ != ch->id) lastCharacterId_ = ch->id;
    lastHp_ = ch->hp;
    phase_ = c->cameraState == 5 ? PlayerPhase::Starting : PlayerPhase::Climbing;
    ++stats_.climbFrames;
    if (c->maxHeight > stats_.maxHeight) stats_.maxHeight = c->maxHeight;
    for (const obj_moving_block_parent* b : plat::rt().all<obj_moving_block_parent>())
      if (b->stickyMode == 1) landedSeen_.insert(b->id);
    stats_.blocksLanded = static_cast<int>(landedSeen_.size());
    return;
  }
  if (lastCharacterId_ >= 0 && !plat::rt().exists(lastCharacterId_) && stats_.cause == DeathCause::None)
    stats_.cause = lastHp_ <= 0 ? DeathCause::Lava : DeathCause::Crush;
  if (c->gameState == 4) {
    if (c->maxHeight > stats_.maxHeight) stats_.maxHeight = c->maxHeight;
    phase_ = c->postGameUIAlpha >= 1 ? PlayerPhase::PostGame : PlayerPhase::Dead;
  } else if (c->gameState == 3) {
    phase_ = overlayOpen(*c) ? PlayerPhase::Launch : PlayerPhase::Title;
  } else if (lastCharacterId_ >= 0) {
    phase_ = PlayerPhase::Dead;
  }
}

void ScriptedPlayer::act() {
  if (steerSide_ != 0 && (phase_ != PlayerPhase::Climbing || !summitAim())) steerWith(0);
  if (keyUpNext_) {
    keyUpNext_ = false;
    if (auto* in = plat::sys().input) in->keyUp(keyHeld_);
  }
  if (releaseNext_) {
    releaseNext_ = false;
    releaseTouch();
  }
  if (pressNext_) {
    pressNext_ = false;
    pressAt(pressX_, pressY_);
    ++stats_.jumps;
  }
  if (cooldown_ > 0) --cooldown_;
  obj_ctrl* c = controller();
  if (!c) return;
  if (c->specialPopup == 1 && cooldown_ == 0 && !held_) {
    const bool consent = c->specialPopupIndex == kPopupConsent;
    const ui::Button* answer = nullptr;
    if (consent && (answerConsent_ || answerPopups_)) answer = &c->specialPopupAnalyticsConfirm;
    else if (answerPopups_ && c->specialPopupIndex == kPopupRate) answer = &c->specialPopupRateCancel;
    else if (answerPopups_ && c->specialPopupIndex == kPopupWatchAd) answer = &c->specialPopupPlayCancel;
    if (answer) {
      tap(answer->X, answer->Y);
      cooldown_ = 30;
      if (consent && onConsentAnswered) onConsentAnswered();
      return;
    }
  }
  switch (phase_) {
    case PlayerPhase::Title: actTitle(*c); break;
    case PlayerPhase::Climbing:
      if (obj_character* ch = plat::rt().first<obj_character>()) actClimb(*c, *ch);
      break;
    case PlayerPhase::PostGame: actPostGame(*c); break;
    case PlayerPhase::Starting:
    case PlayerPhase::Dead:
    case PlayerPhase::Launch:
      if (held_ && !releaseNext_) releaseTouch();
      break;
  }
}

void ScriptedPlayer::actTitle(obj_ctrl& c) {
  if (cooldown_ > 0 || held_) return;
  const auto [gx, gy] = roomToScreen(c.nextLevel.X, c.nextLevel.Y);
  if (!onScreen(gx, gy)) return;
  tap(gx, gy);
  cooldown_ = 30;  // a tap that did not take (the camera was still moving) is tried again
}

void ScriptedPlayer::actPostGame(obj_ctrl& c) {
  if (cooldown_ > 0 || held_ || replayTapped_) return;
  if (choice_ == PostGameChoice::Retry && c.postGameRetry == 1) {
    // The offer slides up from below the screen: tap its confirm once it has nearly arrived.
    const ui::Button& r = c.postGameRetryButton;
    if (r.Y > guiH() - 60 || std::abs(c.postGameRetryY - (guiH() - 450)) > 5) return;
    tap(r.X, r.Y);
    replayTapped_ = true;
    cooldown_ = 30;
    return;
  }
  const ui::Button& b = choice_ == PostGameChoice::Home ? c.postGameHome : c.postGameReplay;
  tap(b.X, b.Y);
  replayTapped_ = true;
  cooldown_ = 30;
}

void ScriptedPlayer::actClimb(obj_ctrl& c, obj_character& ch) {
  auto* w = plat::sys().physics;
  if (!w || !ch.bodyMade() || c.gameState != 0) return;
  if (aim_ == Aim::Idle || ch.phyDrawX != -1000) {
    // Standing still, or gliding to the spare life's spot: hands off.
    if (held_ && !releaseNext_ && !pressNext_) releaseTouch();
    return;
  }
  const auto v = w->speed(ch.id);
  const double feet = ch.y + kHalfBody;
  // Resting on a block that is itself pushed reads a few px per frame.
  const bool grounded = ch.jumpsLeft == ch.maxJumps && std::abs(v.y) < 8;
  groundFrames_ = grounded ? groundFrames_ + 1 : 0;

  double targetX = ch.x, targetTop = std::numeric_limits<double>::infinity();
  if (aim_ == Aim::BeCrushed && ch.maxJumps > 1000) {
    actHover(c, ch);
    return;
  }
  if (summitAim()) {
    actSummit(c, ch);
    return;
  }
  if (aim_ == Aim::BeCrushed) {
    // Under the next falling block, feet on the ground, no jump.
    aimAtCrush(ch, targetX);
    if (pressNext_ || releaseNext_) return;
    const double dx = targetX - ch.x;
    const int side = std::abs(dx) < 25 ? 0 : (dx < 0 ? -1 : 1);
    const double gy = guiH() * 0.78, sideX = side < 0 ? guiW() * 0.2 : guiW() * 0.8;
    if (side == 0) {
      if (held_) releaseTouch();
    } else if (!held_) {
      // A press is a jump: only while airborne (no jumps left to spend) does it merely steer.
      if (!grounded && ch.jumpsLeft == 0) pressAt(sideX, gy);
      else if (grounded && groundFrames_ > 4) {
        pressAt(sideX, gy);
        ++stats_.jumps;
      }
    } else if ((heldX_ < guiW() / 2) != (side < 0)) {
      moveTo(sideX, gy);
    }
    return;
  }
  if (aim_ == Aim::Hover) {
    actHover(c, ch);
    return;
  }
  if (aim_ == Aim::CatchGhost && aimAtGhost(ch, targetX, targetTop)) {
    steer(ch, targetX, targetTop, true, false);
    return;
  }

  // Where to go: a falling block overhead first (step out from under it), else the nearest
  // landed block whose top is above the feet and within two jumps, else the lowest one above.
  bool haveTarget = false, dodging = false;
  for (const obj_moving_block_parent* b : plat::rt().all<obj_moving_block_parent>()) {
    if (b->stickyMode != 0 || !b->bodyMade()) continue;
    const double half = b->pictureWidth() / 2;
    if (b->y < ch.y && b->y > ch.y - 900 && std::abs(b->x - ch.x) < half + 70) {
      targetX = b->x + (b->x > ch.x ? -1 : 1) * (half + 140);
      dodging = haveTarget = true;
      break;
    }
  }
  if (!dodging) {
    double bestScore = std::numeric_limits<double>::infinity();
    for (const obj_moving_block_parent* b : plat::rt().all<obj_moving_block_parent>()) {
      if (b->stickyMode != 1) continue;
      const double top = blockTop(*b);
      const double rise = feet - top;
      if (rise < 20) continue;
      // A top with another block on it is no step.
      bool covered = false;
      for (const obj_moving_block_parent* o : plat::rt().all<obj_moving_block_parent>())
        if (o != b && o->stickyMode == 1 && std::abs(o->x - b->x) < b->pictureWidth() / 2 + 40 &&
            o->y < b->y && o->y > top - o->pictureHeight())
          covered = true;
      if (covered) continue;
      // Within reach: the nearest; out of reach: only when nothing is within reach.
      const double score = std::abs(b->x - ch.x) + (rise > 420 ? 100000 + rise : 0);
      if (score < bestScore) {
        bestScore = score;
        targetX = b->x;
        targetTop = top;
        haveTarget = true;
      }
    }
  }
  if (aim_ == Aim::AvoidGhost) {
    // No jump that would carry the player into the ghost's reach.
    for (const obj_character_ghost* g : plat::rt().all<obj_character_ghost>())
      if (g->canCatch == 1 && std::abs(g->x - ch.x) < 400 && g->y < ch.y + 100 && g->y > ch.y - 900) {
        haveTarget = false;
        targetX = g->x > ch.x ? ch.x - 400 : ch.x + 400;
        dodging = true;
      }
  }
  steer(ch, targetX, targetTop, haveTarget, dodging);
}

void ScriptedPlayer::actHover(obj_ctrl& c, obj_character& ch) {
  // How high above the stack's top the feet are kept, and how far above the character a falling
  // block is watched (at the first zone's fall speed; faster blocks farther).
  constexpr double kAbove = 250, kWatch = 1500;
  const auto v = plat::sys().physics->speed(ch.id);
  const double feet = ch.y + kHalfBody;
  const auto blocks = plat::rt().all<obj_moving_block_parent>();
  // The highest landed top, and the falling blocks' columns.
  double top = c.newGroundTop;
  for (const obj_moving_block_parent* b : blocks)
    if (b->stickyMode == 1) top = std::min(top, blockTop(*b));
  auto clearAt = [&](double x) {
    for (const obj_moving_block_parent* f : blocks)
      // Warned as many frames ahead whatever the zone's fall speed.
      if (f->stickyMode == 0 && f->bodyMade() && f->y < ch.y + 100 && ch.y - f->y < kWatch * std::max(1.0, f->speedSet / 17) &&
          std::abs(f->x - x) < f->pictureWidth() / 2 + 90)
        return false;
    return true;
  };
  double targetX = ch.x;
  const bool seek = aim_ == Aim::BeCrushed;
  if (seek) {
    // On the highest landed block, where the next block that comes down over it meets the
    // character before anything else (the ground is no anvil: it takes a block underfoot).
    for (const obj_moving_block_parent* b : blocks)
      if (b->stickyMode == 1 && blockTop(*b) <= top + 1) targetX = b->x;
  }
  // The zone's goal beam once it stands: into it, above the block it stands on.
  for (const obj_objective_belt* g : plat::rt().all<obj_objective_belt>())
    if (g->gone == 0) {
      targetX = g->x;
      top = std::min(top, g->callingY - 150);
    }
  if (!seek && !clearAt(targetX)) {
    double best = std::numeric_limits<double>::infinity();
    for (double x = 120; x <= plat::rt().room.width - 120; x += 40)
      if (clearAt(x) && std::abs(x - ch.x) < best) {
        best = std::abs(x - ch.x);
        targetX = x;
      }
  }
  const double dx = targetX - ch.x;
  const int side = std::abs(dx) < 30 ? 0 : (dx < 0 ? -1 : 1);
  const double gy = guiH() * 0.78;
  const double sideX = side < 0 ? guiW() * 0.2 : side > 0 ? guiW() * 0.8 : guiW() / 2;
  if (pressNext_ || releaseNext_) return;
  const bool low = seek ? feet > top + 10 : feet > top - kAbove;
  if (low && v.y > -6 && ch.jumpsLeft > 0) {
    if (held_) {
      releaseTouch();
      pressNext_ = true;
      pressX_ = sideX;
      pressY_ = gy;
    } else {
      pressAt(sideX, gy);
      ++stats_.jumps;
      if (side == 0) releaseNext_ = true;
    }
    return;
  }
  if (!held_) return;
  if (side == 0) releaseTouch();
  else if ((heldX_ < guiW() / 2) != (side < 0)) moveTo(sideX, gy);
}

void ScriptedPlayer::steerWith(int side) {
  if (side == steerSide_) return;
  auto* in = plat::sys().input;
  const double gy = guiH() * 0.85;
  if (in && steerSide_ != 0) in->release(1, steerSide_ < 0 ? guiW() * 0.1 : guiW() * 0.9, gy);
  if (in && side != 0) in->press(1, side < 0 ? guiW() * 0.1 : guiW() * 0.9, gy);
  steerSide_ = side;
}

void ScriptedPlayer::actSummit(obj_ctrl& c, obj_character& ch) {
  const SummitPlan plan = planSummit(c, ch, summitX_, aim_ == Aim::CrushOnBlock);
  const auto v = plat::sys().physics->speed(ch.id);
  const double roomW = plat::rt().room.width;
  summitX_ = plan.found ? plan.goalX : -1;

  // Steering by the speed wanted: fast while far, easing in near the goal. With nowhere safe to
  // go, away from the falling block overhead.
  double toward = plan.found ? (plan.moves <= 6 ? plan.goalX : plan.waypointX) : ch.x;
  if (!plan.found) {
    double nearest = std::numeric_limits<double>::infinity();
    for (const obj_moving_block_parent* f : plat::rt().all<obj_moving_block_parent>()) {
      if (f->stickyMode != 0 || !f->bodyMade() || f->y > ch.y) continue;
      const double reach = f->pictureWidth() / 2 + 60;
      if (std::abs(f->x - ch.x) < reach && ch.y - f->y < nearest) {
        nearest = ch.y - f->y;
        const bool left = f->x > ch.x ? f->x - reach > 60 : f->x + reach > roomW - 60;
        toward = left ? f->x - reach : f->x + reach;
      }
    }
  }
  const double want = std::clamp((toward - ch.x) * 0.2, -12.0, 12.0);
  steerWith(v.x < want - 1.5 ? 1 : v.x > want + 1.5 ? -1 : 0);

  // Up: a jump whenever the way rises and the last jump has spent its rise. Every touch of a
  // block gives the jumps back, so pressing on a block's side while jumping climbs it.
  if (cooldown_ > 0 || pressNext_ || releaseNext_) return;
  if (plan.found && plan.upSoon && ch.jumpsLeft > 0 && v.y > -2.5) {
    const int side = steerSide_ != 0 ? steerSide_ : (ch.x < roomW / 2 ? 1 : -1);
    releaseTouch();
    pressAt(side < 0 ? guiW() * 0.2 : guiW() * 0.8, guiH() * 0.78);
    ++stats_.jumps;
    releaseNext_ = true;
    cooldown_ = 2;
  }
}

bool ScriptedPlayer::aimAtCrush(obj_character& ch, double& targetX) {
  // The lowest falling block above the character.
  const obj_moving_block_parent* best = nullptr;
  for (const obj_moving_block_parent* b : plat::rt().all<obj_moving_block_parent>()) {
    if (b->stickyMode != 0 || !b->bodyMade() || b->y >= ch.y) continue;
    if (!best || b->y > best->y) best = b;
  }
  if (!best) return false;
  targetX = best->x;
  return true;
}

bool ScriptedPlayer::aimAtGhost(obj_character& ch, double& targetX, double& targetTop) {
  for (const obj_character_ghost* g : plat::rt().all<obj_character_ghost>()) {
    if (g->canCatch != 1) continue;
    targetX = g->x;
    // Jump while the ghost is above the feet: its y stands in for a step's top.
    targetTop = g->y + kHalfBody;
    (void)ch;
    return true;
  }
  return false;
}

void ScriptedPlayer::steer(obj_character& ch, double targetX, double targetTop, bool haveTarget,
                           bool dodging) {
  auto* w = plat::sys().physics;
  const auto v = w->speed(ch.id);
  const double feet = ch.y + kHalfBody;
  const bool grounded = ch.jumpsLeft == ch.maxJumps && std::abs(v.y) < 8;
  const double dx = targetX - ch.x;
  const int side = std::abs(dx) < 25 ? 0 : (dx < 0 ? -1 : 1);
  const double gy = guiH() * 0.78;
  const double sideX = side < 0 ? guiW() * 0.2 : guiW() * 0.8;

  if (pressNext_ || releaseNext_) return;  // a re-press is under way
  const bool wantJump = haveTarget && !dodging && grounded && groundFrames_ > 2 + rng_.irandom(3);
  const bool idleTooLong = grounded && groundFrames_ > 120;
  const bool secondJump = haveTarget && !dodging && !grounded && ch.jumpsLeft > 0 && v.y > -3 &&
                          feet > targetTop - 20;
  if (wantJump || idleTooLong || secondJump) {
    groundFrames_ = 0;
    if (held_) {
      releaseTouch();
      pressNext_ = true;
      pressX_ = side == 0 ? (ch.x < plat::rt().room.width / 2 ? guiW() * 0.8 : guiW() * 0.2) : sideX;
      pressY_ = gy;
    } else {
      pressAt(side == 0 ? guiW() / 2 + (rng_.irandom(1) == 0 ? -40 : 40) : sideX, gy);
      ++stats_.jumps;
      if (side == 0) releaseNext_ = true;
    }
    return;
  }
  if (!held_) return;
  if (side == 0) {
    releaseTouch();
  } else if ((heldX_ < guiW() / 2) != (side < 0)) {
    moveTo(sideX, gy);
  }
}

void ScriptedPlayer::pressKey(plat::input::Key key) {
  auto* in = plat::sys().input;
  if (!in) return;
  if (keyUpNext_) in->keyUp(keyHeld_);
  in->keyDown(key);
  keyHeld_ = key;
  keyUpNext_ = true;
}

bool ScriptedPlayer::tapScreen(double gx, double gy) {
  if (!onScreen(gx, gy)) return false;
  releaseTouch();
  pressAt(gx, gy);
  if (!frame()) return false;
  releaseTouch();
  return frame();
}

bool ScriptedPlayer::pointAtRoom(double rx, double ry) {
  const auto [gx, gy] = roomToScreen(rx, ry);
  if (!onScreen(gx, gy)) return false;
  if (held_) releaseTouch();
  if (auto* in = plat::sys().input) in->move(0, gx, gy);
  heldX_ = gx;
  heldY_ = gy;
  return true;
}

bool ScriptedPlayer::frame() {
  observe();
  act();
  const bool going = step_();
  ++stats_.frames;
  return going;
}

bool ScriptedPlayer::playUntil(PlayerPhase phase, long maxFrames) {
  for (long i = 0; i < maxFrames; ++i) {
    observe();
    if (phase_ == phase) return true;
    act();
    if (!step_()) return false;
    ++stats_.frames;
  }
  observe();
  return phase_ == phase;
}

bool ScriptedPlayer::tapRoomPoint(double rx, double ry) {
  const auto [gx, gy] = roomToScreen(rx, ry);
  if (!onScreen(gx, gy)) return false;
  releaseTouch();
  pressAt(gx, gy);
  if (!step_()) return false;
  releaseTouch();
  return step_();
}

bool ScriptedPlayer::replay(long maxFrames) {
  if (!playUntil(PlayerPhase::PostGame, maxFrames)) return false;
  resetStats();
  lastCharacterId_ = -2;  // no run seen yet; not the old one
  for (long i = 0; i < maxFrames; ++i) {
    if (!frame()) return false;
    if (phase_ == PlayerPhase::Climbing || phase_ == PlayerPhase::Starting) return true;
  }
  return false;
}

}  // namespace support
