#pragma once
// The whole game played by one scripted player over one data directory, across launches: what
// every step of the whole-game play shares. Headless by default; windowed, the game draws with
// the real renderer into an offscreen window so each step can leave a picture of where it ended.
//
// A step is a function of a WholeGame that plays through touches and keys only (the player, or
// plat::sys().input for what the player has no verb for yet), reads the game as a person reads
// the screen, and reports what it saw with the test framework's EXPECT/ASSERT macros.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/global.h"
#include "controller/obj_ctrl.h"
#include "game/room.h"
#include "platform/engine.h"
#include "support/scripted_player.h"

namespace support {

struct WholeGame {
  std::filesystem::path dataDir;
  bool windowed = false;  // offscreen window and the real renderer (SDL_VIDEODRIVER=offscreen)
  std::uint64_t seed = 20240611;
  // The date-time the next launch starts at (the manual clock's default when empty): a later
  // launch is later in time.
  std::optional<double> clockStart;
  std::unique_ptr<plat::Engine> engine;
  std::unique_ptr<ScriptedPlayer> player;
  // Consent questions the scripted player answered in play, over every launch.
  int consentAnsweredInPlay = 0;
  // Called with a step's name when it ends (the tour's pictures); may be empty.
  std::function<void(const std::string& step)> onStepEnd;

  // Starts the game over dataDir, quitting a running one first as a closed window does.
  // notificationTag is what `--notification TAG` passes: the launch opened that reminder.
  bool launch(const std::string& notificationTag = "") {
    quit();
    if (windowed) ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    plat::EngineOptions o;
    o.headless = !windowed;
    o.dataDir = dataDir;
    o.seed = seed;
    o.manualClock = true;
    o.unthrottled = true;
    o.notificationTag = notificationTag;
    o.clockStart = clockStart;
    resetGlobals();
    engine = std::make_unique<plat::Engine>(o);
    if (!engine->ok()) return false;
    if (windowed) {
      // The software renderer is slow; the frame-rate test must not switch the game it draws.
      engine->device().setFixedFps(60);
      // A web page the game opens (the rate link) is recorded, as headless, never opened on the
      // desktop of whoever runs the tour.
      engine->device().setUrlMode(plat::device::Device::UrlMode::Record);
    }
    game_setup_room(engine->runtime());
    engine->runtime().start();
    player = std::make_unique<ScriptedPlayer>([this] { return engine->step(); }, seed);
    player->onConsentAnswered = [this] { ++consentAnsweredInPlay; };
    return true;
  }

  // Ends the running game as the window's close does: the room ends as at a room restart (its
  // room-end saves run), then the process's parts go.
  void quit() {
    if (engine) engine->quit();
    player.reset();
    engine.reset();
  }

  // The platform's debug mode, as a developer's build has it: its keys (the debug flight, J)
  // act only while it is on. Off at every launch.
  void setDebugMode(bool on) {
    if (engine) engine->runtime().debugMode = on;
  }

  obj_ctrl* ctrl() { return engine ? engine->runtime().first<obj_ctrl>() : nullptr; }
  bool frame() { return player->frame(); }
  // Plain frames with no touch from the player (waiting for a screen to settle).
  bool frames(long n) {
    for (long i = 0; i < n; ++i)
      if (!engine->step()) return false;
    return true;
  }
  void stepEnded(const std::string& step) {
    if (onStepEnd) onStepEnd(step);
  }
};

}  // namespace support
