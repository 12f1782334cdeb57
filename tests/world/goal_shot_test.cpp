// The first zone's goal beam with its belt over the top block of a stack, drawn by the real
// renderer into docs/goal-beam.png.
#include "gl_fixture.h"
#include "world/objective_belt.h"

namespace {

using GoalShot = GlWorld<WorldTest>;

TEST_F(GoalShot, RealRendererDrawsTheBeamAndItsBelt) {
  const double top = groundEdge() - 1920 + 300;
  setView(top);
  ground();
  block(540, groundEdge() - 900);
  frames(60);
  block(540, groundEdge() - 900);
  frames(60);
  ASSERT_EQ(landed().size(), 2u);
  obj_square* high = landed()[0];
  for (obj_square* s : landed())
    if (s->y < high->y) high = s;
  const double edge = high->y - 125;
  auto* goal = rt().create<obj_objective_belt>(high->x, high->y - 200, -5);
  goal->callingY = edge;
  goal->beltSprite = ctrl->stageBelt[0];
  goal->widthSet = 1;
  frames(200);  // the belt has dropped in and the beam has faded in
  ASSERT_TRUE(rt().exists(goal->id));
  plat::gfx::Image img;
  ASSERT_TRUE(gl().readScreen(img));
  auto px = [&](double rx, double ry) { return img.get(static_cast<int>(rx), static_cast<int>(ry - top)); };
  // The beam's warm light over the block; the sky beside it keeps its blue.
  const auto beam = px(high->x, edge - 150), sky = px(100, edge - 150);
  EXPECT_GT(beam.r, sky.r + 30);
  EXPECT_LT(beam.b, sky.b);
  ASSERT_TRUE(gl().saveScreenshot(picturePath("goal-beam.png")));
}

}  // namespace
