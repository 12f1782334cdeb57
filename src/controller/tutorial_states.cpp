/*
 * Eases the controller and character out of the title look in states 5 and 6, a small step per
 * update.
 */
#include "controller/tutorial_states.h"

#include <algorithm>

#include "controller/obj_ctrl.h"
#include "platform/physics/world.h"
#include "platform/platform.h"
#include "world/character.h"

void scr_tutorial_states_update(obj_ctrl& c) {
  if (c.gameState != 5 && c.gameState != 6) return;
  if (c.mainScreenUIAlpha > 0) c.mainScreenUIAlpha = std::max(0.0, c.mainScreenUIAlpha - 0.2);
  obj_character* ch = plat::rt().first<obj_character>();
  if (!ch) return;
  if (ch->image_xscale > 1) {
    ch->image_xscale = std::max(1.0, ch->image_xscale - 0.05);
    // Covers 5% of the remaining way per frame, only while image_xscale shrinks: from 1.5 that is
    // ten frames, about 40% of the distance.
    const double nx = ch->x + (plat::rt().room.width - 75 - ch->x) * 0.05;
    if (auto* w = plat::sys().physics; w && w->hasBody(ch->id)) w->setPosition(ch->id, nx, ch->y);
    ch->x = nx;
  }
  if (ch->image_yscale > 1) ch->image_yscale = std::max(1.0, ch->image_yscale - 0.05);
}
