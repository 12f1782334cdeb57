// The game's own sprite fonts drawn by the real renderer (Mesa through SDL's offscreen
// driver): outlined letters on a clear background, on one baseline, evenly spaced.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/assets/registry.h"
#include "platform/gfx/gl_renderer.h"
#include "platform/gfx/image.h"

using namespace plat::gfx;

namespace {

// The weights add up to 100, so the result stays within 0..255. The ground colour (70, 150, 200)
// gives 131, between the dark limit of 80 and the light limit of 170 used below, so it counts as
// neither.
int lum(Rgba p) { return (p.r * 30 + p.g * 59 + p.b * 11) / 100; }

struct FontCase {
  const char* sprite;
  const char* word;
  bool darkFill;  // the letters' fill is the dark colour (the black digits)
};

TEST(FontArt, WordsAreOutlinedLettersOnClearGroundWithEvenBaselineAndSpacing) {
  // Has to come before the window is created; the final 0 keeps a driver the caller has already
  // set.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  const auto reg = plat::assets::Registry::fromBuild();
  auto window = GlWindow::create("font art", 64, 64, true);
  ASSERT_NE(window, nullptr) << "no OpenGL context under " << SDL_GetCurrentVideoDriver();
  constexpr int W = 1400, H = 900;
  constexpr double kScale = 2;
  const Rgba ground{70, 150, 200, 255};
  GlRenderer r(reg, window->window());
  r.setPresent(false);
  // GUI, application surface and view share one size, far larger than the 64 x 64 window, because
  // the checks index the picture read back with the coordinates used for drawing.
  r.setGuiSize(W, H);
  r.resizeApplicationSurface(W, H);
  r.setView(0, 0, W, H);

  const FontCase cases[] = {
      {"spr_font_outline", "OUCH! BEST:", false},
      {"spr_font_outline", "WM 1947-", false},
      {"spr_font_black_numbers", "120/25", true},
      {"spr_font_style_letter", "3 1:08", false},
  };
  // One entry per case, in the order of the cases, so the checks find a word's font and top row by
  // the same index.
  struct Placed {
    int font;
    double y;
  };
  std::vector<Placed> placed;
  r.beginFrame();
  r.beginWorldDraw();
  r.beginEndDraw();
  r.beginGuiDraw();
  r.drawRectangle(0, 0, W, H, makeColour(ground.r, ground.g, ground.b), 1);
  double y = 10;
  for (const auto& c : cases) {
    const int spr = reg.sprite(c.sprite);
    const auto* info = reg.fontForSprite(spr);
    ASSERT_NE(info, nullptr) << c.sprite;
    const int font = r.fontAddSprite(spr, info->glyphs, true, info->separation);
    r.setFont(font);
    r.setHAlign(HAlign::Left);
    r.setVAlign(VAlign::Top);
    r.setColour(c_white);
    r.drawTextTransformed(20, y, c.word, kScale, kScale, 0);
    placed.push_back({font, y});
    y += r.spriteHeight(spr) * kScale + 20;
  }
  r.endFrame();
  Image img;
  ASSERT_TRUE(r.readScreen(img));
  r.saveScreenshot((std::filesystem::temp_directory_path() / "tumblecrest-font-art.png").string());

  // Each channel may be off by 8, so red passes from 62 to 78.
  auto isGround = [&](Rgba p) {
    return std::abs(p.r - ground.r) <= 8 && std::abs(p.g - ground.g) <= 8 && std::abs(p.b - ground.b) <= 8;
  };
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const FontCase& c = cases[k];
    SCOPED_TRACE(std::string(c.sprite) + " \"" + c.word + "\"");
    const Font* f = r.fontInfo(placed[k].font);
    const int top = static_cast<int>(placed[k].y), fh = static_cast<int>(f->lineHeight * kScale);
    // Starts at the x the word was drawn at and retraces the renderer's advance letter by letter.
    double pen = 20;
    std::vector<int> baselines;
    for (const char ch : std::string(c.word)) {
      const auto p = f->glyphs.find(ch);
      ASSERT_NE(p, std::string::npos) << ch;
      const int x0 = static_cast<int>(std::ceil(pen)), x1 = static_cast<int>(pen + f->width[p] * kScale);
      const int gap1 = static_cast<int>(pen + (f->width[p] + f->separation) * kScale);
      // With no fill pixel found, lowestFill stays -1 and stands out in the baseline spread beside
      // letters that have fill.
      int groundPx = 0, darkPx = 0, all = 0, lowestFill = -1;
      for (int yy = top; yy < top + fh; ++yy)
        for (int xx = x0; xx < x1; ++xx) {
          const Rgba px = img.get(xx, yy);
          ++all;
          groundPx += isGround(px);
          darkPx += lum(px) < 80;
          // Rows count downwards, so the largest yy is the lowest fill pixel; measuring fill keeps
          // a light letter's dark outline out of the baseline.
          if (c.darkFill ? lum(px) < 80 : lum(px) > 170) lowestFill = std::max(lowestFill, yy);
        }
      if (ch != ' ') {
        // A letter on its own box shows hardly any ground inside its extent.
        EXPECT_GT(groundPx, all / 7) << "'" << ch << "' sits on a box";
        // Digits with a dark fill would break this limit by design.
        if (!c.darkFill) {
          EXPECT_LT(darkPx, all / 2) << "'" << ch << "' is mostly dark";
        }
        // Marks that do not stand on the baseline: the colon, the dash, the slash's tail.
        if (std::string_view(":-/").find(ch) == std::string_view::npos) baselines.push_back(lowestFill);
      }
      // Between letters only the ground shows.
      for (int xx = x1 + 1; xx < gap1 - 1; ++xx)
        for (int yy = top; yy < top + fh; ++yy)
          if (!isGround(img.get(xx, yy))) {
            ADD_FAILURE() << "ink between '" << ch << "' and the next letter at (" << xx << ", " << yy << ")";
            // The break leaves only the inner loop; moving xx to gap1 ends the outer one too,
            // giving one failure a gap.
            xx = gap1;
            break;
          }
      // Spaces advance the pen as well, or later letters would be measured in the wrong place.
      pen += (f->width[p] + f->separation) * kScale;
    }
    // minmax_element returns the end iterator for an empty list, which must not be dereferenced.
    ASSERT_FALSE(baselines.empty());
    const auto [lo, hi] = std::minmax_element(baselines.begin(), baselines.end());
    // At scale 2, three rows are one and a half pixels of the font's picture.
    EXPECT_LE(*hi - *lo, 3) << "uneven baseline";
  }
}

}  // namespace
