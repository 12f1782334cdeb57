// The OpenGL renderer for real, on Mesa's software rasteriser through SDL's offscreen driver
// (EGL, no display needed): a small scene, checked at chosen pixels.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "fixture.h"
#include "gl_window_fixture.h"
#include "platform/gfx/decoder.h"
#include "platform/gfx/gl_renderer.h"
#include "platform/gfx/gl_textures.h"

using namespace plat::gfx;
using gfxtest::AssetDir;
using gfxtest::GlTest;

namespace {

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

// A surface made for the screen at a capped resolution: its units stay, it holds fewer pixels,
// and it is shown stretched back over its whole size, filtered.
// The lava's looks take their veins' eighth power by squaring, not pow: over a scene of
// stripes, at two moments, each look draws the band as the pow form drew it.
TEST_F(GlTest, LavaLooksDrawAsTheirPowFormDid) {
  r.reset();  // a renderer a shader file: each compiles the file it is given
  auto frame = [&](const std::string& fragment, float time) {
    assets.write("shaders/shd_lava_1.fsh", fragment);
    GlRenderer g(assets.registry, window->window());
    g.setPresent(false);
    g.setGuiSize(200, 200);
    g.resizeApplicationSurface(200, 200);
    g.setView(0, 0, 200, 200);
    const int split = assets.registry.sprite("spr_split");
    g.beginFrame();
    g.beginWorldDraw();
    g.drawRectangle(0, 0, 200, 200, makeColour(0, 0, 160), 1);
    for (int i = 0; i < 5; ++i) g.drawSpriteExt(split, 0, 20 + 40 * i, 150, 1, 4, 0, c_white, 1);
    g.beginEndDraw();
    g.beginGuiDraw();
    g.shaderSet(assets.registry.shader("shd_lava_1"));
    g.shaderSetUniform("Time", time);
    g.shaderSetUniform("Depth", 0.6f);
    g.drawSurfacePart(kApplicationSurface, 0, 80, 200, 120, 0, 80);
    g.shaderReset();
    g.endFrame();
    Image img;
    EXPECT_TRUE(g.readScreen(img));
    return img;
  };
  for (int look = 1; look <= 3; ++look) {
    std::ifstream in(std::string(TUMBLECREST_SOURCE_DIR) + "/assets/shaders/shd_lava_" + std::to_string(look) + ".fsh");
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t pos = now.find("  float veins = s4 * s4;");
    ASSERT_NE(pos, std::string::npos) << "look " << look << " takes its eighth power another way";
    std::string before = now;
    before.replace(pos, now.find('\n', pos) - pos, "  float veins = pow(s, 8.0);");
    for (float time : {0.0f, 4321.0f}) {
      SCOPED_TRACE("look " + std::to_string(look) + ", time " + std::to_string(time));
      const Image a = frame(now, time), b = frame(before, time);
      ASSERT_EQ(a.width, 200);
      ASSERT_EQ(b.width, 200);
      int largest = 0;
      for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
          const Rgba p = a.get(x, y), q = b.get(x, y);
          largest = std::max({largest, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
        }
      EXPECT_LE(largest, 2);
      // The band is the lava's, not the scene: red shows over the background's plain blue.
      EXPECT_GT(at(a, 5, 190).r, 40);
      near(at(a, 5, 5), 0, 0, 160, "above the band");
    }
  }
}

TEST_F(GlTest, ACoarseSurfaceKeepsItsUnitsAndIsShownStretchedAndSmooth) {
  r->setResolutionScale(1);
  const int fine = r->surfaceCreateForScreen(200, 200), coarse = r->surfaceCreateForScreen(200, 200, 0.25);
  EXPECT_DOUBLE_EQ(r->surfaceScale(fine), 1);
  EXPECT_DOUBLE_EQ(r->surfaceScale(coarse), 0.25);
  EXPECT_DOUBLE_EQ(r->surfaceScale(kApplicationSurface), 1);
  EXPECT_EQ(r->surfaceWidth(coarse), 200);
  // The left half black and the right half white in both.
  for (int s : {fine, coarse}) {
    r->surfaceSetTarget(s);
    r->drawClear(c_black, 1);
    r->drawRectangle(100, 0, 200, 200, c_white, 1);
    r->surfaceResetTarget();
  }
  const Image img = shown([&] {
    r->drawSurface(fine, 0, 0);
    r->drawSurfacePart(coarse, 0, 100, 200, 100, 0, 100);  // the lower half
  });
  // The fine copy keeps the sharp edge; the coarse one shows a ramp a few units wide across
  // it, and reaches the far edges (it covers its whole size).
  EXPECT_LT(at(img, 98, 50).r, 10);
  EXPECT_GT(at(img, 101, 50).r, 245);
  const int left = at(img, 98, 150).r, right = at(img, 101, 150).r;
  EXPECT_GT(left, 10);
  EXPECT_LT(right, 245);
  EXPECT_LT(left, right);
  EXPECT_LT(at(img, 2, 150).r, 10);
  EXPECT_GT(at(img, 197, 150).r, 245);
  // Read back in units.
  Image back;
  ASSERT_TRUE(r->surfaceRead(coarse, back));
  EXPECT_EQ(back.width, 200);
  EXPECT_GT(back.get(190, 10).r, 245);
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

TEST_F(GlTest, PicturesArriveWhenFirstDrawnAndLargeOnesCanBeReleased) {
  const auto& reg = assets.registry;
  const int big = reg.sprite("spr_big"), split = reg.sprite("spr_split");
  EXPECT_EQ(r->picturesOnGpu(), 0);  // nothing is decoded before it is drawn
  auto frame = [&](int bigFrame) {
    return shown([&] {
      r->drawSpriteExt(big, bigFrame, 0, 100, 1, 1, 0, c_white, 1);
      r->drawSpriteExt(split, 0, 50, 50, 1, 1, 0, c_white, 1);
    });
  };
  Image img = frame(0);
  near(at(img, 150, 110), 255, 255, 0, "large picture, frame 0");
  near(at(img, 35, 45), 255, 0, 0, "atlas picture");
  EXPECT_EQ(r->picturesOnGpu(), 2);
  EXPECT_EQ(r->ownTextureBytes(), 2L * 600 * 30 * 4);  // both frames, no atlas page for them
  // Released, both go: the large picture's memory and the small one's room on its page.
  r->releaseTextures({big, split, 12345});
  EXPECT_EQ(r->ownTextureBytes(), 0);
  EXPECT_EQ(r->picturesOnGpu(), 0);
  EXPECT_EQ(r->releasedTextures(), (std::vector<int>{big, split}));
  // Drawn again, they come back as they were.
  img = frame(1);
  near(at(img, 150, 110), 255, 0, 255, "large picture again, frame 1");
  near(at(img, 65, 55), 0, 255, 0, "atlas picture again");
  EXPECT_EQ(r->picturesOnGpu(), 2);
  EXPECT_EQ(r->texturePages(), 1);
}

// The room on a page: a free stretch is cut to a block's height, room given back along a shelf
// serves a block that fits there, a shelf whose blocks have all gone serves a block of another
// height, free shelves side by side join, and a loose block takes a much taller shelf.
TEST(ShelvesTest, RoomGivenBackServesOtherBlocks) {
  gl::Shelves room(100, 100);
  int x = -1, y = -1;
  auto at = [&](int w, int h, bool loose = false) { return room.place(w, h, x, y, loose) ? y : -1; };
  EXPECT_EQ(at(100, 30), 0);
  EXPECT_EQ(at(30, 30), 30);
  EXPECT_EQ(at(30, 28), 30);  // beside the last, on its shelf
  EXPECT_EQ(x, 30);
  EXPECT_EQ(at(40, 30), 30);
  EXPECT_EQ(x, 60);
  EXPECT_EQ(at(100, 40), 60);
  EXPECT_EQ(at(10, 10), -1) << "the page is full";
  EXPECT_EQ(room.blocks(), 5);
  room.give(30, 30, 30);
  EXPECT_EQ(at(40, 30), -1) << "30 columns given back";
  EXPECT_EQ(at(25, 30), 30) << "room along the shelf serves another block";
  EXPECT_EQ(x, 30);
  room.give(0, 30, 30);
  room.give(30, 30, 25);
  EXPECT_EQ(at(60, 30), 30) << "stretches given back side by side join";
  EXPECT_EQ(x, 0);
  room.give(0, 30, 60);
  room.give(60, 30, 40);
  EXPECT_EQ(at(100, 20), 30);  // the shelf, free again, cut to 20 rows
  room.give(0, 0, 100);
  EXPECT_EQ(at(100, 40), -1) << "30 + 10 free rows apart";
  room.give(0, 30, 100);
  EXPECT_EQ(at(100, 60), 0) << "joined: 60 rows";
  EXPECT_EQ(room.blocks(), 2);

  gl::Shelves tall(100, 100);
  EXPECT_TRUE(tall.place(50, 60, x, y));
  EXPECT_TRUE(tall.place(50, 40, x, y));
  EXPECT_EQ(y, 60) << "a shelf half again the block's height is not the block's";
  EXPECT_FALSE(tall.place(50, 20, x, y)) << "only much taller shelves have room";
  EXPECT_TRUE(tall.place(50, 20, x, y, true));
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 60) << "loose: on the least tall of them";
}

// Atlas pages come as pictures need them and go when their pictures have all gone, released or
// drawn finer (the coarse frames go first); the room they leave serves others. A picture that
// comes back looks as it did.
TEST_F(GlTest, AtlasRoomIsGivenBackAndReused) {
  // 8 frames of 480 x 480: four fill a page.
  constexpr int kS = 480, kFrames = 8;
  Image strip(kS * kFrames, kS);
  for (int f = 0; f < kFrames; ++f)
    for (int y = 0; y < kS; ++y)
      for (int x = 0; x < kS; ++x)
        strip.at(f * kS + x, y) =
            Rgba{static_cast<std::uint8_t>(f * 30), static_cast<std::uint8_t>(x / 2), static_cast<std::uint8_t>(y / 2), 255};
  ASSERT_TRUE(savePng(assets.path("sprites/spr_fill.png"), strip));
  ASSERT_TRUE(savePng(assets.path("sprites/spr_other.png"), Image(kS * 4, kS, Rgba{0, 200, 0, 255})));
  assets.write("manifest/sprites_fill.json", R"({
    "spr_fill": {"file": "sprites/spr_fill.png", "width": 480, "height": 480, "frames": 8},
    "spr_other": {"file": "sprites/spr_other.png", "width": 480, "height": 480, "frames": 4}
  })");
  knowNewPictures();
  const int fill = assets.registry.sprite("spr_fill"), other = assets.registry.sprite("spr_other");
  const int split = assets.registry.sprite("spr_split");
  // Every frame drawn at the given scale, frame 5 last with its middle on the window.
  auto frame = [&](int pic, double scale) {
    return shown([&] {
      r->drawSpriteExt(split, 0, 20, 180, 1, 1, 0, c_white, 1);
      for (int f : {0, 1, 2, 3, 4, 6, 7, 5})
        if (pic >= 0) r->drawSpriteExt(pic, f, -150 * scale, -150 * scale, scale, scale, 0, c_white, 1);
    });
  };
  frame(fill, 0.25);
  EXPECT_EQ(r->texturePages(), 1) << "a quarter of the size: all on the first page";
  const Image first = frame(fill, 1);
  EXPECT_EQ(r->texturePages(), 2) << "drawn finer, its coarse frames make room";
  near(at(first, 10, 20), 150, 80, 85, "frame 5");
  r->releaseTextures({fill});
  EXPECT_EQ(r->texturePages(), 1);
  EXPECT_EQ(r->picturesOnGpu(), 1);
  const Image again = frame(fill, 1);
  EXPECT_EQ(r->texturePages(), 2);
  EXPECT_TRUE(again.pixels == first.pixels) << "drawn again, it looks as it did";
  // Another picture takes the released room: no page more.
  r->releaseTextures({fill});
  near(at(frame(other, 1), 10, 20), 0, 200, 0, "the other picture");
  EXPECT_EQ(r->texturePages(), 1);
  r->releaseTextures({other});
  EXPECT_TRUE(frame(fill, 1).pixels == first.pixels) << "back after another took its room";
}

// An animation whose frames repeat holds each distinct frame once, on an atlas page or as a
// texture of its own, decoded ahead or by the renderer, and every frame draws as it should. Given
// back, a shared frame's room is given once: a picture beside it on its shelf keeps its texels.
class GlRepeatsTest : public GlTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GlRepeatsTest, RepeatedFramesAreHeldOnce) {
  // 12 frames of 400 x 400 (four blocks to a page) and 9 of 600 x 30 (textures of their own),
  // three and two distinct ones.
  const std::vector<int> kinds{0, 1, 0, 2, 1, 0, 0, 2, 1, 0, 2, 0};
  auto colour = [](int kind) { return Rgba{static_cast<std::uint8_t>(kind * 100), static_cast<std::uint8_t>(200 - kind * 60), 50, 255}; };
  constexpr int kS = 400, kWide = 600, kLow = 30;
  Image anim(kS * 12, kS), wide(kWide * 9, kLow);
  for (int f = 0; f < 12; ++f)
    for (int y = 0; y < kS; ++y)
      for (int x = 0; x < kS; ++x) anim.at(f * kS + x, y) = colour(kinds[f]);
  for (int f = 0; f < 9; ++f)
    for (int y = 0; y < kLow; ++y)
      for (int x = 0; x < kWide; ++x) wide.at(f * kWide + x, y) = colour(f % 2);
  ASSERT_TRUE(savePng(assets.path("sprites/spr_anim.png"), anim));
  ASSERT_TRUE(savePng(assets.path("sprites/spr_wide.png"), wide));
  ASSERT_TRUE(savePng(assets.path("sprites/spr_beside.png"), Image(200, 400, Rgba{250, 20, 20, 255})));
  assets.write("manifest/sprites_repeats.json", R"({
    "spr_anim": {"file": "sprites/spr_anim.png", "width": 400, "height": 400, "frames": 12},
    "spr_wide": {"file": "sprites/spr_wide.png", "width": 600, "height": 30, "frames": 9},
    "spr_beside": {"file": "sprites/spr_beside.png", "width": 200, "height": 400, "frames": 1}
  })");
  knowNewPictures();
  const auto& reg = assets.registry;
  const int a = reg.sprite("spr_anim"), w = reg.sprite("spr_wide"), beside = reg.sprite("spr_beside");
  if (GetParam()) r->setDecoder(std::make_unique<PictureDecoder>(reg, std::vector<int>{a, w}, 2, 0));
  // First on the page, so the animation's first blocks go on its shelf beside it.
  shown([&] { r->drawSpriteExt(beside, 0, 0, 150, 1, 1, 0, c_white, 1); });
  auto check = [&](const char* when, int pages) {
    for (int f = 0; f < 12; ++f) {
      const Image img = shown([&] {
        r->drawSpriteExt(a, f, -100, -100, 1, 1, 0, c_white, 1);
        r->drawSpriteExt(w, f % 9, 0, 0, 1, 1, 0, c_white, 1);
        r->drawSpriteExt(beside, 0, 0, 150, 1, 1, 0, c_white, 1);
      });
      const Rgba want = colour(kinds[f]), low = colour(f % 9 % 2);
      const std::string what = std::string(when) + ", frame " + std::to_string(f);
      near(at(img, 100, 100), want.r, want.g, want.b, what.c_str());
      near(at(img, 100, 10), low.r, low.g, low.b, (what + " of the wide picture").c_str());
      near(at(img, 100, 175), 250, 20, 20, (what + ": the picture beside").c_str());
    }
    EXPECT_EQ(r->texturePages(), pages) << when << ": three 404 x 404 blocks, not twelve";
    EXPECT_EQ(r->ownTextureBytes(), 2L * kWide * kLow * 4) << when;
  };
  check("first drawn", 1);
  // Given back and drawn again: the renderer knows the repeats from the first load.
  r->releaseTextures({a, w});
  EXPECT_EQ(r->texturePages(), 1);
  EXPECT_EQ(r->ownTextureBytes(), 0);
  // Another picture takes the room given back, and must not take the room of the one beside it.
  const Image other = shown([&] {
    r->drawSpriteExt(reg.sprite("spr_split"), 0, 50, 50, 1, 1, 0, c_white, 1);
    r->drawSpriteExt(beside, 0, 0, 150, 1, 1, 0, c_white, 1);
  });
  near(at(other, 100, 175), 250, 20, 20, "the picture beside, another picture loaded");
  check("drawn again", 1);
}

INSTANTIATE_TEST_SUITE_P(DecodedAheadOrNot, GlRepeatsTest, ::testing::Bool());

// A picture decoded by the renderer goes up a band of rows at a time as its rows are made: a
// strip wide enough to take two bands arrives whole in every frame, the rows either side of the
// band's edge included; a file that breaks off part way is left out and nothing else suffers.
TEST_F(GlTest, PicturesGoUpInBandsOfRowsAndEveryRowArrives) {
  // 20 frames of 60 x 250: with their borders, 1280 texels a row, so two bands.
  constexpr int kW = 60, kH = 250, kFrames = 20;
  auto colour = [](int f, int y) {
    return Rgba{static_cast<std::uint8_t>(f * 12), static_cast<std::uint8_t>(y * 37 % 256), 200, 255};
  };
  Image strip(kW * kFrames, kH);
  for (int f = 0; f < kFrames; ++f)
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) strip.at(f * kW + x, y) = colour(f, y);
  ASSERT_TRUE(savePng(assets.path("sprites/spr_tall.png"), strip));
  // The same file broken off after a third of its bytes.
  {
    std::ifstream in(assets.path("sprites/spr_tall.png"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    assets.write("sprites/spr_cut.png", bytes.substr(0, bytes.size() / 3));
  }
  assets.write("manifest/sprites_tall.json", R"({
    "spr_tall": {"file": "sprites/spr_tall.png", "width": 60, "height": 250, "frames": 20},
    "spr_cut": {"file": "sprites/spr_cut.png", "width": 60, "height": 250, "frames": 20}
  })");
  knowNewPictures();
  const int tall = assets.registry.sprite("spr_tall"), cut = assets.registry.sprite("spr_cut");
  auto frame = [&](int f, double y) {
    return shown([&] {
      r->drawSpriteExt(cut, 0, 0, 0, 1, 1, 0, c_white, 1);
      r->drawSpriteExt(tall, 0, 0, y, 1, 1, 0, c_white, 1);
      r->drawSpriteExt(tall, f, 100, y, 1, 1, 0, c_white, 1);
    });
  };
  // The top of the strip, then its bottom (drawn 60 units up).
  for (int shift : {0, 60}) {
    for (int f : {0, kFrames - 1}) {
      const Image img = frame(f, -shift);
      for (int y : {0, 1, 100, 199, 200, 201, 202, 203, 204, 205, 248, 249}) {
        if (y - shift < 0 || y - shift >= 200) continue;
        const Rgba want = colour(f, y), first = colour(0, y);
        const std::string row = "frame " + std::to_string(f) + " row " + std::to_string(y);
        near(at(img, 130, y - shift), want.r, want.g, want.b, row.c_str());
        near(at(img, 30, y - shift), first.r, first.g, first.b, row.c_str());
      }
    }
  }
  EXPECT_EQ(r->picturesOnGpu(), 1);  // the broken file is not on the GPU
}

// A picture drawn small is kept small (its texture at the coarsest level that still has a texel
// per pixel drawn), and drawn larger later it comes back finer, with the same look.
class GlLevelsTest : public GlTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GlLevelsTest, PicturesAreKeptAtTheSizeTheyAreDrawn) {
  const auto& reg = assets.registry;
  const int big = reg.sprite("spr_big"), split = reg.sprite("spr_split");
  // Decoded ahead at half size or by the renderer itself, the pictures look the same.
  if (GetParam()) r->setDecoder(std::make_unique<PictureDecoder>(reg, std::vector<int>{big, split}, 2, 1));
  auto frame = [&](double scale) {
    return shown([&] {
      r->drawSpriteExt(big, 0, 0, 100, scale, scale, 0, c_white, 1);
      r->drawSpriteExt(split, 0, 100, 50, scale, scale, 0, c_white, 1);
    });
  };
  // A quarter of the size: 150 x 8 texels a frame instead of 600 x 30.
  Image img = frame(0.25);
  EXPECT_EQ(r->ownTextureBytes(), 2L * 150 * 8 * 4);
  near(at(img, 75, 103), 255, 255, 0, "large picture at a quarter");
  // The atlas picture's halves stay apart and frame 1's blue never bleeds in.
  near(at(img, 96, 50), 255, 0, 0, "atlas picture at a quarter, left half");
  near(at(img, 104, 50), 0, 255, 0, "atlas picture at a quarter, right half");
  // Full size: loaded again at every pixel.
  img = frame(1);
  EXPECT_EQ(r->ownTextureBytes(), 2L * 600 * 30 * 4);
  near(at(img, 150, 110), 255, 255, 0, "large picture at full size");
  near(at(img, 82, 45), 255, 0, 0, "atlas picture at full size, left half");
  near(at(img, 118, 55), 0, 255, 0, "atlas picture at full size, right half");
  for (int x = 81; x <= 119; ++x) {
    EXPECT_LT(at(img, x, 50).b, 40) << "no blue at x " << x;
  }
  EXPECT_EQ(r->picturesOnGpu(), 2);
}

INSTANTIATE_TEST_SUITE_P(DecodedAheadOrNot, GlLevelsTest, ::testing::Bool());

// The same frame in windows of two sizes: the layer and the application surface are drawn at
// the window's resolution, the game's units stay, and the shader passes look alike.
class GlResolutionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }
  static constexpr int kW = 216, kH = 384;  // the game's units

  // Where the picture made from the blurred surface goes on the layer, and the rectangle of
  // the surface it is made of (its first 20 units lie left of the surface: transparent).
  static constexpr int kMadeX = kW / 2 + 4, kMadeW = 100, kMadeH = 100, kFromX = -20, kFromY = 150;

  Image draw(int windowW, int windowH, bool lowQualityBlur, Image* snapshot = nullptr, Image* app = nullptr) {
    auto window = GlWindow::create("gl resolution", windowW, windowH, true);
    EXPECT_NE(window, nullptr);
    if (!window) return {};
    Image out;
    {
      GlRenderer r(assets.registry, window->window());
      r.setFollowWindow(true);
      r.setPresent(false);
      r.setGuiSize(kW, kH);
      r.resizeApplicationSurface(kW, kH);
      r.setView(0, 0, kW, kH);
      const auto& reg = assets.registry;
      const int split = reg.sprite("spr_split");
      // The backdrop's pictures: coarse copies of the frame, blurred.
      const bool wide = !lowQualityBlur;
      const double detail = wide ? 0.25 : 0.5;
      int coarse = r.surfaceCreateForScreen(kW, kH, detail), across = r.surfaceCreateForScreen(kW, kH, detail);
      int blurred = r.surfaceCreateForScreen(kW, kH, detail);
      auto pass = [&](int from, int to, int shader, float dx, float dy) {
        r.surfaceSetTarget(to);
        r.drawClear(c_black, 0);
        r.shaderSet(shader);
        r.shaderSetUniform("size", kW, kH, 35);
        r.shaderSetUniform("direction", dx, dy);
        r.drawSurface(from, 0, 0);
        r.shaderReset();
        r.surfaceResetTarget();
      };
      r.beginFrame();
      r.beginWorldDraw();
      r.drawRectangleGradient(0, 0, kW, kH, makeColour(30, 60, 200), makeColour(250, 200, 40), 1);
      for (int i = 0; i < 6; ++i) r.drawSpriteExt(split, i, 30 + i * 30, 40 + i * 50, 1, 1, 0, c_white, 1);
      r.beginEndDraw();
      // The backdrop's road: the frame so far, brought down and blurred, in the layer's size.
      if (wide) {
        pass(kApplicationSurface, coarse, -1, 0, 0);
        pass(coarse, across, reg.shader("shd_gaussian"), 1, 0);
        pass(across, blurred, reg.shader("shd_gaussian"), 0, 1);
      } else {
        pass(kApplicationSurface, blurred, reg.shader("shd_gaussian_low_quality"), 0, 0);
      }
      r.beginGuiDraw();
      // The lava's road: the bottom band of the frame redrawn through the zone's shader.
      r.shaderSet(reg.shader("shd_lava_1"));
      r.shaderSetUniform("Time", 1.0f);
      r.shaderSetUniform("Depth", 0.6f);
      r.drawSurfacePart(kApplicationSurface, 0, kH - 100, kW, 100, 0, kH - 100);
      r.shaderReset();
      r.drawSurfacePart(blurred, 0, 0, kW / 2, 100, 0, 0);  // the blurred snapshot, top left
      const int made = r.spriteCreateFromSurface(blurred, kFromX, kFromY, kMadeW, kMadeH, 0, 0);
      EXPECT_GE(made, 0);
      r.drawSprite(made, 0, kMadeX, 0);  // top right
      r.endFrame();
      EXPECT_TRUE(r.readScreen(out));
      if (snapshot) EXPECT_TRUE(r.surfaceRead(blurred, *snapshot));
      if (app) EXPECT_TRUE(r.surfaceRead(kApplicationSurface, *app));
    }
    return out;
  }
  // Mean difference of two pictures over a rectangle given in the game's units.
  static double difference(const Image& a, const Image& b, int x0, int y0, int x1, int y1) {
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; y += 3)
      for (int x = x0; x < x1; x += 3) {
        Rgba p = a.get(x * a.width / kW, y * a.height / kH), q = b.get(x * b.width / kW, y * b.height / kH);
        sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
        n += 3;
      }
    return n ? sum / n : 1e9;
  }
  // Mean difference of the layer's rectangle (x0, y0, w, h), in the game's units, from a
  // picture in units at (px, py).
  static double differenceFrom(const Image& layer, int x0, int y0, int w, int h, const Image& pic, int px, int py) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < h; y += 3)
      for (int x = 0; x < w; x += 3) {
        Rgba p = layer.get((x0 + x) * layer.width / kW, (y0 + y) * layer.height / kH), q = pic.get(px + x, py + y);
        sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
        n += 3;
      }
    return n ? sum / n : 1e9;
  }
  AssetDir assets;
};

TEST_F(GlResolutionTest, FrameIsDrawnAtTheWindowsResolutionAndLooksTheSame) {
  for (bool low : {false, true}) {
    SCOPED_TRACE(low ? "low-quality blur" : "blur");
    Image snapFull, snapHalf, appFull, appHalf;
    const Image full = draw(kW, kH, low, &snapFull, &appFull), half = draw(kW / 2, kH / 2, low, &snapHalf, &appHalf);
    ASSERT_EQ(full.width, kW);
    ASSERT_EQ(half.width, kW / 2);  // half the window, a quarter of the pixels
    ASSERT_EQ(half.height, kH / 2);
    // The sprites sit at the same places in the game's units.
    EXPECT_LT(difference(full, half, 0, 110, kW, kH - 110), 3) << "plain sprites and gradient";
    EXPECT_LT(difference(full, half, 0, kH - 100, kW, kH), 4) << "lava band";
    EXPECT_LT(difference(full, half, 0, 0, kW / 2, 100), 4) << "blurred snapshot";
    // The blurred surface keeps the layer's size and reads back in its units either way.
    ASSERT_EQ(snapHalf.width, kW);
    EXPECT_LT(difference(snapFull, snapHalf, 0, 0, kW, kH), 3) << "blurred surface";
    // A picture made from the blurred surface shows the surface's rectangle, the right way up,
    // and nothing where the rectangle lies outside the surface.
    const int in = -kFromX;
    for (const auto* shot : {&full, &half}) {
      const Image& snap = shot == &full ? snapFull : snapHalf;
      const Image& app = shot == &full ? appFull : appHalf;
      EXPECT_LT(differenceFrom(*shot, kMadeX + in + 2, 2, kMadeW - in - 4, kMadeH - 4, snap, 2, kFromY + 2), 4)
          << "picture made from a surface, " << shot->width << " wide";
      EXPECT_LT(differenceFrom(*shot, kMadeX + 2, 2, in - 4, kMadeH - 4, app, kMadeX + 2, 2), 4)
          << "outside the surface, " << shot->width << " wide";
    }
  }
}

}  // namespace

// Mesa's software rasteriser gets threads for the window's pixels, not one per core; a count the
// user chose is left alone.
TEST(GlWindowTest, SoftwareRasteriserThreadsFollowTheWindowAndKeepTheUsersChoice) {
  const struct {
    int w, h, cores, threads;
  } cases[] = {
      {200, 200, 16, 2},  {540, 960, 16, 2}, {1080, 1920, 16, 4}, {2160, 3840, 16, 16},
      {1080, 1920, 3, 3}, {540, 960, 1, 1},  {0, 0, 0, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rasteriserThreadsFor(c.w, c.h, c.cores), c.threads) << c.w << " x " << c.h << ", " << c.cores << " cores";

  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  const char* before = std::getenv("LP_NUM_THREADS");
  const std::string saved = before ? before : "";
  setenv("LP_NUM_THREADS", "3", 1);
  auto window = GlWindow::create("threads", 64, 64, true);
  EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "3");
  window.reset();
  unsetenv("LP_NUM_THREADS");
  window = GlWindow::create("threads", 1080, 1920, true);
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), std::to_string(rasteriserThreadsFor(1080, 1920, cores)).c_str());
  window.reset();
  if (before)
    setenv("LP_NUM_THREADS", saved.c_str(), 1);
  else
    unsetenv("LP_NUM_THREADS");
}
