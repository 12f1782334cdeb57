#include "game/room.h"

#include "common/global.h"
#include "controller/obj_ctrl.h"
#include "controller/obj_test_ctrl.h"
#include "platform/platform.h"
#include "services/ads.h"
#include "services/backend_ctrl.h"
#include "services/share_ctrl.h"
#include "world/contacts.h"
#include "world/walls.h"

void game_setup_room(plat::Runtime& runtime) {
  // 1080 wide, the view's width; tall enough for the last zone's sky (its stops reach about
  // 284000 px above the bottom).
  runtime.room.width = 1080;
  runtime.room.height = 290000;
  runtime.room.placed.clear();
  // A new game run talks to the backend through a client made anew from its local data.
  backend_forget_client();
  runtime.room.placed.push_back([&runtime] { runtime.create<obj_test_ctrl>(0, 0, 0); });
  runtime.room.placed.push_back([&runtime] { runtime.create<obj_ctrl>(0, 0, 5); });
  runtime.room.placed.push_back([&runtime] { runtime.create<obj_application_surface_ctrl>(0, 0, 0); });
  runtime.room.placed.push_back([&runtime] { runtime.create<o_game>(0, 0, 0); });
  runtime.room.placed.push_back([&runtime] { runtime.create<obj_share_ctrl>(0, 0, 0); });
  runtime.room.placed.push_back([] { scr_create_side_walls(); });
  runtime.room.placed.push_back([] { backend_ctrl_resume(); });
  runtime.onGameRestart = [] {
    resetGlobals();
    backend_forget_client();
  };
  // Characters and blocks touch only the kinds the world names.
  if (plat::physics::World* world = plat::sys().physics) scr_register_contacts(*world);
}
