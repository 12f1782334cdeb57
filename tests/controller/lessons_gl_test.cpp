// The post-game lessons drawn by the real renderer: the composed character on its canvas, and
// pictures of second wind during its fade and of the rainbow roll mid-spin, each with its
// caption, its ground and the finger that shows the move.
#include "controller/lessons.h"
#include "gl_fixture.h"
#include "support/prerequisite.h"
#include "support/picture_checks.h"

namespace {

// A returning player's game past the loading screen, in the post-game state.
obj_ctrl& postGame(GlGame& g) {
  obj_ctrl& c = g.pastLoading();
  g.step(30);
  c.gameState = 4;
  return c;
}

// Whether the canvas holds the character: opaque at its centre, clear in its corner. At a
// 540 x 960 window it holds half a pixel a unit, not a full-size canvas.
void expectCharacterOn(GlGame& g, int canvas) {
  EXPECT_NEAR(g.gfx().surfaceScale(canvas), 0.5, 1e-9);
  plat::gfx::Image img;
  ASSERT_TRUE(g.gfx().surfaceRead(canvas, img));
  ASSERT_EQ(img.width, 1200);
  EXPECT_GT(img.get(600, 450).a, 200);
  EXPECT_EQ(img.get(5, 5).a, 0);
}

}  // namespace

TEST_F(GameTest, RealRendererDrawsTheSecondWindAndRainbowLessons) {
  GlGame g(dir_);
  if (!g.ok()) MISSING_PREREQUISITE() << "no OpenGL: " << g.engine->error();
  obj_ctrl& c = postGame(g);

  scr_lesson_second_wind_start(c);
  ASSERT_TRUE(stepUntil(
      g, [&] { return c.fullScreenTutorialSecondPart == 4; }, 2000, "the second-wind lesson's part 4"));
  g.step(30);
  expectCharacterOn(g, c.fullScreenTutorialSecondCharacterSurface);
  support::shootAndCheck(*g.engine, docsPicture("lesson-second-wind.png"), {"spr_second_wind_text", "spr_grassy_ground"});
  ASSERT_TRUE(stepUntil(
      g, [&] { return c.fullScreenTutorialSecondAnimation != 1; }, 3000, "the second-wind lesson to end"));

  scr_lesson_rainbow_start(c);
  ASSERT_TRUE(stepUntil(
      g, [&] { return c.fullScreenTutorialThirdPart == 4; }, 2000, "the rainbow lesson's part 4"));
  g.step(9);
  expectCharacterOn(g, c.fullScreenTutorialThirdCharacterSurface);
  support::shootAndCheck(*g.engine, docsPicture("lesson-rainbow.png"),
                         {"spr_rainbow_flip_text", "spr_tutorial_finger", "spr_gem_ground"});
}

TEST_F(GameTest, RealRendererDrawsTheHowToJumpLesson) {
  GlGame g(dir_);
  if (!g.ok()) MISSING_PREREQUISITE() << "no OpenGL: " << g.engine->error();
  obj_ctrl& c = postGame(g);
  c.gameState = 6;
  c.cameraState = 0;
  scr_lesson_jump_request(c);
  ASSERT_TRUE(stepUntil(
      g, [&] { return c.fullScreenTutorialPart == 3 && c.fullScreenTutorialAnimIndex == 8; }, 3000,
      "the how-to-jump lesson's part 3 at its ninth picture"));
  support::shootAndCheck(*g.engine, docsPicture("lesson-jump.png"),
                         {"spr_tutorial_text_large_how_to", "spr_tutorial_finger", "spr_blossom_ground"});
}
