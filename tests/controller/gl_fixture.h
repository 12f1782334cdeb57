#pragma once
// A game drawn by the real renderer (Mesa's software OpenGL through SDL's offscreen driver), for
// the few tests that look at pixels and for the pictures in docs/.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "fixture.h"

class GlGame {
 public:
  explicit GlGame(const std::filesystem::path& dir, int windowW = 540, int windowH = 960) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    plat::EngineOptions o;
    o.headless = false;
    o.dataDir = dir;
    o.seed = 1234;
    o.manualClock = true;
    o.unthrottled = true;
    o.windowWidth = windowW;
    o.windowHeight = windowH;
    resetGlobals();
    engine = std::make_unique<plat::Engine>(o);
    if (!engine->ok()) return;
    // The software renderer is slow; the frame-rate test must not switch the game it draws.
    engine->device().setFixedFps(60);
    game_setup_room(engine->runtime());
  }
  bool ok() const { return engine && engine->ok(); }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) engine->step();
  }
  plat::Runtime& rt() { return engine->runtime(); }
  obj_ctrl& ctrl() { return *rt().first<obj_ctrl>(); }
  // The game started with its loading screen gone and its start-up alarm off (a returning
  // player's, past the tutorial, unless told otherwise); no frame stepped yet.
  obj_ctrl& pastLoading(bool tutorialDone = true) {
    rt().start();
    if (tutorialDone) scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
    obj_ctrl& c = ctrl();
    c.loadingScreen = 0;
    c.alarm[10] = -1;
    return c;
  }
  plat::gfx::Renderer& gfx() { return engine->gfx(); }
  std::unique_ptr<plat::Engine> engine;
};

// Where a picture for docs/ goes: the temporary folder, or docs/ itself when
// TUMBLECREST_UPDATE_DOCS=1.
inline std::string docsPicture(const std::string& name) {
  const char* update = std::getenv("TUMBLECREST_UPDATE_DOCS");
  if (update && std::string(update) == "1") return std::string(TUMBLECREST_SOURCE_DIR) + "/docs/" + name;
  return (std::filesystem::temp_directory_path() / ("tumblecrest-" + name)).string();
}
