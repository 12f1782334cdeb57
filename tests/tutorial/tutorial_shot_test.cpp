// The guide speaking over the first end zone's rays, on the blocks of its first part, drawn by
// the real renderer into docs/tutorial.png.
#include "tutorial/obj_character_tutorial.h"
#include "tutorial/tracks.h"
#include "world/gl_fixture.h"

namespace {

using TutorialShot = GlWorld<WorldTest>;

TEST_F(TutorialShot, RealRendererDrawsTheGuideSpeakingOverTheRays) {
  rt().create<Backdrop>(0, 0, 1000);
  ground();
  frame();
  const double A = tutorial::anchor();
  const double top = A - 1031 - 900;
  setView(top);
  ctrl->camY = top;
  ctrl->viewY = top;
  ctrl->gameState = 5;
  ctrl->fullScreenTutorialPart = 13;  // the lesson is over: the rays light up
  tutorial::dropBlocks(0, *ctrl);
  frames(260);  // the three blocks have landed
  auto* guide = rt().create<obj_character_tutorial>(540, A - 400, -4);
  frames(2);
  guide->tutorialPart = 2;
  guide->totalString = 1;
  for (int i = 0; i < 40; ++i) {
    scr_tutorial_movement_script_1(*guide, 130);
    frame();
  }
  EXPECT_NEAR(guide->tutorialGodRayAlpha, 1, 1e-9);
  EXPECT_NEAR(guide->alphaBox, 1, 1e-9);
  plat::gfx::Image img;
  ASSERT_TRUE(gl().readScreen(img));
  // The green side rays light the air over the end zone (the sky is blue everywhere else).
  auto greenIn = [&](int x0, int x1) {
    int n = 0;
    for (int sy = 650; sy < 900; sy += 5)
      for (int sx = x0; sx < x1; sx += 5) {
        const auto c = img.get(sx, sy);
        n += c.g > c.b + 10;
      }
    return n;
  };
  EXPECT_GT(greenIn(150, 450), 20);
  EXPECT_EQ(greenIn(650, 1000), 0);
  ASSERT_TRUE(gl().saveScreenshot(picturePath("tutorial.png")));
}

}  // namespace
