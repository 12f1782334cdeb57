#pragma once
// A headless game over a fresh data directory: the engine's headless parts, the room's placed
// instances, a fixed seed and a clock that only the test moves.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/global.h"
#include "controller/obj_ctrl.h"
#include "game/room.h"
#include "platform/engine.h"
#include "platform/files/files.h"
#include "platform/gfx/renderer.h"
#include "platform/audio/audio.h"
#include "platform/physics/world.h"
#include "platform/services/game_service.h"
#include "platform/input/input.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "profile/save_map.h"

struct GameOptions {
  plat::device::OsType os = plat::device::OsType::Windows;
  bool debug = false;
  int windowW = 540, windowH = 960;
  std::string notificationTag;       // launched by opening this reminder
  std::optional<double> clockStart;  // the manual clock's first date-time
};

class Game {
 public:
  explicit Game(const std::filesystem::path& dir, GameOptions o = {}) {
    plat::EngineOptions opts;
    opts.headless = true;
    opts.dataDir = dir;
    opts.seed = 1234;
    opts.manualClock = true;
    opts.unthrottled = true;
    opts.debug = o.debug;
    opts.os = o.os;
    opts.windowWidth = o.windowW;
    opts.windowHeight = o.windowH;
    opts.notificationTag = o.notificationTag;
    opts.clockStart = o.clockStart;
    resetGlobals();
    engine = std::make_unique<plat::Engine>(opts);
    EXPECT_TRUE(engine->ok()) << engine->error();
    game_setup_room(engine->runtime());
  }
  void start() { engine->runtime().start(); }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) engine->step();
  }
  plat::Runtime& rt() { return engine->runtime(); }
  obj_ctrl& ctrl() {
    obj_ctrl* c = rt().first<obj_ctrl>();
    EXPECT_NE(c, nullptr);
    return *c;
  }
  // A tap of touch 0 at a screen-space point: down in one frame, up in the next.
  void tap(double x, double y) {
    engine->input().press(0, x, y);
    step();
    engine->input().release(0, x, y);
    step();
  }
  std::unique_ptr<plat::Engine> engine;
};

class GameTest : public ::testing::Test {
 protected:
  void TearDown() override { game_.reset(); }
  // A new game over this test's data directory (a new launch when one ran before).
  Game& launch(GameOptions o = {}) {
    game_.reset();
    game_ = std::make_unique<Game>(dir_, o);
    return *game_;
  }
  Game& game() { return *game_; }
  plat::files::ValueMap profile() {
    DsMap map;
    return map.map();
  }
  TempDir temp_;
  std::filesystem::path dir_ = temp_.path;
  std::unique_ptr<Game> game_;
};
