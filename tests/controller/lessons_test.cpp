// The post-game lessons: second wind and the rainbow roll. Their timelines, the ghost's and the
// rainbow's uniforms, the character picture rebuilt when its canvas is lost, everything released
// when they slide out or the room restarts, and how they hold (or not) the post-game screen.
#include <cmath>
#include <numbers>
#include <vector>

#include "controller/lessons.h"
#include "controller/levelup_banner.h"
#include "fixture.h"

namespace {

using plat::gfx::DrawCall;
constexpr double kPi = std::numbers::pi;

// Each test calls postGame() before the other helpers, as it launches the game they read; the
// reference it hands out ends with the next launch.
class Lessons : public GameTest {
 protected:
  // A returning player's game past the loading screen, in the post-game state of a run that
  // did not level up.
  obj_ctrl& postGame() {
    Game& g = launch();
    g.start();
    scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
    obj_ctrl& c = g.ctrl();
    c.loadingScreen = 0;
    c.alarm[10] = -1;
    g.step(2);
    c.gameState = 4;
    g.engine->gfx().setRecording(true);
    return c;
  }
  plat::gfx::Renderer& gfx() { return game().engine->gfx(); }
  double W() { return gfx().guiWidth(); }
  double H() { return gfx().guiHeight(); }
  // Frames a slide of `from` takes to come within 0.05 of its end at 10 % a frame.
  static int slideFrames(double from) {
    // A distance of 100 takes 73 frames: 100 * 0.9^72 is about 0.051, and one frame more brings it
    // to about 0.046.
    int n = 0;
    for (double d = std::abs(from); d >= 0.05; d *= 0.9) ++n;
    return n;
  }
  // Frames in each part, in order, until the flag drops (or the part `until` begins).
  std::vector<int> timeline(const int& flag, const int& part, int until = -1) {
    // flag and part are references to the controller's own fields, so each step's change is seen
    // here. Counting starts at the part current on entry, and stopping at the frame that enters
    // part `until` lets a second call carry on from there without losing a frame.
    std::vector<int> out;
    int last = part, n = 0;
    for (int f = 0; f < 3000 && flag == 1 && part != until; ++f) {
      game().step();
      ++n;
      if (part != last || flag != 1) {
        out.push_back(n);
        n = 0;
        last = part;
      }
    }
    return out;
  }
  std::vector<DrawCall> calls(DrawCall::Kind kind) {
    std::vector<DrawCall> out;
    // Draws aimed at any other target are left out, so a test sees what goes onto the screen layer
    // itself.
    for (const auto& d : gfx().calls())
      if (d.kind == kind && d.target == plat::gfx::kGuiLayer) out.push_back(d);
    return out;
  }
  float uniform(const DrawCall& d, const char* name) {
    // -99 stands for a uniform that is missing or empty. It lies far outside the values compared
    // here, so a forgotten uniform fails the comparison. A uniform with several numbers gives its
    // first.
    auto it = d.uniforms.find(name);
    return it == d.uniforms.end() || it->second.empty() ? -99.f : it->second[0];
  }
};

TEST_F(Lessons, SecondWindTimelineAndTheGhostsUniforms) {
  obj_ctrl& c = postGame();
  scr_lesson_second_wind_start(c);
  // The leap from 279 to 425 at 1, 2, 3 ... px a frame takes 17 frames; the ghost fades from
  // 0.5 by 0.0075 in 67.
  const std::vector<int> parts = timeline(c.fullScreenTutorialSecondAnimation, c.fullScreenTutorialSecondPart, 2);
  ASSERT_GE(parts.size(), 2u);
  EXPECT_EQ(parts[0], 1) << "part 0 sets the start values";
  EXPECT_EQ(parts[1], slideFrames(W()));
  EXPECT_EQ(c.fullScreenTutorialSecondPart, 2);
  EXPECT_EQ(c.fullScreenTutorialSecondCharacterY, H() - 436);
  EXPECT_EQ(c.fullScreenTutorialSecondCharacterGhostY, H() - 1500);
  ASSERT_NE(c.fullScreenTutorialSecondCharacterSprite, -1) << "the picture is made as it slides in";
  // Carries on from part 2, so rest[0] belongs to part 2 and rest[4] to part 6.
  const std::vector<int> rest = timeline(c.fullScreenTutorialSecondAnimation, c.fullScreenTutorialSecondPart);
  ASSERT_EQ(rest.size(), 5u);
  EXPECT_EQ(rest[0], 101);
  // The leap covers 425 - 279 = 146 px: 16 growing steps add up to 136, the 17th brings 153.
  EXPECT_EQ(rest[1], 17);
  // 0.5 / 0.0075 is about 66.7, rounded up to whole frames.
  EXPECT_EQ(rest[2], 67);
  EXPECT_EQ(rest[3], 101);
  EXPECT_EQ(rest[4], slideFrames(W()));
  EXPECT_EQ(c.fullScreenTutorialSecondAnimation, 0);

  // Replayed to the fade, the drawing: backdrop, ground, ghost canvas through the shader, then
  // the character picture without it, then the caption.
  scr_lesson_second_wind_start(c);
  ASSERT_TRUE(stepUntil(
      game(), [&] { return c.fullScreenTutorialSecondPart == 4; }, 2000, "the second-wind lesson's part 4"));
  game().step(10);
  const int canvas = c.fullScreenTutorialSecondCharacterSurface;
  const auto surfaces = calls(DrawCall::Kind::Surface);
  // Points into surfaces, which is kept in a named list so that the pointer stays valid for the
  // checks after the loop.
  const DrawCall* ghost = nullptr;
  for (const auto& d : surfaces)
    if (d.sprite == canvas) ghost = &d;
  ASSERT_NE(ghost, nullptr);
  EXPECT_EQ(ghost->shader, gfx().shader("shd_ghost"));
  EXPECT_FLOAT_EQ(uniform(*ghost, "Time"), static_cast<float>(c.fullScreenTutorialSecondTicker));
  EXPECT_FLOAT_EQ(uniform(*ghost, "Intensity"), static_cast<float>(c.fullScreenTutorialSecondIntensity));
  EXPECT_FLOAT_EQ(uniform(*ghost, "Alpha"), static_cast<float>(c.fullScreenTutorialSecondAlphaGhost));
  EXPECT_NEAR(ghost->xscale, 0.6, 1e-9);
  EXPECT_NEAR(ghost->x, 425, 1e-9);
  // Ten frames at 0.05 from a start of 1 make 1.5; this relies on exactly ten steps since part 4
  // began.
  EXPECT_NEAR(c.fullScreenTutorialSecondIntensity, 1 + 0.05 * 10, 1e-9);
  bool picture = false;
  for (const auto& d : calls(DrawCall::Kind::Sprite))
    if (d.sprite == c.fullScreenTutorialSecondCharacterSprite) {
      picture = true;
      // -1 means no shader: the one set for the ghost must not reach the picture drawn after it.
      EXPECT_EQ(d.shader, -1);
      EXPECT_NEAR(d.alpha, c.fullScreenTutorialSecondAlpha, 1e-9);
      EXPECT_NEAR(d.angle, c.fullScreenTutorialSecondCharacterRot, 1e-9);
    }
  EXPECT_TRUE(picture);
  // The ticker turns by pi/14 a frame and wraps at a full turn.
  for (int i = 0; i < 40; ++i) {
    // Steps of pi / 14 make a full turn in about 28 frames, so 40 frames cross the wrap at least
    // once. The ticker restarts at 0 there and does not carry the remainder.
    const double t = c.fullScreenTutorialSecondTicker;
    game().step();
    const double next = t + kPi / 14;
    EXPECT_NEAR(c.fullScreenTutorialSecondTicker, next >= 2 * kPi ? 0 : next, 1e-9);
  }
}

TEST_F(Lessons, RainbowTimelineAndUniforms) {
  obj_ctrl& c = postGame();
  scr_lesson_rainbow_start(c);
  std::vector<float> reds;
  int frames = 0;
  std::vector<int> parts;
  int last = 0, n = 0;
  while (c.fullScreenTutorialThirdAnimation == 1 && frames++ < 3000) {
    game().step();
    ++n;
    if (c.fullScreenTutorialThirdPart == 4 || c.fullScreenTutorialThirdPart == 5) {
      for (const auto& d : calls(DrawCall::Kind::Sprite))
        if (d.sprite == c.fullScreenTutorialThirdCharacterSprite && c.fullScreenTutorialThirdShaderActive == 1) {
          EXPECT_EQ(d.shader, gfx().shader("shd_rainbow"));
          // The colour repeats after 40 units of RainbowX, with green a quarter turn and blue half
          // a turn ahead of red. At 10, p is pi / 2 and the three channels are 1, 0.5 and 0.
          const double p = c.fullScreenTutorialThirdCharacterRainbowX * kPi / 20;
          EXPECT_FLOAT_EQ(uniform(d, "rr"), static_cast<float>(0.5 + 0.5 * std::sin(p)));
          EXPECT_FLOAT_EQ(uniform(d, "gg"), static_cast<float>(0.5 + 0.5 * std::sin(p + kPi / 2)));
          EXPECT_FLOAT_EQ(uniform(d, "bb"), static_cast<float>(0.5 + 0.5 * std::sin(p + kPi)));
          EXPECT_NEAR(d.xscale, 0.7, 1e-9);
          reds.push_back(uniform(d, "rr"));
        }
    }
    if (c.fullScreenTutorialThirdPart != last || c.fullScreenTutorialThirdAnimation != 1) {
      parts.push_back(n);
      n = 0;
      // Now the number of the part just entered: the checks below tell what the previous part
      // left, so those under 5 hold part 4's result.
      last = c.fullScreenTutorialThirdPart;
      if (last == 3) {
        EXPECT_NEAR(c.fullScreenTutorialThirdHand1Y, H() * 0.5, 0.05);
        EXPECT_EQ(c.fullScreenTutorialThirdHand1X, W() * 0.15);
        EXPECT_EQ(c.fullScreenTutorialThirdHand2X, W() * 0.85);
      }
      if (last == 4) {
        EXPECT_EQ(c.fullScreenTutorialThirdLeftAlpha, 1);
        EXPECT_EQ(c.fullScreenTutorialThirdHand1Index, 1);
        EXPECT_EQ(c.fullScreenTutorialThirdHand2Index, 1);
      }
      if (last == 5) {
        EXPECT_EQ(c.fullScreenTutorialThirdCharacterRot, 0);
        // The climb is 6600 px in all, 60 px for each of part 4's 110 frames.
        EXPECT_NEAR(c.fullScreenTutorialThirdCharacterY, H() - 436 - 60 * 110, 1e-9);
      }
    }
  }
  // Part 2 lasts as long as the hands' slide over half the screen's height plus 150 px.
  const std::vector<int> expected = {1, slideFrames(W()), slideFrames(H() / 2 + 150), 8, 110, slideFrames(W())};
  EXPECT_EQ(parts, expected);
  // The shader checks sit inside conditions in the loop; this makes sure that they ran, and not
  // for just a few frames.
  EXPECT_GT(reds.size(), 100u);
  EXPECT_EQ(c.fullScreenTutorialThirdCharacterSprite, -1);
  EXPECT_EQ(c.fullScreenTutorialThirdCharacterSurface, -1);
}

TEST_F(Lessons, LostCanvasIsRebuiltAndTheStalePictureDeletedFirst) {
  obj_ctrl& c = postGame();
  for (int lesson : {2, 3}) {
    SCOPED_TRACE(lesson);
    // References, because the rebuild and the release write new ids into these fields; the old ids
    // are copied out before each of those.
    int& flag = lesson == 2 ? c.fullScreenTutorialSecondAnimation : c.fullScreenTutorialThirdAnimation;
    int& canvas = lesson == 2 ? c.fullScreenTutorialSecondCharacterSurface : c.fullScreenTutorialThirdCharacterSurface;
    int& picture = lesson == 2 ? c.fullScreenTutorialSecondCharacterSprite : c.fullScreenTutorialThirdCharacterSprite;
    lesson == 2 ? scr_lesson_second_wind_start(c) : scr_lesson_rainbow_start(c);
    game().step(20);
    ASSERT_TRUE(gfx().surfaceExists(canvas));
    EXPECT_EQ(gfx().surfaceWidth(canvas), 1200);
    EXPECT_EQ(gfx().surfaceHeight(canvas), 900);
    const int oldCanvas = canvas, oldPicture = picture;
    // Counts this lesson's picture too. After the rebuild the same number shows that the stale
    // picture was replaced, not left behind, and after the slide-out one fewer shows that it was
    // released.
    const int sprites = gfx().liveMadeSprites();
    gfx().dropSurface(canvas);
    game().step();
    EXPECT_NE(canvas, oldCanvas);
    EXPECT_TRUE(gfx().surfaceExists(canvas));
    EXPECT_FALSE(gfx().spriteExists(oldPicture));
    EXPECT_TRUE(gfx().spriteExists(picture));
    EXPECT_EQ(gfx().liveMadeSprites(), sprites);
    // Slid out: nothing of it is left.
    const int lastCanvas = canvas, lastPicture = picture;
    for (int f = 0; f < 3000 && flag == 1; ++f) game().step();
    EXPECT_FALSE(gfx().surfaceExists(lastCanvas));
    EXPECT_FALSE(gfx().spriteExists(lastPicture));
    EXPECT_EQ(gfx().liveMadeSprites(), sprites - 1);
  }
}

TEST_F(Lessons, RoomRestartDuringALessonReleasesItsPictures) {
  obj_ctrl& c = postGame();
  // Both lessons run at once, so that one restart has to release two canvases and two pictures.
  scr_lesson_second_wind_start(c);
  scr_lesson_rainbow_start(c);
  game().step(30);
  // The ids are copied here because the controller's fields may no longer hold them after the
  // restart.
  const std::vector<int> canvases = {c.fullScreenTutorialSecondCharacterSurface, c.fullScreenTutorialThirdCharacterSurface};
  const std::vector<int> pictures = {c.fullScreenTutorialSecondCharacterSprite, c.fullScreenTutorialThirdCharacterSprite};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(gfx().surfaceExists(canvases[static_cast<std::size_t>(i)]));
    ASSERT_TRUE(gfx().spriteExists(pictures[static_cast<std::size_t>(i)]));
  }
  game().rt().roomRestart();
  game().step();
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(gfx().surfaceExists(canvases[static_cast<std::size_t>(i)]));
    EXPECT_FALSE(gfx().spriteExists(pictures[static_cast<std::size_t>(i)]));
  }
  EXPECT_EQ(game().ctrl().fullScreenTutorialSecondAnimation, 0);
  EXPECT_EQ(game().ctrl().fullScreenTutorialThirdAnimation, 0);
}

TEST_F(Lessons, NothingDrawnWithoutTheBackdrop) {
  obj_ctrl& c = postGame();
  scr_lesson_rainbow_start(c);
  game().step(5);
  ASSERT_TRUE(scr_backdrop_exists(c));
  gfx().clearCalls();
  scr_lessons_post_game_draw_gui(c);
  // Shows that the same call does draw while the backdrop is there, so the empty list further down
  // comes from its loss.
  EXPECT_FALSE(gfx().calls().empty());
  gfx().dropSurface(c.mainGaussianBack);
  gfx().clearCalls();
  scr_lessons_post_game_draw_gui(c);
  EXPECT_TRUE(gfx().calls().empty());
  const int part = c.fullScreenTutorialThirdPart;
  scr_lessons_post_game_update(c);
  EXPECT_TRUE(c.fullScreenTutorialThirdPart >= part) << "its parts still run";
}

// The post-game order across the lessons' levels: lesson 2 holds the banners, the delay, the
// fade and the taps; lesson 3 holds nothing.
TEST_F(Lessons, PostGameOrderAcrossLevelsFiveAndTen) {
  struct Case {
    int from, to;
    int lesson;
  } cases[] = {{4, 6, 2}, {9, 11, 3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.from);
    obj_ctrl& c = postGame();
    // A run from level 4 to 6 has two banners due, 5 and 6; the lesson starts between them, with
    // the displayed level at 5. From 9 to 11 the same happens at 10.
    c.preRunLevelDisplay = k.from;
    c.levelDisplay = c.levelDisplayUI = k.to;
    scr_init_level_up(c);
    c.displayLevelUp = 1;
    const int& flag = k.lesson == 2 ? c.fullScreenTutorialSecondAnimation : c.fullScreenTutorialThirdAnimation;
    ASSERT_TRUE(stepUntil(
        game(), [&] { return flag != 0; }, 2000, "the lesson to start"));
    ASSERT_EQ(flag, 1);
    EXPECT_EQ(c.preRunLevelDisplay, k.lesson == 2 ? 5 : 10);
    EXPECT_EQ(c.displayLevelUp, 1) << "the next level's banner is due";
    const int delay = c.postGameDelay;
    // 150 frames give the banner, the delay and the fade time to move if nothing holds them, as
    // the other case shows: there the banner does advance.
    game().step(150);
    if (k.lesson == 2) {
      EXPECT_EQ(c.displayLevelUpPart, 0) << "banner held";
      EXPECT_EQ(c.displayLevelUpOffset, 800);
      EXPECT_EQ(c.postGameDelay, delay);
      EXPECT_EQ(c.postGameUIAlpha, 0);
      ASSERT_TRUE(stepUntil(
          game(), [&] { return flag != 1; }, 3000, "the lesson to end"));
      EXPECT_EQ(c.preRunLevelDisplay, 5) << "level 6's banner starts only now";
    } else {
      EXPECT_GT(c.displayLevelUpPart, 0) << "banner 11 goes on beneath the lesson";
    }
    ASSERT_TRUE(stepUntil(
        game(), [&] { return c.displayLevelUp != 1; }, 3000, "the level-up banners to end"));
    EXPECT_EQ(c.preRunLevelDisplay, k.to);
    ASSERT_TRUE(stepUntil(
        game(), [&] { return c.postGameUIAlpha >= 1; }, 3000, "the post-game screen to fade in"));
    // The wait accepts anything from 1 up; this asks for exactly 1, so the fade must stop there
    // and not overshoot.
    EXPECT_EQ(c.postGameUIAlpha, 1);
    if (k.lesson == 3) {
      EXPECT_EQ(flag, 1) << "the screen came up beneath lesson 3";
    }
  }
}

}  // namespace
