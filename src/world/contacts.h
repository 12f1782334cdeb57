#pragma once
// Which of the world's bodies touch: characters and blocks with the wall family (the ground
// slab and the blocks), and both with the side walls. Everything else passes through.
namespace plat::physics { class World; }

// Adds the world's contact rules. Call it once per physics world (the world keeps its rules,
// and a second call would add them again).
void scr_register_contacts(plat::physics::World& world);
