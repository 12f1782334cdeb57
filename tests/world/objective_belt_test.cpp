// The zone's goal beam: its set-up and look per zone, the belt's drop and bob, the beam's
// fades, the trigger window, the flight and every outcome.
#include <cmath>

#include "controller/kinds_used.h"
#include "fixture.h"
#include "platform/gfx/particles.h"
#include "profile/outfits.h"
#include "profile/save_map.h"
#include "world/ghost.h"
#include "world/objective_belt.h"

namespace {

// A guide that stays until the test removes it, and leaves no spirit behind.
class StayingGuide : public obj_character_tutorial {
 public:
  void onAlarm(int) override {}
  void onDestroy() override {}
};

class GoalTest : public WorldTest {
 protected:
  // A goal as the spawner makes it: on a 250 px block whose top edge is `top`.
  obj_objective_belt* goal(double x, double top, int belt, double width = 1, int function = 1) {
    // The goal sits 25 px above the block edge while callingY holds the edge itself: for top =
    // 1000 it is created at y 975. The fields below are filled in after create, which works
    // because the set-up that reads them runs in the first frame, not on creation.
    auto* b = rt().create<obj_objective_belt>(x, top - 25, -5);
    b->function = function;
    b->callingY = top;
    b->beltSprite = belt;
    b->widthSet = width;
    if (function == 2) b->waitGodray = 1;
    return b;
  }
  // A character held still at (x, y): the physics world is paused so only the goal moves it.
  obj_character* standAt(double x, double y) {
    // The character is made first, then the world is paused and the body moved, so gravity cannot
    // shift it between placing and testing. The pause outlives this call; a test that needs
    // physics to run again must lift it itself.
    obj_character* c = player(x);
    phys().setPaused(true);
    place(*c, x, y);
    return c;
  }
  void place(obj_character& c, double x, double y) { phys().setPosition(c.id, x, y); }
  // Ownership is a 1 stored under the belt's key in the game file. It must be written before the
  // goal's first frame, since the set-up reads it there to choose the sprite.
  void own(int belt) { scr_ds_replace_file(ds::kGameFile, ds::beltKey(belt), 1); }
  // A running total for the whole test, so a loop with several goals has to compare it with the
  // count taken before.
  int ends() { return audio().playCount("snd_end_zone"); }
  std::vector<plat::gfx::DrawCall> spriteCalls(const std::string& name) {
    std::vector<plat::gfx::DrawCall> out;
    // The calls searched are those of the latest frame: after hundreds of frames a belt is still
    // expected exactly once.
    const int s = assets().sprite(name);
    for (const auto& c : calls(plat::gfx::DrawCall::Kind::Sprite))
      if (c.sprite == s) out.push_back(c);
    return out;
  }
  // Frames until the goal is gone (at most n); the number run.
  int untilGone(int id, int n) {
    // Takes the id because the pointer is no use once the goal has gone. A goal that outlasts the
    // limit returns n, so callers pass a limit well above the count they expect.
    int i = 0;
    while (i < n && rt().exists(id)) {
      frame();
      ++i;
    }
    return i;
  }
  double top() const { return groundEdge() - 1000; }
};

TEST_F(GoalTest, SetUpTakesTheZonesLookAndTheBeltByOwnership) {
  struct Case {
    int zone;
    const char* beam;
    plat::gfx::Colour tint;
    int kinds, period;
  };
  // Zone 4 expects the same beam, tint, kinds and period as zone 0. Zone 1 stands apart with a
  // single particle kind emitted every 5 frames instead of 30.
  const Case cases[] = {
      {0, "spr_god_ray_first", plat::gfx::makeColour(102, 254, 255), 3, 30},
      {1, "spr_god_ray_winter", plat::gfx::makeColour(102, 254, 255), 1, 5},
      {2, "spr_god_ray_magma", plat::gfx::makeColour(207, 218, 111), 7, 30},
      {3, "spr_god_ray_desert", plat::gfx::makeColour(254, 155, 216), 8, 30},
      {4, "spr_god_ray_first", plat::gfx::makeColour(102, 254, 255), 3, 30},
  };
  for (const Case& k : cases) {
    for (bool owned : {false, true}) {
      ctrl->stageNumberOn = k.zone;
      const int belt = ctrl->stageBelt[k.zone];
      if (owned) own(belt);
      auto* b = goal(400, top(), belt, 1.5);
      EXPECT_EQ(b->depth, 5);
      EXPECT_EQ(b->beltY, -1);
      frame();  // the set-up, the first emission and the first drop step of 5 %
      ASSERT_TRUE(b->setUp());
      // The set-up replaces the -1 from creation with -4000, and the drop step of the same frame
      // takes 5 % off, which leaves -3800.
      EXPECT_EQ(b->beltY, -4000 * 0.95) << k.zone;
      // The full period shows that the alarm was rearmed by the first emission within this same
      // frame.
      EXPECT_EQ(b->alarm[1], k.period) << k.zone;
      EXPECT_EQ(b->temDrawX, 400);
      EXPECT_EQ(b->temDrawY, top() + 28);
      EXPECT_EQ(static_cast<plat::gfx::Colour>(b->godrayColor), k.tint) << k.zone;
      EXPECT_EQ(b->partTypeCount, k.kinds) << k.zone;
      for (int t = 0; t < k.kinds; ++t) {
        const auto* type = gfx().particles().type(b->partTypes[static_cast<std::size_t>(t)]);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->sprite, assets().sprite(scr_goal_particle_picture(k.zone, t))) << k.zone << " " << t;
        // Without this bound, a picture name that resolves to a negative index on both sides would
        // still satisfy the equality above.
        EXPECT_GE(type->sprite, 0) << scr_goal_particle_picture(k.zone, t);
        EXPECT_EQ(type->dirMin, 90);
        EXPECT_EQ(type->speedMin, 5);
        EXPECT_EQ(type->speedMax, 10);
      }
      // The field changes meaning here: the goal is given a belt number, and the set-up overwrites
      // it with a sprite index, or with -1 when the belt is owned. That -1 is what keeps the belt
      // from being drawn below.
      EXPECT_EQ(b->beltSprite, owned ? -1 : scr_return_belt(belt)) << k.zone;

      // The beam, its two side rays and the belt (when not owned) in the end-of-draw pass.
      const auto beam = spriteCalls(k.beam);
      ASSERT_EQ(beam.size(), 1u) << k.zone;
      EXPECT_EQ(beam[0].pass, plat::gfx::Pass::EndDraw);
      EXPECT_EQ(beam[0].x, 400);
      EXPECT_EQ(beam[0].y, top() + 28);
      // The width setting stretches the beam sideways only; its height scale stays 1.
      EXPECT_EQ(beam[0].xscale, 1.5);
      EXPECT_EQ(beam[0].yscale, 1);
      EXPECT_NEAR(beam[0].alpha, b->godrayAlpha, 1e-12);
      const auto rays = spriteCalls("spr_godrays");
      ASSERT_EQ(rays.size(), 2u);
      // The side rays swing by up to 15 degrees in mirror image. With the sine at 1 they stand at
      // 60 and -60, with it at 0 at 45 and -45.
      const double s = 15 * std::sin(b->sinGods);
      EXPECT_NEAR(rays[0].angle, 45 + s, 1e-9);
      EXPECT_NEAR(rays[1].angle, -45 - s, 1e-9);
      for (const auto& r : rays) {
        EXPECT_EQ(r.colour, k.tint);
        EXPECT_EQ(r.xscale, 0.25);
        // A side ray has a quarter of the beam's alpha: after this first frame the beam is at
        // 0.005 and a ray at 0.00125.
        EXPECT_NEAR(r.alpha, b->godrayAlpha * 0.25, 1e-12);
      }
      EXPECT_EQ(spriteCalls(std::string("spr_belt_") + std::to_string(belt)).size(), owned ? 0u : 1u);
      rt().destroy(b);
      // The save is shared by the cases, so the key is erased again; otherwise a later case with
      // this belt would start as owned.
      DsMap m;
      m.erase(ds::beltKey(belt));
      m.save();
    }
  }
}

TEST_F(GoalTest, ParticlesRiseFromTheFootOfTheBeamWithinItsWidth) {
  auto* b = goal(540, top(), 1, 2);
  // At zone 0's period of 30 frames this gives about 13 emissions, enough for the count checked
  // below.
  frames(400);
  const auto* sys = gfx().particles().system(b->partSystem);
  ASSERT_NE(sys, nullptr);
  ASSERT_GT(sys->particles.size(), 5u);
  // Half a 250 px block times the width, less a 35 px margin: 125 * 2 - 35 = 215, so around 540
  // the particles must lie between 325 and 755.
  const double half = 125 * 2 - 35;
  for (const auto& p : sys->particles) {
    EXPECT_NEAR(p.dir, 90, 1e-9);
    // Room y grows downward, so a smaller y means the particle is already above the foot of the
    // beam.
    EXPECT_LT(p.y, top() + 28);
    EXPECT_GE(p.x, 540 - half - 1e-9);
    EXPECT_LE(p.x, 540 + half + 1e-9);
  }
}

TEST_F(GoalTest, BeltDropsInThenBobsAndTheBeamFadesIn) {
  auto* b = goal(540, top(), 1);
  int drop = 0;
  // The cap turns a belt that does not land into a failed count instead of an endless loop.
  while (b->beltPart == 0 && drop < 500) {
    frame();
    ++drop;
  }
  EXPECT_EQ(drop, 110);  // from the set-up's frame
  // Taking 5 % off each frame does not reach zero by itself: 4000 * 0.95^110 is still about 14 px.
  // The exact 0 shows that the drop ends with a snap into place before the bob begins.
  EXPECT_EQ(b->beltY, 0);
  // Both extremes may start at 0 because that is where the belt is when the bob begins. The 80
  // frames are long enough to meet the highest and the lowest point.
  double lo = 0, hi = 0;
  for (int i = 0; i < 80; ++i) {
    frame();
    lo = std::min(lo, b->beltY);
    hi = std::max(hi, b->beltY);
  }
  EXPECT_NEAR(lo, -24, 2);
  EXPECT_NEAR(hi, 26, 2);
  // 0.005 a frame from the first update, held at 1.
  EXPECT_NEAR(b->godrayAlpha, 0.005 * 190, 1e-9);
  // The 110 frames of drop and 80 of bob brought the alpha to 0.95. These 20 would take it to 1.05
  // if nothing held it; the checks allow one step of 0.005 past 1.
  frames(20);
  EXPECT_NEAR(b->godrayAlpha, 1, 0.005);
  EXPECT_LE(b->godrayAlpha, 1.005);
  // The belt is drawn at half scale, centred over the goal and moved by its bob.
  const auto belt = spriteCalls("spr_belt_1");
  ASSERT_EQ(belt.size(), 1u);
  EXPECT_EQ(belt[0].xscale, 0.5);
  // The belt is drawn from its top left corner at half scale, so its centre lies a quarter of the
  // picture's size further on. A picture 400 px wide would be drawn at x 440 to be centred on 540.
  const double w = gfx().spriteWidth(belt[0].sprite), h = gfx().spriteHeight(belt[0].sprite);
  EXPECT_NEAR(belt[0].x + w / 4, 540, 1e-9);
  EXPECT_NEAR(belt[0].y + h / 4, b->y + b->beltY - 100, 1e-9);
}

TEST_F(GoalTest, TutorialBeamStaysDarkWhileAGuideExists) {
  auto* guide = rt().create<StayingGuide>(0, 0, 0);
  auto* b = goal(540, top(), 2, 1, 2);
  auto* z = goal(300, top(), 1);  // a zone goal waits for nobody
  frames(50);
  EXPECT_EQ(b->godrayAlpha, 0);
  EXPECT_NEAR(z->godrayAlpha, 0.25, 1e-9);
  rt().destroy(guide);
  // The fade starts from nothing once the guide has gone and does not catch up on the 50 dark
  // frames: 10 * 0.005 = 0.05.
  frames(10);
  EXPECT_NEAR(b->godrayAlpha, 0.05, 1e-9);
}

TEST_F(GoalTest, TriggerWindowIsStrictAndNeedsTheCentreAboveTheLine) {
  struct Case {
    double width, dx, dy;
    bool fires;
  };
  // The half-width of the window is 150 px times the width setting, with the edge excluded: 149
  // fires and 150 does not, and at width 2 299 fires and 300 does not. Upward, a character 2000 px
  // above the line still counts.
  const Case cases[] = {
      {1, -150, -1, false}, {1, -149, -1, true}, {1, 149, -1, true}, {1, 150, -1, false},
      {1, 0, 0, false},     {1, 0, -1, true},    {1, 0, 5, false},   {1, 0, -2000, true},
      {2, -299, -1, true},  {2, 300, -1, false},
  };
  ground();
  for (const Case& k : cases) {
    obj_character* p = standAt(540 + k.dx, top() + k.dy);
    auto* b = goal(540, top(), 1, k.width);
    const int before = ends();
    frame();
    EXPECT_EQ(b->gone == 1, k.fires) << k.width << " " << k.dx << " " << k.dy;
    EXPECT_EQ(ends() - before, k.fires ? 1 : 0);
    // Both are removed so that the next case meets one goal and one character, neither of them
    // marked by this catch.
    rt().destroy(b);
    rt().destroy(p);
    frame();
  }
}

TEST_F(GoalTest, NoTriggerBeforeTheSetUpWithAGuideOrOnceGone) {
  ground();
  obj_character* p = standAt(540, top() - 100);
  auto* b = goal(540, top(), 1);
  // The spawner's frame: the goal's update runs before its set-up.
  b->onUpdate();
  EXPECT_EQ(b->gone, 0);
  EXPECT_EQ(b->transition, 0);

  // This is a function 1 goal, whose beam does not wait for a guide, yet its trigger does.
  auto* guide = rt().create<StayingGuide>(0, 0, 0);
  frames(3);
  EXPECT_EQ(b->gone, 0);
  rt().destroy(guide);
  frame();
  EXPECT_EQ(b->gone, 1);
  EXPECT_EQ(ends(), 1);
  // The character is still in the window; gone acts as a latch, so the catch and its sound are not
  // repeated.
  frames(3);
  EXPECT_EQ(ends(), 1);
  (void)p;
}

TEST_F(GoalTest, FlightCarriesTheCharacterUpThenStartsTheCeremonyWithATransition) {
  ground();
  obj_character* p = standAt(560, top() - 100);
  // The alarm and the alpha get unusual values so that their resets, at the end of the flight and
  // at the catch, can be seen.
  p->alarm[3] = 50;
  p->image_alpha = 0.4;
  auto* b = goal(540, top(), 1);
  // The id is read first, and the lambda then runs the first frame before reading partSystem,
  // because the particle system is made by the set-up. Both values are kept since the goal is gone
  // when they are checked.
  const int id = b->id, sys = [&] {
    frame();
    return b->partSystem;
  }();
  ASSERT_EQ(b->transition, 1);  // caught in the set-up's frame
  EXPECT_EQ(p->image_alpha, 1);
  const double y0 = p->y, pull = b->setDrawX;
  const double w = gfx().spriteWidth(scr_return_belt(1));
  EXPECT_NEAR(pull, 540 + w / 4 - 147, 1e-9);
  frame();
  // Each frame covers 40 % of the remaining way to the pull point: from 560 toward a point at 500
  // the first step would end at 536.
  EXPECT_NEAR(p->x, 560 + (pull - 560) * 0.4, 1e-9);
  EXPECT_EQ(p->movementState, 0);
  EXPECT_NEAR(phys().rotation(p->id), 5, 1e-3);
  // With the frame above this makes 40. The rise per frame goes 5, 10, up to 200 px, and 5 * 820 =
  // 4100 px in total.
  frames(39);
  EXPECT_NEAR(p->y, y0 - 5 * (40 * 41 / 2), 1e-6);  // 40 frames of a speed rising by 5
  EXPECT_TRUE(rt().exists(id));
  EXPECT_EQ(ctrl->beltUpDisplay, 0);
  frame();  // the 41st
  EXPECT_FALSE(rt().exists(id));
  EXPECT_FALSE(gfx().particles().systemExists(sys));
  EXPECT_EQ(ctrl->beltUpDisplay, 1);
  // With a belt still to be awarded, the transition is only noted for after the ceremony, so
  // transitionScreen stays 0.
  EXPECT_EQ(ctrl->beltUpTransition, 1);
  EXPECT_EQ(ctrl->gameState, 1);
  EXPECT_EQ(ctrl->transitionScreen, 0);
  EXPECT_EQ(p->movementState, 1);
  EXPECT_EQ(p->readyCheck, 0);
  EXPECT_EQ(p->jetpack, 0);
  EXPECT_EQ(p->alarm[3], -1);
  EXPECT_EQ(p->x, W() / 2);
  EXPECT_EQ(p->y, ctrl->stageHeightConverted[0] - 800);
  // The pause from standAt is lifted so that the check after the next frame can only pass if the
  // alarm paused the world again.
  phys().setPaused(false);
  frame();  // the character's alarm 2
  EXPECT_TRUE(phys().paused());
}

TEST_F(GoalTest, OwnedBeltLeadsStraightIntoTheTransitionOfEveryZone) {
  const char* ranges[] = {"200-500", "500-1100", "1100-2000", "2000-3500"};
  ground();
  // Zone 4 is left out because each round looks up the name and colour of zone z + 1.
  for (int z = 0; z < 4; ++z) {
    ctrl->stageNumberOn = z;
    // The previous round left this at 1, which would make the check below pass without a new
    // transition.
    ctrl->transitionScreen = 0;
    own(ctrl->stageBelt[z]);
    obj_character* p = standAt(540, top() - 100);
    auto* b = goal(540, top(), ctrl->stageBelt[z]);
    const int id = b->id;
    EXPECT_EQ(untilGone(id, 100), 42) << z;  // the catch, then 41 frames of flight
    EXPECT_EQ(ctrl->beltUpDisplay, 0);
    EXPECT_EQ(ctrl->transitionScreen, 1);
    EXPECT_EQ(ctrl->transitionStage, z + 1);
    EXPECT_EQ(ctrl->transitionName, ctrl->stageName[z + 1]);
    EXPECT_EQ(ctrl->transitionColor, ctrl->stageColorText[z + 1]);
    EXPECT_EQ(ctrl->transitionRange, ranges[z]);
    EXPECT_EQ(p->y, ctrl->stageHeightConverted[z] - 800);
    rt().destroy(p);
    frame();
  }
}

TEST_F(GoalTest, LastZonesBeltEndsTheGoalWithoutATransitionAndTheClimbGoesOn) {
  ground();
  ctrl->stageNumberOn = 4;
  ctrl->levelDisplay = 9;
  obj_character* p = standAt(540, top() - 100);
  ctrl->levelDisplay = 9;  // the character's creation set its own
  auto* b = goal(540, top(), ctrl->stageBelt[4]);
  // One frame of fade-in would leave the alpha near 0.005; the 20 frames of fade-out counted below
  // need a beam at full strength.
  b->godrayAlpha = 1;  // as after its fade-in
  const int id = b->id;
  frame();
  EXPECT_EQ(b->gone, 1);
  EXPECT_EQ(b->transition, 0);
  EXPECT_TRUE(phys().paused());
  // The catch sets the last zone's height to 0. The test of the same zone with an owned belt
  // checks that the height stays as it was when nothing triggers.
  EXPECT_EQ(ctrl->stageHeightConverted[4], 0);
  EXPECT_EQ(ctrl->beltUpDisplay, 1);
  EXPECT_EQ(ctrl->beltUpTransition, 0);
  EXPECT_EQ(ctrl->gameState, 1);
  int zoneEvents = 0;
  for (const auto& e : analytics.events)
    if (e.category == "NewZone") {
      ++zoneEvents;
      EXPECT_EQ(e.action, "ZoneLevel");
      EXPECT_EQ(e.label, "4");
      EXPECT_EQ(e.value, 9);
    }
  EXPECT_EQ(zoneEvents, 1);
  // The beam fades over 20 frames; the character stays where it is, save its x.
  const double y = p->y;
  EXPECT_EQ(untilGone(id, 100), 20);
  EXPECT_EQ(ctrl->transitionScreen, 0);
  EXPECT_EQ(p->x, W() / 2);
  EXPECT_EQ(p->y, y);
  // The character's alarm 2 is due on its next frame; in the flight test that alarm is what pauses
  // the world.
  EXPECT_EQ(p->alarm[2], 1);
  EXPECT_EQ(ctrl->beltUpDisplay, 1);
}

TEST_F(GoalTest, LastZoneGoalWithoutABeltNeverTriggers) {
  ground();
  ctrl->stageNumberOn = 4;
  own(ctrl->stageBelt[4]);
  standAt(540, top() - 100);
  // Read before the goal runs, because a catch in this zone would overwrite it with 0.
  const double zoneTop = ctrl->stageHeightConverted[4];
  auto* b = goal(540, top(), ctrl->stageBelt[4]);
  frames(5);
  EXPECT_EQ(b->gone, 0);
  EXPECT_EQ(b->transition, 0);
  EXPECT_EQ(ctrl->stageHeightConverted[4], zoneTop);
  EXPECT_EQ(ends(), 0);
}

TEST_F(GoalTest, TutorialGoalCompletesTheTutorialAndGrantsItsXpOnlyTheFirstTime) {
  audio().loadGroup(plat::audio::kMusicGroup);
  ground();
  // Both rounds share one save. The first finds the tutorial unfinished and grants 88 XP; the
  // second finds it complete and must grant 0, while everything else happens again.
  for (int round = 0; round < 2; ++round) {
    global.gameAudio = audio().play("mus_tutorial", 100, true);
    // A copy is needed because the goal later puts the stage music's handle into global.gameAudio.
    const int tutorialMusic = global.gameAudio;
    ctrl->gameState = 6;
    ctrl->beltUpDisplay = 0;
    obj_character* p = standAt(540, top() - 100);
    const double xp = scr_ds_check_file(ds::kGameFile, ds::kXp, 0);
    auto* b = goal(540, top(), 2, 1, 2);
    b->godrayAlpha = 1;  // as after its fade-in
    const int id = b->id;
    frame();
    ASSERT_EQ(b->gone, 1) << round;
    EXPECT_EQ(b->transition, 0);
    EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::kTutorialComplete, 0), 1);
    EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::kXp, 0), xp + (round == 0 ? 88 : 0)) << round;
    EXPECT_EQ(ctrl->beltUpDisplay, 1);
    EXPECT_EQ(ctrl->beltUpIDNext, 2);
    EXPECT_EQ(ctrl->beltUpText, "Blue Belt");
    EXPECT_EQ(ctrl->gameState, 1);
    EXPECT_TRUE(phys().paused());

    // The three big blocks, the last of them the controller's last block.
    const double half = gfx().spriteWidth(assets().sprite("spr_square_big")) / 2.0;
    // Each block is 300 px further right and 1000 px higher than the one before. Taking off half
    // the picture's width sets the last one flush with the room's right edge.
    const double spots[3][2] = {{W() - half - 600, H() - 6500}, {W() - half - 300, H() - 7500}, {W() - half, H() - 8500}};
    std::vector<obj_square*> made;
    for (obj_square* s : rt().all<obj_square>())
      if (s->speedSet == 20) made.push_back(s);
    ASSERT_EQ(made.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(made[i]->x, spots[i][0]);
      EXPECT_EQ(made[i]->y, spots[i][1]);
      EXPECT_EQ(made[i]->sprite_index, assets().sprite("spr_square_big"));
    }
    EXPECT_EQ(ctrl->lastBlock, made[2]->id);

    // The tutorial's music fades out with the beam; the stage music rises in its place.
    frames(10);
    // The catch frame and these 10 make 11 steps of a 60-frame fade, so the gain is about 0.82.
    EXPECT_NEAR(audio().gain(tutorialMusic), 1 - 11.0 / 60, 0.02);
    EXPECT_EQ(untilGone(id, 100), 10);
    EXPECT_FALSE(audio().isPlaying(tutorialMusic));
    EXPECT_EQ(audio().playingHandle("mus_stage_1"), global.gameAudio);
    frames(30);
    EXPECT_NEAR(audio().gain(global.gameAudio), 0.5, 0.03);
    EXPECT_EQ(p->x, W() / 2);
    // The next round again expects exactly three blocks with speedSet 20, so these must go first.
    for (obj_square* s : made) rt().destroy(s);
    rt().destroy(p);
    audio().stop(global.gameAudio);
    frame();
  }
}

TEST_F(GoalTest, WaitingCatchableGhostVanishesWithoutEndingTheRun) {
  ground();
  obj_character* p = standAt(540, top() - 100);
  p->image_alpha = 0.3;
  auto* g = scr_make_ghost(200, top() - 500, 0, 0, -1);
  g->canCatch = 1;
  goal(540, top(), 1);
  frame();
  EXPECT_EQ(rt().count<obj_character_ghost>(), 0);
  EXPECT_EQ(p->image_alpha, 1);
  // A long run after the ghost has vanished: a delayed death would show as a missing character or
  // lost hp.
  frames(1000);
  ASSERT_EQ(rt().count<obj_character>(), 1);
  EXPECT_EQ(rt().first<obj_character>()->hp, p->maxHp);
}

TEST_F(GoalTest, RoomEndReleasesTheParticles) {
  auto* b = goal(540, top(), 1);
  frames(40);
  const int sys = b->partSystem;
  // The list is copied before the room end, so the ids can be checked whatever the handler does to
  // the goal's own list.
  const auto types = b->partTypes;
  ASSERT_TRUE(gfx().particles().systemExists(sys));
  // The handler is called directly, so the release is tested without a room change that might free
  // the particles by other means.
  b->onRoomEnd();
  EXPECT_FALSE(gfx().particles().systemExists(sys));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(gfx().particles().typeExists(types[static_cast<std::size_t>(i)]));
}

}  // namespace
