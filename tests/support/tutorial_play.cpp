#include "support/tutorial_play.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "controller/obj_ctrl.h"
#include "platform/gfx/renderer.h"
#include "platform/input/input.h"
#include "platform/physics/world.h"
#include "platform/platform.h"
#include "profile/save_map.h"
#include "support/whole_game.h"
#include "tutorial/howto_figures.h"
#include "tutorial/obj_character_tutorial.h"
#include "tutorial/tracks.h"
#include "world/character.h"
#include "world/ghost.h"

namespace support {

namespace {

constexpr double kHalfBody = 67;

// Where to go next: stand with the feet at height h (above the tutorial's anchor) near x, or,
// for a wrap, run out past the left edge at least that high and come in at the right.
struct Waypoint {
  double x, h;
  bool wrap = false;
};

// The routes up the tutorial's landed blocks, by the part the player climbs in. Heights are the
// block tops the feet stand on; a face that rises to the next top is climbed by jumping against it.
std::vector<Waypoint> route(int part) {
  switch (part) {
    case 2: return {{300, 593}, {250, 813}, {100, 1033}};
    case 5: return {{-200, 1420, true}, {1000, 1297}, {700, 1649}, {420, 2001}};
    case 8:
      return {{150, 3058}, {-200, 3180, true}, {1020, 3058}, {850, 3410}, {650, 3762}, {400, 4160}};
    default:  // the tutorial goal on the last block
      return {{850, 3410}, {650, 3762}, {490, 4114}, {254, 4560}};
  }
}

class Touch {
 public:
  double guiW() const { return plat::sys().gfx ? plat::sys().gfx->guiWidth() : 1080; }
  double guiH() const { return plat::sys().gfx ? plat::sys().gfx->guiHeight() : 1920; }
  // Before the frame: what was asked in the previous one.
  void begin() {
    if (releaseNext_) {
      releaseNext_ = false;
      release();
    }
    if (pressNext_) {
      pressNext_ = false;
      press(nextX_, nextY_);
    }
  }
  bool busy() const { return releaseNext_ || pressNext_; }
  bool held() const { return held_; }
  void press(double gx, double gy) {
    if (auto* in = plat::sys().input) in->press(0, gx, gy);
    held_ = true;
    x_ = gx;
    y_ = gy;
  }
  void release() {
    if (!held_) return;
    if (auto* in = plat::sys().input) in->release(0, x_, y_);
    held_ = false;
  }
  void tap(double gx, double gy) {
    release();
    press(gx, gy);
    releaseNext_ = true;
  }
  // A new press (a jump) on the side given (-1 left, 1 right, 0 the middle, let go next frame).
  void jump(int side) {
    const double gx = side < 0 ? guiW() * 0.2 : side > 0 ? guiW() * 0.8 : guiW() / 2;
    if (held_) {
      release();
      pressNext_ = true;
      nextX_ = gx;
      nextY_ = guiH() * 0.78;
    } else {
      press(gx, guiH() * 0.78);
      if (side == 0) releaseNext_ = true;
    }
  }
  // Holding a half steers toward it; 0 lets go.
  void steer(int side) {
    if (busy()) return;
    if (side == 0) {
      release();
      return;
    }
    if (!held_) return;  // steering starts with a press, which is a jump: jump() does it
    const double gx = side < 0 ? guiW() * 0.2 : guiW() * 0.8;
    if ((x_ < guiW() / 2) != (side < 0)) {
      if (auto* in = plat::sys().input) in->move(0, gx, y_);
      x_ = gx;
    }
  }

 private:
  bool held_ = false, releaseNext_ = false, pressNext_ = false;
  double x_ = 0, y_ = 0, nextX_ = 0, nextY_ = 0;
};

double profileXp() {
  DsMap map;
  return map.check(ds::kXp, 0);
}

}  // namespace

TutorialPlay playTutorial(WholeGame& g, long maxFrames, const std::function<void()>& eachFrame) {
  TutorialPlay out;
  auto& r = plat::rt();
  Touch touch;
  long frames = 0;
  auto step = [&] {
    touch.begin();
    ++frames;
    const bool ok = g.engine->step();
    if (ok && eachFrame) eachFrame();
    return ok;
  };

  // The title: wait for it, then tap Play where the camera shows it.
  if (!g.player->playUntil(PlayerPhase::Title, 4000)) {
    out.stoppedAt = "the title";
    return out;
  }
  obj_ctrl* c = g.ctrl();
  out.xpBefore = profileXp();
  for (int i = 0; i < 20 && c->gameState == 3; ++i) {
    g.player->tapRoomPoint(c->nextLevel.X, c->nextLevel.Y);
    for (int k = 0; k < 30 && c->gameState == 3; ++k) step();
  }
  out.tutorialStarted = c->gameState == 6 && r.first<obj_character_tutorial>() != nullptr;
  if (!out.tutorialStarted) {
    out.stoppedAt = "the guided start";
    return out;
  }
  out.groundLook = c->stageStarting;

  int part = -1, wp = 0;
  std::vector<Waypoint> ways;
  int cooldown = 0, lessonTapIn = 40;
  double dummyYAtTap = 0;
  int dummyWatch = 0;
  double lessonPlayerX = 0;
  int lessonPlayerJumps = -1;
  bool wasFrozen = false;
  long pauseTapFrame = 0;
  for (; frames < maxFrames;) {
    obj_character* ch = r.first<obj_character>();
    obj_character_tutorial* guide = scr_tutorial_guide();
    for (obj_character_tutorial* t : r.all<obj_character_tutorial>())
      if (t->isSpirit()) out.spiritSeen = true;
    if (r.first<obj_character_ghost>() && out.spiritSeen) out.ghostSeen = true;
    if (c->beltUpDisplay == 1 && c->beltUpIDNext == 2) out.beltTwoCeremony = true;
    if (c->gameState == 1 && out.guideCrushed) out.goalClimbed = true;
    if (c->gameState == 0 && out.goalClimbed && !r.first<obj_character_tutorial>()) {
      out.ordinaryAfter = true;
      break;
    }
    if (!ch) {
      out.stoppedAt = "a character (it died)";
      break;
    }

    // The lesson: the player taps now and then; only the dummy may answer.
    if (c->fullScreenTutorialAnimation == 1) {
      out.lessonAsked = true;
      if (lessonPlayerJumps < 0) {
        lessonPlayerX = ch->x;
        lessonPlayerJumps = ch->jumpsLeft;
      }
      if (std::abs(ch->x - lessonPlayerX) > 2 || ch->jumpsLeft != lessonPlayerJumps) out.playerStillInLesson = false;
      auto* dummy = r.first<obj_character_full_dummy>();
      if (dummyWatch > 0 && dummy && dummy->y < dummyYAtTap - 20) {
        ++out.dummyJumps;
        dummyWatch = 0;
      }
      if (dummyWatch > 0) --dummyWatch;
      if (--lessonTapIn <= 0 && dummy && !touch.busy()) {
        touch.tap(touch.guiW() * (out.lessonTaps % 2 ? 0.25 : 0.75), touch.guiH() * 0.6);
        ++out.lessonTaps;
        dummyYAtTap = dummy->y;
        dummyWatch = 8;
        lessonTapIn = 45;
      }
      if (!step()) break;
      out.lessonLastPart = std::max(out.lessonLastPart, c->fullScreenTutorialPart);
      if (c->fullScreenTutorialAnimation == 0) out.lessonEndedInState5 = c->gameState == 5;
      continue;
    }

    // Where the tutorial stands.
    const int now = guide ? guide->tutorialPart : (out.guideCrushed ? 11 : -1);
    if (!guide && part == 9) out.guideCrushed = true;
    if (now != part) {
      part = now;
      wp = 0;
      ways = route(part == 11 ? 11 : part);
    }
    const bool frozen = ch->movementState == 0;
    if (frozen && !wasFrozen && (part == 2 || part == 5 || part == 8)) ++out.zonesReached;
    wasFrozen = frozen;
    const bool playing = (c->gameState == 5 || c->gameState == 0) && !frozen &&
                         (part == 2 || part == 5 || part == 8 || part == 11) && c->cameraState != 5;
    if (!playing) {
      // Part 9 waits for the last block: the tutorial states have no pause to leave by.
      if (part == 9 && guide && guide->tutorialStep == 20 && !touch.busy()) {
        touch.tap(touch.guiW() - 100, 100);
        pauseTapFrame = frames;
      }
      if (pauseTapFrame > 0 && frames == pauseTapFrame + 3)
        out.pauseRefusedInPart9 = c->settingsMenu == 0 && c->gameState == 6;
      if (!touch.busy()) touch.release();
      if (!step()) break;
      continue;
    }

    // Toward the waypoint.
    const double A = tutorial::anchor();
    const double feet = A - (ch->y + kHalfBody);
    while (wp + 1 < static_cast<int>(ways.size()) && !ways[wp].wrap && feet > ways[wp].h - 15 &&
           std::abs(ch->x - ways[wp].x) < 140)
      ++wp;
    // Landed higher than a waypoint (pushed, put back): skip what lies below.
    while (wp + 1 < static_cast<int>(ways.size()) && !ways[wp].wrap && feet > ways[wp].h + 120) ++wp;
    const Waypoint& to = ways[wp];
    auto* w = plat::sys().physics;
    const double vy = w && ch->bodyMade() ? w->speed(ch->id).y : 0;
    if (to.wrap && ch->x > r.room.width * 0.7 && wp + 1 < static_cast<int>(ways.size())) {
      ++wp;
      continue;
    }
    const double dx = to.x - ch->x;
    const int side = std::abs(dx) < 18 ? 0 : (dx < 0 ? -1 : 1);
    if (cooldown > 0) --cooldown;
    const bool up = feet < to.h + (to.wrap ? 0 : 30);
    if (!touch.busy() && cooldown == 0 && up && ch->jumpsLeft > 0 && vy > -2) {
      touch.jump(side);
      cooldown = 6;
    } else if (!touch.busy() && side != 0 && !touch.held() && cooldown == 0) {
      touch.jump(side);  // a hold starts with a press
      cooldown = 6;
    } else {
      touch.steer(side);
    }
    if (!step()) break;
  }
  out.frames = frames;
  out.xpAfter = profileXp();
  if (!out.ordinaryAfter && out.stoppedAt.empty()) {
    obj_character_tutorial* guide = scr_tutorial_guide();
    out.stoppedAt = "ordinary run (part " + std::to_string(guide ? guide->tutorialPart : -1) + ", state " +
                    std::to_string(c->gameState) + ")";
  }
  return out;
}

}  // namespace support
