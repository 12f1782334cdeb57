#pragma once
// A headless game over a data directory, with a fixed seed and a clock only the test moves,
// started and ready to step (the whole-round suites use it).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>

#include "common/global.h"
#include "game/room.h"
#include "platform/engine.h"

namespace support {

inline std::unique_ptr<plat::Engine> launchHeadless(const std::filesystem::path& dir,
                                                    std::uint64_t seed = 20240611) {
  plat::EngineOptions o;
  o.headless = true;
  o.dataDir = dir;
  o.seed = seed;
  o.manualClock = true;
  o.unthrottled = true;
  resetGlobals();
  auto e = std::make_unique<plat::Engine>(o);
  EXPECT_TRUE(e->ok()) << e->error();
  game_setup_room(e->runtime());
  e->runtime().start();
  return e;
}

}  // namespace support
