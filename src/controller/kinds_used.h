#pragma once
// The other subsystems' kinds that the controller creates, finds or reads: the backend's
// controller, the ghost and the tutorial's guide, its replay copies and its spirit.
#include "platform/core/instance.h"
#include "services/backend_ctrl.h"
#include "world/ghost.h"

// The tutorial guide, its replay copies and its spirit.
#include "tutorial/obj_character_tutorial.h"
