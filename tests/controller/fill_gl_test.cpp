// The real renderer's fill savings change nothing that is seen: the same game drawn with opaque
// pictures written unblended, the layer straight into the window, the level-up's starburst over
// the pieces of its picture that show and the landscapes' opaque cores cut out unblended, and
// drawn with everything blended as whole quads through a layer picture of its own, gives the
// same screens, pixel for pixel within a rounding step, at four window sizes (three covering the
// layer exactly, one letterboxed; 540 x 960 draws the starburst large enough for its pieces to
// pay, and only 1080 x 1920 draws the landscapes large enough for their cores to be cut).
#include "controller/settings.h"
#include "gl_fixture.h"
#include "platform/gfx/gl_renderer.h"
#include "platform/gfx/image.h"

namespace {

struct Screens {
  plat::gfx::Image title, run, lava, burstGrowing, burstFading, paused;
};

bool shoot(bool fillSaving, int windowW, int windowH, Screens& out) {
  TempDir dir;
  GlGame g(dir.path, windowW, windowH);
  if (!g.ok()) return false;
  plat::gfx::GlRenderer* gl = g.engine->glRenderer();
  if (!gl) return false;
  gl->setFillSaving(fillSaving);
  gl->setPresent(false);  // each screen is read back as drawn
  obj_ctrl& c = g.pastLoading();
  g.step(30);
  if (!gl->readScreen(out.title)) return false;
  c.gameState = 0;
  c.cameraState = 0;
  g.step(40);
  if (!gl->readScreen(out.run)) return false;
  for (int i = 0; i < 3; ++i) {
    c.lavaHeight = g.rt().room.height - (c.viewY + c.viewH * 0.66);
    g.step();
  }
  if (!gl->readScreen(out.lava)) return false;
  // A level-up's starburst from the level star, as the bar lets it go: its rays grown large,
  // then fading.
  if (c.levelUp2Type < 0) return false;
  g.gfx().particles().create(c.levelUp2System, 85, 85, c.levelUp2Type, 45);
  g.step(35);
  if (!gl->readScreen(out.burstGrowing)) return false;
  g.step(30);
  if (!gl->readScreen(out.burstFading)) return false;
  scr_launch_settings();
  g.step(3);
  return gl->readScreen(out.paused);
}

// The largest difference of any channel of any pixel, and how many pixels differ by more than 2.
void compare(const plat::gfx::Image& a, const plat::gfx::Image& b, int& largest, long& off) {
  largest = 0;
  off = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const auto p = a.get(x, y), q = b.get(x, y);
      const int d = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
      largest = std::max(largest, d);
      off += d > 2;
    }
}

}  // namespace

TEST_F(GameTest, RealRendererFillSavingsLeaveEveryScreenAsTheBlendedPathDrawsIt) {
  struct Window {
    int w, h;
  } windows[] = {{270, 480}, {300, 480}, {540, 960}, {1080, 1920}};
  for (const Window& win : windows) {
    SCOPED_TRACE(std::to_string(win.w) + " x " + std::to_string(win.h));
    Screens saving, blended;
    if (!shoot(true, win.w, win.h, saving)) GTEST_SKIP() << "no OpenGL";
    ASSERT_TRUE(shoot(false, win.w, win.h, blended));
    const std::pair<const char*, std::pair<const plat::gfx::Image*, const plat::gfx::Image*>> shots[] = {
        {"title", {&saving.title, &blended.title}},
        {"run", {&saving.run, &blended.run}},
        {"lava", {&saving.lava, &blended.lava}},
        {"starburst growing", {&saving.burstGrowing, &blended.burstGrowing}},
        {"starburst fading", {&saving.burstFading, &blended.burstFading}},
        {"paused", {&saving.paused, &blended.paused}},
    };
    for (const auto& [what, pair] : shots) {
      const auto& [a, b] = pair;
      ASSERT_EQ(a->width, b->width) << what;
      ASSERT_EQ(a->height, b->height) << what;
      ASSERT_GT(a->width, 0) << what;
      int largest = 0;
      long off = 0;
      compare(*a, *b, largest, off);
      EXPECT_LE(largest, 3) << what;
      EXPECT_EQ(off, 0) << what;
    }
  }
}
