/*
 * Gives the world code one place to reach the controller and the platform services, plus a few
 * shared values. Services may be absent, so callers test the returned pointers, while the sound,
 * sprite and particle helpers do that themselves.
 */
#include "world/world_common.h"

#include "platform/assets/registry.h"
#include "platform/audio/audio.h"
#include "platform/gfx/renderer.h"
#include "platform/physics/world.h"
#include "platform/platform.h"

namespace world {

obj_ctrl* ctrl() { return plat::Runtime::hasCurrent() ? plat::rt().first<obj_ctrl>() : nullptr; }
plat::physics::World* physics() { return plat::sys().physics; }
plat::gfx::Renderer* gfx() { return plat::sys().gfx; }
plat::audio::Audio* audio() { return plat::sys().audio; }

void playSound(const std::string& name, int priority) {
  if (auto* a = audio()) a->play(name, priority);
}

int sprite(const std::string& name) {
  if (auto* a = plat::sys().assets) return a->sprite(name);
  return -1;
}

// The ids are taken by reference and reset, so a second call, as from both destroy and room end,
// frees nothing twice.
void freeParticles(int& system, int& type) {
  if (auto* g = gfx()) {
    if (system >= 0) g->particles().systemDestroy(system);
    if (type >= 0) g->particles().typeDestroy(type);
  }
  system = type = -1;
}

double lavaTop() {
  const obj_ctrl* c = ctrl();
  // Without a controller the lava lies level with the room's bottom.
  return plat::rt().room.height - (c ? c->lavaHeight : 0);
}

plat::physics::FixtureDef characterBody() {
  plat::physics::FixtureDef def;
  def.shape = plat::physics::Shape::polygon({{-48, -67}, {48, -67}, {48, 67}, {-48, 67}});
  def.density = 0.65;
  def.restitution = 0;
  def.friction = 0.95;
  def.linearDamping = 0.7;
  def.angularDamping = 0.005;
  return def;
}

}  // namespace world
