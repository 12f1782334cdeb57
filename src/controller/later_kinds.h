#pragma once
// Kinds of later work that the controller creates, finds or reads. Each holds the fields the
// controller uses and nothing else yet.
#include "platform/core/instance.h"
#include "world/ghost.h"

// TODO(obj_diamond_shuriken): the shuriken pickup, its drift, overlap test and collection.
class obj_diamond_shuriken : public plat::Instance {};

// TODO(obj_character_tutorial): the tutorial guide (a character kind) and its parts.
class obj_character_tutorial : public plat::Instance {};

// TODO(obj_backend_ctrl): configures and drives the backend client.
class obj_backend_ctrl : public plat::Instance {};
