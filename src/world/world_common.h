#pragma once
// Shortcuts the world's kinds share: the controller, the platform parts they use, and the few
// calls into parts of the game that are built elsewhere.
#include <string>

#include "controller/obj_ctrl.h"
#include "platform/core/runtime.h"
#include "profile/achievements.h"  // scr_achievement_increment, for the kinds that count

namespace plat::physics { class World; struct FixtureDef; }
namespace plat::gfx { class Renderer; }
namespace plat::audio { class Audio; }

namespace world {

// The controller, or null (title tests, tools).
obj_ctrl* ctrl();
plat::physics::World* physics();
plat::gfx::Renderer* gfx();
plat::audio::Audio* audio();
// A sound by name at the given priority; nothing when there is no audio.
void playSound(const std::string& name, int priority);
// The picture index of a name, -1 when missing or without a renderer.
int sprite(const std::string& name);

// Destroys a particle system and a particle type that an object made; both read -1 afterwards.
void freeParticles(int& system, int& type);

// The lava top's room y: the room's height - lavaHeight.
double lavaTop();

// The character's box body; the ghost, a copy of the character, is made of the same.
plat::physics::FixtureDef characterBody();

}  // namespace world

// ---- Calls the world makes into the tutorial and the controller's scenery ----
// Whether a tutorial guide exists; every guide is told the tutorial may start (both are the
// tutorial's own, in tutorial/obj_character_tutorial.cpp).
bool scr_tutorial_guide_exists();
void scr_tutorial_activate_guides();
// The ground slab's scenery behind and in front of its picture (controller/scenery.cpp).
void scr_draw_world_background(int zone, double bottom, double distance, double slabY);
void scr_draw_world_foreground(int zone, int noPrescreen, double slabY);
// The side wall's world-pass drawing (walls.cpp): nothing depends on it.
void scr_draw_physics();
