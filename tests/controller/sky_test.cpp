// The sky above the zone: the star field and planet fading in above the third colour stop, and
// the falling stars and lines streamed just above the view.
#include "controller/sky.h"
#include "fixture.h"
#include "platform/assets/registry.h"
#include "platform/platform.h"

namespace {

using plat::gfx::DrawCall;

// Leaves the game one frame past the loading screen. Recording is turned on after that step, so
// the list of draw calls starts without the start-up frame's.
obj_ctrl& started(Game& g) {
  g.start();
  obj_ctrl& c = g.ctrl();
  c.loadingScreen = 0;
  // Disarms the start-up screen's alarm, so it cannot go off in the middle of a test.
  c.alarm[10] = -1;
  g.step();
  g.engine->gfx().setRecording(true);
  return c;
}

// Finds the first recorded sprite call for a named sprite, or null if it was not drawn. The result
// points into the renderer's list, so read it before the next clearCalls.
const DrawCall* drawnSprite(Game& g, const std::string& name) {
  for (const DrawCall& d : g.engine->gfx().calls())
    if (d.kind == DrawCall::Kind::Sprite && d.sprite == g.engine->gfx().sprite(name)) return &d;
  return nullptr;
}

const plat::gfx::Emitter& emitter(Game& g, int sys, int em) {
  return g.engine->gfx().particles().system(sys)->emitters.at(static_cast<std::size_t>(em));
}

}  // namespace

TEST_F(GameTest, StarFieldAndPlanetFadeInAboveTheThirdStopPerZoneAndLook) {
  Game& g = launch();
  obj_ctrl& c = started(g);
  plat::gfx::Renderer& r = g.engine->gfx();
  struct Case {
    int zone, look;
    const char* planet;
    double x, below;
  };
  const Case cases[] = {
      {0, 0, "spr_grassy_moon", 850, 450}, {0, 1, "spr_blossom_moon", 850, 450},
      {1, 0, "spr_winter_uranus", 560, 850}, {2, 0, "spr_lava_mars", 300, 490},
      {3, 0, "spr_desert_saturn", 810, 740}, {4, 1, "spr_gem_pluto", 820, 430},
  };
  for (const Case& k : cases) {
    c.stageStarting = k.look;
    c.stageNumberOn = k.zone;
    // Stops count from 0, so index 2 is the third. Heights are room y values and get smaller going
    // up, which is why the cases subtract from it.
    const double stop2 = skyStopHeight(c, k.zone, 2);
    struct Height {
      double above, alpha;  // view top above stop 2, expected opacity (0: not drawn)
    };
    // The expected opacity is the height above the stop divided by 4000 and held at 1: 2000 gives
    // 0.5, 4000 gives 1, and 9000 still gives 1.
    for (const Height h : {Height{0, 0}, Height{2000, 0.5}, Height{4000, 1}, Height{9000, 1}}) {
      r.setView(0, stop2 - h.above, 1080, 1920);
      // Without this, drawnSprite would find the call of an earlier height.
      r.clearCalls();
      c.onDraw();
      const DrawCall* stars = drawnSprite(g, "spr_stars");
      const DrawCall* planet = drawnSprite(g, k.planet);
      // At the stop itself no call may be made at all, not even one with alpha 0.
      if (h.alpha == 0) {
        EXPECT_EQ(stars, nullptr) << k.planet;
        EXPECT_EQ(planet, nullptr) << k.planet;
        continue;
      }
      ASSERT_NE(stars, nullptr) << k.planet;
      ASSERT_NE(planet, nullptr) << k.planet;
      EXPECT_NEAR(stars->alpha, h.alpha, 1e-12);
      EXPECT_EQ(stars->y, stop2 - h.above);
      EXPECT_NEAR(planet->alpha, h.alpha, 1e-12);
      EXPECT_EQ(planet->x, k.x);
      // The planet hangs at a fixed distance below the view's top: for the grassy moon at 2000
      // above the stop, y is stop2 - 2000 + 450 = stop2 - 1550.
      EXPECT_EQ(planet->y, stop2 - h.above + k.below);
    }
  }
  // Nothing of the sky while the transition screen shows.
  c.transitionScreen = 1;
  // The view is still 9000 above the last zone's stop, where the sky was just drawn at full
  // opacity, so an empty list comes from the transition flag.
  r.clearCalls();
  c.onDraw();
  EXPECT_TRUE(r.calls().empty());
}

TEST_F(GameTest, StreamsRunAboveTheThirdStopWithTheirChanceAndStopBelowIt) {
  Game& g = launch();
  obj_ctrl& c = started(g);
  plat::gfx::Renderer& r = g.engine->gfx();
  c.stageNumberOn = 1;
  const double stop2 = skyStopHeight(c, 1, 2);
  struct Case {
    double above, number;  // view top above stop 2; the stream's number (-1/chance, 0 stopped)
  };
  // From the stop up to 900 above it the number runs from -2 to -5, then stays there: at 450 it is
  // -2 - 3 * 450 / 900 = -3.5. As a chance per update that is one half thinning to one fifth.
  const Case cases[] = {{-10, 0}, {0, 0}, {1, -2.0 - 3.0 / 900}, {450, -3.5}, {900, -5}, {5000, -5}};
  for (const Case& k : cases) {
    r.setView(0, stop2 - k.above, 1080, 1920);
    scr_sky_streams_update(c);
    for (auto [sys, em, type] : {std::tuple{c.partSystemStars, c.partEmitterStars, c.partTypeStars},
                                 std::tuple{c.partSystemLines, c.partEmitterLines, c.partTypeLines}}) {
      const plat::gfx::Emitter& e = emitter(g, sys, em);
      EXPECT_NEAR(e.streamNumber, k.number, 1e-9) << k.above;
      if (k.number == 0) continue;
      EXPECT_EQ(e.streamType, type);
      EXPECT_EQ(e.shape, plat::gfx::EmitterShape::Line);
      EXPECT_EQ(e.xmin, 0);
      // The line spans the whole room, not just the 1080 wide view.
      EXPECT_EQ(e.xmax, g.rt().room.width);
      // From the left at the top - 50 to the right at the top - 100.
      EXPECT_EQ(e.ymin, stop2 - k.above - 50);
      EXPECT_EQ(e.ymax, stop2 - k.above - 100);
    }
  }
  // Particles made above the view fall straight down and fade; the systems are drawn by hand.
  r.setView(0, stop2 - 2000, 1080, 1920);
  // At 2000 above the stop the chance is one in five, so 60 updates make about 12 stars on
  // average. 60 is also under the shortest life of 80, so none has run out yet.
  for (int i = 0; i < 60; ++i) {
    scr_sky_streams_update(c);
    r.particles().systemUpdate(c.partSystemStars);
  }
  const auto* stars = r.particles().system(c.partSystemStars);
  ASSERT_GT(stars->particles.size(), 0u);
  EXPECT_FALSE(stars->autoDraw);
  for (const auto& p : stars->particles) {
    EXPECT_NEAR(p.dir, 270, 1e-9);
    EXPECT_GE(p.y, stop2 - 2000 - 100);  // made above the view, falling into it
  }
  for (int type : {c.partTypeStars, c.partTypeLines}) {
    const plat::gfx::ParticleType* t = r.particles().type(type);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->lifeMin, 80);
    EXPECT_EQ(t->lifeMax, 100);
    EXPECT_EQ(t->speedMin, 1);
    EXPECT_EQ(t->speedMax, 10);
    EXPECT_EQ(t->alphaStops, 2);
    EXPECT_EQ(t->alpha[0], 1);
    EXPECT_EQ(t->alpha[1], 0);
    EXPECT_TRUE(t->randomFrame);
  }

  // Below the stop again the streams stop; what was made lives on.
  r.setView(0, stop2 + 10, 1080, 1920);
  scr_sky_streams_update(c);
  EXPECT_EQ(emitter(g, c.partSystemStars, c.partEmitterStars).streamNumber, 0);
  EXPECT_GT(r.particles().count(c.partSystemStars), 0);
}

TEST_F(GameTest, LowQualityStreamsNoStarsAboveTheViewNorOnTheTransitionScreen) {
  Game& g = launch();
  obj_ctrl& c = started(g);
  plat::gfx::Renderer& r = g.engine->gfx();
  global.lowQualityMode = 1;
  // At 3000 above the stop the streams would normally run at -5, so the zeros below come from the
  // low quality setting.
  r.setView(0, skyStopHeight(c, 0, 2) - 3000, 1080, 1920);
  scr_sky_streams_update(c);
  scr_sky_streams_screen(c);
  EXPECT_EQ(emitter(g, c.partSystemStars, c.partEmitterStars).streamNumber, 0);
  EXPECT_EQ(emitter(g, c.partSystemLines, c.partEmitterLines).streamNumber, 0);
  global.lowQualityMode = 0;
  scr_sky_streams_screen(c);
  const plat::gfx::Emitter& e = emitter(g, c.partSystemLines, c.partEmitterLines);
  EXPECT_EQ(e.streamNumber, -2);
  EXPECT_EQ(e.xmax, r.guiWidth());
  EXPECT_LT(e.ymax, 0);
}
