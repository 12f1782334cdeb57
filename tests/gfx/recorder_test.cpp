// The headless renderer: what the game's drawing rules rely on, checked on the recorded calls
// and on the pictures it composes in software.
#include <gtest/gtest.h>

#include <cmath>

#include "fixture.h"
#include "platform/core/runtime.h"
#include "platform/gfx/recorder.h"

using namespace plat::gfx;
using gfxtest::AssetDir;
using gfxtest::kBlue;
using gfxtest::kClear;
using gfxtest::kGreen;
using gfxtest::kRed;

namespace {

class RecorderTest : public ::testing::Test {
 protected:
  AssetDir assets;
  Recorder r{assets.registry};
  int split = assets.registry.sprite("spr_split");
  int glyphs = assets.registry.sprite("spr_glyphs");

  // A transparent surface set as the target.
  int canvas(int w, int h) {
    int s = r.surfaceCreate(w, h);
    r.surfaceSetTarget(s);
    return s;
  }
  Rgba pixel(int surf, int x, int y) {
    Image img;
    EXPECT_TRUE(r.surfaceRead(surf, img));
    return img.get(x, y);
  }
};

TEST_F(RecorderTest, PartialSpritesShowOnlyTheirPartAndAreClippedToTheFrame) {
  int s = canvas(100, 40);
  // The left part: 15 px of the red half, drawn from (10, 5).
  r.drawSpritePart(split, 0, 0, 0, 15, 20, 10, 5);
  // A part that reaches past the frame's right edge is cut at the edge.
  r.drawSpritePart(split, 0, 30, 0, 50, 20, 60, 5);
  auto parts = r.callsOf(DrawCall::Kind::SpritePart);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].width, 15);
  EXPECT_EQ(parts[1].left, 30);
  EXPECT_EQ(parts[1].width, 10);
  EXPECT_EQ(parts[1].target, s);
  EXPECT_EQ(pixel(s, 10, 10), kRed);
  EXPECT_EQ(pixel(s, 24, 10), kRed);
  EXPECT_EQ(pixel(s, 25, 10), kClear);  // nothing past the part
  EXPECT_EQ(pixel(s, 65, 10), kGreen);
  EXPECT_EQ(pixel(s, 70, 10), kClear);  // nothing past the frame
}

TEST_F(RecorderTest, SpritesUseTheirOriginScaleRotationAndWrappedFrames) {
  int s = canvas(100, 100);
  r.drawSpriteExt(split, 0, 50, 50, 1, 1, 0, c_white, 1);  // origin at (20, 10): box 30..70 x 40..60
  EXPECT_EQ(pixel(s, 31, 45), kRed);
  EXPECT_EQ(pixel(s, 68, 58), kGreen);
  EXPECT_EQ(pixel(s, 29, 45), kClear);
  r.drawClear(c_black, 0);
  // Turned 90 degrees counter-clockwise the red (left) half points down.
  r.drawSpriteExt(split, 0, 50, 50, 1, 1, 90, c_white, 1);
  EXPECT_EQ(pixel(s, 45, 65), kRed);
  EXPECT_EQ(pixel(s, 45, 35), kGreen);
  r.drawClear(c_black, 0);
  // Frame 3 of a 2-frame picture is frame 1; a tint multiplies, alpha fades.
  r.drawSpriteExt(split, 3, 50, 50, 1, 1, 0, c_white, 1);
  EXPECT_EQ(pixel(s, 50, 50), kBlue);
  EXPECT_EQ(r.calls().back().frame, 1);
  r.drawSpriteExt(split, 0, 50, 50, 1, 1, 0, c_black, 0.5);
  Rgba p = pixel(s, 35, 50);
  EXPECT_NEAR(p.b, 128, 1);  // half black over the opaque blue frame
  EXPECT_EQ(p.r, 0);
  EXPECT_EQ(p.a, 255);
}

TEST_F(RecorderTest, TextAlignmentAndWidthFollowTheGlyphs) {
  // Proportional: "A" is 4 px, "B" 6 px, the blank 3 px (a third of the frame); 2 px apart.
  int f = r.fontAddSprite(glyphs, "AB ", true, 2);
  ASSERT_GE(f, 0);
  r.setFont(f);
  EXPECT_EQ(r.stringWidth("AB"), 4 + 2 + 6);
  EXPECT_EQ(r.stringWidth("A B"), 4 + 2 + 3 + 2 + 6);
  EXPECT_EQ(r.stringWidth("AxB"), 12);  // glyphs the font lacks are skipped
  EXPECT_EQ(r.stringWidth("AB\nA"), 12);
  EXPECT_EQ(r.stringHeight("AB\nA"), 20);
  EXPECT_EQ(r.stringWidth(""), 0);
  // Fixed width: every glyph is the frame's width.
  int mono = r.fontAddSprite(glyphs, "AB ", false, 0);
  EXPECT_EQ(r.stringWidth("AB", mono), 20);

  int s = canvas(60, 40);
  struct Case {
    HAlign h;
    VAlign v;
    int firstX, lastX, topY;
  } cases[] = {
      {HAlign::Left, VAlign::Top, 30, 41, 20},
      {HAlign::Center, VAlign::Middle, 24, 35, 15},
      {HAlign::Right, VAlign::Bottom, 18, 29, 10},
  };
  for (const auto& c : cases) {
    r.drawClear(c_black, 0);
    r.setHAlign(c.h);
    r.setVAlign(c.v);
    r.drawText(30, 20, "AB");
    Image img;
    r.surfaceRead(s, img);
    int lo = -1, hi = -1, top = -1;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x)
        if (img.at(x, y).a > 128) {
          if (lo < 0 || x < lo) lo = x;
          hi = std::max(hi, x);
          if (top < 0) top = y;
        }
    EXPECT_EQ(lo, c.firstX) << static_cast<int>(c.h);
    EXPECT_EQ(hi, c.lastX) << static_cast<int>(c.h);
    EXPECT_EQ(top, c.topY) << static_cast<int>(c.v);
  }
  auto texts = r.callsOf(DrawCall::Kind::Text);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1].text, "AB");
  EXPECT_EQ(texts[1].halign, HAlign::Center);
  EXPECT_EQ(texts[1].font, f);
  EXPECT_EQ(texts[1].width, 12);
}

TEST_F(RecorderTest, ADroppedSurfaceIsGoneAndItsIdStaysGone) {
  int a = r.surfaceCreate(10, 10);
  int b = r.surfaceCreate(20, 10);
  ASSERT_TRUE(r.surfaceExists(a));
  r.surfaceSetTarget(b);
  r.dropSurfaces();
  EXPECT_FALSE(r.surfaceExists(a));
  EXPECT_FALSE(r.surfaceExists(b));
  EXPECT_EQ(r.currentTarget(), kApplicationSurface);  // the dropped target is no longer drawn into
  EXPECT_TRUE(r.surfaceExists(kApplicationSurface));
  EXPECT_FALSE(r.surfaceSetTarget(a));
  EXPECT_EQ(r.surfaceWidth(a), -1);
  Image img;
  EXPECT_FALSE(r.surfaceRead(a, img));
  EXPECT_FALSE(r.surfaceSavePng(a, assets.path("gone.png")));
  EXPECT_EQ(r.spriteCreateFromSurface(a, 0, 0, 5, 5, 0, 0), -1);
  std::size_t before = r.calls().size();
  r.drawSurface(a, 0, 0);
  EXPECT_EQ(r.calls().size(), before);
  // The game makes it again: a new id, never the old one.
  int again = r.surfaceCreate(10, 10);
  EXPECT_NE(again, a);
  EXPECT_NE(again, b);
  EXPECT_FALSE(r.surfaceExists(a));
  r.surfaceFree(again);
  EXPECT_FALSE(r.surfaceExists(again));
  r.surfaceFree(again);  // twice is harmless
}

// Headless, a coarse surface is composed in units like any other, and reports the pixels per
// unit the real renderer would give it, so the game takes the same road either way.
TEST_F(RecorderTest, ACoarseSurfaceComposesInUnitsAndReportsItsScale) {
  r.setResolutionScale(0.5);
  const int coarse = r.surfaceCreateForScreen(40, 20, 0.25), screen = r.surfaceCreateForScreen(40, 20);
  const int plain = r.surfaceCreate(40, 20);
  EXPECT_DOUBLE_EQ(r.surfaceScale(kApplicationSurface), 0.5);
  EXPECT_DOUBLE_EQ(r.surfaceScale(coarse), 0.25);
  EXPECT_DOUBLE_EQ(r.surfaceScale(screen), 0.5);
  EXPECT_DOUBLE_EQ(r.surfaceScale(plain), 1);
  EXPECT_DOUBLE_EQ(r.surfaceScale(999), 0);
  EXPECT_EQ(r.surfaceWidth(coarse), 40);
  r.surfaceSetTarget(coarse);
  r.drawRectangle(20, 0, 40, 20, c_white, 1);
  r.surfaceResetTarget();
  EXPECT_EQ(pixel(coarse, 19, 5).a, 0);
  EXPECT_EQ(pixel(coarse, 20, 5), (Rgba{255, 255, 255, 255}));
  r.surfaceFree(coarse);
  EXPECT_DOUBLE_EQ(r.surfaceScale(coarse), 0);
}

TEST_F(RecorderTest, SurfacesComposeIntoPicturesAndPng) {
  int s = canvas(40, 20);
  r.drawSprite(split, 0, 20, 10);
  r.drawRectangle(0, 0, 5, 5, c_yellow, 1);
  r.surfaceResetTarget();
  int spr = r.spriteCreateFromSurface(s, 10, 0, 30, 20, 15, 10);
  ASSERT_GE(spr, 0);
  EXPECT_EQ(r.spriteWidth(spr), 30);
  EXPECT_EQ(r.spriteXOrigin(spr), 15);
  int out = canvas(30, 20);
  r.drawSprite(spr, 0, 15, 10);  // its origin puts it back at 0, 0
  EXPECT_EQ(pixel(out, 2, 10), kRed);   // x 12 of the source
  EXPECT_EQ(pixel(out, 20, 10), kGreen);
  r.spriteDelete(spr);
  EXPECT_FALSE(r.spriteExists(spr));
  ASSERT_TRUE(r.surfaceSavePng(s, assets.path("s.png")));
  Image back;
  ASSERT_TRUE(loadPng(assets.path("s.png"), back));
  EXPECT_EQ(back.width, 40);
  EXPECT_EQ(back.get(1, 1), (Rgba{255, 255, 0, 255}));
  EXPECT_EQ(back.get(30, 15), kGreen);
}

TEST_F(RecorderTest, TheWorldPassDrawsThroughTheViewAndTheGuiLayerDoesNot) {
  r.setSoftwareFrames(true);
  r.resizeApplicationSurface(108, 192);
  r.setGuiSize(108, 192);
  r.setView(1000, 5000, 216, 384);  // a view twice the surface's size
  r.beginFrame();
  r.beginWorldDraw();
  r.drawRectangle(1000, 5000, 1020, 5020, c_red, 1);  // the view's corner: surface 0..10
  r.beginEndDraw();
  r.beginGuiDraw();
  r.drawRectangle(100, 180, 108, 192, c_blue, 1);
  r.endFrame();
  Image app;
  ASSERT_TRUE(r.surfaceRead(kApplicationSurface, app));
  EXPECT_EQ(app.get(5, 5), kRed);
  EXPECT_EQ(app.get(12, 12), (Rgba{0, 0, 0, 255}));  // every frame starts from opaque black
  EXPECT_EQ(r.guiImage().get(5, 5), kRed);  // the screen shows the world under the layer
  EXPECT_EQ(r.guiImage().get(104, 188), kBlue);
  auto rects = r.callsOf(DrawCall::Kind::Rect);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0].pass, Pass::World);
  EXPECT_EQ(rects[1].pass, Pass::Gui);
  EXPECT_EQ(rects[1].target, kGuiLayer);
}

TEST_F(RecorderTest, ShadersAndBlendAreRecordedWithTheirUniforms) {
  int shd = assets.registry.shader("shd_gain");
  r.shaderSet(shd);
  r.shaderSetUniform("Gain", 0.5f);
  r.shaderSetUniform("NotThere", 1.f);
  r.setBlend(Blend::Additive);
  r.drawSprite(split, 0, 0, 0);
  r.shaderReset();
  r.setBlend(Blend::Normal);
  r.drawSprite(split, 0, 0, 0);
  auto s = r.callsOf(DrawCall::Kind::Sprite);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].shader, shd);
  EXPECT_EQ(s[0].uniforms.at("Gain"), std::vector<float>{0.5f});
  EXPECT_FALSE(s[0].uniforms.count("NotThere"));
  EXPECT_EQ(s[0].blend, Blend::Additive);
  EXPECT_EQ(s[1].shader, -1);
  EXPECT_TRUE(s[1].uniforms.empty());
}

TEST_F(RecorderTest, SurfacesAreWorkedOutOnlyWhenReadAndSourcesKeepTheirState) {
  const int a = canvas(20, 20);
  r.drawClear(c_red, 1);
  r.surfaceResetTarget();
  const int b = canvas(20, 20);
  r.drawSurface(a, 0, 0);  // a as it is now: red
  r.surfaceResetTarget();
  const int spr = r.spriteCreateFromSurface(a, 0, 0, 10, 10, 0, 0);
  r.surfaceSetTarget(a);
  r.drawClear(c_green, 1);
  r.drawSprite(spr, 0, 10, 10);  // the made picture keeps the red it was made from
  r.surfaceResetTarget();
  EXPECT_EQ(r.quadsRasterised(), 0);  // nobody has looked yet
  EXPECT_EQ(pixel(b, 5, 5), kRed);
  EXPECT_EQ(pixel(a, 5, 5), kGreen);
  EXPECT_EQ(pixel(a, 15, 15), kRed);
  EXPECT_GT(r.quadsRasterised(), 0);
  // Freeing the source changes nothing for what was drawn from it.
  const int c = canvas(20, 20);
  r.drawSprite(spr, 0, 0, 0);
  r.surfaceResetTarget();
  r.surfaceFree(a);
  EXPECT_EQ(pixel(c, 5, 5), kRed);
  EXPECT_EQ(pixel(c, 15, 15), kClear);
  EXPECT_EQ(r.liveSurfaces(), 2);
  EXPECT_EQ(r.liveMadeSprites(), 1);
  r.spriteDelete(spr);
  EXPECT_EQ(r.liveMadeSprites(), 0);
}

TEST_F(RecorderTest, ShaderPassesDrawTheirStandIns) {
  r.setSoftwareFrames(true);
  r.resizeApplicationSurface(40, 40);
  r.setGuiSize(40, 40);
  r.setView(0, 0, 40, 40);
  r.beginFrame();
  r.beginWorldDraw();
  r.drawRectangle(0, 0, 40, 40, c_blue, 1);
  r.beginEndDraw();
  r.beginGuiDraw();
  // The lava's band of the frame, redrawn through its shader: a flat band in the lava's colour.
  r.shaderSet(assets.registry.shader("shd_lava_1"));
  r.drawSurfacePart(kApplicationSurface, 0, 30, 40, 10, 0, 30);
  // A fading figure: the shader's tint at its opacity.
  r.shaderSet(assets.registry.shader("shd_fade"));
  r.shaderSetUniform("Alpha", 0.4f);
  r.drawSpriteStretched(assets.registry.sprite("spr_dot"), 0, 0, 0, 10, 10);
  r.shaderReset();
  r.endFrame();
  const Image& shot = r.guiImage();
  EXPECT_EQ(shot.get(20, 20), kBlue);  // the scene above the lava
  EXPECT_EQ(shot.get(20, 35), (Rgba{230, 94, 26, 255}));
  const Rgba ghost = shot.get(5, 5);  // red at 0.5 x 0.4 over the blue
  EXPECT_NEAR(ghost.r, 51, 2);
  EXPECT_EQ(ghost.g, 0);
  EXPECT_NEAR(ghost.b, 204, 2);
}

TEST(RecorderStandIns, TheGamesLavaAndGhostShadersHaveThem) {
  const auto reg = plat::assets::Registry::fromBuild();
  for (const char* name : {"shd_lava_1", "shd_lava_2", "shd_lava_3", "shd_lava_1_low", "shd_lava_2_low", "shd_lava_3_low"}) {
    const auto* info = reg.shaderInfo(reg.shader(name));
    ASSERT_NE(info, nullptr) << name;
    EXPECT_GE(info->headless.fill, 0) << name << " would leave the lava out of headless pictures";
    EXPECT_TRUE(info->covers) << name << " would be blended over the band of the frame it replaces";
  }
  const auto* ghost = reg.shaderInfo(reg.shader("shd_ghost"));
  ASSERT_NE(ghost, nullptr);
  EXPECT_EQ(ghost->headless.alphaUniform, "Alpha");  // a fading ghost fades in pictures too
}

TEST_F(RecorderTest, UnknownIdsDoNothing) {
  std::size_t before = r.calls().size();
  r.drawSprite(-1, 0, 0, 0);
  r.drawSprite(99999, 0, 0, 0);
  r.drawSpritePart(-1, 0, 0, 0, 5, 5, 0, 0);
  r.drawSurface(12345, 0, 0);
  r.shaderSet(777);
  EXPECT_EQ(r.currentShader(), -1);
  EXPECT_EQ(r.calls().size(), before);
  EXPECT_EQ(r.spriteWidth(-1), -1);
  EXPECT_EQ(r.fontAddSprite(-1, "A", true, 0), -1);
  r.setFont(42);
  r.drawText(0, 0, "AB");  // recorded, nothing drawn
  EXPECT_EQ(r.stringWidth("AB"), 0);
  r.particles().systemUpdate(5);
  EXPECT_EQ(r.particles().count(5), 0);
}

// ---- particles -------------------------------------------------------------------------

TEST(Particles, LivesEndOnTimeAndCountsFollowBurstsAndStreams) {
  Particles p(7);
  int sys = p.systemCreate();
  int t = p.typeCreate();
  p.typeLife(t, 5, 5);
  p.typeSprite(t, 0, false, false, false);
  p.create(sys, 10, 10, t, 10);
  EXPECT_EQ(p.count(sys), 10);
  for (int i = 0; i < 4; ++i) p.systemUpdate(sys);
  EXPECT_EQ(p.count(sys), 10);
  p.systemUpdate(sys);
  EXPECT_EQ(p.count(sys), 0);

  // A stream of 2 a frame; a chance stream of 1 in 4 gives about a quarter.
  int em = p.emitterCreate(sys);
  p.emitterRegion(sys, em, 0, 100, 0, 50, EmitterShape::Rectangle, Distribution::Uniform);
  p.typeLife(t, 1000, 1000);
  p.emitterStream(sys, em, t, 2);
  for (int i = 0; i < 10; ++i) p.systemUpdate(sys);
  EXPECT_EQ(p.count(sys), 20);
  for (const auto& q : p.system(sys)->particles) {
    EXPECT_GE(q.x, 0);
    EXPECT_LE(q.x, 100);
    EXPECT_GE(q.y, 0);
    EXPECT_LE(q.y, 50);
  }
  p.systemClear(sys);
  p.emitterStreamChance(sys, em, t, 0.25);
  for (int i = 0; i < 1000; ++i) p.systemUpdate(sys);
  EXPECT_NEAR(p.count(sys), 250, 50);
  p.emitterStream(sys, em, t, 0);  // stopped: what exists lives on
  int n = p.count(sys);
  p.systemUpdate(sys);
  EXPECT_EQ(p.count(sys), n);
  p.emitterBurst(sys, em, t, 7);
  EXPECT_EQ(p.count(sys), n + 7);
  p.systemDestroy(sys);
  EXPECT_FALSE(p.systemExists(sys));
  EXPECT_EQ(p.count(sys), 0);
}

// Slots are reused as the game makes and frees a character's particles at every restart; an
// id kept past its destroy must not reach the system or type that took its slot.
TEST(Particles, FreedSlotsServeNewcomersAndStaleIdsReachNothing) {
  Particles p(5);
  const int keep = p.systemCreate(), keepType = p.typeCreate();
  p.typeLife(keepType, 1000, 1000);
  int oldSys = -1, oldType = -1;
  for (int round = 0; round < 500; ++round) {
    oldSys = p.systemCreate();
    oldType = p.typeCreate();
    p.typeLife(oldType, 1000, 1000);
    p.create(oldSys, 0, 0, oldType, 3);
    p.systemUpdate(oldSys);
    p.systemDestroy(oldSys);
    p.typeDestroy(oldType);
  }
  EXPECT_EQ(p.systemSlots(), 2);
  EXPECT_EQ(p.typeSlots(), 2);

  const int sys = p.systemCreate(), t = p.typeCreate();
  ASSERT_NE(sys, oldSys);
  ASSERT_NE(t, oldType);
  EXPECT_EQ(p.systemSlots(), 2);
  EXPECT_EQ(p.systems(), (std::vector<int>{keep, sys}));
  p.typeLife(t, 1000, 1000);
  p.create(sys, 0, 0, t, 4);
  p.create(keep, 0, 0, keepType, 2);
  const int em = p.emitterCreate(sys);
  // The stale ids: every call does nothing, every query answers as for an unknown id.
  EXPECT_FALSE(p.systemExists(oldSys));
  EXPECT_FALSE(p.typeExists(oldType));
  EXPECT_EQ(p.type(oldType), nullptr);
  EXPECT_EQ(p.count(oldSys), 0);
  EXPECT_EQ(p.emitterCreate(oldSys), -1);
  p.create(oldSys, 0, 0, t, 5);
  p.create(sys, 0, 0, oldType, 5);
  p.emitterBurst(sys, em, oldType, 5);
  p.emitterStream(sys, em, oldType, 5);
  p.systemUpdate(sys);
  p.typeLife(oldType, 1, 1);
  p.typeDestroy(oldType);
  p.systemClear(oldSys);
  p.systemDestroy(oldSys);
  EXPECT_TRUE(p.systemExists(sys));
  EXPECT_TRUE(p.typeExists(t));
  EXPECT_EQ(p.type(t)->lifeMax, 1000);
  EXPECT_EQ(p.count(sys), 4);
  EXPECT_EQ(p.count(keep), 2);
  for (int bad : {-5, 1 << 20, 0x7FFFFFFF}) {
    EXPECT_FALSE(p.systemExists(bad)) << bad;
    EXPECT_EQ(p.type(bad), nullptr) << bad;
    p.systemUpdate(bad);
  }
}

TEST(Particles, ALineEmitterRunsFromItsFirstEndToItsSecond) {
  Particles p(3);
  const int sys = p.systemCreate(), t = p.typeCreate();
  p.typeLife(t, 1000, 1000);
  const int em = p.emitterCreate(sys);
  // Lower on the left, higher on the right: the ends are not in sorted order.
  p.emitterRegion(sys, em, 0, 1000, 500, 400, EmitterShape::Line, Distribution::Uniform);
  p.emitterBurst(sys, em, t, 50);
  ASSERT_EQ(p.count(sys), 50);
  for (const auto& q : p.system(sys)->particles) EXPECT_NEAR(q.y, 500 - q.x / 10, 1e-6) << q.x;
}

TEST(Particles, MotionSpeedGravitySizeAndAlphaOverLife) {
  Particles p(3);
  int sys = p.systemCreate();
  int t = p.typeCreate();
  p.typeLife(t, 100, 100);
  p.typeSpeed(t, 10, 10, -3, 0);
  p.typeDirection(t, 90, 90, 0, 0);  // straight up (screen y shrinks)
  p.typeSize(t, 1, 1, -0.025, 0);
  p.typeAlpha3(t, 1, 0.5, 0);
  p.create(sys, 0, 0, t, 1);
  p.systemUpdate(sys);  // speed 7
  p.systemUpdate(sys);  // speed 4
  const Particle& q = p.system(sys)->particles[0];
  EXPECT_NEAR(q.y, -11, 1e-9);
  EXPECT_NEAR(q.x, 0, 1e-9);
  for (int i = 0; i < 3; ++i) p.systemUpdate(sys);  // speed never below 0
  EXPECT_NEAR(p.system(sys)->particles[0].y, -12, 1e-9);
  EXPECT_NEAR(p.system(sys)->particles[0].size, 1 - 5 * 0.025, 1e-9);
  for (int i = 0; i < 45; ++i) p.systemUpdate(sys);  // age 50 of 100: the middle stop
  Particle mid = p.system(sys)->particles[0];
  mid.t = p.type(t);
  EXPECT_NEAR(mid.alpha(), 0.5, 1e-9);

  int g = p.typeCreate();
  p.typeLife(g, 100, 100);
  p.typeGravity(g, 1.5, 270);  // downward
  p.create(sys, 0, 0, g, 1);
  for (int i = 0; i < 3; ++i) p.systemUpdate(sys);
  EXPECT_NEAR(p.system(sys)->particles.back().y, 1.5 + 3 + 4.5, 1e-9);
}

// Turning, wiggling and a gravity changed in mid-life, against the motion worked out directly.
TEST(Particles, TurningAndWigglingFollowTheirFormulasFrameByFrame) {
  constexpr double kPi = 3.14159265358979323846;
  struct Case {
    const char* what;
    double dirIncr, dirWiggle, speedWiggle;
  } cases[] = {{"straight", 0, 0, 0}, {"turning", 3, 0, 0}, {"wiggling", 0, 20, 2}, {"both", -2, 15, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Particles p(11);
    const int sys = p.systemCreate(), t = p.typeCreate();
    p.typeLife(t, 500, 500);
    p.typeSpeed(t, 4, 4, 0, c.speedWiggle);
    p.typeDirection(t, 30, 30, c.dirIncr, c.dirWiggle);
    p.typeGravity(t, 0.5, 0);
    p.create(sys, 0, 0, t, 1);
    const double phase = p.system(sys)->particles[0].phase;
    double x = 0, y = 0, vx = 0, vy = 0, dir = 30, gravDir = 0;
    for (int age = 1; age <= 120; ++age) {
      if (age == 60) p.typeGravity(t, 0.5, 90), gravDir = 90;  // from now on it pulls upward
      p.systemUpdate(sys);
      dir += c.dirIncr;
      const double w = std::sin(phase + age * 2 * kPi / 16);
      const double d = (dir + c.dirWiggle * w) * kPi / 180, speed = std::max(0.0, 4 + c.speedWiggle * w);
      vx += 0.5 * std::cos(gravDir * kPi / 180);
      vy -= 0.5 * std::sin(gravDir * kPi / 180);
      x += speed * std::cos(d) + vx;
      y -= speed * std::sin(d) - vy;
    }
    const Particle& q = p.system(sys)->particles[0];
    EXPECT_NEAR(q.x, x, 1e-6);
    EXPECT_NEAR(q.y, y, 1e-6);
  }
}

TEST(Particles, AutomaticSystemsDrawAtTheirDepthAmongInstances) {
  AssetDir assets;
  plat::Runtime rt;
  Recorder r(assets.registry);
  rt.addHooks(&r);
  int dot = assets.registry.sprite("spr_dot");
  struct Drawer : plat::Instance {
    Recorder* r = nullptr;
    void onDraw() override { r->drawRectangle(0, 0, 1, 1, c_white, 1); }
  };
  rt.create<Drawer>(0, 0, 10, [&](Drawer& d) { d.r = &r; });   // drawn before the particles
  rt.create<Drawer>(0, 0, -10, [&](Drawer& d) { d.r = &r; });  // after them
  auto& p = r.particles();
  int sys = p.systemCreate();
  p.systemDepth(sys, 0);
  int t = p.typeCreate();
  p.typeSprite(t, dot, false, false, false);
  p.typeLife(t, 3, 3);
  p.create(sys, 5, 5, t, 4);
  rt.start();
  rt.frame();
  std::vector<DrawCall::Kind> order;
  for (const auto& c : r.calls()) order.push_back(c.kind);
  using K = DrawCall::Kind;
  EXPECT_EQ(order, (std::vector<K>{K::Rect, K::Particle, K::Particle, K::Particle, K::Particle, K::Rect}));
  rt.frame();
  rt.frame();  // the third update ends their lives before the draw
  EXPECT_TRUE(r.callsOf(K::Particle).empty());
  // By hand: not drawn by the frame, drawn where the game asks.
  p.systemAutomaticDraw(sys, false);
  p.typeLife(t, 50, 50);
  p.create(sys, 5, 5, t, 2);
  rt.frame();
  EXPECT_TRUE(r.callsOf(K::Particle).empty());
  r.partDraw(sys);
  EXPECT_EQ(r.callsOf(K::Particle).size(), 2u);
  rt.removeHooks(&r);
}

}  // namespace
