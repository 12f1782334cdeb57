#include "game/room.h"

#include "common/global.h"
#include "controller/obj_ctrl.h"

void game_setup_room(plat::Runtime& runtime) {
  // 1080 wide, the view's width; tall enough for the last zone's sky (its stops reach about
  // 284000 px above the bottom).
  runtime.room.width = 1080;
  runtime.room.height = 290000;
  runtime.room.placed.clear();
  runtime.room.placed.push_back([&runtime] { runtime.create<obj_ctrl>(0, 0, 5); });
  runtime.onGameRestart = resetGlobals;
}
