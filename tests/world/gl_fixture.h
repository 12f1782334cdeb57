#pragma once
// A world test drawn by the real renderer: OpenGL on Mesa through SDL's offscreen driver, a
// 1080 x 1920 picture, for the pictures under docs/.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "fixture.h"
#include "platform/gfx/gl_renderer.h"

template <class Base>
class GlWorld : public Base {
 protected:
  static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }
  std::unique_ptr<plat::gfx::Renderer> makeRenderer(const plat::assets::Registry& reg) override {
    window_ = plat::gfx::GlWindow::create("world scene", 540, 960, true);
    if (!window_) return nullptr;
    auto gl = std::make_unique<plat::gfx::GlRenderer>(reg, window_->window());
    gl->setPresent(false);
    gl->setGuiSize(1080, 1920);
    gl->resizeApplicationSurface(1080, 1920);
    return gl;
  }
  void TearDown() override {
    Base::TearDown();
    window_.reset();
  }
  plat::gfx::GlRenderer& gl() { return dynamic_cast<plat::gfx::GlRenderer&>(this->gfx()); }
  // Where a picture goes: the temporary folder, or docs/ when TUMBLECREST_UPDATE_DOCS=1.
  static std::string picturePath(const std::string& name) {
    const char* update = std::getenv("TUMBLECREST_UPDATE_DOCS");
    return update && std::string(update) == "1"
               ? std::string(TUMBLECREST_SOURCE_DIR) + "/docs/" + name
               : (std::filesystem::temp_directory_path() / ("tumblecrest-" + name)).string();
  }
  std::unique_ptr<plat::gfx::GlWindow> window_;
};

// Stands in for the sky, which clears the frame before anything else is drawn.
class Backdrop : public plat::Instance {
 public:
  void onDraw() override { plat::sys().gfx->drawClear(plat::gfx::makeColour(58, 46, 92)); }
};
