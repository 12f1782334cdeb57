/*
 * Carries a block from its creation through its fall and landing to its removal. The creation step
 * picks speed and picture, an alarm then builds the physics body, and each update drives that body
 * down until contact with a landed wall swaps the instance for a landed copy. stickyMode separates
 * the two lives: 0 falls, 1 stays put. Characters reduce hp from outside, and the loss takes
 * effect only when the periodic check finds it at 0 or below.
 */
#include "world/blocks.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/global.h"
#include "platform/audio/audio.h"
#include "platform/gfx/renderer.h"
#include "platform/physics/world.h"
#include "world/objective_belt.h"
#include "world/world_common.h"

using plat::physics::FixtureDef;
using plat::physics::Shape;

namespace {

constexpr double kStraightDegrees = 1e-3;

// The two block pictures of a zone.
std::pair<const char*, const char*> zoneBlockPictures(int zone, int stageStarting) {
  // Only index 0 looks at stageStarting. Any index outside 0 to 3 takes the gem pair, so an
  // unexpected one still yields a picture.
  switch (zoneIndex(zone)) {
    case 0:
      return stageStarting == 1 ? std::pair{"spr_block_blossom_1", "spr_block_blossom_2"}
                                : std::pair{"spr_block_grassy_1", "spr_block_grassy_2"};
    case 1: return {"spr_block_winter_1", "spr_block_winter_2"};
    case 2: return {"spr_block_magma_1", "spr_block_magma_2"};
    case 3: return {"spr_block_desert_1", "spr_block_desert_2"};
    default: return {"spr_block_gem_1", "spr_block_gem_2"};
  }
}

}  // namespace

void obj_moving_block_parent::onCreate() {
  auto& r = plat::rt();
  const obj_ctrl* c = world::ctrl();
  speedSet = c ? zoneAt(c->stageBlockVelocity, c->stageNumberOn) : 17;
  stickyMode = 0;
  audioPlayedSound = 0;
  // Low quality mode at 1 gives 3000 - 1250 = 1750, so blocks are removed sooner after sinking.
  destroyY = 3000 - 1250 * global.lowQualityMode;
  maxHp = 20;
  hp = 20;
  rotSet = 0;
  const auto pics = zoneBlockPictures(c ? c->stageNumberOn : 0, c ? c->stageStarting : 1);
  sprite_index = world::sprite(r.rng.irandom(1) == 0 ? pics.first : pics.second);
  image_speed = 0;
  if (auto* g = world::gfx()) {
    // The floor of 1 keeps the bound passed to irandom from going negative when the sprite reports
    // no frames.
    const int frames = std::max(1, g->spriteFrames(sprite_index));
    image_index = static_cast<double>(r.rng.irandom(frames - 1));
  }
  const double bigW = world::gfx() ? world::gfx()->spriteWidth(world::sprite("spr_square_big")) : 0;
  crackScale = bigW > 0 ? pictureWidth() / bigW : 1;
  depth = -5;
  alarm[0] = 1;
  // Alarm 4 picks a random column. In game states 5 and 6 the block keeps the x it was created
  // with.
  if (!c || (c->gameState != 5 && c->gameState != 6)) alarm[4] = 1;
}

double obj_moving_block_parent::pictureWidth() const {
  auto* g = world::gfx();
  return g ? g->spriteWidth(sprite_index) : 0;
}

double obj_moving_block_parent::pictureHeight() const {
  auto* g = world::gfx();
  return g ? g->spriteHeight(sprite_index) : 0;
}

double obj_moving_block_parent::drawnRotation() const {
  auto* w = world::physics();
  return (bodyMade_ && w) ? w->rotation(id) : rotSet;
}

int obj_moving_block_parent::crackFrame() const {
  // With maxHp 20 nothing shows above 18 health; 18 gives frame 0, 15 frame 1, 10 frame 2 and 5
  // frame 3.
  if (!(hp <= maxHp - 2) || maxHp <= 0) return -1;
  // A block at or below 0 health (a roll sets -10) shows the last crack for the frame before
  // it breaks rather than a frame the picture does not have.
  const double frame = 4 - std::ceil(hp / maxHp * 4);
  return static_cast<int>(std::clamp(frame, 0.0, 3.0));
}

void obj_moving_block_parent::makeBody() {
  auto* w = world::physics();
  if (!w) return;
  const double hw = bodyHalfWidth();
  FixtureDef def;
  def.shape = Shape::box(hw, hw);
  // Density is read once, here, so a landed copy must have stickyMode set before alarm 0 runs to
  // get its density of 0.
  def.density = bodyDensity();
  def.restitution = 0;
  def.friction = 0.95;
  def.linearDamping = 1;
  def.angularDamping = 0.8;
  my_fix = w->bindFixture(*this, def);
  bodyMade_ = my_fix >= 0;
  if (!bodyMade_) return;
  w->setRotation(id, rotSet);
  // Measured again because land() assigns the copy's sprite_index after creating it, when a scale
  // for another picture may already have been worked out.
  const double bigW = world::gfx() ? world::gfx()->spriteWidth(world::sprite("spr_square_big")) : 0;
  crackScale = bigW > 0 ? pictureWidth() / bigW : 1;
}

void obj_moving_block_parent::onAlarm(int index) {
  auto& r = plat::rt();
  switch (index) {
    case 0:
      makeBody();
      break;
    case 1:
      r.destroy(this);
      break;
    case 4: {
      // A landed copy gets this alarm from onCreate too; without this test it would jump away from
      // where the block landed.
      if (stickyMode != 0) break;
      const double w = pictureWidth();
      // Keeps the whole picture at least 50 px inside the room: width 1080 and a 200 px picture
      // give x from 150 to 930.
      x = static_cast<double>(r.rng.irandomRange(static_cast<long>(w / 2 + 50),
                                                  static_cast<long>(r.room.width - w / 2 - 50)));
      if (auto* ph = world::physics(); ph && bodyMade_) ph->setPosition(id, x, y);
      break;
    }
    default:
      break;
  }
}

void obj_moving_block_parent::onUpdate() {
  auto* w = world::physics();
  if (!bodyMade_ || !w) return;
  // Set again on every update, so the fall speed stays constant whatever forces or contacts did to
  // it.
  if (stickyMode == 0) w->setSpeedY(id, speedSet);
  // The solver leaves a block that meets a flat surface turned by a millionth of a degree;
  // decaying that by 0.4 a frame would reach exactly 0 only by float underflow, a hundred
  // frames later. Below a thousandth of a degree the block counts as straight.
  const double rot = w->rotation(id);
  // Undisturbed, 10 degrees goes to 4, 1.6, 0.64 and is set to 0 on the eleventh update. The exact
  // 0 matters because onContact() lands a block only when its rotation equals 0.
  if (rot != 0) w->setRotation(id, std::abs(rot * 0.4) < kStraightDegrees ? 0 : rot * 0.4);
  // onAlarm() does nothing for alarm 3; it only spaces the checks 20 to 45 ticks apart. A
  // character's touch sets it to -1, which brings the check forward to the next update.
  if (alarm[3] < 0) {
    alarm[3] = static_cast<int>(plat::rt().rng.irandomRange(20, 45));
    check();
  }
}

void obj_moving_block_parent::check() {
  // Tested before health, so a block lost in the lava goes without sound, shake or achievement
  // count.
  if (y - destroyY > world::lavaTop()) {
    plat::rt().destroy(this);
    return;
  }
  if (hp <= 0) breakApart();
}

void obj_moving_block_parent::breakApart() {
  obj_ctrl* c = world::ctrl();
  if (c) c->camShakeTotal += 21;
  scr_achievement_increment("blockbreaker", 1);
  world::playSound("snd_blockbreaking", 30);
  if (auto* g = world::gfx(); g && c && c->explosionSystem >= 0) {
    // One burst near each corner: a 200 px wide picture puts them 80 px to either side of the
    // centre.
    const double dx = 0.4 * pictureWidth(), dy = 0.4 * pictureHeight();
    for (int sx : {-1, 1})
      for (int sy : {-1, 1}) g->particles().create(c->explosionSystem, x + sx * dx, y + sy * dy, c->partTypeExplosion, 10);
  }
  plat::rt().destroy(this);
}

void obj_moving_block_parent::onContact(plat::Instance& other, const plat::Contact&) {
  auto* partner = dynamic_cast<obj_wall_parent*>(&other);
  auto* w = world::physics();
  if (!partner || !w || !alive()) return;
  // The first wall contact locks the rotation, and a character's touch unlocks it again.
  // audioPlayedSound keeps the sound from repeating after such an unlock.
  if (!w->fixedRotation(id)) {
    w->setFixedRotation(id, true);
    if (landingSound() && audioPlayedSound == 0) {
      audioPlayedSound = 1;
      if (auto* a = world::audio()) {
        const std::string name = "snd_blockdrop_" + std::to_string(plat::rt().rng.irandomRange(1, 12));
        a->playAt(name, plat::audio::Position{x, y, 550, 1500, 0.95}, 10, false);
      }
    }
  }
  // alarm[5] is running just after a character's touch, which holds the landing back until it has
  // run out.
  if (bodyMade_ && stickyMode == 0 && partner->stickyMode == 1 && w->rotation(id) == 0 && alarm[5] < 0) land();
}

void obj_moving_block_parent::land() {
  auto& r = plat::rt();
  obj_ctrl* c = world::ctrl();
  const double h = pictureHeight();
  const double topEdge = y - h / 2 * image_yscale;
  double godrayW = 0;
  if (auto* g = world::gfx()) godrayW = g->spriteWidth(world::sprite("spr_godrays"));
  const double widthSet = godrayW > 0 ? pictureWidth() / godrayW : 1;

  if (spawnTut == 1) {
    obj_objective_belt* b = r.create<obj_objective_belt>(x, y - h - 50, -5);
    b->function = 2;
    b->waitGodray = 1;
    b->callingY = topEdge;
    b->beltSprite = obj_objective_belt::kTutorialBelt;
    b->widthSet = widthSet;
  }
  if (c) {
    // A belt position is requested only by a block higher than those landed so far. spawnSetY must
    // therefore still hold the old value: with 1000 stored, a block at 900 passes, but lowering it
    // first would compare 900 with 900 and fail.
    if ((c->gameBeat == 0 || c->stageNumberOn != c->stageNumberMax) && !r.exists<obj_objective_belt>() &&
        y < c->spawnSetY && y <= zoneAt(c->stageHeightConverted, c->stageNumberOn) && spawnTut == 0) {
      c->spawnSetYCreateCalling = topEdge;
      c->spawnSetYCreate = y - h - 50;
      c->spawnSetXCreate = x;
      c->spawnSetWidthCreate = widthSet;
      c->stopBlocks = 1;
    }
    c->spawnSetY = std::min(y, c->spawnSetY);
  }

  const double rot = world::physics() ? world::physics()->rotation(id) : rotSet;
  // The copy takes over rotation, picture, damage and sound state, so the swap does not show and
  // cracks are not healed.
  obj_moving_block_parent* copy = createSameKind(x, y);
  copy->stickyMode = 1;
  copy->rotSet = rot;
  copy->sprite_index = sprite_index;
  copy->image_index = image_index;
  copy->audioPlayedSound = audioPlayedSound;
  copy->hp = hp;
  copy->noBreak = noBreak;
  copy->crackScale = crackScale;
  r.destroy(this);
}

obj_moving_block_parent* obj_square::createSameKind(double x, double y) {
  return plat::rt().create<obj_square>(x, y, depth);
}

// Without its own override this kind would inherit obj_square's and land as a full-size block.
obj_moving_block_parent* obj_broken_square::createSameKind(double x, double y) {
  return plat::rt().create<obj_broken_square>(x, y, depth);
}
