#pragma once
// Kinds of later work that the controller creates, finds or reads. Each holds the fields the
// controller uses and nothing else yet.
#include "platform/core/instance.h"
#include "services/backend_ctrl.h"
#include "world/ghost.h"

// The tutorial guide, its replay copies and its spirit.
#include "tutorial/obj_character_tutorial.h"
