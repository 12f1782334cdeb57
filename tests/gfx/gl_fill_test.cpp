// The real renderer's ways of drawing less (pictures written without blending where nothing
// under them shows, read unfiltered where filtering changes nothing) look as drawing everything
// blended and filtered does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "fixture.h"
#include "gl_window_fixture.h"
#include "platform/gfx/gl_renderer.h"
#include "platform/gfx/gl_textures.h"

using namespace plat::gfx;
using gfxtest::GlTest;

// The first picture drawn into a surface still clear is written without blending; whatever
// comes after it, or onto a surface cleared to a colour, still mixes with what is there.
TEST_F(GlTest, TranslucentDrawsIntoAClearSurfaceKeepTheirLookAndLaterOnesStillMix) {
  const Colour red = makeColour(255, 0, 0), blue = makeColour(0, 0, 255), green = makeColour(0, 255, 0);
  struct Case {
    const char* what;
    std::function<void(int other)> draw;  // into the surface, given another
    Rgba expected;  // at (5, 5), straight alpha
  };
  const Case cases[] = {
      {"one translucent rectangle into a new surface",
       [&](int) { r->drawRectangle(0, 0, 20, 20, red, 0.5); }, {255, 0, 0, 128}},
      {"a second one over it, in the same batch",
       [&](int) {
         r->drawRectangle(0, 0, 20, 20, red, 0.5);
         r->drawRectangle(0, 0, 10, 20, blue, 0.5);
       },
       {85, 0, 170, 191}},
      {"a second one after the target went elsewhere and came back",
       [&](int other) {
         r->drawRectangle(0, 0, 20, 20, red, 0.5);
         r->surfaceSetTarget(other);
         r->drawRectangle(0, 0, 20, 20, green, 1);
         r->surfaceResetTarget();
         r->drawRectangle(0, 0, 10, 20, blue, 0.5);
       },
       {85, 0, 170, 191}},
      {"onto a surface cleared to a colour",
       [&](int) {
         r->drawClear(green, 1);
         r->drawRectangle(0, 0, 20, 20, red, 0.5);
       },
       {128, 128, 0, 255}},
      {"onto a surface cleared to transparent after a drawing",
       [&](int) {
         r->drawRectangle(0, 0, 20, 20, green, 1);
         r->drawClear(c_black, 0);
         r->drawRectangle(0, 0, 20, 20, red, 0.5);
       },
       {255, 0, 0, 128}},
  };
  for (const Case& c : cases) {
    const int surf = r->surfaceCreate(20, 20), other = r->surfaceCreate(20, 20);
    r->surfaceSetTarget(surf);
    c.draw(other);
    r->surfaceResetTarget();
    Image img;
    ASSERT_TRUE(r->surfaceRead(surf, img)) << c.what;
    const Rgba p = img.get(5, 5);
    EXPECT_NEAR(p.r, c.expected.r, 3) << c.what;
    EXPECT_NEAR(p.g, c.expected.g, 3) << c.what;
    EXPECT_NEAR(p.b, c.expected.b, 3) << c.what;
    EXPECT_NEAR(p.a, c.expected.a, 3) << c.what;
    r->surfaceFree(surf);
    r->surfaceFree(other);
  }
}

// A large picture laid texel for pixel is read unfiltered; one half a pixel off, drawn next into
// the same target, must still be filtered (its own batch, its own test of alignment).
TEST_F(GlTest, PicturesLaidTexelForPixelStaySharpAndOthersStayFiltered) {
  r->setResolutionScale(1);
  const int picture = r->surfaceCreate(150, 150), target = r->surfaceCreate(200, 200);
  r->surfaceSetTarget(picture);
  r->drawClear(c_black, 1);
  r->drawRectangle(75, 0, 150, 150, c_white, 1);
  r->surfaceResetTarget();
  r->surfaceSetTarget(target);
  r->drawClear(c_black, 1);            // not clear: both draws blend, and would share a batch
  r->drawSurface(picture, 0, 0);       // its edge between pixels 74 and 75
  r->drawSurface(picture, 40.5, 40);   // its edge through the middle of pixel 115
  r->surfaceResetTarget();
  Image img;
  ASSERT_TRUE(r->surfaceRead(target, img));
  EXPECT_LT(img.get(74, 20).r, 3);
  EXPECT_GT(img.get(75, 20).r, 252);
  EXPECT_NEAR(img.get(115, 100).r, 128, 12) << "the offset picture's edge is filtered";
  EXPECT_LT(img.get(113, 100).r, 3);
  EXPECT_GT(img.get(117, 100).r, 252);
}

// A frame's opaque core, found row by row as the frame arrives: every texel that filtering inside
// it can read is opaque, and it takes the most of the frame one rectangle can.
TEST(OpaqueCoreTest, FilteringInsideTheCoreReadsOnlyOpaqueTexels) {
  struct Case {
    const char* what;
    int w, h;
    std::function<std::uint8_t(int x, int y)> alpha;
    int leastArea;  // of the core, in texels; 0: no core
  };
  auto inCircle = [](int x, int y, int cx, int cy, int r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
  const Case cases[] = {
      {"all opaque", 600, 300, [](int, int) { return std::uint8_t{255}; }, 598 * 298},
      {"rounded corners and a soft rim", 700, 240,
       [&](int x, int y) -> std::uint8_t {
         const int r = 16, cx = std::clamp(x, r, 699 - r), cy = std::clamp(y, r, 239 - r);
         if (!inCircle(x, y, cx, cy, r)) return 0;
         return x < 4 || y < 4 || x > 695 || y > 235 ? 128 : 255;
       },
       670 * 220},
      {"a mountain on an opaque base", 800, 400,
       [](int x, int y) -> std::uint8_t { return y >= 200 || y >= 400 - std::abs(x - 400) ? 255 : 0; }, 798 * 198},
      {"one see-through texel in the middle", 600, 600,
       [](int x, int y) -> std::uint8_t { return x == 300 && y == 300 ? 254 : 255; }, 598 * 297},
      {"too small to pay", 300, 300, [](int, int) { return std::uint8_t{255}; }, 0},
      {"nothing opaque", 600, 600, [](int, int) { return std::uint8_t{200}; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gl::Coverage cover;
    cover.wantCore = gl::Coverage::worthACore(c.w, c.h) || c.leastArea == 0;
    std::vector<Rgba> row(static_cast<std::size_t>(c.w));
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) row[static_cast<std::size_t>(x)] = Rgba{90, 90, 90, c.alpha(x, y)};
      cover.row(row.data(), c.w, y);
    }
    gl::FrameLoc loc;
    cover.into(loc);
    const long area = loc.cx1 > loc.cx0 ? static_cast<long>(loc.cx1 - loc.cx0) * (loc.cy1 - loc.cy0) : 0;
    if (c.leastArea == 0) {
      EXPECT_EQ(area, 0);
      continue;
    }
    EXPECT_GE(area, c.leastArea);
    // A bilinear read anywhere inside reaches the texels half a texel round it.
    for (int y = loc.cy0 - 1; y < loc.cy1 + 1; ++y)
      for (int x = loc.cx0 - 1; x < loc.cx1 + 1; ++x) {
        ASSERT_TRUE(x >= 0 && y >= 0 && x < c.w && y < c.h) << x << ", " << y << " lies outside the frame";
        ASSERT_EQ(c.alpha(x, y), 255) << x << ", " << y;
      }
  }
}

// A picture opaque only in part, drawn large, is written as its opaque core without blending and
// the rest blended: whatever the place, turn, mirroring, size and tint, over a background that
// shows any blending gone wrong, it looks as the whole quad blended does, with no seam along the
// cuts.
TEST_F(GlTest, APictureOpaqueInPartLooksTheSameDrawnAsItsCoreAndRim) {
  constexpr int kW = 540, kH = 420;
  Image pic(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int r = 40, cx = std::clamp(x, r, kW - 1 - r), cy = std::clamp(y, r, kH - 1 - r);
      const bool inside = (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
      const bool rim = x < 18 || y < 18 || x >= kW - 18 || y >= kH - 18;
      pic.at(x, y) = Rgba{static_cast<std::uint8_t>(x * 255 / kW), static_cast<std::uint8_t>(y * 255 / kH),
                          static_cast<std::uint8_t>((x * 7 + y * 13) % 256),
                          static_cast<std::uint8_t>(!inside ? 0 : rim ? 100 : 255)};
    }
  ASSERT_TRUE(savePng(assets.path("sprites/spr_core.png"), pic));
  assets.write("manifest/sprites_core.json", R"({
    "spr_core": {"file": "sprites/spr_core.png", "width": 540, "height": 420, "frames": 1, "xorig": 270, "yorig": 210}
  })");
  knowNewPictures();
  // A window of three pixels a unit, so the picture, drawn a third of its size, lays about a
  // texel on each pixel and its core is worth drawing apart.
  r.reset();
  window.reset();
  window = GlWindow::create("gl test", 600, 600, true);
  ASSERT_NE(window, nullptr);
  freshRenderer();
  r->setFollowWindow(true);
  const int core = assets.registry.sprite("spr_core");
  struct Case {
    const char* what;
    double x, y, xs, ys, rot;
    Colour tint;
  } cases[] = {
      {"upright, on whole pixels", 100, 100, 1 / 3.0, 1 / 3.0, 0, c_white},
      {"off the pixel grid and larger", 99.37, 101.61, 0.41, 0.41, 0, c_white},
      {"turned", 100, 100, 1 / 3.0, 1 / 3.0, 33, c_white},
      {"mirrored and stretched", 100, 100, -0.37, 0.47, 0, c_white},
      {"tinted and turned the other way", 100, 100, 1 / 3.0, 1 / 3.0, -71, makeColour(250, 140, 60)},
      {"partly off the window", 20, 180, 0.43, 0.43, 12, c_white},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Blended whole, then with the savings; then a shade short of opaque, which is drawn whole.
    Image look[3];
    int draws[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      r->setFillSaving(k > 0);
      look[k] = shown([&] {
        for (int i = 0; i < 10; ++i) r->drawRectangle(i * 20, 0, i * 20 + 10, 200, makeColour(0, 255, 255), 1);
        r->drawSpriteExt(core, 0, c.x, c.y, c.xs, c.ys, c.rot, c.tint, k < 2 ? 1 : 0.999);
      });
      draws[k] = r->drawCallsLastFrame();
    }
    EXPECT_EQ(draws[1], draws[2] + 1) << "the core is drawn apart, in a draw of its own";
    int largest = 0;
    for (int y = 0; y < look[0].height; ++y)
      for (int x = 0; x < look[0].width; ++x) {
        const Rgba p = look[0].get(x, y), q = look[1].get(x, y);
        largest = std::max({largest, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
      }
    EXPECT_LE(largest, 2) << "a rounding step or two where the pieces interpolate apart";
  }
  r->setFillSaving(true);
}
