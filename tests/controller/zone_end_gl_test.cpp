// The zone's end drawn by the real renderer: the transition's picture of zone 1 shows its
// pieces; pictures of the ceremony at its reveal, the transition screen and zone 1 in play.
#include "controller/transition.h"
#include "gl_fixture.h"
#include "support/prerequisite.h"
#include "support/picture_checks.h"

namespace {

double grey(const plat::gfx::Rgba& p) { return (p.r + p.g + p.b) / 3.0; }

// A started game past the loading screen, in a run with the camera following the character.
obj_ctrl& playing(GlGame& g) {
  obj_ctrl& c = g.pastLoading();
  g.step(2);
  c.gameState = 0;
  c.cameraState = 0;
  return c;
}

}  // namespace

TEST_F(GameTest, RealRendererDrawsTheCeremonyTheTransitionAndZoneOne) {
  GlGame g(dir_);
  if (!g.ok()) MISSING_PREREQUISITE() << "no OpenGL: " << g.engine->error();
  obj_ctrl& c = playing(g);
  g.step(30);

  // The ceremony at its reveal.
  c.beltUpDisplay = 1;
  c.beltUpTransition = 1;
  c.gameState = 1;
  ASSERT_TRUE(stepUntil(
      g, [&] { return c.beltUpWait >= 196; }, 400, "the ceremony's reveal (its count at 196)"));
  // The ceremony's banner over the new belt's owner.
  support::shootAndCheck(*g.engine, docsPicture("belt-up.png"), {"spr_beltup_banner", "spr_clothes_standard"});

  // The transition screen into zone 1; its blurred zone shows the winter scene: sky above,
  // the dark trees at both edges and the ground along the bottom.
  ASSERT_TRUE(stepUntil(
      g, [&] { return c.transitionScreenWait >= 150; }, 800, "the transition screen's count to reach 150"));
  plat::gfx::Image zone;
  ASSERT_TRUE(g.gfx().surfaceRead(c.transitionScreenSurface, zone));
  const int W = zone.width, H = zone.height;
  const double sky = grey(zone.get(W / 2, H / 8));
  const double groundRow = grey(zone.get(W / 2, H - 60));
  const double leftTree = grey(zone.get(60, H - 520)), middle = grey(zone.get(W / 2, H - 520));
  EXPECT_GT(std::abs(sky - groundRow), 20);
  EXPECT_GT(std::abs(leftTree - middle), 15);
  EXPECT_GT(std::abs(grey(zone.get(W - 60, H - 520)) - middle), 15);
  // On the screen: the zone's blurred picture across the middle and its height range.
  plat::gfx::Image screen;
  support::shootAndCheck(*g.engine, docsPicture("transition.png"), {"spr_ft"}, &screen);
  EXPECT_TRUE(support::regionHasDetail(g.gfx(), screen, 100, 700, 880, 500));

  // Zone 1 in play, the camera down on its new ground.
  ASSERT_TRUE(stepUntil(
      g, [&] { return c.transitionScreen != 1; }, 800, "the transition screen to end"));
  g.step(90);
  ASSERT_EQ(c.stageNumberOnDisplay, 1);
  support::shootAndCheck(*g.engine, docsPicture("zone-1.png"),
                         {"spr_winter_ground", "spr_winter_tree_left", "spr_winter_tree_right", "spr_level_bar",
                          "spr_top_ui_pause"});
}
