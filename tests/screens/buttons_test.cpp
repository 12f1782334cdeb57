// The shared button step: press, hold, release, squash and the open hit box.
#include <string>
#include <vector>

#include "../controller/fixture.h"
#include "controller/buttons.h"
#include "platform/audio/recorder_audio.h"

namespace {

// One frame of touch 0 for a button whose box is (100, 100)..(300, 200).
struct Frame {
  char what;  // 'd' down, 'u' up, 'm' move, 'b' down and up in the same frame, '-' nothing
  double x, y;
};

class ButtonStep : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    fresh();
  }
  // A new game and a button at rest.
  void fresh() {
    launch();
    button = ui::Button{};
    button.placeBox(200, 150, 100, 100, 300, 200);
  }
  // Runs the frames; returns how many frames the button acted in.
  int run(const std::vector<Frame>& frames) {
    plat::input::Input& in = game().engine->input();
    int acts = 0;
    for (const Frame& f : frames) {
      if (f.what == 'd' || f.what == 'b') in.press(0, f.x, f.y);
      if (f.what == 'm') in.move(0, f.x, f.y);
      if (f.what == 'u' || f.what == 'b') in.release(0, f.x, f.y);
      in.beginFrame();
      if (ui::step(button, ui::Space::Screen)) ++acts;
    }
    return acts;
  }
  int clicks() { return game().engine->audioRecorder()->playsAsked("snd_ui"); }
  ui::Button button;
};

}  // namespace

TEST_F(ButtonStep, ActsOnlyForAPressThatBeganInsideAndEndsInside) {
  const struct {
    const char* name;
    std::vector<Frame> frames;
    int acts, clicks;
  } cases[] = {
      {"tap inside", {{'d', 200, 150}, {'-', 0, 0}, {'u', 200, 150}}, 1, 1},
      {"press and release in one frame", {{'b', 200, 150}}, 1, 1},
      {"press outside, slide in, lift inside", {{'d', 50, 150}, {'m', 200, 150}, {'u', 200, 150}}, 0, 0},
      {"slide out and lift outside", {{'d', 200, 150}, {'m', 400, 150}, {'u', 400, 150}}, 0, 1},
      {"slide out and back in", {{'d', 200, 150}, {'m', 400, 150}, {'m', 210, 160}, {'u', 210, 160}}, 1, 1},
      {"press on the left edge", {{'d', 100, 150}, {'u', 100, 150}}, 0, 0},
      {"press on the bottom edge", {{'d', 200, 200}, {'u', 200, 200}}, 0, 0},
  };
  for (const auto& c : cases) {
    fresh();
    EXPECT_EQ(run(c.frames), c.acts) << c.name;
    EXPECT_EQ(clicks(), c.clicks) << c.name;
    EXPECT_EQ(button.Started, 0) << c.name;  // every release clears the press
    EXPECT_EQ(button.Clicked, 0) << c.name;
  }
}

TEST_F(ButtonStep, ClicksAtThePressNotAtTheRelease) {
  run({{'d', 200, 150}});
  EXPECT_EQ(clicks(), 1);
  run({{'u', 200, 150}});
  EXPECT_EQ(clicks(), 1);
}

TEST_F(ButtonStep, SquashesWhileHeldFromTheNextFrameAndSpringsBack) {
  run({{'d', 200, 150}});
  EXPECT_DOUBLE_EQ(button.ScaleX, 1);  // the ease saw the flag of the frame before the press
  EXPECT_DOUBLE_EQ(button.ScaleY, 1);
  run(std::vector<Frame>(60, Frame{'-', 0, 0}));
  EXPECT_NEAR(button.ScaleX, 0.85, 1e-3);
  EXPECT_NEAR(button.ScaleY, 0.75, 1e-3);

  run({{'u', 200, 150}, {'-', 0, 0}});
  EXPECT_GT(button.ScaleX, 0.85);
  EXPECT_LT(button.ScaleX, 1);
  // The vertical scale comes back faster than the horizontal one.
  EXPECT_GT((button.ScaleY - 0.75) / 0.25, (button.ScaleX - 0.85) / 0.15);
  run(std::vector<Frame>(60, Frame{'-', 0, 0}));
  EXPECT_NEAR(button.ScaleX, 1, 1e-3);
  EXPECT_NEAR(button.ScaleY, 1, 1e-3);
}

TEST_F(ButtonStep, APressRefusedByTheScreenLeavesTheButtonIdle) {
  plat::input::Input& in = game().engine->input();
  in.press(0, 200, 150);
  in.beginFrame();
  EXPECT_FALSE(ui::step(button, ui::Space::Screen, false));
  in.release(0, 200, 150);
  in.beginFrame();
  EXPECT_FALSE(ui::step(button, ui::Space::Screen));
  EXPECT_EQ(clicks(), 0);
}

TEST_F(ButtonStep, APressKeptWhileItsScreenWasNotLiveIsNotCompletedByALaterTouch) {
  // Pressed inside; the release came while the screen did not run the button's step.
  run({{'d', 200, 150}});
  plat::input::Input& in = game().engine->input();
  in.release(0, 200, 150);
  in.beginFrame();
  ASSERT_EQ(button.Started, 1);
  // A new touch begins elsewhere and slides onto the button before it lifts.
  EXPECT_EQ(run({{'d', 50, 150}, {'m', 200, 150}, {'u', 200, 150}}), 0);
  EXPECT_EQ(button.Started, 0);
  EXPECT_EQ(button.Clicked, 0);
}

TEST_F(ButtonStep, OverlappingBoxesArePressedAndActTogether) {
  ui::Button other;
  other.placeBox(250, 150, 150, 50, 350, 250);
  plat::input::Input& in = game().engine->input();
  int acts = 0;
  for (char what : {'d', 'u'}) {
    if (what == 'd') in.press(0, 220, 150);
    else in.release(0, 220, 150);
    in.beginFrame();
    acts += ui::step(button, ui::Space::Screen) ? 1 : 0;
    acts += ui::step(other, ui::Space::Screen) ? 1 : 0;
  }
  EXPECT_EQ(acts, 2);
  EXPECT_EQ(clicks(), 2);
}
