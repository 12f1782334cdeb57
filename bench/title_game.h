#pragma once
// A headless game on its title screen with a played profile's size, for the benchmarks of work
// the title and its screens do inside one frame.
#include <memory>
#include <string>

#include "common/global.h"
#include "game/room.h"
#include "platform/engine.h"
#include "profile/save_map.h"
#include "support/temp_dir.h"

struct TitleGame {
  TempDir temp;
  std::unique_ptr<plat::Engine> engine;
  // Runs `frames` frames of the title, then adds `fillers` keys to the profile.
  explicit TitleGame(int frames = 700, int fillers = 180) {
    plat::EngineOptions o;
    o.headless = true;
    o.dataDir = temp.path;
    o.seed = 99;
    o.manualClock = true;
    o.unthrottled = true;
    resetGlobals();
    engine = std::make_unique<plat::Engine>(o);
    game_setup_room(engine->runtime());
    engine->runtime().start();
    for (int i = 0; i < frames; ++i) engine->step();
    DsMap m;
    for (int i = 0; i < fillers; ++i) m.set("filler_" + std::to_string(i), i * 3.25);
    m.save();
  }
};
