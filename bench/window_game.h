#pragma once
// A game in a real 1080 x 1920 window (SDL's offscreen driver, so no display is needed) whose
// title has come into view with the loading screen gone, for the benchmarks of what the real
// renderer does in one frame.
#include <cstdlib>
#include <memory>

#include "bench_engine.h"
#include "common/global.h"
#include "controller/obj_ctrl.h"
#include "game/room.h"
#include "platform/engine.h"
#include "support/temp_dir.h"

struct WindowGame {
  TempDir temp;
  std::unique_ptr<plat::Engine> engine;
  obj_ctrl* c = nullptr;

  // False when this machine has no OpenGL.
  bool open() {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    resetGlobals();
    engine = std::make_unique<plat::Engine>(benchEngineOptions(temp.path, 7, 1080, 1920));
    if (!engine->ok()) return false;
    game_setup_room(engine->runtime());
    engine->runtime().start();
    c = engine->runtime().first<obj_ctrl>();
    c->loadingScreen = 0;
    c->alarm[10] = -1;
    return true;
  }
};
