// The tutorial guide: its creation, wake-up, the eleven parts, block drops, end zones, copies,
// checkpoints, the speech box and rays, the spirit and the guarded writes to the player.
#include <cmath>

#include "support/wait.h"
#include "tutorial/obj_character_tutorial.h"
#include "tutorial/track_rows.h"
#include "tutorial/tracks.h"
#include "world/death.h"
#include "world/fixture.h"
#include "world/ghost.h"
#include "world/world_common.h"

namespace {

using Kind = plat::gfx::DrawCall::Kind;

class GuideTest : public WorldTest {
 protected:
  // A ground of the blossom (1) or grassy (0) look, a player standing on it and a guide with
  // its body, the controller in the guided state.
  // Until the test says otherwise nothing wakes the guide (the controller plays state 0).
  void SetUpWorld(int starting = 1) {
    for (auto* i : rt().all<plat::Instance>())
      if (i != ctrl) rt().destroy(i);
    frame();
    phys().setPaused(false);
    ctrl->gameState = 0;
    ctrl->cameraState = 0;
    scr_build_zone_table(*ctrl, H(), starting);
    ground();
    frame();
    p = player(900);
    guide = rt().create<obj_character_tutorial>(540, H() - 400, 8);
    frames(2);
    ctrl->gameState = 6;
  }
  obj_character_tutorial* make(int ghost, int part) {
    auto* t = rt().create<obj_character_tutorial>(540, H() - 400, -4);
    t->tutorialGhost = ghost;
    t->tutorialPart = part;
    return t;
  }
  double A() const { return tutorial::anchor(); }
  // The guide's part step alone, with the world held still.
  void step(obj_character_tutorial& t, int n = 1) {
    for (int i = 0; i < n; ++i) t.partStep(*ctrl);
  }
  int bigW() { return gfx().spriteWidth(assets().sprite("spr_square_big")); }
  int smallW() { return gfx().spriteWidth(assets().sprite("spr_square")); }
  std::vector<obj_square*> falling() {
    std::vector<obj_square*> out;
    for (auto* s : rt().all<obj_square>())
      if (s->stickyMode == 0) out.push_back(s);
    return out;
  }
  obj_character* p = nullptr;
  obj_character_tutorial* guide = nullptr;
};

TEST_F(GuideTest, CreationFieldsAndTheThreeRoles) {
  SetUpWorld();
  EXPECT_EQ(guide->depth, -4);  // the run start asks for 8; the guide draws under the player
  EXPECT_EQ(guide->beltID, 2);
  EXPECT_EQ(guide->maskID, -1);
  EXPECT_EQ(guide->clothingID, 1);
  EXPECT_EQ(guide->tutorialActive, 0);
  EXPECT_EQ(guide->tutorialPart, 0);
  EXPECT_EQ(guide->tutorialGhost, 0);
  EXPECT_EQ(guide->scriptOneLength, -1);
  EXPECT_EQ(guide->recoverY, -1);
  EXPECT_EQ(guide->godrayColor, plat::gfx::makeColour(111, 229, 130));
  EXPECT_TRUE(guide->bodyMade());
  EXPECT_TRUE(guide->isGuide());
  obj_character_tutorial* copy = make(1, 5);
  obj_character_tutorial* spirit = make(1, 10);
  EXPECT_TRUE(copy->isCopy() && !copy->isSpirit());
  EXPECT_TRUE(spirit->isSpirit() && !spirit->isCopy());
  EXPECT_EQ(scr_tutorial_guide(), guide);
}

TEST_F(GuideTest, ThePlayersTouchWakesEveryTutorialInstance) {
  SetUpWorld();
  guide->tutorialPart = 2;  // a copy lives only in its guide's part
  obj_character_tutorial* copy = make(1, 2);
  obj_character_tutorial* spirit = make(1, 10);
  for (int state : {0, 6}) {
    ctrl->gameState = state;
    frames(3);  // the player stands on the ground
    for (auto* t : {guide, copy, spirit}) EXPECT_EQ(t->tutorialActive, state == 6 ? 1 : 0) << state;
  }
}

TEST_F(GuideTest, NothingHappensInTheTitleTheRunStartZoomOrWithoutABody) {
  SetUpWorld();
  guide->tutorialActive = 1;
  guide->totalString = 1;
  struct Case {
    const char* what;
    int gameState, cameraState;
  } cases[] = {{"title", 3, 0}, {"zoom", 6, 5}};
  for (const Case& k : cases) {
    ctrl->gameState = k.gameState;
    ctrl->cameraState = k.cameraState;
    const double frameBefore = guide->animationFrame, boxBefore = guide->alphaBox;
    guide->onUpdate();
    EXPECT_EQ(guide->tutorialPart, 0) << k.what;
    EXPECT_EQ(guide->alphaBox, boxBefore) << k.what;
    EXPECT_EQ(guide->animationFrame, frameBefore) << k.what;
  }
  ctrl->gameState = 6;
  ctrl->cameraState = 0;
  auto* fresh = rt().create<obj_character_tutorial>(540, H() - 400, -4);  // no body yet
  fresh->tutorialActive = 1;
  fresh->onUpdate();
  EXPECT_EQ(fresh->tutorialPart, 0);
  guide->onUpdate();
  EXPECT_EQ(guide->tutorialPart, 1);
}

TEST_F(GuideTest, TheBaseUpdateRunsTwiceAFrame) {
  SetUpWorld();
  phys().setPaused(true);
  guide->animationName = "animation";
  guide->animationFrame = 0;
  guide->onUpdate();
  EXPECT_EQ(guide->animationFrame, 6);  // the idle animation's 3 frames, twice
}

TEST_F(GuideTest, PartsTable) {
  SetUpWorld();
  phys().setPaused(true);
  guide->tutorialActive = 1;
  struct Case {
    int part, stepBefore, n;  // start in `part` at counter `stepBefore`, run n part steps
    int part2, step2, gameState, cameraState, text;
  } cases[] = {
      {0, 0, 1, 1, 0, 6, 6, 1},      {1, 0, 240, 1, 240, 6, 6, 1},  {1, 240, 1, 2, 0, 6, 7, 0},
      {3, 0, 1, 4, 0, 6, 6, 2},      {4, 0, 180, 4, 180, 6, 6, 2},  {4, 180, 1, 4, 181, 6, 7, 0},
      {4, 215, 1, 5, 0, 5, 7, 0},    {6, 0, 1, 7, 0, 6, 6, 3},      {7, 0, 180, 7, 180, 6, 6, 3},
      {7, 180, 1, 7, 181, 6, 7, 0},  {7, 215, 1, 8, 0, 5, 7, 0},    {9, 0, 69, 9, 69, 6, 6, 4},
      {9, 69, 1, 9, 70, 6, 7, 0},    {9, 99, 1, 9, 100, 6, 0, 5},
  };
  for (const Case& k : cases) {
    guide->tutorialPart = k.part;
    guide->tutorialStep = k.stepBefore;
    ctrl->gameState = 6;
    ctrl->cameraState = 6;
    guide->totalString = k.part == 9 ? 4 : k.part == 4 ? 2 : k.part == 7 ? 3 : k.part == 1 ? 1 : 0;
    step(*guide, k.n);
    const std::string at = std::to_string(k.part) + "@" + std::to_string(k.stepBefore);
    EXPECT_EQ(guide->tutorialPart, k.part2) << at;
    EXPECT_EQ(guide->tutorialStep, k.step2) << at;
    EXPECT_EQ(ctrl->gameState, k.gameState) << at;
    EXPECT_EQ(ctrl->cameraState, k.cameraState) << at;
    EXPECT_EQ(guide->totalString, k.text) << at;
  }
}

TEST_F(GuideTest, PartZeroWaitsForThePlayer) {
  SetUpWorld();
  guide->tutorialActive = 1;
  p->runFinished = 1;  // being removed: no player any more
  step(*guide);
  EXPECT_EQ(guide->tutorialPart, 0);
  EXPECT_TRUE(falling().empty());
  p->runFinished = 0;
  step(*guide);
  EXPECT_EQ(guide->tutorialPart, 1);
  EXPECT_EQ(falling().size(), 3u);
}

TEST_F(GuideTest, BlockDropsOnBothGrounds) {
  const double BW = 352, bw = 220;
  for (int starting : {1, 0}) {
    SetUpWorld(starting);
    phys().setPaused(true);
    EXPECT_EQ(bigW(), BW);
    EXPECT_EQ(smallW(), bw);
    const double a = H() + (starting == 1 ? 50 : 0), R = W() - BW / 2;
    ASSERT_EQ(A(), a);
    ctrl->camY = H() - 2000;
    struct Want {
      bool big;
      double x, y, speed;
    };
    const std::vector<std::pair<int, std::vector<Want>>> table = {
        {0, {{true, 650 - BW, ctrl->camY - 3000, 20},
             {false, 650 - 1.5 * BW + 0.5 * bw, ctrl->camY - 3400, 20},
             {false, 650 - 1.5 * BW, ctrl->camY - 3800, 20}}},
        {3, {{true, R, a - 2815, 20}, {true, R, a - 3515, 20}, {true, R, a - 4215, 20},
             {true, R - 250, a - 5615, 20}, {true, R - 500, a - 6015, 20}, {true, R - 800, a - 6715, 20}}},
        {6, {{true, R - 800, a - 4256, 40}, {true, R - 800, a - 4956, 40}, {true, R, a - 7356, 40},
             {true, R, a - 8056, 40}, {true, R, a - 8756, 40}, {true, R, a - 9456, 40},
             {true, R - 125, a - 10156, 40}, {true, R - 325, a - 10856, 40}, {true, R - 525, a - 11556, 40}}},
        {9, {{true, R - 650, a - 6500, 60}}},
    };
    for (const auto& [part, want] : table) {
      for (auto* s : rt().all<obj_square>()) rt().destroy(s);
      frame();
      tutorial::dropBlocks(part, *ctrl);
      std::vector<obj_square*> made = falling();
      ASSERT_EQ(made.size(), want.size()) << part;
      frame();  // alarm 4 would move a block outside the tutorial states
      for (std::size_t i = 0; i < want.size(); ++i) {
        const std::string at = std::to_string(starting) + "/" + std::to_string(part) + "#" + std::to_string(i);
        EXPECT_EQ(made[i]->sprite_index, assets().sprite(want[i].big ? "spr_square_big" : "spr_square")) << at;
        EXPECT_DOUBLE_EQ(made[i]->x, want[i].x) << at;
        EXPECT_DOUBLE_EQ(made[i]->y, want[i].y) << at;
        EXPECT_EQ(made[i]->speedSet, want[i].speed) << at;
        EXPECT_EQ(made[i]->spawnTut, part == 9 ? 1 : 0) << at;
      }
    }
  }
}

TEST_F(GuideTest, PartSevenDrawsTheLavaUp) {
  SetUpWorld();
  phys().setPaused(true);
  guide->tutorialPart = 7;
  ctrl->lavaHeight = 0;
  step(*guide);
  EXPECT_NEAR(ctrl->lavaHeight, 1915 * 0.05, 1e-9);
  step(*guide, 150);
  EXPECT_NEAR(ctrl->lavaHeight, 1915, 1);
  EXPECT_LE(ctrl->lavaHeight, 1915);
}

TEST_F(GuideTest, SpeechBoxFadesOutBeforeTheNextTextFadesIn) {
  SetUpWorld();
  phys().setPaused(true);
  ctrl->gameState = 5;  // no part step: the guide is not awake
  guide->alphaBox = 0;
  guide->totalString = 1;
  int frames = 0;
  while (guide->totalStringDisplay != 1 && frames < 100) {
    guide->onUpdate();
    ++frames;
  }
  EXPECT_EQ(frames, 1);  // an empty box at alpha 0 gives way at once
  frames = 0;
  while (guide->alphaBox < 1 && frames < 100) {
    guide->onUpdate();
    ++frames;
  }
  EXPECT_EQ(frames, 21);  // from the -0.05 of the switch, 0.05 a frame
  guide->totalString = 2;
  frames = 0;
  while (guide->totalStringDisplay != 2 && frames < 100) {
    guide->onUpdate();
    ++frames;
  }
  EXPECT_EQ(frames, 20);  // a full box takes 20 frames to give way
  guide->totalString = 0;
  frames = 0;
  while (guide->totalStringDisplay != 0 && frames < 100) {
    guide->onUpdate();
    ++frames;
  }
  EXPECT_LE(frames, 21);
  for (int i = 0; i < 30; ++i) guide->onUpdate();
  guide->totalString = 3;  // an empty box at full alpha fades out too
  frames = 0;
  while (guide->totalStringDisplay != 3 && frames < 100) {
    guide->onUpdate();
    ++frames;
  }
  EXPECT_EQ(frames, 20);
}

TEST_F(GuideTest, PartTwoAsksForTheLessonOnceAndCountsOnlyWhileTheCameraFollows) {
  SetUpWorld();
  phys().setPaused(true);
  guide->tutorialPart = 2;
  ctrl->cameraState = 7;
  step(*guide, 3);
  EXPECT_EQ(ctrl->fullScreenTutorialAnimation, 0);  // the camera is not following yet
  ctrl->cameraState = 0;
  step(*guide);
  EXPECT_EQ(ctrl->fullScreenTutorialAnimation, 1);
  EXPECT_EQ(guide->tutorialStep, 0);  // nothing more until the lesson hands over
  ctrl->fullScreenTutorialAnimation = 0;
  ctrl->gameState = 5;  // the lesson closed
  step(*guide);
  EXPECT_EQ(guide->tutorialStep, 1);
  EXPECT_EQ(guide->scriptOneLength, 130);
  EXPECT_DOUBLE_EQ(guide->x, tutorial::track(1).rows[0].x);
  ctrl->cameraState = 7;
  step(*guide, 5);
  EXPECT_EQ(guide->tutorialStep, 1);
  ctrl->cameraState = 0;
  step(*guide);
  EXPECT_EQ(guide->tutorialStep, 2);
  EXPECT_EQ(ctrl->fullScreenTutorialAnimation, 0);  // asked once only

  // A copy in part 2 never asks for the lesson, even at counter 0 with the camera following.
  obj_character_tutorial* copy = make(1, 2);
  frames(0);
  ctrl->gameState = 6;
  step(*copy);
  EXPECT_EQ(ctrl->fullScreenTutorialAnimation, 0);
}

TEST_F(GuideTest, CopiesAppearEvery250FramesReplayAndVanish) {
  SetUpWorld();
  ctrl->gameState = 5;
  ctrl->cameraState = 0;
  guide->tutorialActive = 1;
  guide->tutorialPart = 5;
  p->x = 900;  // far from the end zone
  auto copies = [&] { return static_cast<int>(rt().all<obj_character_tutorial>().size()) - 1; };
  guide->tutorialStep = 248;
  step(*guide);
  EXPECT_EQ(copies(), 0);
  step(*guide);  // the counter reaches 250
  ASSERT_EQ(copies(), 1);
  obj_character_tutorial* copy = rt().all<obj_character_tutorial>().back();
  EXPECT_EQ(copy->tutorialGhost, 1);
  EXPECT_EQ(copy->tutorialPart, 5);
  EXPECT_EQ(copy->image_alpha, 0);
  frames(2);  // the copy's body
  EXPECT_NEAR(copy->image_alpha, 0.45, 1e-12);
  EXPECT_GE(copy->tutorialStep, 1);
  // It replays from the track's first frame.
  EXPECT_NEAR(copy->x, tutorial::track(2).rows[copy->tutorialStep - 1].x, 30);
  int n = 0;
  while (live(copy) && n < 400) {
    frame();
    ++n;
  }
  EXPECT_FALSE(live(copy));
  EXPECT_NEAR(n, 186 - 1, 4);  // gone at the track's length
  // A part in which the counter stands still makes no further copy.
  guide->tutorialPart = 2;
  guide->tutorialStep = 500;
  ctrl->cameraState = 7;
  step(*guide, 5);
  EXPECT_EQ(copies(), 0);
  // A copy goes as soon as the guide is in another part.
  ctrl->cameraState = 0;
  guide->tutorialStep = 499;
  step(*guide);
  ASSERT_EQ(copies(), 1);
  copy = rt().all<obj_character_tutorial>().back();
  frames(2);
  guide->tutorialPart = 3;
  frame();
  EXPECT_FALSE(live(copy));
}

TEST_F(GuideTest, EndZonesFreezeThePlayerUntilTheDemonstrationIsOver) {
  for (int starting : {1, 0}) {
    SetUpWorld(starting);
    phys().setPaused(true);
    ctrl->gameState = 5;
    ctrl->cameraState = 0;
    struct Case {
      int part;
      double xFrom, xTo, hFrom, hTo;
      int length;
    } zones[] = {{2, 20, 185, 1020, 2500, 130}, {5, 278, 530, 2013, 2700, 186}, {8, 280, 500, 4184, 5500, 267}};
    for (const Case& z : zones) {
      const std::string at = std::to_string(starting) + "/" + std::to_string(z.part);
      // The edges are inside; one px beyond is not.
      struct Spot {
        double x, h;
        bool inside;
      } spots[] = {{z.xFrom, z.hFrom, true}, {z.xTo, z.hTo, true}, {z.xFrom - 1, z.hFrom, false},
                   {z.xTo + 1, z.hTo, false}, {z.xFrom, z.hFrom - 1, false}, {z.xTo, z.hTo + 1, false}};
      for (const Spot& sp : spots) {
        guide->tutorialPart = z.part;
        guide->tutorialStep = 10;
        p->movementState = 1;
        phys().setPosition(p->id, sp.x, A() - sp.h);
        p->x = sp.x;  // exactly on the edge, past the body's single precision
        p->y = A() - sp.h;
        audio().clearCalls();
        step(*guide);
        EXPECT_EQ(p->movementState, sp.inside ? 0 : 1) << at << " " << sp.x << "," << sp.h;
        EXPECT_EQ(audio().playCount("snd_end_zone"), sp.inside ? 1 : 0) << at;
      }
      // Frozen: it waits, no sound again, cannot rise, slides out and still completes.
      phys().setPosition(p->id, z.xFrom + 1, A() - z.hFrom - 1);
      guide->tutorialPart = z.part;
      guide->tutorialStep = 10;
      p->movementState = 1;
      step(*guide);
      audio().clearCalls();
      phys().setSpeed(p->id, 7, -9);
      phys().setPosition(p->id, 950, A() - 500);
      step(*guide);
      EXPECT_EQ(audio().playCount("snd_end_zone"), 0) << at;
      EXPECT_EQ(phys().speed(p->id).x, 0) << at;
      EXPECT_EQ(phys().speed(p->id).y, 0) << at;  // no rise
      phys().setSpeed(p->id, 0, 6);
      step(*guide);
      EXPECT_EQ(phys().speed(p->id).y, 6) << at;  // a fall is kept
      EXPECT_EQ(guide->tutorialPart, z.part) << at;
      guide->tutorialStep = z.length - 1;
      step(*guide);  // the counter reaches the track's length
      EXPECT_EQ(guide->tutorialPart, z.part + 1) << at;
      EXPECT_EQ(guide->tutorialStep, 0) << at;
      const tutorial::TrackRow& last = tutorial::track(z.part / 3 + 1).rows[z.length];
      EXPECT_DOUBLE_EQ(guide->x, last.x) << at;
      EXPECT_EQ(p->movementState, z.part == 8 ? 0 : 1) << at;
      if (z.part == 2) EXPECT_EQ(guide->recoverY, -1) << at;
      if (z.part != 2) {
        EXPECT_DOUBLE_EQ(guide->recoverY, guide->y + 1500) << at;
        EXPECT_DOUBLE_EQ(guide->resetX, p->x) << at;
        EXPECT_DOUBLE_EQ(guide->resetY, p->y - 75) << at;
      }
      if (z.part == 8) {
        EXPECT_EQ(guide->totalString, 4);
        EXPECT_EQ(ctrl->gameState, 6);
        EXPECT_EQ(ctrl->cameraState, 6);
        // Part 9 frees the player at its frame 70.
        step(*guide, 69);
        EXPECT_EQ(p->movementState, 0);
        step(*guide);
        EXPECT_EQ(p->movementState, 1);
        ctrl->gameState = 5;
      }
    }
  }
}

TEST_F(GuideTest, FallBackSpotsAndTheCheckpoint) {
  SetUpWorld();
  phys().setPaused(true);
  ctrl->gameState = 5;
  struct Case {
    int part;
    double below, x, y;
  } cases[] = {{5, 546, 100, 1160}, {8, 1319, 405, 2274}};
  for (const Case& k : cases) {
    guide->tutorialPart = k.part;
    guide->tutorialStep = 3;
    phys().setPosition(p->id, 900, H() - k.below - 1);  // not below yet
    phys().setSpeed(p->id, 3, 4);
    step(*guide);
    EXPECT_DOUBLE_EQ(p->x, 900) << k.part;
    phys().setPosition(p->id, 900, H() - k.below + 1);
    step(*guide);
    EXPECT_DOUBLE_EQ(p->x, k.x) << k.part;
    EXPECT_DOUBLE_EQ(p->y, H() - k.y) << k.part;
    EXPECT_EQ(phys().speed(p->id).x, 3) << k.part;  // position only
  }
  // A checkpoint puts a player who falls past it back, still.
  guide->tutorialPart = 6;
  guide->recoverY = H() - 3000;
  guide->resetX = 400;
  guide->resetY = H() - 3500;
  ctrl->gameState = 0;  // the checkpoint holds whatever the part step does
  phys().setPosition(p->id, 700, H() - 2999);
  phys().setSpeed(p->id, 5, 9);
  phys().setRotation(p->id, 12);
  guide->onUpdate();
  EXPECT_DOUBLE_EQ(p->x, 400);
  EXPECT_DOUBLE_EQ(p->y, H() - 3500);
  EXPECT_EQ(phys().speed(p->id).x, 0);
  EXPECT_EQ(phys().speed(p->id).y, 0);
  EXPECT_EQ(phys().rotation(p->id), 0);
}

TEST_F(GuideTest, GuideDestroyedMakesTheSpiritAndItsTimelineRuns) {
  SetUpWorld();
  ctrl->gameState = 6;
  guide->tutorialActive = 1;
  guide->tutorialPart = 9;
  const double gx = guide->x, gy = guide->y;
  audio().clearCalls();
  scr_destroy_character(*guide);
  frame();
  EXPECT_FALSE(live(guide));
  EXPECT_EQ(audio().playCount("snd_death"), 1);
  EXPECT_EQ(ctrl->gameState, 5);
  ASSERT_EQ(rt().count<obj_character_tutorial>(), 1);
  obj_character_tutorial* spirit = rt().first<obj_character_tutorial>();
  EXPECT_TRUE(spirit->isSpirit());
  EXPECT_DOUBLE_EQ(spirit->x, 450);
  EXPECT_EQ(spirit->image_alpha, 0);
  const double hw = 440 * global.setCharacterScale / 2;
  EXPECT_NEAR(spirit->deadLeft, gx - hw, 1e-6);
  EXPECT_NEAR(spirit->deadTop, gy - 610 * global.setCharacterScale / 2, 20);
  EXPECT_EQ(scr_tutorial_guide(), nullptr);
  frames(3);
  EXPECT_GE(spirit->partSystemSpirit, 0);  // the burst, three frames after
  // Its own timeline, counted by the part step.
  struct Mark {
    int at, gameState, cameraState, text;
    bool paused;
  } marks[] = {{1, 6, -1, 0, false}, {90, 6, 6, 6, true}, {239, 6, 6, 6, true}, {240, 5, 7, 0, false}};
  spirit->tutorialStep = 0;
  ctrl->cameraState = 0;
  for (const Mark& m : marks) {
    ASSERT_TRUE(stepUntil([&] { spirit->partStep(*ctrl); }, [&] { return spirit->tutorialStep >= m.at; }, 1000,
                          "the guide's step " + std::to_string(m.at)));
    EXPECT_EQ(ctrl->gameState, m.gameState) << m.at;
    if (m.cameraState >= 0) EXPECT_EQ(ctrl->cameraState, m.cameraState) << m.at;
    EXPECT_EQ(spirit->totalString, m.text) << m.at;
    EXPECT_EQ(phys().paused(), m.paused) << m.at;
  }
  EXPECT_NEAR(spirit->image_alpha, 0.45, 1e-12);
  p->hp = 10;
  spirit->partStep(*ctrl);
  EXPECT_EQ(p->hp, p->maxHp);
  ASSERT_TRUE(stepUntil([&] { spirit->partStep(*ctrl); }, [&] { return spirit->tutorialStep >= 259; }, 1000,
                        "the guide's step 259"));
  EXPECT_EQ(rt().count<obj_character_ghost>(), 0);
  spirit->partStep(*ctrl);
  ASSERT_EQ(rt().count<obj_character_ghost>(), 1);
  obj_character_ghost* ghost = rt().first<obj_character_ghost>();
  EXPECT_EQ(ghost->intensity, 0.7);
  EXPECT_EQ(ghost->noBlast, 1);
  EXPECT_EQ(ghost->beltID, 2);
  EXPECT_EQ(spirit->alarm[4], 1);
  frame();
  EXPECT_FALSE(live(spirit));
  EXPECT_FALSE(scr_tutorial_guide_exists());
}

TEST_F(GuideTest, Mends) {
  SetUpWorld();
  // Room end: only a release, no sound, no state change, no spirit.
  audio().clearCalls();
  guide->onRoomEnd();
  EXPECT_EQ(audio().playCount("snd_death"), 0);
  EXPECT_EQ(ctrl->gameState, 6);
  EXPECT_EQ(rt().count<obj_character_tutorial>(), 1);
  // A guide crushed after the player's final death leaves the post-game state alone.
  ctrl->gameState = 4;
  rt().destroy(guide);
  frame();
  EXPECT_EQ(ctrl->gameState, 4);
  obj_character_tutorial* spirit = rt().first<obj_character_tutorial>();
  ASSERT_NE(spirit, nullptr);
  spirit->tutorialActive = 1;
  frames(5);
  EXPECT_EQ(ctrl->gameState, 4);  // the spirit does not run its parts outside the tutorial
  for (int i = 0; i < 300; ++i) spirit->partStep(*ctrl);
  EXPECT_EQ(ctrl->gameState, 4);
  // With no player every write to it is skipped.
  rt().destroy(p);
  frame();
  auto* g2 = make(0, 9);
  frames(2);
  ctrl->gameState = 6;
  g2->recoverY = 0;
  const int blocksBefore = rt().count<obj_moving_block_parent>();
  for (int i = 0; i < 120; ++i) g2->partStep(*ctrl);  // frames 70 and 110 write to the player
  // The guide's own part goes on: the caption, the camera and the blocks of frame 100.
  EXPECT_EQ(g2->tutorialStep, 120);
  EXPECT_EQ(g2->totalString, 5);
  EXPECT_EQ(ctrl->cameraState, 0);
  EXPECT_GT(rt().count<obj_moving_block_parent>(), blocksBefore);
  for (int part : {5, 8}) {
    g2->tutorialPart = part;
    g2->tutorialStep = 1;
    ctrl->gameState = 5;
    g2->partStep(*ctrl);
    // The demonstration steps on; with nobody to reach the end zone, the part does not end.
    EXPECT_EQ(g2->tutorialPart, part);
    EXPECT_EQ(g2->tutorialStep, 2);
    EXPECT_EQ(ctrl->gameState, 5);
  }
  g2->onUpdate();
  EXPECT_TRUE(live(g2));
  EXPECT_EQ(rt().count<obj_character>(), 0) << "no player is made up to write to";
}

TEST_F(GuideTest, RaysAndSpeechBoxOnTheDrawCalls) {
  SetUpWorld();
  phys().setPaused(true);
  ctrl->gameState = 5;
  guide->tutorialPart = 5;
  guide->totalString = guide->totalStringDisplay = 2;
  guide->alphaBox = 0.6;
  for (int i = 0; i < 3; ++i) frame();
  const int side = assets().sprite("spr_godrays"), centre = assets().sprite("spr_god_ray_tutorial");
  const int arrow = assets().sprite("spr_tutorial_arrow"), box = assets().sprite("spr_chatbox");
  std::vector<plat::gfx::DrawCall> sides, centres, arrows, boxes, texts, overlays;
  int guideAt = -1, index = 0;
  for (const auto& c : calls(Kind::Sprite)) {
    if (c.sprite == side) sides.push_back(c);
    if (c.sprite == centre) centres.push_back(c);
    if (c.sprite == arrow) arrows.push_back(c);
    if (c.sprite == box) boxes.push_back(c);
    if (c.sprite == assets().sprite("spr_tutorial_text_2")) texts.push_back(c);
    if (c.sprite == assets().sprite("spr_chatbox_overlay")) overlays.push_back(c);
    if (c.sprite == guide->characterSprite && guideAt < 0) guideAt = index;
    ++index;
  }
  ASSERT_EQ(sides.size(), 2u);
  ASSERT_EQ(centres.size(), 1u);
  ASSERT_EQ(arrows.size(), 1u);
  const double floor = A() - 2003;
  EXPECT_DOUBLE_EQ(guide->drawSetY, floor);
  EXPECT_DOUBLE_EQ(sides[0].x, 401);
  EXPECT_DOUBLE_EQ(sides[0].y, floor + 28);
  EXPECT_DOUBLE_EQ(sides[0].xscale, 0.25);
  EXPECT_DOUBLE_EQ(sides[0].yscale, 0.4);
  EXPECT_NEAR(sides[0].angle + sides[1].angle, 0, 1e-9);  // 45 + s and -45 - s
  EXPECT_EQ(sides[0].colour, guide->godrayColor);
  EXPECT_DOUBLE_EQ(centres[0].x, 406);
  EXPECT_DOUBLE_EQ(centres[0].xscale, 0.87);
  EXPECT_NEAR(centres[0].alpha, 0.15, 1e-9);  // three frames of + 0.05
  EXPECT_DOUBLE_EQ(arrows[0].x, 114);
  EXPECT_DOUBLE_EQ(arrows[0].y, A() - 1530);
  EXPECT_DOUBLE_EQ(arrows[0].angle, -45);
  ASSERT_EQ(boxes.size(), 1u);
  ASSERT_EQ(texts.size(), 1u);
  ASSERT_EQ(overlays.size(), 1u);
  EXPECT_DOUBLE_EQ(boxes[0].x, guide->x + 60);
  EXPECT_DOUBLE_EQ(boxes[0].y, guide->y - gfx().spriteHeight(box) - 80);
  EXPECT_DOUBLE_EQ(texts[0].alpha, guide->alphaBox);
  // Outside the demonstration parts the rays fade and are not drawn; a copy has no speech box.
  guide->tutorialPart = 6;
  frame();
  EXPECT_TRUE([&] {
    for (const auto& c : calls(Kind::Sprite))
      if (c.sprite == side || c.sprite == centre) return false;
    return true;
  }());
  EXPECT_NEAR(guide->tutorialGodRayAlpha, 0.10, 1e-9);
  guide->tutorialGhost = 1;  // now a copy of part 6
  guide->tutorialPart = 6;
  guide->onDrawEnd();
  int boxesNow = 0;
  for (const auto& c : calls(Kind::Sprite)) boxesNow += c.sprite == box ? 1 : 0;
  EXPECT_EQ(boxesNow, 1);  // the frame's own box only
}

}  // namespace
