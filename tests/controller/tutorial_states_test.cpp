// The controller's every-frame work in the tutorial states.
#include "controller/lesson_one.h"
#include "controller/tutorial_states.h"
#include "fixture.h"
#include "tutorial/howto_figures.h"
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

// Asking for lesson 1 starts it in the tutorial states (its figures made, its slide begun);
// outside them nothing answers the request.
TEST_F(GameTest, LessonOneRequestStartsTheLessonOnlyInTheTutorialStates) {
  Game& g = launch();
  g.start();
  obj_ctrl& c = g.ctrl();
  struct Case {
    int state;
    bool starts;
  } cases[] = {{6, true}, {5, true}, {0, false}, {4, false}};
  for (const Case& k : cases) {
    c.gameState = k.state;
    c.fullScreenTutorialAnimation = 1;
    c.fullScreenTutorialPart = 0;
    scr_lesson_one_update(c);
    EXPECT_EQ(c.gameState, k.state) << k.state;
    EXPECT_EQ(c.fullScreenTutorialAnimation, 1) << k.state;
    EXPECT_EQ(c.fullScreenTutorialPart, k.starts ? 1 : 0) << k.state;
    EXPECT_EQ(g.rt().exists<obj_character_full_tutorial>(), k.starts) << k.state;
    for (auto* f : g.rt().all<obj_character_parent>())
      if (dynamic_cast<obj_character_full_tutorial*>(f) || dynamic_cast<obj_character_full_dummy*>(f)) g.rt().destroy(f);
  }
}
