// The ghost: rise and fade, the catch window, the catch and a missed window, the drift and
// its sideways searches, and its picture.
#include <cmath>

#include "fixture.h"
#include "world/death.h"
#include "world/ghost.h"

namespace {

class GhostTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    ground();
    me = player(540);
  }
  // A ghost at the player's place; catchable ones have the window to run.
  obj_character_ghost* ghostAtPlayer(bool catchable) {
    auto* g = scr_make_ghost(me->x, me->y, me->beltID, me->clothingID, me->maskID);
    g->canCatch = catchable ? 1 : 0;
    return g;
  }
  obj_square* landedBlock(double x, double y) {
    auto* b = block(x, y);
    b->stickyMode = 1;
    return b;
  }
  obj_character* me = nullptr;
};

TEST_F(GhostTest, DeathGhostRisesThenFadesAndGoes) {
  struct Case {
    double lavaSpeed, rise;
  };
  for (const Case k : {Case{0.5, 5}, Case{8, 8}}) {
    ctrl->lavaSpeed = k.lavaSpeed;
    auto* g = ghostAtPlayer(false);
    const double y0 = g->y;
    frame();
    // The body keeps single-precision positions, so far down the room a step rounds.
    EXPECT_NEAR(g->y, y0 - k.rise, 0.05) << k.lavaSpeed;
    EXPECT_NEAR(phys().position(g->id).y, g->y, 0.05) << "the body follows";
    EXPECT_DOUBLE_EQ(g->image_alpha, 0.75);
    rt().destroy(g);
    frame();
  }

  ctrl->lavaSpeed = 0.5;
  auto* g = ghostAtPlayer(false);
  // Held still while the controller is paused.
  ctrl->gameState = 1;
  const double y0 = g->y;
  frames(3);
  EXPECT_EQ(g->y, y0);
  ctrl->gameState = 0;
  // 400 frames of rise, then 15 of fading.
  int f = 0;
  while (g->gone == 0 && f < 1000) {
    frame();
    ++f;
  }
  EXPECT_EQ(f, 400 - 3) << "the rise's alarm counts on through a pause";
  EXPECT_DOUBLE_EQ(g->image_alpha, 0.7) << "the fade starts in the alarm's frame";
  const int id = g->id;
  int fade = 1;
  while (rt().exists(id) && fade < 100) {
    frame();
    ++fade;
  }
  EXPECT_EQ(fade, 15);
  EXPECT_EQ(ctrl->gameState, 0);
  EXPECT_TRUE(rt().exists(me->id)) << "a death ghost kills nobody";
}

TEST_F(GhostTest, CatchWindowAlphaRunsFromThreeQuartersToAQuarterThenEndsTheRun) {
  auto* g = ghostAtPlayer(true);
  g->ystart = -1e9;  // out of reach for the whole window
  frame();
  EXPECT_EQ(g->alarm[0], obj_character_ghost::kCatchWindow) << "the window replaces the rise";
  EXPECT_DOUBLE_EQ(g->image_alpha, 0.75);
  frames(375);
  EXPECT_NEAR(g->image_alpha, 0.5, 1e-9);
  EXPECT_NEAR(me->image_alpha, 0.5 + 0.5 / 750, 1e-9) << "the player follows a frame behind";
  frames(374);
  EXPECT_EQ(g->gone, 0);
  EXPECT_NEAR(g->image_alpha, 0.25 + 0.5 / 750, 1e-9);
  frame();
  EXPECT_EQ(g->gone, 1);
  // A missed window: the ghost fades in six frames and the character dies for good.
  frames(4);
  EXPECT_EQ(ctrl->gameState, 0);
  frame();
  EXPECT_EQ(ctrl->gameState, 4);
  EXPECT_EQ(analytics.events.size(), 6u);
  EXPECT_EQ(rt().count<obj_character_ghost>(), 0) << "no second ghost from the final death";
  frame();
  EXPECT_FALSE(live(me));
}

TEST_F(GhostTest, CatchNeedsTheRiseAndTheNearness) {
  struct Case {
    int framesBefore;  // frames of rise before the frame that tests
    double offset;     // the player's distance from the ghost in that frame
    bool caught;
  };
  // 5 px a frame: 30 frames reach 150, not more than 150.
  const Case cases[] = {{29, 0, false}, {30, 0, true}, {30, 99, true}, {30, 101, false}};
  for (const Case& k : cases) {
    auto* g = ghostAtPlayer(true);
    g->canMove = 0;
    frames(k.framesBefore);
    // Where the ghost will be after this frame's rise.
    phys().setPosition(me->id, g->x + k.offset, g->y - 5);
    phys().setSpeed(me->id, 0, 0);
    const int sounds = audio().playCount("snd_ghost_catch");
    frame();
    EXPECT_EQ(g->canCatch == 0, k.caught) << k.framesBefore << " " << k.offset;
    EXPECT_EQ(phys().paused(), k.caught);
    EXPECT_EQ(audio().playCount("snd_ghost_catch") - sounds, k.caught ? 1 : 0);
    rt().destroy(g);
    phys().setPaused(false);
    frame();
  }
}

TEST_F(GhostTest, CaughtGhostFreezesThePlayerAndFadesSlowlyBeforeTheWorldResumes) {
  auto* g = ghostAtPlayer(true);
  g->canMove = 0;
  frames(30);
  phys().setPosition(me->id, g->x, g->y - 5);
  frame();
  ASSERT_EQ(g->canCatch, 0);
  EXPECT_EQ(g->unpause, 1);
  EXPECT_EQ(me->image_alpha, 1);
  ctrl->lavaHeight = 0;
  const double alphaAtCatch = g->image_alpha;
  const int id = g->id;
  int f = 0;
  while (rt().exists(id) && f < 400) {
    EXPECT_TRUE(phys().paused()) << f;
    frame();
    ++f;
    if (rt().exists(id)) {
      EXPECT_EQ(me->movementState, 0);
    }
  }
  EXPECT_NEAR(f, alphaAtCatch / 0.005, 1.0);
  EXPECT_GE(f, 50);
  EXPECT_FALSE(phys().paused());
  EXPECT_EQ(me->movementState, 1);
  EXPECT_EQ(ctrl->gameState, 0);
  // The lava eased toward 900 px below the player.
  const double target = H() - me->y - 900;
  EXPECT_NEAR(ctrl->lavaHeight, target, std::abs(target) * 0.01 + 1);
}

TEST_F(GhostTest, AnEndedWindowLeavesAGoneOrDyingCharacterAlone) {
  // The character is already dying (the lava took it this frame): one death, not two.
  auto* g = ghostAtPlayer(true);
  g->updatedTimer = 1;
  g->gone = 1;
  g->image_alpha = 0.03;
  me->hp = -1;
  const int ghostId = g->id;  // the ghost is freed at the end of the frame that removes it
  frame();
  EXPECT_EQ(ctrl->gameState, 4);
  EXPECT_EQ(analytics.events.size(), 6u);
  EXPECT_FALSE(rt().exists(ghostId));
  frame();
  EXPECT_FALSE(live(me));

  // No character at all when the window runs out: nothing happens.
  analytics.events.clear();
  ctrl->gameState = 0;
  g = scr_make_ghost(540, H() - 3000, -1, -1, -1);
  g->canCatch = 1;
  g->alarm[0] = 1;
  frames(20);
  EXPECT_EQ(rt().count<obj_character_ghost>(), 0);
  EXPECT_EQ(ctrl->gameState, 0);
  EXPECT_TRUE(analytics.events.empty());
}

TEST_F(GhostTest, DriftHeadsForItsSpotAndSteersAroundBlocksTowardThePlayer) {
  auto* g = ghostAtPlayer(true);
  g->phyGotoX = 800;
  frame();
  EXPECT_NEAR(g->x, 540 + (800 - 540) * 0.025, 0.05);

  // A block over the spot: the search goes to the player's side first.
  const double y = g->y;
  landedBlock(800, y - 5);
  frame();
  // The player is left of the ghost: the left search, clear of the block's edge (675) by the
  // ghost's half width.
  EXPECT_LE(g->phyGotoX, 800 - 125 - 48);
  EXPECT_GT(g->phyGotoX, 800 - 125 - 48 - 10);
}

TEST_F(GhostTest, SidewaysSearchesStepFivePixelsAndGiveUpAtTheEdges) {
  auto* g = scr_make_ghost(540, H() - 6000, -1, -1, -1);
  landedBlock(540, g->y);
  landedBlock(1080 - 60, g->y);
  frame();
  g->moveTo(540, H() - 6000);
  struct Case {
    double start;
    bool right;
    double minX, maxX;  // where phyGotoX + adderX lands; adderX 0 for a search that gave up
  };
  const Case cases[] = {
      {540, true, 540 + 125 + 48, 540 + 125 + 48 + 6},
      {540, false, 540 - 125 - 48 - 6, 540 - 125 - 48},
      {1000, true, 1000, 1000},  // blocked up to the right edge: gives up
  };
  for (const Case& k : cases) {
    g->phyGotoX = k.start;
    g->adderX = 0;
    if (k.right) {
      scr_correct_right(*g);
    } else {
      scr_correct_left(*g);
    }
    EXPECT_GE(g->phyGotoX + g->adderX, k.minX) << k.start << k.right;
    EXPECT_LE(g->phyGotoX + g->adderX, k.maxX) << k.start << k.right;
    EXPECT_EQ(std::fmod(g->adderX, 5.0), 0);
  }
}

TEST_F(GhostTest, PictureIsComposedOnceThenDrawnThroughTheGhostShaderWithItsBurst) {
  // A window half the layout's size: the picture, only ever shown, has half its pixels a side.
  gfx().setResolutionScale(0.5);
  auto* g = ghostAtPlayer(false);
  frame();
  ASSERT_TRUE(gfx().surfaceExists(g->surfaceGhost));
  EXPECT_EQ(gfx().surfaceWidth(g->surfaceGhost), gfx().spriteWidth(gfx().sprite("spr_ghost")) + 75);
  EXPECT_EQ(gfx().surfaceHeight(g->surfaceGhost), gfx().spriteHeight(gfx().sprite("spr_ghost")) + 75);
  EXPECT_DOUBLE_EQ(gfx().surfaceScale(g->surfaceGhost), 0.5);
  auto drawnGhost = [&] {
    int n = 0;
    for (const auto& c : calls(plat::gfx::DrawCall::Kind::Surface))
      if (c.sprite == g->surfaceGhost) {
        EXPECT_EQ(c.shader, gfx().shader("shd_ghost"));
        EXPECT_FLOAT_EQ(c.uniforms.at("Time").at(0), static_cast<float>(g->tempTicker));
        EXPECT_FLOAT_EQ(c.uniforms.at("Alpha").at(0), static_cast<float>(g->image_alpha));
        ++n;
      }
    return n;
  };
  EXPECT_EQ(drawnGhost(), 0) << "nothing but the picture in the frame it is made";
  frame();
  EXPECT_EQ(drawnGhost(), 1);
  frame();
  EXPECT_EQ(gfx().particles().count(g->partSystem), 45);

  // A dropped canvas is made again, with another burst.
  gfx().dropSurfaces();
  frame();
  EXPECT_TRUE(gfx().surfaceExists(g->surfaceGhost));
  EXPECT_EQ(g->alarm[1], 1);
  frame();
  EXPECT_GT(gfx().particles().count(g->partSystem), 45);
}

TEST_F(GhostTest, TheTutorialSpiritHasNoBurst) {
  auto* g = ghostAtPlayer(false);
  g->noBlast = 1;
  frames(4);
  EXPECT_EQ(gfx().particles().count(g->partSystem), 0);
}

}  // namespace
