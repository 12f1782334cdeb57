#pragma once
// A hidden window with the real OpenGL renderer on it, for the suites that draw through Mesa's
// software rasteriser (SDL's offscreen driver: EGL, no display needed).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "fixture.h"
#include "platform/gfx/gl_renderer.h"

namespace gfxtest {

using plat::gfx::GlRenderer;
using plat::gfx::GlWindow;
using plat::gfx::Image;
using plat::gfx::Rgba;

class GlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // No display needed: Mesa through EGL, unless the caller chose a driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
  }
  void SetUp() override {
    window = GlWindow::create("gl test", 200, 200, true);
    ASSERT_NE(window, nullptr) << "no OpenGL 3.3 context under " << SDL_GetCurrentVideoDriver();
    freshRenderer();
  }
  // A new renderer on the window, 200 x 200 units, knowing the registry's pictures as they are.
  void freshRenderer() {
    r = std::make_unique<GlRenderer>(assets.registry, window->window());
    r->setGuiSize(200, 200);
    r->resizeApplicationSurface(200, 200);
    r->setView(0, 0, 200, 200);
  }
  // The manifests written since read again, and a fresh renderer that knows their pictures.
  void knowNewPictures() {
    assets.registry.loadDir(assets.path("manifest"));
    freshRenderer();
  }
  void TearDown() override {
    r.reset();
    window.reset();
  }
  // One frame whose world pass is `world`, as shown.
  Image shown(const std::function<void()>& world) {
    r->beginFrame();
    r->beginWorldDraw();
    world();
    r->beginEndDraw();
    r->beginGuiDraw();
    r->endFrame();
    Image img;
    EXPECT_TRUE(r->readScreen(img));
    return img;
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

}  // namespace gfxtest
