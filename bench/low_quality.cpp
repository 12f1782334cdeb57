// The low-quality mode through the real renderer under Mesa at 540 x 960 (SDL's offscreen
// driver, so no display is needed), in both qualities:
//   - frames per second of a busy run in a later zone: the scripted player climbing Magma
//     Mountain from the zone retry's start, the lava's shader in view, blocks falling and
//     scraping at every contact, the star streams above;
//   - the time of the frame that opens an overlay: the pause menu, whose first frame blurs the
//     run behind it.
//
//   bench_low_quality [frames] [openings]     (defaults 600 and 30)
//
// Each frame is timed on its own; the figures are medians, with the frames per second of the
// whole busy stretch. Run it several times and quote the medians of the runs.
//
// The set-up sets state directly instead of playing there: one run is started through Play and
// ended at once, and the post-game zone retry (into zone 2) runs from the ground slab that
// climbing into the zone leaves, with its transition screen cut to its last frame. In a real climb the streams begin about 170 ft up the zone; here the zone's
// sky stops are moved down so that they stream from its start (the sky costs the same to draw).
// A climber that dies is replaced by another retry, outside the timed frames.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench_util.h"
#include "bench_engine.h"
#include "common/global.h"
#include "controller/obj_ctrl.h"
#include "controller/world_links.h"
#include "game/room.h"
#include "platform/device/device.h"
#include "platform/engine.h"
#include "platform/gfx/particles.h"
#include "platform/gfx/renderer.h"
#include "platform/physics/world.h"
#include "platform/platform.h"
#include "profile/save_map.h"
#include "support/scripted_player.h"
#include "support/temp_dir.h"
#include "world/character.h"
#include "world/blocks.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kZone = 2;

double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}


struct Game {
  TempDir temp;
  std::unique_ptr<plat::Engine> engine;
  std::unique_ptr<support::ScriptedPlayer> player;
  obj_ctrl* c = nullptr;
  int retries = 0;

  bool open(int quality) {
    resetGlobals();
    engine = std::make_unique<plat::Engine>(benchEngineOptions(temp.path, 11, 540, 960));
    if (!engine->ok()) return fail("no OpenGL: " + engine->error());
    // The mode under test stays as set: the slow software renderer must not switch it.
    engine->device().setFixedFps(60);
    game_setup_room(engine->runtime());
    engine->runtime().start();
    scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
    global.lowQualityMode = quality;
    c = engine->runtime().first<obj_ctrl>();
    player = std::make_unique<support::ScriptedPlayer>([this] { return engine->step(); }, 5);
    const auto t0 = Clock::now();
    if (!player->playUntil(support::PlayerPhase::Climbing, 3000)) return fail("no run started");
    std::fprintf(stderr, "  run started in %.1f s\n", msSince(t0) / 1000);
    return enterZone();
  }

  // The current run ends, and the post-game retry puts a new climber at the zone's start; a
  // climber crushed before the timing starts is replaced at once.
  bool enterZone() {
    for (int attempt = 0; attempt < 8; ++attempt) {
      const auto t0 = Clock::now();
      ++retries;
      if (obj_character* ch = scr_player_character()) ch->hp = -1;
      for (int i = 0; i < 300 && c->gameState != 4; ++i) engine->step();
      if (c->gameState != 4) return fail("the run did not end");
      // The ground slab that climbing into the zone left at its start, which a retry stands on.
      ctrl_world::destroyGroundSlabs();
      ctrl_world::createGroundSlab(engine->runtime().room.width / 2,
                                   zoneAt(c->stageHeightConverted, kZone - 1), -50);
      c->stageNumberOn = kZone;
      scr_restart_zone();
      c->transitionScreenWait = 300;
      for (int i = 0; i < 10 && c->transitionScreen != 0; ++i) engine->step();
      if (c->transitionScreen != 0) return fail("the transition did not end");
      lowerTheSky();
      // Blocks falling and piling up before the timing starts.
      for (int i = 0; i < 240 && scr_player_character(); ++i) player->frame();
      std::fprintf(stderr, "  zone retry in %.1f s\n", msSince(t0) / 1000);
      if (scr_player_character() && c->gameState == 0 && c->stageNumberOn == kZone) return true;
    }
    return fail("no climber lasted in the zone");
  }

  void lowerTheSky() {
    const double start = zoneAt(c->stageHeightConverted, kZone - 1);
    const double shift = start + 2000 - c->stageColorHeight[kZone][2];
    for (int k = 0; k < c->stageColors[kZone]; ++k) c->stageColorHeight[kZone][k] += shift;
  }

  // Outside the timed frames: a new climber when the last one died.
  bool keepPlaying() {
    if (scr_player_character() && c->gameState == 0) return true;
    return enterZone();
  }

  // What makes the run busy, for the report.
  // The share of the view the lava covers.
  double lavaShare() const {
    const double top = engine->runtime().room.height - c->lavaHeight;
    return std::clamp((c->viewY + c->viewH - top) / c->viewH, 0.0, 1.0);
  }
  void count(long& blocks, long& streams, long& scrapes) const {
    blocks += static_cast<long>(engine->runtime().all<obj_moving_block_parent>().size());
    plat::gfx::Particles& p = engine->gfx().particles();
    streams += p.count(c->partSystemStars) + p.count(c->partSystemLines);
    if (obj_character* ch = scr_player_character()) scrapes += p.count(ch->partSystemScrape);
  }

  static bool fail(const std::string& why) {
    std::fprintf(stderr, "  set-up failed: %s\n", why.c_str());
    return false;
  }
};

void measure(int quality, int frames, int openings) {
  std::fprintf(stderr, "%s quality:\n", quality ? "low" : "normal");
  Game g;
  if (!g.open(quality)) return;

  std::vector<double> frameMs;
  double total = 0;
  long blocks = 0, streams = 0, scrapes = 0;
  double lava = 0;
  while (static_cast<int>(frameMs.size()) < frames) {
    if (!g.keepPlaying()) return;
    const auto t0 = Clock::now();
    g.player->frame();
    frameMs.push_back(msSince(t0));
    total += frameMs.back();
    g.count(blocks, streams, scrapes);
    lava += g.lavaShare();
  }

  std::vector<double> openMs;
  for (int i = 0; i < openings; ++i) {
    if (!g.keepPlaying()) return;
    g.engine->step();  // a frame of the run, the overlay closed
    scr_launch_settings();
    const auto t0 = Clock::now();
    g.engine->step();  // the snapshot of the run, blurred, and the panel's picture
    openMs.push_back(msSince(t0));
    // Closed as its button closes it, its pictures gone, so the next opening makes them anew.
    plat::gfx::Renderer& r = g.engine->gfx();
    for (int* s : {&g.c->mainGaussianBack, &g.c->settingsSurface}) {
      if (*s >= 0) r.surfaceFree(*s);
      *s = -1;
    }
    g.c->settingsMenu = 0;
    g.c->gameState = 0;
    if (plat::sys().physics) plat::sys().physics->setPaused(false);
  }

  const double n = static_cast<double>(frameMs.size());
  std::printf("%-6s busy run zone %d: %d frames, %.1f frames/s, median %.2f ms a frame "
              "(on average %.1f blocks, %.0f stream and %.1f scrape particles, lava over %.0f%% of "
              "the view); overlay opening "
              "frame: median %.2f ms of %d; %d zone retries\n",
              quality ? "low" : "normal", kZone, frames, n * 1000 / total, benchMedian(frameMs),
              blocks / n, streams / n, scrapes / n, lava * 100 / n, benchMedian(openMs), openings, g.retries);
  const long all = static_cast<long>(g.engine->runtime().frameCount());
  std::printf("%-6s ran %ld frames: %d of play timed, %d overlay openings timed, %ld set-up and retries untimed\n",
              quality ? "low" : "normal", all, frames, openings, all - frames - 2L * openings);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : static_cast<int>(benchCount(600, 20));
  const int openings = argc > 2 ? std::max(1, std::atoi(argv[2])) : static_cast<int>(benchCount(30, 2));
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  for (int quality : {0, 1}) measure(quality, frames, openings);
  return 0;
}
