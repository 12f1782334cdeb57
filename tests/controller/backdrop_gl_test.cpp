// The backdrop drawn by the real renderer: the snapshot really is blurred, and a pause made
// again costs no decoding.
#include "controller/backdrop.h"
#include "gl_fixture.h"
#include "platform/gfx/gl_renderer.h"
#include "platform/input/input.h"
#include "platform/platform.h"
#include "support/prerequisite.h"

namespace {

// Paints the view's left half black and its right half white, over everything else of the
// world, just before the backdrop takes its snapshot.
class SharpEdge : public plat::Instance {
 public:
  void onDrawEnd() override {
    plat::gfx::Renderer& g = *plat::sys().gfx;
    const plat::gfx::View& v = g.view();
    g.drawRectangle(v.x, v.y, v.x + v.w / 2, v.y + v.h, plat::gfx::c_black, 1);
    g.drawRectangle(v.x + v.w / 2, v.y, v.x + v.w, v.y + v.h, plat::gfx::c_white, 1);
  }
};

double grey(const plat::gfx::Rgba& p) { return (p.r + p.g + p.b) / 3.0; }

}  // namespace

TEST_F(GameTest, RealRendererBlursTheSnapshotAcrossASharpEdge) {
  GlGame g(dir_);
  if (!g.ok()) MISSING_PREREQUISITE() << "no OpenGL: " << g.engine->error();
  g.pastLoading(false);  // the loading screen's own snapshot would stand for the whole test
  g.step(2);
  g.rt().create<SharpEdge>(0, 0, -9000);
  g.step();
  g.ctrl().specialPopup = 1;
  g.step();
  obj_ctrl& c = g.ctrl();
  ASSERT_TRUE(scr_backdrop_exists(c));
  plat::gfx::Image img;
  ASSERT_TRUE(g.gfx().surfaceRead(c.mainGaussianBack, img));
  const int mid = img.width / 2, y = img.height / 2;
  EXPECT_LT(grey(img.get(mid / 4, y)), 5);           // far from the edge: still black
  EXPECT_GT(grey(img.get(mid + mid / 2, y)), 250);   // and white
  const double a = grey(img.get(mid - 12, y)), b = grey(img.get(mid + 12, y));
  EXPECT_GT(a, 15);   // white bleeds left over the edge
  EXPECT_LT(b, 240);  // and black right
  EXPECT_LT(a, b);
}

// Each pause makes its snapshot and its panel picture anew, from pictures already on the GPU:
// nothing is decoded again when the menu opens a second time.
TEST_F(GameTest, RealRendererReopensThePauseMenuWithoutDecodingAgain) {
  GlGame g(dir_);
  if (!g.ok()) MISSING_PREREQUISITE() << "no OpenGL: " << g.engine->error();
  plat::gfx::GlRenderer* gl = g.engine->glRenderer();
  ASSERT_NE(gl, nullptr);
  obj_ctrl& c = g.pastLoading(false);
  g.step(2);
  c.gameState = 0;
  c.cameraState = 0;
  g.step(10);
  auto pause = [&] {
    scr_launch_settings();
    g.step(2);
    EXPECT_EQ(c.settingsMenu, 1);
    EXPECT_TRUE(scr_backdrop_exists(c));
    EXPECT_GE(c.settingsSurface, 0);
  };
  pause();
  const int snapshot = c.mainGaussianBack;
  g.engine->input().keyDown(plat::input::Key::Backspace);
  g.step();
  g.engine->input().keyUp(plat::input::Key::Backspace);
  g.step();
  ASSERT_EQ(c.settingsMenu, 0);
  EXPECT_FALSE(scr_backdrop_exists(c));
  const int loaded = gl->picturesLoaded();
  pause();
  EXPECT_NE(c.mainGaussianBack, snapshot);
  EXPECT_EQ(gl->picturesLoaded(), loaded);
}
