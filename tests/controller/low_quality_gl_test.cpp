// The low-quality mode drawn by the real renderer: a run over the lava (its shader) and the same
// run paused (the blurred backdrop), normal quality on the left and low quality on the right.
#include "controller/settings.h"
#include "gl_fixture.h"
#include "platform/gfx/gl_renderer.h"
#include "platform/gfx/image.h"
#include "support/prerequisite.h"

namespace {

struct Shots {
  plat::gfx::Image lava, paused;
};

// A run with the lava's top a third of the way up the view, then paused.
bool shoot(int quality, Shots& out) {
  TempDir dir;
  GlGame g(dir.path);
  if (!g.ok()) return false;
  g.rt().start();
  scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
  obj_ctrl& c = g.ctrl();
  c.loadingScreen = 0;
  c.alarm[10] = -1;
  global.lowQualityMode = quality;
  g.step(2);
  c.gameState = 0;
  c.cameraState = 0;
  g.step(40);
  for (int i = 0; i < 3; ++i) {
    c.lavaHeight = g.rt().room.height - (c.viewY + c.viewH * 0.66);
    g.step();
  }
  plat::gfx::GlRenderer* gl = g.engine->glRenderer();
  if (!gl || !gl->readScreen(out.lava)) return false;
  scr_launch_settings();
  g.step(3);
  return gl->readScreen(out.paused);
}

plat::gfx::Image sideBySide(const plat::gfx::Image& a, const plat::gfx::Image& b) {
  constexpr int kGap = 12;
  plat::gfx::Image out(a.width + kGap + b.width, std::max(a.height, b.height), {255, 255, 255, 255});
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) out.at(x, y) = a.at(x, y);
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) out.at(a.width + kGap + x, y) = b.at(x, y);
  return out;
}

// How far apart two pictures of the same size are, on average per channel, in the rows given.
double difference(const plat::gfx::Image& a, const plat::gfx::Image& b, int top, int bottom) {
  double sum = 0;
  long n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < a.width; ++x) {
      const auto p = a.get(x, y), q = b.get(x, y);
      sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
      n += 3;
    }
  return n ? sum / n : 0;
}

}  // namespace

TEST_F(GameTest, RealRendererShowsTheLavaAndTheBlurInBothQualities) {
  Shots normal, low;
  if (!shoot(0, normal)) MISSING_PREREQUISITE() << "no OpenGL";
  ASSERT_TRUE(shoot(1, low));
  ASSERT_EQ(normal.lava.width, low.lava.width);
  const int H = normal.lava.height;
  // The lava band (the bottom third) differs between its two shaders; the sky above it is the same
  // run drawn the same way.
  EXPECT_GT(difference(normal.lava, low.lava, H * 3 / 4, H), 3);
  EXPECT_LT(difference(normal.lava, low.lava, H / 10, H / 3), difference(normal.lava, low.lava, H * 3 / 4, H));
  // Behind the pause menu, the two blurs differ.
  EXPECT_GT(difference(normal.paused, low.paused, 0, H / 8), 0.2);
  ASSERT_TRUE(plat::gfx::savePng(docsPicture("quality-lava.png"), sideBySide(normal.lava, low.lava)));
  ASSERT_TRUE(plat::gfx::savePng(docsPicture("quality-paused.png"), sideBySide(normal.paused, low.paused)));
}
