// The controller's every-frame work in the tutorial states.
#include "controller/lesson_one.h"
#include "controller/tutorial_states.h"
#include "fixture.h"
#include "world/character.h"

TEST_F(GameTest, TutorialStatesFadeTheTitleAndShrinkThePlayerToItsPlaySize) {
  for (int state : {5, 6, 0}) {
    Game& g = launch();
    g.start();
    g.step(2);
    obj_ctrl& c = g.ctrl();
    obj_character* ch = g.rt().first<obj_character>();
    ASSERT_NE(ch, nullptr);
    c.gameState = state;
    c.mainScreenUIAlpha = 1;
    ch->image_xscale = ch->image_yscale = 2.17;
    const double x0 = ch->x, target = g.rt().room.width - 75;
    scr_tutorial_states_update(c);
    if (state == 0) {  // the playing state has its own rules
      EXPECT_EQ(ch->image_xscale, 2.17);
      EXPECT_EQ(c.mainScreenUIAlpha, 1);
      continue;
    }
    EXPECT_NEAR(c.mainScreenUIAlpha, 0.8, 1e-12);
    EXPECT_NEAR(ch->x, x0 + (target - x0) * 0.05, 1e-3);
    for (int i = 1; i < 23; ++i) scr_tutorial_states_update(c);
    EXPECT_GT(ch->image_xscale, 1) << state;
    scr_tutorial_states_update(c);  // the 24th frame
    EXPECT_EQ(ch->image_xscale, 1) << state;
    EXPECT_EQ(ch->image_yscale, 1);
    EXPECT_EQ(c.mainScreenUIAlpha, 0);
    const double settled = ch->x;
    scr_tutorial_states_update(c);
    EXPECT_EQ(ch->x, settled);  // at play size the x is left alone
  }
}

// Until lesson 1 is drawn, asking for it closes it at once and hands the run to the player;
// outside the tutorial states nothing answers the request.
TEST_F(GameTest, LessonOneRequestClosesAndHandsTheRunToThePlayer) {
  Game& g = launch();
  g.start();
  obj_ctrl& c = g.ctrl();
  struct Case {
    int state, wantState, wantFlag;
  } cases[] = {{6, 5, 0}, {5, 5, 0}, {0, 0, 1}, {4, 4, 1}};
  for (const Case& k : cases) {
    c.gameState = k.state;
    c.fullScreenTutorialAnimation = 1;
    c.fullScreenTutorialPart = 0;
    scr_lesson_one_update(c);
    EXPECT_EQ(c.gameState, k.wantState) << k.state;
    EXPECT_EQ(c.fullScreenTutorialAnimation, k.wantFlag) << k.state;
    EXPECT_EQ(c.fullScreenTutorialPart, k.wantFlag ? 0 : 13) << k.state;
  }
}
