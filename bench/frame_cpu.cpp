// CPU (user + system, every thread: Mesa's rasteriser threads included) that the real renderer
// costs under Mesa's software OpenGL, in a window of the given width (16:9 portrait; SDL's
// offscreen driver, so no display is needed):
//   - per frame of the title, of a run in the first zone (the scripted player climbing), and of
//     a climb in the last zone with the lava's top at two thirds of the view (the frames in
//     which a level-up's starburst plays weighed apart), and of a whole starburst, from its first
//     frame to its last;
//   - per opening of the pause menu during that climb and of the transition screen: the extra
//     CPU of the frames from the opening (its blurred picture made) over as many frames with
//     the overlay already open, and the CPU of such a frame; per belt-up ceremony, the extra
//     CPU of its first frames over those of a ceremony that finds a snapshot made.
//
//   bench_frame_cpu [window width] [frames] [openings]      (defaults 540, 120 and 12)
//
// CPU is read with getrusage around whole stretches of frames, each begun and ended with the
// driver idle (glFinish): the rasteriser's threads finish a frame's drawing after the frame
// returns, and the kernel counts a running thread's CPU only at its next tick or sleep, so
// without it a stretch would take over work of the frame before it (a belt-up ceremony came out
// cheaper than its own baseline). An opening's figure is the median over the openings, with
// their range. A frame's wall-clock time is printed beside it (frames run unthrottled, so it is
// the time a frame takes, to hold against the 16.7 ms of 60 fps). The machine's load moves
// these figures: compare builds side by side, alternating, and quote medians.
#include <epoxy/gl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_engine.h"
#include "bench_util.h"
#include "common/global.h"
#include "controller/belt_up.h"
#include "controller/obj_ctrl.h"
#include "controller/transition.h"
#include "controller/world_links.h"
#include "game/room.h"
#include "platform/device/device.h"
#include "platform/engine.h"
#include "platform/gfx/renderer.h"
#include "platform/physics/world.h"
#include "platform/platform.h"
#include "profile/save_map.h"
#include "support/scripted_player.h"
#include "support/temp_dir.h"
#include "world/character.h"

namespace {

double cpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// CPU and wall-clock milliseconds of stretches of frames.
struct Cost {
  double cpu = 0, wall = 0;
  Cost& operator+=(const Cost& o) {
    cpu += o.cpu;
    wall += o.wall;
    return *this;
  }
};
// The benchmark drives the engine's context on this thread, so it may wait for it directly.
Cost cost(const std::function<void()>& fn) {
  glFinish();
  const double t0 = cpuSeconds();
  const auto w0 = std::chrono::steady_clock::now();
  fn();
  glFinish();
  return {(cpuSeconds() - t0) * 1000,
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count()};
}
double cpuMs(const std::function<void()>& fn) { return cost(fn).cpu; }

int windowW = 540;

struct Game {
  TempDir temp;
  std::unique_ptr<plat::Engine> engine;
  std::unique_ptr<support::ScriptedPlayer> player;
  obj_ctrl* c = nullptr;

  bool open() {
    resetGlobals();
    engine = std::make_unique<plat::Engine>(benchEngineOptions(temp.path, 11, windowW, windowW * 16 / 9));
    if (!engine->ok()) return fail("no OpenGL: " + engine->error());
    engine->device().setFixedFps(60);
    game_setup_room(engine->runtime());
    engine->runtime().start();
    scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
    global.lowQualityMode = 0;
    c = engine->runtime().first<obj_ctrl>();
    player = std::make_unique<support::ScriptedPlayer>([this] { return engine->step(); }, 5);
    return true;
  }
  bool step() { return engine->step(); }

  // The post-game retry into zone z (the zone index), its transition cut to its last frame.
  bool enterZone(int z) {
    for (int attempt = 0; attempt < 8; ++attempt) {
      if (obj_character* ch = scr_player_character()) ch->hp = -1;
      for (int i = 0; i < 300 && c->gameState != 4; ++i) step();
      if (c->gameState != 4) return fail("the run did not end (state " + std::to_string(c->gameState) + ")");
      ctrl_world::destroyGroundSlabs();
      ctrl_world::createGroundSlab(engine->runtime().room.width / 2, zoneAt(c->stageHeightConverted, z - 1), -50);
      c->stageNumberOn = z;
      scr_restart_zone();
      c->transitionScreenWait = 300;
      for (int i = 0; i < 10 && c->transitionScreen != 0; ++i) step();
      for (int i = 0; i < 120 && scr_player_character(); ++i) player->frame();
      if (scr_player_character() && c->gameState == 0 && c->stageNumberOn == z) return true;
    }
    return fail("no climber lasted in the zone");
  }
  // The lava's top two thirds of the way down the view.
  void lavaInView() { c->lavaHeight = engine->runtime().room.height - (c->viewY + c->viewH * 0.66); }

  static bool fail(const std::string& why) {
    std::fprintf(stderr, "  set-up failed: %s\n", why.c_str());
    return false;
  }
};

// The median of the openings' extra CPU, and their range.
void report(const char* what, std::vector<double> ms, const char* unit) {
  std::sort(ms.begin(), ms.end());
  const std::size_t n = ms.size();
  const double median = n == 0 ? 0 : n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
  std::printf("%-28s %8.2f ms %s, %.2f to %.2f ms\n", what, median, unit, n ? ms.front() : 0, n ? ms.back() : 0);
}
// A frame's CPU, and its wall-clock time (the 60 fps budget is 16.7 ms of it).
void reportFrames(const char* what, const Cost& c, int frames) {
  std::printf("%-28s %8.2f ms CPU %8.2f ms wall\n", what, c.cpu / frames, c.wall / frames);
}

}  // namespace

int main(int argc, char** argv) {
  windowW = argc > 1 ? std::max(90, std::atoi(argv[1])) : 540;
  const int frames = static_cast<int>(benchCount(argc > 2 ? std::max(1, std::atoi(argv[2])) : 120, 4));
  const int openings = static_cast<int>(benchCount(argc > 3 ? std::max(1, std::atoi(argv[3])) : 12, 1));
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  std::printf("window %d x %d, %d frames a scene, %d openings\n", windowW, windowW * 16 / 9, frames, openings);

  Game g;
  if (!g.open()) return 1;
  obj_ctrl& c = *g.c;
  for (int i = 0; i < 200 && c.loadingScreen != 0; ++i) g.step();
  c.loadingScreen = 0;
  c.alarm[10] = -1;
  for (int i = 0; i < 30; ++i) g.step();
  reportFrames("title frame", cost([&] { for (int i = 0; i < frames; ++i) g.step(); }), frames);

  if (!g.player->playUntil(support::PlayerPhase::Climbing, 3000)) return Game::fail("no run started"), 1;
  for (int i = 0; i < 30; ++i) g.player->frame();
  reportFrames("run frame (zone 1)", cost([&] { for (int i = 0; i < frames; ++i) g.player->frame(); }), frames);

  const int last = 4;
  if (!g.enterZone(last)) return 1;
  // A new player levels up as it climbs: the level-up's starburst (45 growing pictures the size
  // of the screen) is weighed apart, as the ceremonies below are.
  plat::gfx::Particles& parts = g.engine->gfx().particles();
  Cost climb, burst;
  int climbed = 0, bursting = 0;
  while (climbed + bursting < frames) {
    if (!scr_player_character() || c.gameState != 0) {
      if (!g.enterZone(last)) return 1;
      continue;
    }
    const bool withBurst = parts.count(c.levelUp2System) > 0;
    (withBurst ? burst : climb) += cost([&] {
      g.lavaInView();
      g.player->frame();
    });
    ++(withBurst ? bursting : climbed);
  }
  reportFrames("last-zone climb frame, lava", climb, std::max(1, climbed));
  std::printf("  (%d frames; %d more with a level-up starburst)\n", climbed, bursting);
  if (bursting > 0) reportFrames("  with a level-up starburst", burst, bursting);
  // Those frames start wherever the climb found a starburst, part way through. A whole one, as
  // the bar's level-up lets it go in a climb with the lava left where it is, from its first
  // frame to its last, then as many frames of the same climb after it. A smoke run has no time
  // for a whole one.
  if (!benchSmoke()) {
    if (!g.enterZone(last)) return 1;
    auto alive = [&] { return scr_player_character() && c.gameState == 0; };
    c.levelDisplay = c.levelDisplayUI + 1;
    for (int i = 0; i < 600 && parts.count(c.levelUp2System) == 0 && alive(); ++i) g.player->frame();
    Cost whole, after;
    int n = 0, m = 0;
    for (; parts.count(c.levelUp2System) > 0 && alive(); ++n) whole += cost([&] { g.player->frame(); });
    for (; m < n && alive(); ++m) after += cost([&] { g.player->frame(); });
    std::printf("  (a whole starburst: %d frames, then %d without)\n", n, m);
    if (n > 0) reportFrames("  a whole level-up starburst", whole, n);
    if (m > 0) reportFrames("  the same climb after it", after, m);
  }

  // An opening: four frames from the one in which the overlay opens (its blurred picture made)
  // against the next four, the overlay still open; then it closes and two frames pass. The
  // climb goes on as it may; the pause menu closes at once without a living climber, so before
  // a pause a climber who died is replaced by a new run into the zone (unmeasured). Each line
  // says in how many openings the overlay stayed open over all eight frames.
  auto opening = [&](const char* what, const std::function<void()>& open, const std::function<bool()>& isOpen,
                     const std::function<void()>& close) {
    std::vector<double> extra, openFrame;
    int stayed = 0;
    for (int i = 0; i < openings; ++i) {
      open();
      const double with = cpuMs([&] {
        for (int k = 0; k < 4; ++k) g.step();
      });
      const double without = cpuMs([&] {
        for (int k = 0; k < 4; ++k) g.step();
      });
      extra.push_back(with - without);
      openFrame.push_back(without / 4);
      stayed += isOpen();
      close();
      g.step();
      g.step();
    }
    const std::string unit = "CPU over frames with it open (open in " + std::to_string(stayed) + " of " +
                             std::to_string(openings) + ")";
    report(what, extra, unit.c_str());
    report("  a frame with it open", openFrame, "CPU");
  };
  plat::gfx::Renderer& r = g.engine->gfx();
  auto freeSurface = [&](int& s) {
    if (s >= 0) r.surfaceFree(s);
    s = -1;
  };
  auto resume = [&] {
    c.gameState = 0;
    if (plat::sys().physics) plat::sys().physics->setPaused(false);
  };
  bool climbing = true;
  opening(
      "pause menu opening",
      [&] {
        if ((!scr_player_character() || c.gameState != 0) && !g.enterZone(last)) climbing = false;
        scr_launch_settings();
      },
      [&] { return c.settingsMenu == 1 && c.gameState == 1; },
      [&] {
        // As its close button leaves it: the panel's picture freed.
        freeSurface(c.settingsSurface);
        c.settingsMenu = 0;
        resume();
      });
  if (!climbing) return 1;
  opening(
      "transition picture",
      [&] {
        c.transitionScreen = 1;
        c.transitionRestart = 1;
        c.transitionStage = last;
      },
      [&] { return c.transitionScreen == 1; },
      [&] {
        scr_transition_init(c);
        resume();
      });
  // The ceremony grows busier frame by frame, so its later frames are no baseline: its first
  // four frames are measured against the first four of a ceremony that opens as another
  // overlay closes, with no frame between, and so takes over that overlay's snapshot. Each
  // ceremony leaves the frames after it a little dearer (its particles stay), so each is
  // weighed against the mean of such ceremonies just before and just after it.
  {
    std::vector<double> extra;
    int stayed = 0;
    auto ceremony = [&] {
      c.beltUpDisplay = 1;
      c.gameState = 1;
      const double ms = cpuMs([&] {
        for (int k = 0; k < 4; ++k) g.step();
      });
      stayed += c.beltUpDisplay == 1;
      scr_belt_up_init(c);
      resume();
      g.step();
      g.step();
      return ms;
    };
    auto takingOver = [&] {
      c.specialPopup = 1;
      g.step();
      c.specialPopup = 0;
      return ceremony();
    };
    double before = takingOver();
    for (int i = 0; i < openings; ++i) {
      const double with = ceremony();
      const double after = takingOver();
      extra.push_back(with - (before + after) / 2);
      before = after;
    }
    const std::string unit = "CPU over a ceremony finding its snapshot made (open in " + std::to_string(stayed) +
                             " of " + std::to_string(2 * openings + 1) + ")";
    report("belt-up snapshot", extra, unit.c_str());
  }
  return 0;
}
