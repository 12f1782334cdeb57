// The OpenGL renderer for real, on Mesa's software rasteriser through SDL's offscreen driver
// (EGL, no display needed): a small scene, checked at chosen pixels.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "fixture.h"
#include "platform/gfx/gl_renderer.h"

using namespace plat::gfx;
using gfxtest::AssetDir;

namespace {

class GlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // No display needed: Mesa through EGL, unless the caller chose a driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
  }
  void SetUp() override {
    window = GlWindow::create("gl test", 200, 200, true);
    ASSERT_NE(window, nullptr) << "no OpenGL 3.3 context under " << SDL_GetCurrentVideoDriver();
    r = std::make_unique<GlRenderer>(assets.registry, window->window());
    r->setGuiSize(200, 200);
    r->resizeApplicationSurface(200, 200);
    r->setView(0, 0, 200, 200);
  }
  void TearDown() override {
    r.reset();
    window.reset();
  }
  Rgba at(const Image& img, int x, int y) { return img.get(x, y); }
  static void near(Rgba p, int r, int g, int b, const char* what) {
    EXPECT_NEAR(p.r, r, 6) << what;
    EXPECT_NEAR(p.g, g, 6) << what;
    EXPECT_NEAR(p.b, b, 6) << what;
  }

  AssetDir assets;
  std::unique_ptr<GlWindow> window;
  std::unique_ptr<GlRenderer> r;
};

TEST_F(GlTest, DrawsSpritesTextShadersSurfacesAndParticles) {
  const auto& reg = assets.registry;
  int split = reg.sprite("spr_split"), glyphs = reg.sprite("spr_glyphs"), dot = reg.sprite("spr_dot");
  int font = r->fontAddSprite(glyphs, "AB ", true, 2);
  int gain = reg.shader("shd_gain");
  auto& p = r->particles();
  int sys = p.systemCreate();
  p.systemAutomaticDraw(sys, false);
  int t = p.typeCreate();
  p.typeSprite(t, dot, false, false, false);
  p.typeSize(t, 2, 2, 0, 0);
  p.typeBlend(t, true);
  p.typeLife(t, 100, 100);
  p.create(sys, 180, 60, t, 1);

  // A surface made and filled before the frame, drawn back during it.
  int surf = r->surfaceCreate(20, 20);
  r->surfaceSetTarget(surf);
  r->drawClear(makeColour(0, 255, 0), 1);
  r->surfaceResetTarget();

  r->beginFrame();
  r->beginWorldDraw();
  r->drawRectangle(0, 0, 200, 200, makeColour(0, 0, 160), 1);
  r->drawSpriteExt(split, 0, 50, 50, 1, 1, 0, c_white, 1);  // red 30..50, green 50..70
  r->setFont(font);
  r->drawText(100, 20, "AB");                               // white 100..103 and 106..111
  r->shaderSet(gain);
  r->shaderSetUniform("Gain", 0.5f);
  r->drawSpriteExt(split, 1, 150, 150, 1, 1, 0, c_white, 1);  // blue at half strength
  r->shaderReset();
  r->drawSurface(surf, 10, 150);
  r->partDraw(sys);  // an 8 x 8 white dot, added onto the blue
  r->beginEndDraw();
  r->beginGuiDraw();
  // The lava pass's road: a band of the application surface redrawn through a shader.
  r->shaderSet(gain);
  r->shaderSetUniform("Gain", 0.0f);
  r->drawSurfacePart(kApplicationSurface, 0, 100, 200, 20, 0, 100);
  r->shaderReset();
  r->drawRectangle(0, 190, 200, 200, c_yellow, 1);
  r->endFrame();

  Image img;
  ASSERT_TRUE(r->readScreen(img));
  ASSERT_EQ(img.width, 200);
  near(at(img, 5, 5), 0, 0, 160, "background");
  near(at(img, 35, 45), 255, 0, 0, "sprite, left half");
  near(at(img, 65, 55), 0, 255, 0, "sprite, right half");
  near(at(img, 101, 25), 255, 255, 255, "glyph A");
  near(at(img, 104, 25), 0, 0, 160, "between the glyphs");
  near(at(img, 109, 25), 255, 255, 255, "glyph B");
  near(at(img, 150, 150), 0, 0, 128, "shader with a uniform");
  near(at(img, 15, 155), 0, 255, 0, "surface drawn back");
  near(at(img, 180, 60), 255, 255, 255, "particle");
  near(at(img, 150, 110), 0, 0, 0, "band redrawn through the shader");
  near(at(img, 50, 195), 255, 255, 0, "screen-space layer");
  EXPECT_LE(r->drawCallsLastFrame(), 12);
  EXPECT_TRUE(r->surfaceExists(surf));
  // The platform drops surfaces; the application surface survives and still reads.
  r->dropSurfaces();
  EXPECT_FALSE(r->surfaceExists(surf));
  Image app;
  ASSERT_TRUE(r->surfaceRead(kApplicationSurface, app));
  near(at(app, 35, 45), 255, 0, 0, "application surface read back");
}

TEST_F(GlTest, SpritesBatchIntoFewDrawCalls) {
  int split = assets.registry.sprite("spr_split"), dot = assets.registry.sprite("spr_dot");
  r->beginFrame();
  r->beginWorldDraw();
  for (int i = 0; i < 500; ++i) {
    r->drawSpriteExt(i % 2 ? split : dot, i, i % 200, i / 3, 1, 1, i, c_white, 1);
    r->drawRectangle(0, 0, 2, 2, c_red, 0.5);
  }
  r->beginEndDraw();
  r->beginGuiDraw();
  r->endFrame();
  // One atlas page, one shader, one blend: one batch for the world and none for the layer.
  EXPECT_LE(r->drawCallsLastFrame(), 2);
  EXPECT_EQ(r->texturePages(), 1);
}

}  // namespace
