#pragma once
// A game in a real 1080 x 1920 window (SDL's offscreen driver, so no display is needed) whose
// title has come into view with the loading screen gone, for the benchmarks of what the real
// renderer does in one frame.
#include <cstdlib>
#include <memory>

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
    plat::EngineOptions o;
    o.dataDir = temp.path;
    o.seed = 7;
    o.manualClock = true;
    o.unthrottled = true;
    o.windowWidth = 1080;
    o.windowHeight = 1920;
    resetGlobals();
    engine = std::make_unique<plat::Engine>(o);
    if (!engine->ok()) return false;
    game_setup_room(engine->runtime());
    engine->runtime().start();
    c = engine->runtime().first<obj_ctrl>();
    c->loadingScreen = 0;
    c->alarm[10] = -1;
    return true;
  }
};
