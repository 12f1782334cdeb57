// The how-to-jump lesson in the tutorial states: its parts and what ends each, the
// demonstrator's presses, the highlights' bounds and the captions, the dummy answering the
// player's taps, a lost demonstrator made anew, and the overlay's drawing.
#include <algorithm>
#include <cmath>
#include <vector>

#include "controller/lessons.h"
#include "fixture.h"
#include "tutorial/howto_figures.h"
#include "world/character.h"

namespace {

using plat::gfx::DrawCall;

// asked() has to come first in a test: it launches the game that the other helpers reach through
// game(). demo() and dummy() look the figures up on each call, so they give null before the lesson
// makes them and after it removes them.
class LessonJump : public GameTest {
 protected:
  // The guided part of the tutorial, with the lesson just asked for.
  obj_ctrl& asked() {
    Game& g = launch();
    g.start();
    obj_ctrl& c = g.ctrl();
    c.loadingScreen = 0;
    c.alarm[10] = -1;
    g.step(2);
    c.gameState = 6;
    c.cameraState = 0;
    scr_lesson_jump_request(c);
    g.engine->gfx().setRecording(true);
    return c;
  }
  plat::gfx::Renderer& gfx() { return game().engine->gfx(); }
  double W() { return gfx().guiWidth(); }
  double H() { return gfx().guiHeight(); }
  obj_character_full_tutorial* demo() { return game().rt().first<obj_character_full_tutorial>(); }
  obj_character_full_dummy* dummy() { return game().rt().first<obj_character_full_dummy>(); }
  // Frames an ease of 20 % a frame takes to bring every gap within 0.05.
  static int easeFrames(std::vector<double> gaps) {
    // The gaps close together, so the largest one decides the count and a gap of 0 adds nothing. A
    // lone gap of 1 takes 14 frames: 0.8^13 is about 0.055, 0.8^14 about 0.044.
    int n = 0;
    auto open = [&] {
      return std::any_of(gaps.begin(), gaps.end(), [](double d) { return std::abs(d) >= 0.05; });
    };
    while (open()) {
      for (double& d : gaps) d *= 0.8;
      ++n;
    }
    return n;
  }
  static int slideFrames(double from) {
    // A slide keeps 90 % of its distance each frame and counts as done below 0.05, so a distance
    // of 1 takes 29 frames: 0.9^28 is about 0.052, 0.9^29 about 0.047.
    int n = 0;
    for (double d = std::abs(from); d >= 0.05; d *= 0.9) ++n;
    return n;
  }
};

TEST_F(LessonJump, PartsInOrderWithThePressesHighlightsAndCaptions) {
  obj_ctrl& c = asked();
  const double roomW = game().rt().room.width;
  struct Seen {
    int part, frames;
  };
  std::vector<Seen> parts;
  int last = c.fullScreenTutorialPart, n = 0;
  double maxTap = 0, maxLeft = 0, maxRight = 0, maxAnywhere = 0;
  std::vector<int> presses, releases;  // counters of the frames the demonstrator was pressed / let go
  int wasPressed = 0;
  for (int f = 0; f < 5000 && c.fullScreenTutorialAnimation == 1; ++f) {
    // Read before the step, so a press or release is filed under the part and counter its frame
    // began with, even when that frame moves the lesson on.
    const int k = c.fullScreenTutorialAnimIndex, part = c.fullScreenTutorialPart;
    game().step();
    ++n;
    if (auto* d = demo()) {
      // Lists an event on the frame the press state flips. The code part * 1000 + k stays
      // unambiguous while the counters are below 1000: 9131 is counter 131 of part 9.
      if (d->artificialMousePressed != wasPressed) {
        (d->artificialMousePressed ? presses : releases).push_back(part * 1000 + k);
        if (d->artificialMousePressed) {
          EXPECT_EQ(d->artificialMousePressedGoing, 1) << "cleared only once the press is under way";
          EXPECT_EQ(d->dirLaunch, part == 9 ? 1 : part == 11 ? -1 : 0) << part;
          EXPECT_EQ(c.fullScreenTutorialHandIndex, 1);
        }
        wasPressed = d->artificialMousePressed;
      } else if (d->artificialMousePressed) {
        EXPECT_EQ(d->artificialMousePressedGoing, 0);
      }
    }
    if (part == 3) maxTap = std::max(maxTap, c.fullScreenTutorialAlphaFlashLeft);
    if (part == 3) maxAnywhere = std::max(maxAnywhere, c.fullScreenTutorialAlphaAnywhere);
    maxLeft = std::max(maxLeft, c.fullScreenTutorialAlphaFlashLeft);
    maxRight = std::max(maxRight, c.fullScreenTutorialAlphaFlashRight);
    if (part == 9) {
      EXPECT_EQ(c.fullScreenTutorialAlphaFlashRight, 0) << "the left hold lights the left only";
    }
    // The frame that changes the part is counted for the part it ends, hence the 1 expected for
    // part 0. The second condition closes the last part, which the end of the lesson cuts off
    // without a new part having to begin.
    if (c.fullScreenTutorialPart != last || c.fullScreenTutorialAnimation != 1) {
      parts.push_back({last, n});
      n = 0;
      // From here last is the part just entered, so the checks under a number tell what the part
      // before it left: under 9, the hand has finished part 8's ease.
      last = c.fullScreenTutorialPart;
      // What each part leaves behind.
      if (last == 4) {
        EXPECT_NEAR(c.fullScreenTutorialAlphaFlashLeft, 0, 1e-9);
      }
      if (last == 9) {
        EXPECT_EQ(c.fullScreenTutorialAlphaDouble, 0);
        EXPECT_NEAR(c.fullScreenTutorialHandRot, -45, 0.05);
        EXPECT_NEAR(c.fullScreenTutorialHandX, roomW * 0.25, 0.05);
      }
      if (last == 12) {
        EXPECT_EQ(c.fullScreenTutorialAnimIndex, 1) << "counted on in the same frame";
        EXPECT_EQ(c.fullScreenTutorialHandIndex, 0);
      }
      if (last == 13) {
        EXPECT_EQ(dummy(), nullptr) << "the dummy goes at the end of part 12";
      }
    }
  }
  const double fingerStartY = H() + 500;
  // An ease lasts as long as its widest gap. For part 2 that is the wider of a quarter of the
  // room's width and the finger's rise of 0.6 H + 500, from below the screen up to 0.4 H.
  const std::vector<int> expectFrames = {
      1, slideFrames(W()) - 1,  // part 0 makes the figures and starts the slide in its frame
      easeFrames({roomW * 0.75 - roomW * 0.5, fingerStartY - H() * 0.4}),
      160, 61, 47, 61, 47,
      easeFrames({roomW * 0.5 - roomW * 0.25, H() * 0.4 - H() * 0.6, 45}),
      134,
      easeFrames({roomW * 0.25 - roomW * 0.75, 0, -45}),
      133, 60, slideFrames(W())};
  ASSERT_EQ(parts.size(), expectFrames.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(parts[i].part, static_cast<int>(i));
    EXPECT_EQ(parts[i].frames, expectFrames[i]) << "part " << parts[i].part;
  }
  // Part 3 shows two separate taps 120 frames apart, each held 15 frames. Parts 5 and 7 show two
  // taps 25 frames apart, held 15 and 20 frames. Parts 9 and 11 are one long hold each, of 131 and
  // 130 frames.
  EXPECT_EQ(presses, (std::vector<int>{3000, 3120, 5000, 5025, 7000, 7025, 9000, 11000}));
  EXPECT_EQ(releases, (std::vector<int>{3015, 3135, 5015, 5045, 7015, 7045, 9131, 11130}));
  // 15 frames at 0.005 each give 0.075.
  EXPECT_NEAR(maxTap, 0.075, 1e-9) << "a tap's highlight rises for 15 frames";
  EXPECT_NEAR(maxLeft, 0.16, 1e-9);
  EXPECT_NEAR(maxRight, 0.15, 1e-9);
  EXPECT_EQ(maxAnywhere, 1);
  // Closed: the run is the player's, nothing of the lesson is left.
  EXPECT_EQ(c.fullScreenTutorialAnimation, 0);
  EXPECT_EQ(c.gameState, 5);
  EXPECT_EQ(demo(), nullptr);
  EXPECT_EQ(dummy(), nullptr);
  EXPECT_EQ(c.fullScreenTutorialAlphaFlashLeft, 0);
  EXPECT_EQ(c.fullScreenTutorialAlphaFlashRight, 0);
  EXPECT_EQ(c.fullScreenTutorialAlphaRight, 0);

  // Once per controller: asked again, it closes at once without figures.
  c.gameState = 6;
  // The state was set back to 6 so that finding 5 after one step proves this request was closed,
  // and is not left over from the first showing.
  scr_lesson_jump_request(c);
  game().step();
  EXPECT_EQ(c.fullScreenTutorialAnimation, 0);
  EXPECT_EQ(c.gameState, 5);
  EXPECT_EQ(demo(), nullptr);
}

TEST_F(LessonJump, PlayerTapsMoveOnlyTheDummy) {
  obj_ctrl& c = asked();
  game().step(30);
  ASSERT_NE(dummy(), nullptr);
  obj_character* player = game().rt().first<obj_character>();
  ASSERT_NE(player, nullptr);
  game().step(60);  // everyone settled on the ground
  const int playerJumps = player->jumpsLeft;
  // Taken after the settling frames, so a fall to the ground cannot be mistaken for movement from
  // the tap. Room y grows downwards: a jump makes it smaller.
  const double dummyY = dummy()->y;
  game().tap(200, 1200);
  game().step(3);
  EXPECT_LT(dummy()->y, dummyY - 20) << "the dummy jumped";
  EXPECT_EQ(player->jumpsLeft, playerJumps) << "the player cannot jump in the guided part";
  EXPECT_EQ(c.fullScreenTutorialAnimation, 1) << "and the lesson is not skipped";
}

TEST_F(LessonJump, LostDemonstratorIsMadeAnewWithOneDummy) {
  obj_ctrl& c = asked();
  ASSERT_TRUE(stepUntil(
      game(), [&] { return c.fullScreenTutorialPart == 5; }, 3000, "the how-to-jump lesson's part 5"));
  game().rt().destroy(demo());
  game().step();
  EXPECT_EQ(game().rt().count<obj_character_full_tutorial>(), 1);
  EXPECT_EQ(game().rt().count<obj_character_full_dummy>(), 1) << "the old dummy went with it";
  // It begins again at part 1, whose slide is already done.
  EXPECT_EQ(c.fullScreenTutorialPart, 2);
  EXPECT_EQ(c.fullScreenTutorialXOffset, 0);
}

TEST_F(LessonJump, DrawingOrderMappingAndNothingWithoutTheBackdrop) {
  obj_ctrl& c = asked();
  ASSERT_TRUE(stepUntil(
      game(), [&] { return c.fullScreenTutorialPart == 3; }, 3000, "the how-to-jump lesson's part 3"));
  game().step(2);
  c.fullScreenTutorialXOffset = 30;  // a shifted overlay shows the shift everywhere
  // Leaves just the draw that follows in the list, so that index 0 is the backdrop.
  gfx().clearCalls();
  scr_lesson_jump_draw_gui(c);
  std::vector<DrawCall> calls = gfx().calls();
  ASSERT_GE(calls.size(), 10u);
  const double backH = gfx().surfaceHeight(c.mainGaussianBack);
  // Room y minus dy is screen y: a point at the room's height lands on backH, the backdrop's lower
  // edge.
  const double dy = game().rt().room.height - backH;
  auto* d = demo();
  auto* p = dummy();
  EXPECT_EQ(calls[0].kind, DrawCall::Kind::Surface);
  EXPECT_EQ(calls[0].sprite, c.mainGaussianBack);
  EXPECT_EQ(calls[0].x, 30);
  EXPECT_EQ(calls[1].kind, DrawCall::Kind::Rect);
  EXPECT_EQ(calls[1].x, 30);
  EXPECT_EQ(calls[2].kind, DrawCall::Kind::Rect);
  EXPECT_EQ(calls[2].x, W() / 2 + 30);
  std::vector<int> order;
  const int finger = gfx().sprite("spr_tutorial_finger"), heading = gfx().sprite("spr_tutorial_text_large_how_to");
  // Each match is pushed, so a figure drawn twice fails the comparison as surely as one drawn out
  // of order.
  for (const auto& k : calls) {
    if (k.kind != DrawCall::Kind::Sprite) continue;
    if (k.sprite == finger) order.push_back(1);
    if (k.sprite == d->characterSprite) {
      order.push_back(2);
      EXPECT_NEAR(k.x, d->x + 30, 1e-9);
      EXPECT_NEAR(k.y, d->y - dy, 1e-9) << "the room's bottom on the screen's bottom";
    }
    if (k.sprite == p->characterSprite) {
      order.push_back(3);
      EXPECT_NEAR(k.alpha, 0.45, 1e-9);
    }
    if (k.sprite == heading) order.push_back(4);
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));

  gfx().dropSurface(c.mainGaussianBack);
  gfx().clearCalls();
  scr_lesson_jump_draw_gui(c);
  EXPECT_TRUE(gfx().calls().empty());
}

}  // namespace
