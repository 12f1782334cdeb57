// Frames per second of the real renderer under Mesa: 2000 sprites and 200 text runs per frame
// laid out at 1080 x 1920 and drawn at a window's resolution (the argument: its width), with
// the draw calls a frame costs. Runs without a display through SDL's
// offscreen driver (SDL_VIDEODRIVER=offscreen is set when no display is named).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>

#include "bench_util.h"
#include "platform/assets/registry.h"
#include "platform/gfx/gl_renderer.h"

using namespace plat::gfx;

namespace {

struct Scene {
  plat::assets::Registry reg = plat::assets::Registry::fromBuild();
  std::unique_ptr<GlWindow> window;
  std::unique_ptr<GlRenderer> r;
  std::vector<int> sprites;
  int font = -1;

  bool open(int windowWidth) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    window = GlWindow::create("bench", windowWidth, windowWidth * 16 / 9, true);
    if (!window) return false;
    r = std::make_unique<GlRenderer>(reg, window->window());
    r->setFollowWindow(true);
    r->setGuiSize(1080, 1920);
    r->resizeApplicationSurface(1080, 1920);
    for (const char* n : {"spr_square_big", "spr_square", "spr_block_grassy_1", "spr_block_magma_2", "spr_diamond_shuriken",
                          "spr_debris", "spr_jump_puff", "spr_cloud_1", "spr_star_particle", "spr_scrape"})
      if (int s = reg.sprite(n); s >= 0) sprites.push_back(s);
    font = r->fontAddSprite(reg.sprite("spr_font_outline"), "7984352610 ABEFCIJHLDNOPMGKXZQRUWYVTS:!-", true, 2);
    return !sprites.empty() && font >= 0;
  }

  // One frame of a busy run: the sky, 2000 sprites in the world, 200 texts on the layer.
  void frame(int n) {
    r->beginFrame();
    r->setView(0, 100000 + (n % 100), 1080, 1920);
    r->beginWorldDraw();
    r->drawRectangleGradient(0, 100000, 1080, 102000, makeColour(40, 60, 140), makeColour(250, 180, 120), 1);
    for (int i = 0; i < 2000; ++i) {
      int s = sprites[static_cast<std::size_t>(i) % sprites.size()];
      double x = (i * 37 + n * 3) % 1080, y = 100000 + (i * 53) % 1920;
      r->drawSpriteExt(s, i, x, y, 0.5 + (i % 5) * 0.1, 0.5 + (i % 5) * 0.1, (i * 7 + n) % 360, c_white, 1);
    }
    r->beginEndDraw();
    r->beginGuiDraw();
    r->setFont(font);
    r->setHAlign(HAlign::Center);
    for (int i = 0; i < 200; ++i)
      r->drawTextTransformed((i * 97) % 1080, (i * 41) % 1920, "HEIGHT 1234 FT", 0.6, 0.6, 0);
    r->endFrame();
  }
};

void BM_BusyFrame(benchmark::State& state) {
  Scene scene;
  if (!scene.open(static_cast<int>(state.range(0)))) {
    state.SkipWithError("no OpenGL context or assets not built");
    return;
  }
  int n = 0;
  for (auto _ : state) scene.frame(n++);
  // Wall-clock rate: the GPU work (Mesa runs it on its own threads) is what a frame waits for.
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["draw_calls"] = scene.r->drawCallsLastFrame();
  state.counters["texture_pages"] = scene.r->texturePages();
  state.SetLabel(scene.r->rendererName());
  // Frames of a busy run's drawing, with no game behind them.
  benchFrames(state, static_cast<double>(state.iterations()), 0);
}
BENCHMARK(BM_BusyFrame)->Arg(540)->Arg(1080)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
