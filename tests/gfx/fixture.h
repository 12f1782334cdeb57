#pragma once
// A tiny asset folder made per test: pictures of known colours, so pixel checks are exact.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/assets/registry.h"
#include "platform/gfx/image.h"

namespace gfxtest {

namespace fs = std::filesystem;
using plat::gfx::Image;
using plat::gfx::Rgba;

inline const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kClear{0, 0, 0, 0};

// Pictures:
//   spr_split  40 x 20, 2 frames: frame 0 red left half, green right half; frame 1 blue.
//                origin (20, 10)
//   spr_glyphs 10 x 10, 3 frames: glyph columns 0..3 ("A"), 0..5 ("B"), blank (" ")
//   spr_dot    4 x 4 white, origin (2, 2)
//   spr_big    600 x 30, 2 frames: yellow, magenta (too large for an atlas page's shelves)
// Shader shd_gain: multiplies the colour by the uniform "Gain"; shd_lava_1, shd_gaussian and
// shd_gaussian_low_quality are the game's own; headless, shd_lava_1 stands in as a flat fill
// and shd_fade as a red tint at half its "Alpha".
class AssetDir {
 public:
  AssetDir() {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("tumblecrest-gfx-" + std::to_string(rd()));
    fs::create_directories(root_ / "manifest");
    fs::create_directories(root_ / "sprites");
    fs::create_directories(root_ / "shaders");
    Image split(80, 20);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 80; ++x) split.at(x, y) = x < 20 ? kRed : x < 40 ? kGreen : kBlue;
    plat::gfx::savePng((root_ / "sprites/spr_split.png").string(), split);
    Image glyphs(30, 10);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 4; ++x) glyphs.at(x, y) = Rgba{255, 255, 255, 255};
      for (int x = 10; x < 16; ++x) glyphs.at(x, y) = Rgba{255, 255, 255, 255};
    }
    plat::gfx::savePng((root_ / "sprites/spr_glyphs.png").string(), glyphs);
    plat::gfx::savePng((root_ / "sprites/spr_dot.png").string(), Image(4, 4, Rgba{255, 255, 255, 255}));
    Image big(1200, 30);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 1200; ++x) big.at(x, y) = x < 600 ? Rgba{255, 255, 0, 255} : Rgba{255, 0, 255, 255};
    plat::gfx::savePng((root_ / "sprites/spr_big.png").string(), big);
    write("manifest/sprites.json", R"({
      "spr_split": {"file": "sprites/spr_split.png", "width": 40, "height": 20, "xorig": 20, "yorig": 10, "frames": 2},
      "spr_glyphs": {"file": "sprites/spr_glyphs.png", "width": 10, "height": 10, "xorig": 0, "yorig": 0, "frames": 3},
      "spr_dot": {"file": "sprites/spr_dot.png", "width": 4, "height": 4, "xorig": 2, "yorig": 2, "frames": 1},
      "spr_big": {"file": "sprites/spr_big.png", "width": 600, "height": 30, "xorig": 0, "yorig": 0, "frames": 2}
    })");
    write("manifest/shaders.json", R"({
      "shd_gain": {"vertex": "shaders/sprite.vsh", "fragment": "shaders/shd_gain.fsh", "uniforms": {"Gain": 1}},
      "shd_lava_1": {"vertex": "shaders/sprite.vsh", "fragment": "shaders/shd_lava_1.fsh", "uniforms": {"Time": 1, "Depth": 1},
                     "headless": {"fill": "#e65e1a"}},
      "shd_fade": {"vertex": "shaders/sprite.vsh", "fragment": "shaders/shd_gain.fsh", "uniforms": {"Alpha": 1},
                   "headless": {"alpha": 0.5, "alphaUniform": "Alpha", "tint": "#ff0000"}},
      "shd_gaussian": {"vertex": "shaders/sprite.vsh", "fragment": "shaders/shd_gaussian.fsh", "uniforms": {"size": 3}},
      "shd_gaussian_low_quality": {"vertex": "shaders/sprite.vsh", "fragment": "shaders/shd_gaussian_low_quality.fsh"}
    })");
    for (const char* f : {"sprite.vsh", "shd_lava_1.fsh", "shd_gaussian.fsh", "shd_gaussian_low_quality.fsh"})
      fs::copy_file(fs::path(TUMBLECREST_SOURCE_DIR) / "assets/shaders" / f, root_ / "shaders" / f);
    write("shaders/shd_gain.fsh", R"(#version 330 core
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D u_texture;
uniform float Gain;
out vec4 fragColour;
void main() {
  vec4 t = texture(u_texture, v_uv);
  fragColour = vec4(t.rgb * Gain, t.a) * vec4(v_colour.rgb * v_colour.a, v_colour.a);
}
)");
    registry.setErrorStream(&errors);
    registry.loadDir((root_ / "manifest").string());
  }
  ~AssetDir() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string path(const std::string& rel) const { return (root_ / rel).string(); }
  void write(const std::string& rel, const std::string& text) { std::ofstream(root_ / rel) << text; }

  plat::assets::Registry registry;
  std::ostringstream errors;

 private:
  fs::path root_;
};

}  // namespace gfxtest
