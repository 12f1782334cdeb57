// The blurred backdrop behind the overlays, the transition's picture of the zone entered, and
// the scenery the ground slab draws around itself.
#include <algorithm>
#include <functional>
#include <vector>

#include "controller/backdrop.h"
#include "controller/scenery.h"
#include "fixture.h"
#include "platform/assets/registry.h"

namespace {

using plat::gfx::DrawCall;

// A started game past the loading screen, in a run, recording every draw call.
obj_ctrl& started(Game& g) {
  g.start();
  obj_ctrl& c = g.ctrl();
  c.loadingScreen = 0;
  c.alarm[10] = -1;
  g.step(2);  // the backdrop controller has moved behind everything
  g.engine->gfx().setRecording(true);
  return c;
}

std::vector<DrawCall> calls(Game& g, DrawCall::Kind kind, plat::gfx::Pass pass) {
  std::vector<DrawCall> out;
  for (const DrawCall& d : g.engine->gfx().calls())
    if (d.kind == kind && d.pass == pass) out.push_back(d);
  return out;
}

// The blurs drawn this frame: surface draws through one of the two blur shaders.
std::vector<DrawCall> blurs(Game& g) {
  plat::gfx::Renderer& r = g.engine->gfx();
  std::vector<DrawCall> out;
  for (const DrawCall& d : calls(g, DrawCall::Kind::Surface, plat::gfx::Pass::EndDraw))
    if (d.shader == r.shader("shd_gaussian") || d.shader == r.shader("shd_gaussian_low_quality")) out.push_back(d);
  return out;
}

// True when surf holds the frame drawn so far: the application surface itself or a coarser
// copy of it made this frame (through copies of copies, plain or a quarter the size).
bool fromTheFrame(Game& g, int surf) {
  const int quarter = g.engine->gfx().shader("shd_quarter");
  for (int hops = 0; hops < 8; ++hops) {
    if (surf == plat::gfx::kApplicationSurface) return true;
    int from = -1;
    for (const DrawCall& d : g.engine->gfx().calls())
      if (d.kind == DrawCall::Kind::Surface && d.target == surf && (d.shader < 0 || d.shader == quarter))
        from = d.sprite;
    if (from < 0) return false;
    surf = from;
  }
  return false;
}

std::vector<std::string> spriteNames(Game& g, const std::vector<DrawCall>& cs) {
  std::vector<std::string> out;
  for (const DrawCall& d : cs)
    if (d.kind == DrawCall::Kind::Sprite) out.push_back(g.engine->assets().sprites()[d.sprite].name);
  return out;
}

}  // namespace

TEST_F(GameTest, EachOverlayOpensTheBackdropAndSettingsOverTheTitleDoesNot) {
  Game& g = launch();
  obj_ctrl& c = started(g);
  ASSERT_FALSE(scr_overlay_open(c));
  struct Case {
    const char* what;
    std::function<void(obj_ctrl&)> set;
    bool open;
  };
  const Case cases[] = {
      {"ceremony", [](obj_ctrl& k) { k.beltUpDisplay = 1; }, true},
      {"store buy prompt", [](obj_ctrl& k) { k.storeConfirmID = 0; }, true},
      {"lesson 1", [](obj_ctrl& k) { k.fullScreenTutorialAnimation = 1; }, true},
      {"lesson 2", [](obj_ctrl& k) { k.fullScreenTutorialSecondAnimation = 1; }, true},
      {"lesson 3", [](obj_ctrl& k) { k.fullScreenTutorialThirdAnimation = 1; }, true},
      {"loading screen", [](obj_ctrl& k) { k.loadingScreen = 1; }, true},
      {"pause menu", [](obj_ctrl& k) { k.settingsMenu = 1; k.gameState = 1; }, true},
      {"special popup", [](obj_ctrl& k) { k.specialPopup = 1; }, true},
      {"reward popup", [](obj_ctrl& k) { k.purchaseConfirmation = 1; }, true},
      {"settings over the title", [](obj_ctrl& k) { k.settingsMenu = 1; k.gameState = 3; }, false},
      {"paused without the menu", [](obj_ctrl& k) { k.gameState = 1; }, false},
  };
  for (const Case& k : cases) {
    // Every other condition off.
    c.beltUpDisplay = c.fullScreenTutorialAnimation = 0;
    c.fullScreenTutorialSecondAnimation = c.fullScreenTutorialThirdAnimation = 0;
    c.loadingScreen = c.settingsMenu = c.specialPopup = c.purchaseConfirmation = 0;
    c.storeConfirmID = -1;
    c.gameState = 0;
    k.set(c);
    EXPECT_EQ(scr_overlay_open(c), k.open) << k.what;
  }
}

TEST_F(GameTest, OneBlurredSnapshotPerOverlayPeriodSharedByBackToBackOverlays) {
  Game& g = launch();
  obj_ctrl& c = started(g);
  plat::gfx::Renderer& r = g.engine->gfx();
  g.step();
  EXPECT_TRUE(blurs(g).empty());
  EXPECT_EQ(c.mainGaussianBack, -1);

  // Opened in an update: taken in that frame's end-of-draw, from the frame drawn so far, and
  // already drawn by the overlay in the same frame.
  c.gameState = 1;
  c.settingsMenu = 1;
  g.step();
  // A coarse copy of the frame blurred across, then down into the snapshot.
  auto b = blurs(g);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_TRUE(fromTheFrame(g, b[0].sprite));
  EXPECT_EQ(b[0].target, b[1].sprite);
  EXPECT_EQ(b[1].target, c.mainGaussianBack);
  const std::vector<float> size{float(r.guiWidth()), float(r.guiHeight()), 35.f};
  const std::vector<float> across{1, 0}, down{0, 1};
  for (const DrawCall& d : b) {
    EXPECT_EQ(d.shader, r.shader("shd_gaussian"));
    EXPECT_EQ(d.uniforms.at("size"), size);
  }
  EXPECT_EQ(b[0].uniforms.at("direction"), across);
  EXPECT_EQ(b[1].uniforms.at("direction"), down);
  EXPECT_FALSE(r.surfaceExists(b[0].target));  // the passes' surfaces are let go
  EXPECT_FALSE(r.surfaceExists(b[0].sprite));
  EXPECT_EQ(r.surfaceWidth(c.mainGaussianBack), r.guiWidth());
  EXPECT_EQ(r.surfaceHeight(c.mainGaussianBack), r.guiHeight());
  auto shown = [&] {
    for (const DrawCall& d : calls(g, DrawCall::Kind::Surface, plat::gfx::Pass::Gui))
      if (d.sprite == c.mainGaussianBack && d.x == 0 && d.y == 0) return true;
    return false;
  };
  EXPECT_TRUE(shown());
  const int first = c.mainGaussianBack;

  g.step(5);
  EXPECT_TRUE(blurs(g).empty());
  EXPECT_EQ(c.mainGaussianBack, first);

  // One overlay closes as the next opens, with no frame between: the same snapshot.
  c.settingsMenu = 0;
  c.gameState = 0;
  c.specialPopup = 1;
  g.step();
  EXPECT_TRUE(blurs(g).empty());
  EXPECT_EQ(c.mainGaussianBack, first);

  // Closed: freed in the end-of-draw of the first frame without an overlay.
  c.specialPopup = 0;
  g.step();
  EXPECT_EQ(c.mainGaussianBack, -1);
  EXPECT_FALSE(r.surfaceExists(first));

  // A frame later another overlay gets a new snapshot.
  c.purchaseConfirmation = 1;
  g.step();
  EXPECT_EQ(blurs(g).size(), 2u);
  EXPECT_TRUE(r.surfaceExists(c.mainGaussianBack));
  EXPECT_NE(c.mainGaussianBack, first);

  // A dropped picture is made again on the next frame.
  const int second = c.mainGaussianBack;
  r.dropSurfaces();
  EXPECT_FALSE(scr_backdrop_exists(c));
  g.step();
  EXPECT_TRUE(scr_backdrop_exists(c));
  EXPECT_NE(c.mainGaussianBack, second);

  // Nothing is left over at a room end.
  const int last = c.mainGaussianBack;
  g.rt().roomRestart();
  g.step();
  EXPECT_FALSE(r.surfaceExists(last));
}

TEST_F(GameTest, LowQualityBlursWithTheCheapShaderAndNoParameters) {
  Game& g = launch();
  obj_ctrl& c = started(g);
  global.lowQualityMode = 1;
  c.beltUpDisplay = 1;
  g.step();
  auto b = blurs(g);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].shader, g.engine->gfx().shader("shd_gaussian_low_quality"));
  EXPECT_TRUE(b[0].uniforms.empty());
  EXPECT_TRUE(fromTheFrame(g, b[0].sprite));
  EXPECT_EQ(b[0].target, c.mainGaussianBack);
}

TEST_F(GameTest, NoLavaPassUnderTheSnapshot) {
  Game& g = launch();
  obj_ctrl& c = started(g);
  plat::gfx::Renderer& r = g.engine->gfx();
  auto lavaDrawn = [&] {
    for (const DrawCall& d : calls(g, DrawCall::Kind::Surface, plat::gfx::Pass::Gui))
      if (d.sprite == plat::gfx::kApplicationSurface) return true;
    return false;
  };
  // The lava's top half way up the view.
  c.lavaHeight = g.rt().room.height - (c.viewY + c.viewH / 2);
  g.step();
  ASSERT_GT(c.lavaBand().b, 0);
  ASSERT_TRUE(lavaDrawn());
  c.specialPopup = 1;
  g.step();
  ASSERT_GT(c.lavaBand().b, 0);
  EXPECT_FALSE(lavaDrawn());
  // A dropped snapshot is made again before the screen-space pass: still no lava.
  r.dropSurfaces();
  g.step();
  EXPECT_FALSE(lavaDrawn());
  c.specialPopup = 0;
  g.step(2);
  EXPECT_TRUE(lavaDrawn());
}

TEST_F(GameTest, TransitionPictureShowsTheEnteredZoneBlurredAndIsMadeAgainWhenDropped) {
  Game& g = launch();
  obj_ctrl& c = started(g);
  plat::gfx::Renderer& r = g.engine->gfx();
  c.transitionScreen = 1;
  c.transitionStage = 1;
  g.step();
  ASSERT_TRUE(r.surfaceExists(c.transitionScreenSurface));
  EXPECT_EQ(r.surfaceWidth(c.transitionScreenSurface), r.guiWidth());

  // What is drawn into the temporary surface, in order, and then blurred into the picture.
  int temp = -1;
  for (const DrawCall& d : r.calls())
    if (d.kind == DrawCall::Kind::Rect && d.pass == plat::gfx::Pass::EndDraw && d.target != 0) temp = d.target;
  ASSERT_GT(temp, 0);
  std::vector<DrawCall> inTemp;
  for (const DrawCall& d : r.calls())
    if (d.target == temp) inTemp.push_back(d);
  const double H = r.guiHeight();
  const DrawCall* rect = nullptr;
  for (const DrawCall& d : inTemp)
    if (d.kind == DrawCall::Kind::Rect) rect = &d;
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->colours[3], static_cast<unsigned>(skyStopColor(c, 1, 0)));  // bottom edge
  EXPECT_EQ(rect->colours[0], static_cast<unsigned>(skyStopColor(c, 1, 1)));  // top edge
  EXPECT_EQ(spriteNames(g, inTemp),
            (std::vector<std::string>{"spr_winter_mountains", "spr_cloud_2", "spr_cloud_2", "spr_cloud_2",
                                      "spr_cloud_2", "spr_cloud_1", "spr_cloud_1", "spr_cloud_1", "spr_cloud_1",
                                      "spr_winter_tree_left", "spr_winter_tree_right", "spr_winter_ground",
                                      "spr_winter_tree_far_left", "spr_winter_tree_far_right"}));
  for (const DrawCall& d : inTemp)
    if (d.kind == DrawCall::Kind::Sprite && g.engine->assets().sprites()[d.sprite].name == "spr_winter_ground")
      EXPECT_EQ(d.y, H);
  auto b = blurs(g);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].sprite, temp);
  EXPECT_EQ(b[1].target, c.transitionScreenSurface);
  EXPECT_FALSE(r.surfaceExists(temp));

  const int first = c.transitionScreenSurface;
  g.step();
  EXPECT_TRUE(blurs(g).empty());
  r.dropSurfaces();
  g.step();
  EXPECT_TRUE(r.surfaceExists(c.transitionScreenSurface));
  EXPECT_NE(c.transitionScreenSurface, first);
}

TEST_F(GameTest, SceneryLayersAndOrderPerZoneAndLook) {
  Game& g = launch();
  obj_ctrl& c = started(g);
  plat::gfx::Renderer& r = g.engine->gfx();
  const std::vector<std::string> clouds{"spr_cloud_2", "spr_cloud_2", "spr_cloud_2", "spr_cloud_2",
                                        "spr_cloud_1", "spr_cloud_1", "spr_cloud_1", "spr_cloud_1"};
  auto with = [&](std::string first, std::vector<std::string> back) {
    std::vector<std::string> v{std::move(first)};
    v.insert(v.end(), clouds.begin(), clouds.end());
    v.insert(v.end(), back.begin(), back.end());
    return v;
  };
  struct Case {
    int zone, look;
    std::vector<std::string> back, front, frontPrescreen;
  };
  const std::vector<Case> cases{
      {0, 0, with("spr_grassy_hills", {}), {}, {}},
      {0, 1, with("spr_blossom_mountains", {"spr_blossom_back_ground"}), {"spr_blossom_tree", "spr_blossom_pedals"},
       {"spr_blossom_tree", "spr_blossom_pedals", "spr_blossom_grass"}},
      {1, 0, with("spr_winter_mountains", {"spr_winter_tree_left", "spr_winter_tree_right"}),
       {"spr_winter_tree_far_left", "spr_winter_tree_far_right"},
       {"spr_winter_tree_far_left", "spr_winter_tree_far_right"}},
      {2, 0, with("spr_volcano", {}), {}, {}},
      {3, 0, with("spr_desert_dunes", {}), {}, {}},
      {4, 0, with("spr_gem_mountain", {"spr_gem_back_right", "spr_gem_left", "spr_gem_right_front"}), {}, {}},
  };
  for (const Case& k : cases) {
    c.stageStarting = k.look;
    scr_build_zone_table(c, g.rt().room.height, k.look);
    r.clearCalls();
    scr_draw_world_background(k.zone, 5000, -1000, 6000);
    EXPECT_EQ(spriteNames(g, r.calls()), k.back) << "zone " << k.zone << " look " << k.look;
    r.clearCalls();
    scr_draw_world_foreground(k.zone, 0, 6000);
    EXPECT_EQ(spriteNames(g, r.calls()), k.front) << "zone " << k.zone << " look " << k.look;
    r.clearCalls();
    scr_draw_world_foreground(k.zone, 1, 6000);
    EXPECT_EQ(spriteNames(g, r.calls()), k.frontPrescreen) << "zone " << k.zone << " look " << k.look;
  }
}

TEST_F(GameTest, SceneryLayersMoveAtTheirFactorsAndRestOnTheGroundLine) {
  Game& g = launch();
  obj_ctrl& c = started(g);
  plat::gfx::Renderer& r = g.engine->gfx();
  c.stageStarting = 0;
  scr_build_zone_table(c, g.rt().room.height, 0);
  const double groundY = 8000, line = scr_scenery_ground_line(0, groundY);
  auto ys = [&](double bottom, double span) {
    r.clearCalls();
    scr_draw_world_background(0, bottom, span, groundY);
    std::vector<double> out;
    for (const DrawCall& d : r.calls()) out.push_back(d.y);
    return out;
  };
  // At rest (bottom on the ground's origin, no span) the landscape stands on the ground line.
  const auto rest = ys(groundY, 0);
  ASSERT_EQ(rest.size(), 9u);
  EXPECT_EQ(rest[0], line);
  for (std::size_t i = 1; i < rest.size(); ++i) EXPECT_LT(rest[i], line - 500);  // clouds hang above
  // The camera 1000 px higher: bottom 1000 up, span 1000 down; each layer rises f x 1000 less
  // than the camera, so on the screen it moves at f times the camera's movement.
  const auto up = ys(groundY - 1000, 1000);
  const double factors[] = {0.076, 0.10, 0.10, 0.14, 0.14, 0.18, 0.18, 0.25, 0.25};
  for (std::size_t i = 0; i < up.size(); ++i) EXPECT_NEAR(rest[i] - up[i], 1000 * (1 - factors[i]), 1e-9) << i;
}
