// The profile as a cloud load delivers it: the record's "GameData" text of any bytes goes
// through the record check; a profile it accepts is applied as the game applies a loaded copy
// and the game starts again over it, for a few frames of its title.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "controller/obj_ctrl.h"
#include "fuzz_support.h"
#include "game/room.h"
#include "platform/engine.h"
#include "services/cloud_save.h"

namespace {

plat::Engine& game() {
  static const std::unique_ptr<plat::Engine> engine = [] {
    plat::EngineOptions o;
    o.headless = true;
    o.dataDir = fuzz::scratch() / "game";
    o.seed = 1234;
    o.manualClock = true;
    o.unthrottled = true;
    auto e = std::make_unique<plat::Engine>(o);
    if (!e->ok()) std::abort();
    game_setup_room(e->runtime());
    e->runtime().start();
    e->step();
    return e;
  }();
  return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plat::Engine& e = game();
  const nlohmann::json record = {
      {"GameData", std::string(reinterpret_cast<const char*>(data), size)}};
  auto profile = scr_cloud_record_profile(record);
  if (!profile) return 0;
  obj_ctrl* c = e.runtime().first<obj_ctrl>();
  if (!c) std::abort();
  c->loadingScreenMap = std::move(*profile);
  plat::files::ValueMap into;
  scr_cloud_successful_friend_load(*c, into);
  e.runtime().gameRestart();
  for (int i = 0; i < 4; ++i) e.step();
  if (!e.runtime().first<obj_ctrl>()) std::abort();
  return 0;
}
