/*
 * Runs a zone's goal: light rays, particles, perhaps a belt hanging in them, and what happens when
 * the character climbs past callingY inside the beam. One frame after creation setUpLook picks the
 * zone's look and resolves the belt, and until then nothing is drawn or triggered. trigger sets
 * gone and chooses the ending: with transition at 1, fly carries the character up and into the
 * next zone; otherwise fadingEnd fades the rays and centres the character. Both endings destroy
 * the goal and return true, so onUpdate must return at once.
 */
#include "world/objective_belt.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/global.h"
#include "platform/audio/audio.h"
#include "platform/gfx/renderer.h"
#include "platform/physics/world.h"
#include "platform/platform.h"
#include "platform/services/analytics.h"
#include "profile/outfits.h"
#include "profile/progression.h"
#include "profile/save_map.h"
#include "world/blocks.h"
#include "world/character.h"
#include "world/ghost.h"
#include "world/world_common.h"

namespace {

constexpr double kPi = std::numbers::pi;

const GoalZoneLook kLooks[kZoneCount] = {
    {"spr_god_ray_first", 102, 254, 255, 3, 30},
    {"spr_god_ray_winter", 102, 254, 255, 1, 5},
    {"spr_god_ray_magma", 207, 218, 111, 7, 30},
    {"spr_god_ray_desert", 254, 155, 216, 8, 30},
    {"spr_god_ray_first", 102, 254, 255, 3, 30},
};

// The particle pictures' family of each zone; the last zone shares the first's.
const char* const kParticleFamily[kZoneCount] = {"first", "winter", "magma", "desert", "first"};

obj_character* playerCharacter() { return plat::rt().first<obj_character>(); }

// Moves the character and its body together.
void placeCharacter(obj_character& p, double nx, double ny) {
  // The body and the object's own x and y are both set, so code later in the same update reads the
  // new place.
  if (auto* w = world::physics(); w && w->hasBody(p.id)) w->setPosition(p.id, nx, ny);
  p.x = nx;
  p.y = ny;
}

void turnCharacter(obj_character& p, double by) {
  if (auto* w = world::physics(); w && w->hasBody(p.id)) w->setRotation(p.id, w->rotation(p.id) + by);
}

// What every end of the goal does to the character: no jetpack, the debug flight's alarm
// stopped, the physics world paused a frame later.
void settleCharacter(obj_character& p) {
  p.jetpack = 0;
  p.alarm[3] = -1;
  p.alarm[2] = 1;
}

void pausePhysics() {
  if (auto* w = world::physics()) w->setPaused(true);
}

std::string numberText(double v) { return scr_number_text(v); }

}  // namespace

const GoalZoneLook& scr_goal_zone_look(int zone) { return kLooks[zoneIndex(zone)]; }

std::string scr_goal_particle_picture(int zone, int k) {
  const int z = zoneIndex(zone);
  // An index outside the zone's kinds gives an empty name. Pictures count from 1: zone index 2
  // with k 0 gives "spr_godray_particle_magma_1".
  if (k < 0 || k >= kLooks[z].kinds) return "";
  return std::string("spr_godray_particle_") + kParticleFamily[z] + "_" + std::to_string(k + 1);
}

void obj_objective_belt::onCreate() {
  function = 1;
  callingY = y;
  beltSprite = -1;
  widthSet = 1;
  waitGodray = 0;
  gone = 0;
  transition = 0;
  transitionOffset = -800;
  transitionOffsetAccel = 0;
  beltY = -1;
  beltPart = 0;
  // Starting a quarter turn in makes the bob's speed a cosine, so the belt swings evenly about its
  // resting place rather than to one side of it.
  sinBelt = kPi / 2;
  beltAlpha = 1;
  godrayAlpha = 0;
  godrayColor = static_cast<int>(plat::gfx::c_green);
  sinGods = 0;
  setDrawX = -1;
  temDrawX = x;
  temDrawY = y;
  depth = 5;
  // The one-frame delay lets a creator still set callingY and beltSprite, which setUpLook reads.
  alarm[0] = 1;
}

void obj_objective_belt::onAlarm(int index) {
  if (index == 0) setUpLook();
  else if (index == 1) emit();
}

void obj_objective_belt::setUpLook() {
  // The belt starts 4000 px above its resting place and drops in from there.
  beltY = -4000;
  temDrawX = x;
  temDrawY = callingY + 28;
  const obj_ctrl* c = world::ctrl();
  zone = zoneIndex(c ? c->stageNumberOn : 0);
  const GoalZoneLook& look = kLooks[zone];
  godrayColor = static_cast<int>(plat::gfx::makeColour(look.red, look.green, look.blue));

  if (auto* g = world::gfx()) {
    auto& p = g->particles();
    partSystem = p.systemCreate();
    p.systemAutomaticDraw(partSystem, false);
    partTypeCount = look.kinds;
    for (int k = 0; k < look.kinds; ++k) {
      const int t = p.typeCreate();
      partTypes[static_cast<std::size_t>(k)] = t;
      p.typeSprite(t, world::sprite(scr_goal_particle_picture(zone, k)), false, false, false);
      p.typeSpeed(t, 5, 10, 0, 0);
      p.typeDirection(t, 90, 90, 0, 0);
      if (zone == 1) {
        p.typeLife(t, 200, 200);
        p.typeAlpha1(t, 0.75);
        // These particles keep a constant alpha and vanish by shrinking: at 0.005 per step, even a
        // full-size one reaches 0 at the end of its 200 steps.
        p.typeSize(t, 0.5, 1, -0.005, 0);
      } else if (zone == 2 || zone == 3) {
        p.typeLife(t, 120, 160);
        p.typeAlpha2(t, 1, 0);
        p.typeSize(t, 0.25, 0.25, 0.005, 0);
      } else {
        p.typeLife(t, 120, 160);
        p.typeAlpha3(t, 0, 1, 0);
      }
    }
  }
  alarm[1] = 1;

  // A belt the profile owns is neither shown nor awarded again.
  bool owned = false;
  {
    DsMap map;
    // The lookup has to come first: beltSprite is a belt's number up to here and a picture's index
    // from the next assignment on.
    owned = map.has(ds::beltKey(beltSprite));
  }
  beltSprite = owned ? -1 : scr_return_belt(beltSprite);
  setUp_ = true;
}

void obj_objective_belt::emit() {
  auto* g = world::gfx();
  auto& rng = plat::rt().rng;
  const double half = (g ? g->spriteWidth(world::sprite("spr_god_ray_first")) : 0) / 2.0 * widthSet;
  for (int k = 0; k < partTypeCount; ++k) {
    // Rounding up a value between -0.5 and 1 gives 0 for a third of the range and 1 for the rest,
    // so each kind appears in about two of three rounds.
    const int n = static_cast<int>(std::ceil(rng.randomRange(-0.5, 1)));
    // Kept 35 px inside the beam's edges, with the beam's width scaled by widthSet.
    const double px = x + rng.randomRange(-half + 35, half - 35);
    if (g && n > 0) g->particles().create(partSystem, px, temDrawY, partTypes[static_cast<std::size_t>(k)], n);
  }
  alarm[1] = kLooks[zone].period;
}

bool obj_objective_belt::fadingEnd() {
  // Full rays take about 20 updates to fade.
  godrayAlpha -= 0.05;
  if (godrayAlpha > 0) return false;
  if (function == 2) {
    if (auto* a = world::audio()) {
      // trigger has already faded the old track out; the new one starts silent and is then raised.
      a->stop(global.gameAudio);
      global.gameAudio = a->play("mus_stage_1", 100, true);
      a->setGain(global.gameAudio, 0);
      a->setGain(global.gameAudio, 1, 1000);
    }
  }
  if (obj_character* p = playerCharacter()) {
    settleCharacter(*p);
    placeCharacter(*p, plat::rt().room.width / 2, p->y);
  }
  plat::rt().destroy(this);
  return true;
}

bool obj_objective_belt::fly() {
  obj_ctrl* c = world::ctrl();
  obj_character* p = playerCharacter();
  // Holds the flight while a belt-up display is showing, or when there is no character to carry.
  if ((c && c->beltUpDisplay != 0) || !p) return false;
  p->movementState = 0;
  if (!drawnOnce_) setDrawX = x;  // nothing has drawn the goal yet
  beltAlpha -= 0.05;
  turnCharacter(*p, 5);
  // The speed grows by 5 px each update, so the steps are 5, 10, 15: after three updates the
  // character is 30 px higher and transitionOffset has gone from -800 to -830. The flight ends
  // when that offset falls below kFlightEnd.
  transitionOffsetAccel += 5;
  transitionOffset -= transitionOffsetAccel;
  placeCharacter(*p, p->x + (setDrawX - p->x) * 0.4, p->y - transitionOffsetAccel);
  if (transitionOffset >= kFlightEnd) return false;

  p->movementState = 1;
  p->readyCheck = 0;
  if (c) {
    const int z = c->stageNumberOn;
    // With a belt to award, the belt-up display comes up; without one, the transition screen is
    // filled with the next zone's name, colour and height range.
    if (beltSprite != -1) {
      c->beltUpDisplay = 1;
      c->beltUpTransition = 1;
      c->gameState = 1;
    } else {
      c->transitionScreen = 1;
      c->transitionStage = z + 1;
      c->transitionName = zoneAt(c->stageName, z + 1);
      c->transitionColor = zoneAt(c->stageColorText, z + 1);
      c->transitionRange = numberText(zoneAt(c->stageHeight, z)) + "-" + numberText(zoneAt(c->stageHeight, z + 1));
    }
  }
  settleCharacter(*p);
  // Places the character kLandingAbove px above the current zone's converted height. In the last
  // zone this is skipped and the character stays where the flight ended.
  if (!c || c->stageNumberOn != c->stageNumberMax)
    placeCharacter(*p, plat::rt().room.width / 2,
                   (c ? zoneAt(c->stageHeightConverted, c->stageNumberOn) : p->y) - kLandingAbove);
  plat::rt().destroy(this);
  return true;
}

void obj_objective_belt::trigger() {
  obj_ctrl* c = world::ctrl();
  obj_character* p = playerCharacter();
  auto& r = plat::rt();
  const bool lastZone = c && c->stageNumberOn == c->stageNumberMax;
  // A last-zone goal without a belt (a debug goal) would lead into a zone after the last.
  if (function != 2 && lastZone && beltSprite == -1) return;

  world::playSound("snd_end_zone", 75);
  // A catchable ghost left alive could still run out its window and kill the character during the
  // ending. It may also have dimmed the character, hence the alpha reset that follows.
  for (obj_character_ghost* g : r.all<obj_character_ghost>()) r.destroy(g);
  p->image_alpha = 1;
  gone = 1;

  if (function == 2) {
    if (auto* a = world::audio()) a->setGain(global.gameAudio, 0, 1000);
    auto* g = world::gfx();
    const int big = world::sprite("spr_square_big");
    const double half = g ? g->spriteWidth(big) / 2.0 : 0;
    const double W = r.room.width, H = r.room.height;
    // Three big squares stepping up to the right wall, each 300 px further right and 1000 px
    // higher than the one before. In a room 1000 wide with a half width of 150, their centres are
    // at 250, 550 and 850.
    const double spots[3][2] = {{W - half - 600, H - 6500}, {W - half - 300, H - 7500}, {W - half, H - 8500}};
    int last = -1;
    for (const auto& s : spots) {
      obj_square* b = r.create<obj_square>(s[0], s[1], -5);
      b->sprite_index = big;
      b->speedSet = 20;
      b->crackScale = 1;
      last = b->id;
    }
    if (c) c->lastBlock = last;
    bool firstTime = false;
    {
      DsMap map;
      if (!map.has(ds::kTutorialComplete)) {
        map.set(ds::kTutorialComplete, 1);
        // The experience is granted just when the completion was new and its save succeeded, so
        // repeating the tutorial does not pay again.
        firstTime = map.save();
      }
    }
    if (firstTime) scr_xp_increment(kTutorialXp);
    if (c) {
      c->beltUpDisplay = 1;
      c->beltUpIDNext = kTutorialBelt;
      c->beltUpText = "Blue Belt";
      c->gameState = 1;
    }
    // transition stays 0 on this path, so the next update goes to fadingEnd rather than fly.
    pausePhysics();
    return;
  }

  // lastZone is true just when a controller exists, so c needs no further test here.
  if (beltSprite != -1 && lastZone) {
    if (auto* a = plat::sys().analytics)
      a->event("NewZone", "ZoneLevel", std::to_string(c->stageNumberOn), c->levelDisplay);
    scr_achievement_increment("zonemaster", 1);
    pausePhysics();
    // The entries are room y values, so 0 is the very top of the room.
    zoneAt(c->stageHeightConverted, c->stageNumberMax) = 0;
    c->beltUpDisplay = 1;
    c->gameState = 1;
    return;
  }
  transition = 1;
}

void obj_objective_belt::onUpdate() {
  // The goal is already destroyed when either call returns true; nothing after it may run.
  if (transition == 0 && gone == 1 && fadingEnd()) return;
  if (transition == 1 && fly()) return;

  const bool guide = scr_tutorial_guide_exists();
  // The rays take about 200 updates to reach full strength, and a goal with waitGodray set holds
  // them back while the tutorial guide exists.
  if (gone == 0 && (waitGodray == 0 || !guide) && godrayAlpha < 1) godrayAlpha += 0.005;

  if (!setUp_) return;
  if (beltPart == 0) {
    // Drops by 5% of the distance left, but at least 2 px: -4000 becomes -3800, then -3610, and
    // from -40 on it moves 2 px at a time. Without that minimum it would creep toward 0 without
    // reaching it.
    beltY -= std::min(beltY * 0.05, -2.0);
    if (beltY >= 0) {
      beltY = 0;
      beltPart = 1;
    }
  } else {
    // Here the sine is a speed; with 80 updates to a cycle the belt swings about 25 px either way.
    beltY += 2 * std::sin(sinBelt);
    sinBelt += kPi / 40;
  }

  obj_character* p = playerCharacter();
  if (guide || !p || gone != 0) return;
  const double half = kTriggerHalfWidth * widthSet;
  // Passing means being above callingY within the beam's width, so a character climbing beside the
  // beam does not trigger the goal.
  if (p->x > x - half && p->x < x + half && p->y < callingY) trigger();
}

void obj_objective_belt::onDrawEnd() {
  auto* g = world::gfx();
  if (!setUp_ || !g) return;
  sinGods += kPi / 60;
  const double s = 15 * std::sin(sinGods);
  const int rays = world::sprite("spr_godrays");
  const auto tint = static_cast<plat::gfx::Colour>(godrayColor);
  // Two faint copies, mirrored about the vertical, swing 15 degrees either side of 45.
  g->drawSpriteExt(rays, 0, temDrawX, temDrawY, 0.25, 1, 45 + s, tint, godrayAlpha * 0.25);
  g->drawSpriteExt(rays, 0, temDrawX, temDrawY, 0.25, 1, -45 - s, tint, godrayAlpha * 0.25);
  g->partDraw(partSystem);
  g->drawSpriteExt(world::sprite(kLooks[zone].beam), 0, temDrawX, temDrawY, widthSet, 1, 0, plat::gfx::c_white,
                   godrayAlpha);
  if (beltSprite != -1) {
    const double w = g->spriteWidth(beltSprite), h = g->spriteHeight(beltSprite);
    const double ox = g->spriteXOrigin(beltSprite), oy = g->spriteYOrigin(beltSprite);
    // Fixed on the first draw, as the x that fly steers toward. A picture 294 px wide with a
    // centred origin gives exactly x.
    if (!drawnOnce_) setDrawX = x + ox / 2 + w / 4 - 147;
    // Half scale, the picture's centre on its resting place plus the drop and bob.
    const double cx = x, cy = y + beltY - 100;
    // Corrects for where the origin lies: with a centred origin the shift is 0, while a 200 px
    // wide picture with its origin at the left edge is drawn 50 px to the left.
    g->drawSpriteExt(beltSprite, 0, cx - (w / 2 - ox) * 0.5, cy - (h / 2 - oy) * 0.5, 0.5, 0.5, 0,
                     plat::gfx::c_white, beltAlpha);
  } else if (!drawnOnce_) {
    setDrawX = x;
  }
  drawnOnce_ = true;
}

void obj_objective_belt::release() {
  if (auto* g = world::gfx()) {
    auto& p = g->particles();
    if (partSystem >= 0) p.systemDestroy(partSystem);
    for (int& t : partTypes)
      if (t >= 0) p.typeDestroy(t);
  }
  // Cleared so that a second release, from the room's end or the destruction, finds nothing left
  // to free.
  partSystem = -1;
  partTypes.fill(-1);
  partTypeCount = 0;
}

void obj_objective_belt::onDestroy() { release(); }
void obj_objective_belt::onRoomEnd() { release(); }
