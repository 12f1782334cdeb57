// The headless scene: a character on the ground slab, two blocks falling into a stack, the
// character jumping onto it, breaking a third block from below with a rainbow roll and climbing;
// and the same scene drawn by the real renderer into docs/world-scene.png.
#include "gl_fixture.h"

namespace {

struct SceneResult {
  double standHeight = 0;   // px above the ground's edge once on the stack
  double finalHeight = 0;   // px above the edge at the end
  double maxFeet = 0;
  int landedBlocks = 0;
  bool topBlockGone = false;
  bool topBlockWasCracked = false;
};

class SceneTest : public WorldTest {
 protected:
  SceneResult play() {
    SceneResult r;
    ground();
    obj_character* c = player(850, 10);  // level 10: 3 rolls, break power 2.5
    block(300, groundEdge() - 900);
    frames(60);
    block(300, groundEdge() - 900);
    frames(60);
    r.landedBlocks = static_cast<int>(landed().size());

    // Hold the left half: a jump and a pull to the left, a second jump on the way, let go over
    // the stack.
    input().press(0, 100, 1000);
    for (int i = 0; i < 60; ++i) {
      if (i == 20) {
        input().release(0, 100, 1000);
        input().press(0, 100, 1000);
      }
      if (i == 28) input().release(0, 100, 1000);
      frame();
    }
    r.standHeight = groundEdge() - c->y;

    // A block falls toward the character; it jumps and rolls up through it.
    const int topId = block(c->x, c->y - 900)->id;
    for (int i = 0; i < 200; ++i) {
      if (i == 20) {
        input().keyDown(plat::input::Key::Space);
        input().press(0, 540, 1000);
        input().release(0, 540, 1000);
      }
      if (i == 32) input().keyUp(plat::input::Key::Space);
      frame();
      if (auto* t = rt().find<obj_square>(topId); t && t->hp <= 0) r.topBlockWasCracked = true;
    }
    r.topBlockGone = !rt().exists(topId);
    r.finalHeight = groundEdge() - c->y;
    r.maxFeet = ctrl->maxHeight;
    return r;
  }
};

TEST_F(SceneTest, CharacterClimbsTheStackAndBreaksABlockFromBelow) {
  const SceneResult r = play();
  EXPECT_EQ(r.landedBlocks, 2);
  // Two 250 px blocks and half the character's 134 px body.
  EXPECT_NEAR(r.standHeight, 500 + 67, 3);
  EXPECT_TRUE(r.topBlockWasCracked);
  EXPECT_TRUE(r.topBlockGone);
  EXPECT_EQ(ctrl->rainbowJumpsLeft, 2);
  // The stack stands and the character is back on it, having climbed far above it.
  EXPECT_EQ(landed().size(), 2u);
  EXPECT_NEAR(r.finalHeight, 500 + 67, 3);
  EXPECT_GT(r.maxFeet, 40);
  EXPECT_NEAR(ctrl->currentHeightDisplay, (groundEdge() - rt().first<obj_character>()->y) / 60.0, 1e-9);
}

using SceneShot = GlWorld<SceneTest>;

TEST_F(SceneShot, RealRendererDrawsTheScene) {
  setView(groundEdge() - 1920 + 420);
  rt().create<Backdrop>(0, 0, 1000000);
  const SceneResult r = play();
  ASSERT_EQ(r.landedBlocks, 2);
  frames(1);
  plat::gfx::Image img;
  ASSERT_TRUE(gl().readScreen(img));
  // Something is drawn where the stack stands, and the slab is drawn below it.
  const double top = groundEdge() - 1920 + 420;
  auto px = [&](double rx, double ry) { return img.get(static_cast<int>(rx), static_cast<int>(ry - top)); };
  const auto stack = px(300, groundEdge() - 125), sky = px(900, groundEdge() - 1200);
  EXPECT_GT(stack.a, 0);
  EXPECT_NE(stack.r + stack.g + stack.b, sky.r + sky.g + sky.b);
  ASSERT_TRUE(gl().saveScreenshot(picturePath("world-scene.png")));
}

}  // namespace
