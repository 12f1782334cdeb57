/*
 * Gives a character its body, motion, health and picture. Creation only sets alarm 0, which makes
 * the body and particle types; until then updates move nothing and nothing is drawn. Each update
 * animates and glides even while the game is frozen, then applies gravity, lean, jetpack flight
 * and lava damage or healing. Contacts refill the jumps, hurt blocks from below and test for
 * crushing. Drawing uses one composed outfit picture, rebuilt when the outfit changes.
 */
#include "world/character_parent.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/global.h"
#include "platform/assets/registry.h"
#include "platform/gfx/renderer.h"
#include "platform/input/input.h"
#include "platform/physics/world.h"
#include "platform/platform.h"
#include "profile/outfits.h"
#include "profile/save_map.h"
#include "world/blocks.h"
#include "world/character.h"
#include "world/death.h"
#include "world/world_common.h"


namespace {
constexpr double kDegToRad = std::numbers::pi / 180;
}

void obj_character_parent::wearWornOutfit() {
  DsMap map;
  beltID = map.worn(ds::kBeltWearing, kBeltCount);
  maskID = map.worn(ds::kMaskWearing, kMaskCount);
  clothingID = map.worn(ds::kClothesWearing, kClothingCount);
}

void obj_character_parent::onCreate() {
  wearWornOutfit();
  depth = -5;
  // The body waits for the alarm so that a derived class can change the stats in its own onAlarm
  // before makeBody reads them.
  alarm[0] = 1;
  previousY_ = y;
}

void obj_character_parent::onAlarm(int index) {
  if (index == 0) makeBody();
}

void obj_character_parent::makeBody() {
  jumpsLeft = maxJumps;
  hp = maxHp;
  auto* w = world::physics();
  // Jumps and health are filled even without physics, but bodyMade_ stays false then, and the code
  // that moves or draws the body tests it.
  if (!w) return;
  my_fix = w->bindFixture(*this, bodyDef());
  bodyMade_ = my_fix >= 0;

  auto* g = world::gfx();
  if (!g) return;
  auto& p = g->particles();
  partSystemScrape = p.systemCreate();
  p.systemDepth(partSystemScrape, -4);
  partTypeScrape = p.typeCreate();
  p.typeSprite(partTypeScrape, world::sprite("spr_scrape"), false, false, false);
  p.typeLife(partTypeScrape, 20, 30);
  p.typeDirection(partTypeScrape, 0, 360, 0, 40);
  p.typeSpeed(partTypeScrape, 1, 2, 0, 0);
  p.typeAlpha2(partTypeScrape, 1, 0);
  p.typeBlend(partTypeScrape, true);
  p.typeOrientation(partTypeScrape, 0, 360, 0, 0, false);

  partSystemBlast = p.systemCreate();
  p.systemDepth(partSystemBlast, -4);
  // This type gets no sprite or direction here; scr_init_a_jump sets both before each burst.
  partTypeBlast = p.typeCreate();
  p.typeLife(partTypeBlast, 40, 50);
  p.typeSpeed(partTypeBlast, 5, 10, 0, 0);
  p.typeAlpha2(partTypeBlast, 1, 0);
  p.typeBlend(partTypeBlast, true);
  p.typeOrientation(partTypeBlast, 0, 360, 0, 0, false);
}

plat::physics::FixtureDef obj_character_parent::bodyDef() const { return world::characterBody(); }

bool obj_character_parent::frozen() {
  const obj_ctrl* c = world::ctrl();
  if (!c) return false;
  return c->gameState == 3 || c->gameState == 2 || c->gameState == 1 || c->cameraState == 5 ||
         c->transitionScreen == 1 || c->beltUpDisplay == 1;
}

void obj_character_parent::setAnimation(const std::string& name) {
  // animate calls this every update, so an unchanged name must not restart the animation at frame
  // 0.
  if (animationName == name) return;
  animationName = name;
  animationFrame = 0;
  animationDelay = 0;
}

int obj_character_parent::faceFrame() const {
  const auto* reg = plat::sys().assets;
  const plat::assets::SkeletonInfo* sk = reg ? reg->skeletonInfo(reg->skeleton("spr_character")) : nullptr;
  const plat::assets::Animation* anim = sk ? sk->animation(animationName) : nullptr;
  const int f = static_cast<int>(animationFrame);
  if (!anim || anim->frames.empty()) return f;
  // The clamp is needed because animationFrame can run past the list: "animation" climbs in threes
  // and stops at 102.
  return anim->frames[static_cast<std::size_t>(std::clamp(f, 0, static_cast<int>(anim->frames.size()) - 1))];
}

void obj_character_parent::animate() {
  const obj_ctrl* c = world::ctrl();
  bool ready = false;
  // Only a player at full health can look ready; below maxHp "animation2" wins over everything
  // else.
  if (hp >= maxHp && isPlayer()) {
    // The title's held Play button readies the face too.
    const int nextLevelClicked = c && c->nextLevel.Clicked ? 1 : 0;
    const bool titleOrStore = c && (c->gameState == 3 || c->gameState == 2);
    auto* w = world::physics();
    const bool falling = w && bodyMade_ && w->speed(id).y > 12;
    auto* in = plat::sys().input;
    const bool touching = in && (in->held(0) || in->held(1));
    ready = (titleOrStore && nextLevelClicked == 1) || falling || (!titleOrStore && touching);
  }
  setAnimation(hp < maxHp ? "animation2" : ready ? "animation3" : "animation");
  if (animationName == "animation") {
    // One pass takes 34 updates from 0 to 102, then the last frame holds until the delay passes
    // 400 and the pass starts again.
    if (animationFrame <= 100) {
      animationFrame += 3;
    } else if (++animationDelay > 400) {
      animationFrame = 0;
      animationDelay = 0;
    }
  } else if (animationName == "animation2") {
    animationFrame = std::min(animationFrame + 3, 100.0);
  } else {
    // Steps by 6 to 48, then is cut to 51 and held there.
    animationFrame = std::min(animationFrame + 6, 51.0);
  }
}

void obj_character_parent::onUpdate() {
  animate();
  if (phyDrawX != -1000 || phyDrawY != -1000) scr_character_glide(*this);
  // Recorded before the frozen test, so a pause does not leave an old height that contactWall
  // would take for a fall.
  previousY_ = y;
  if (frozen()) return;
  auto* w = world::physics();
  obj_ctrl* c = world::ctrl();
  if (!bodyMade_ || !w) return;

  // Own gravity: the world has none.
  const auto com = w->centreOfMass(id);
  w->applyForce(id, com.x, com.y - 20, 0, global.gravitySet * 350);

  // Lean into the horizontal motion, within limits.
  w->applyAngularImpulse(id, 300 * w->speed(id).x);
  // Keeps the impulse above, which is added every update, from building up an endless spin.
  w->setAngularVelocity(id, std::clamp(w->angularVelocity(id), -300.0, 300.0));
  // The roll turns through full circles, so the 25 degree limit must not apply to it.
  if (blastThrough != 1) {
    const double r = w->rotation(id);
    if (r < -25 || r > 25) w->setRotation(id, std::clamp(r, -25.0, 25.0));
  }

  if (jetpack == 1 && c) {
    w->applyForceAtCentre(id, 0, -2000000000.0);
    w->setPosition(id, x, y - 500);
    const int zone = c->stageNumberOn;
    // Smaller y is higher, so this is true once the flight has passed the zone's top. Clearing
    // jetpack first means the transition is started once.
    if (y < zoneAt(c->stageHeightConverted, zone)) {
      jetpack = 0;
      // The last zone has no next one: the flight just stops at its top.
      if (zone < c->stageNumberMax && zone + 1 < kZoneCount) {
        c->stopBlocks = 1;
        scr_transition_start(*c, zone + 1);
      }
    }
  }

  // Lava.
  const double L = world::lavaTop();
  const int gameState = c ? c->gameState : 0;
  if (y > L) {
    // dipped remembers which side of the surface the character was on, so each splash sounds once
    // per crossing.
    if (dipped == 0) {
      world::playSound("snd_splash", 75);
      dipped = 1;
    }
    if (gameState != 6 && hp > 0) {
      // At or above the room's top the lava's y is not positive: no scaling there, so the
      // endless last zone can neither divide by zero nor heal the character.
      const double factor = L > 0 ? y / L : 1;
      const double damage = c ? zoneAt(c->stageDamage, c->stageNumberOn) : 0;
      // Damage grows with each started 400 px of depth: with L 8000, y 8500 and zone damage 1, it
      // is 1 * 1.0625 * 2 = 2.125 health per update.
      hp -= damage * factor * std::ceil((y - L) / 400);
    }
  } else {
    if (dipped == 1) {
      world::playSound("snd_splash_out", 75);
      dipped = 0;
    }
    // The last step may carry hp slightly above maxHp, which is why full health is tested with <
    // and >= rather than equality.
    if (hp < maxHp) hp += 0.1 * regeneration;
  }

  // Death waits for game state 0. It comes last because the character may be gone afterwards, and
  // obj_character::onUpdate checks alive() on return.
  if (hp <= 0 && gameState == 0 && c) scr_destroy_character(*this);
}

// Probes are polar offsets from the centre, angles counterclockwise with y upwards; the body's
// clockwise rotation is subtracted so they turn with it. Upright, the first top probe lies at
// about x - 48, y - 67 and the third at y - 72. Only obj_moving_block_parent instances are looked
// for.
bool obj_character_parent::crushProbes() const {
  auto* w = world::physics();
  if (!w) return false;
  struct Probe {
    double dh, dv, angle;
  };
  static constexpr Probe top[3] = {{82.4, 82.4, 125.6}, {82.4, 82.4, 54.4}, {72, 72, 90}};
  static constexpr Probe bottom[3] = {{84.4, 82.4, 305.6}, {84.4, 82.4, 234.4}, {72, 72, 270}};
  const double r = bodyMade_ ? w->rotation(id) : 0;
  // The corner probes lie on the level of the box's top and bottom edges; the physics rests a
  // body on a block at touching distance rather than sunk into it, so a probe counts within a
  // pixel beyond that edge (away from the body's centre) as well.
  auto inside = [&](const Probe& p) {
    const double a = (p.angle - r) * kDegToRad;
    const double px = x + p.dh * std::cos(a), py = y - p.dv * std::sin(a);
    const double out = std::sin(a) > 0 ? -1 : 1;
    return w->pointInside<obj_moving_block_parent>(px, py) || w->pointInside<obj_moving_block_parent>(px, py + out);
  };
  int topIn = 0, bottomIn = 0;
  for (const auto& p : top) topIn += inside(p) ? 1 : 0;
  for (const auto& p : bottom) bottomIn += inside(p) ? 1 : 0;
  // Two of three are asked for at each end, so one corner caught on a block is not a crush.
  return topIn >= 2 && bottomIn >= 2;
}

void obj_character_parent::onContact(plat::Instance& other, const plat::Contact& contact) {
  if (auto* wall = dynamic_cast<obj_wall_parent*>(&other)) contactWall(*wall, contact);
}

void obj_character_parent::contactWall(obj_wall_parent& partner, const plat::Contact& contact) {
  // obj_character is destroyed when alarm 4 fires, so contacts are ignored while it counts down.
  if (alarm[4] > 0) return;
  obj_ctrl* c = world::ctrl();
  auto* w = world::physics();
  auto* g = world::gfx();
  readyCheck = 1;
  if (isPlayer() && c && (c->gameState == 5 || c->gameState == 6) && scr_tutorial_guide_exists())
    scr_tutorial_activate_guides();
  // Any wall contact refills the jumps, whichever side is touched.
  jumpsLeft = maxJumps;

  auto* block = dynamic_cast<obj_moving_block_parent*>(&partner);
  if (blastThrough == 1 && block) block->hp = -10;

  const double ph = g ? g->spriteHeight(partner.sprite_index) : 0;
  const double partnerTop = partner.y - ph / 2 * partner.image_yscale;
  const double partnerBottom = partner.y + ph / 2 * partner.image_yscale;
  // Needs a drop of more than 5 px since the last update, so resting or walking on the wall stays
  // silent.
  if (partner.stickyMode == 1 && y < partnerTop && y - previousY_ > 5) world::playSound("snd_thud", 10);

  if (blastThrough != 1 && block && y > partnerBottom) {
    if (crushProbes()) {
      scr_destroy_character(*this);
      // scr_destroy_character may leave the character alive, so only a real removal stops the
      // contact here.
      if (!alive()) return;
    }
    const auto* player = plat::rt().first<obj_character>();
    // alarm[5] is set to 2 at the end of every contact, so a touch that goes on does not hit again
    // until the alarm has run out. The normal must be nearly vertical, which leaves out scraping
    // along a side.
    if (block->alarm[5] < 0 && std::abs(contact.normalY) > 0.95 && std::abs(contact.normalX) < 0.25 &&
        block->noBreak == 0 && player && player->breakPower > 0) {
      // A block with 20 hp takes 14 hits at breakPower 1.5 and 8 at 2.5 to reach zero or less.
      block->hp -= breakPower;
      world::playSound("snd_blockcracking", 25);
    }
  }

  if (g && w && bodyMade_ && partSystemScrape >= 0) {
    const auto v = w->speed(id);
    // Speed 1 gives 4 particles a point and 1.25 or more gives 5, halved to 2 in low quality; a
    // body at rest gives none.
    int n = static_cast<int>(std::min(4 * std::hypot(v.x, v.y), 5.0));
    if (global.lowQualityMode == 1) n /= 2;
    for (int i = 0; i < contact.pointCount && n > 0; ++i)
      g->particles().create(partSystemScrape, contact.points[static_cast<std::size_t>(i)].x,
                            contact.points[static_cast<std::size_t>(i)].y, partTypeScrape, n);
  }

  partner.alarm[5] = 2;
  partner.alarm[3] = -1;
  if (w && w->fixedRotation(partner.id)) w->setFixedRotation(partner.id, false);
}

double obj_character_parent::drawX() const { return phyDrawX != -1000 ? phyDrawX : x; }
double obj_character_parent::drawY() const { return phyDrawY != -1000 ? phyDrawY : y; }

void obj_character_parent::composePicture() {
  auto* g = world::gfx();
  if (!g) return;
  // Noted before the surface is made, so a failure does not look like an outfit change on every
  // draw; onDraw tries again because characterSprite is still -1.
  clothingIDDisplay = clothingID;
  beltIDDisplay = beltID;
  maskIDDisplay = maskID;
  characterSurface = g->surfaceCreateForScreen(700, 900);
  if (!g->surfaceSetTarget(characterSurface)) {
    g->surfaceFree(characterSurface);
    characterSurface = -1;
    return;
  }
  g->drawClear(plat::gfx::c_black, 0);
  scr_draw_character(350, 450, 1, 1, maskIDDisplay, 1, clothingIDDisplay, beltIDDisplay);
  g->surfaceResetTarget();
  characterSprite = g->spriteCreateFromSurface(characterSurface, 0, 0, 700, 900, 350, 450);
  g->surfaceFree(characterSurface);
  characterSurface = -1;
}

void obj_character_parent::onDraw() {
  auto* g = world::gfx();
  if (!g) return;
  const obj_ctrl* c = world::ctrl();
  const bool transition = c && c->transitionScreen == 1;
  const bool sceneReady = !c || c->stageNumberOn == c->stageNumberOnDisplay;
  if (clothingID != clothingIDDisplay || beltID != beltIDDisplay || maskID != maskIDDisplay) {
    // The old picture is freed before its id is overwritten, or it could no longer be deleted.
    if (characterSprite != -1) g->spriteDelete(characterSprite);
    characterSprite = -1;
    composePicture();
  } else if (characterSprite == -1 && !(c && c->beltUpDisplay == 1) && !transition && sceneReady) {
    composePicture();
  }
  if (!bodyMade_ || transition || !sceneReady || characterSprite == -1) return;
  auto* w = world::physics();
  const double rot = w ? w->rotation(id) : 0;
  const double px = drawX(), py = drawY();
  g->drawSpriteExt(characterSprite, 0, px, py, global.setCharacterScale * image_xscale,
                   global.setCharacterScale * image_yscale, -rot, plat::gfx::c_white, image_alpha);
  // The composed picture is still, so the animated face is drawn over it each time, and only when
  // no mask covers it.
  if (maskIDDisplay == -1)
    outfit::drawFace(px, py, faceFrame(), global.setCharacterScale * image_xscale, global.setCharacterScale * image_yscale,
                     -rot, image_alpha);
}

void obj_character_parent::onDrawEnd() {
  auto* g = world::gfx();
  if (!g || !bodyMade_ || !(hp < maxHp)) return;
  const double Y = y - g->spriteHeight(world::sprite("spr_character")) / 2.0 * global.setCharacterScale - 21;
  g->drawSprite(world::sprite("spr_health_back"), 0, x - 50, Y);
  const int bar = world::sprite("spr_health_bar");
  // hp can lie below 0 or just above maxHp, so the share is clamped; 65 of 130 shows half the
  // bar's width.
  const double fraction = maxHp > 0 ? std::clamp(hp / maxHp, 0.0, 1.0) : 0;
  g->drawSpritePart(bar, 0, 0, 0, g->spriteWidth(bar) * fraction, g->spriteHeight(bar), x - 46, Y + 2);
  g->drawSprite(world::sprite("spr_health_cover"), 0, x - 50, Y);
}

void obj_character_parent::onDestroy() {
  auto* g = world::gfx();
  if (!g) return;
  if (characterSprite != -1) g->spriteDelete(characterSprite);
  characterSprite = -1;
  auto& p = g->particles();
  if (partSystemScrape >= 0) p.systemDestroy(partSystemScrape);
  if (partTypeScrape >= 0) p.typeDestroy(partTypeScrape);
  if (partSystemBlast >= 0) p.systemDestroy(partSystemBlast);
  if (partTypeBlast >= 0) p.typeDestroy(partTypeBlast);
  // With the ids back at -1, a second call frees nothing twice; room end and removal may both come
  // here.
  partSystemScrape = partTypeScrape = partSystemBlast = partTypeBlast = -1;
}

// The call is virtual, so an obj_character runs its own onDestroy here too and ends its run;
// runFinished keeps that from counting twice.
void obj_character_parent::onRoomEnd() { onDestroy(); }
