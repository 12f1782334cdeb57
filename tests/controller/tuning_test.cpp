// The tuning object: eleven numbers moved by the wheel per number key held, printed while any
// is not 0, all of it only in debug mode.
#include <sstream>
#include <string>

#include "controller/obj_test_ctrl.h"
#include "fixture.h"

namespace {

using plat::input::Key;
using plat::input::digitKey;

double& var(int d) {
  double* v[] = {&global.quickTestVar0, &global.quickTestVar1, &global.quickTestVar2, &global.quickTestVar3,
                 &global.quickTestVar4, &global.quickTestVar5, &global.quickTestVar6, &global.quickTestVar7,
                 &global.quickTestVar8, &global.quickTestVar9};
  return *v[d];
}

// One frame with the number keys held and the wheel turned up and down so many notches.
void turn(Game& g, std::initializer_list<int> held, int up, int down) {
  plat::input::Input& in = g.engine->input();
  for (int d : held) in.keyDown(digitKey(d));
  for (int i = 0; i < up; ++i) in.scrollUp();
  for (int i = 0; i < down; ++i) in.scrollDown();
  g.step();
  for (int d : held) in.keyUp(digitKey(d));
  g.step();
}

}  // namespace

TEST_F(GameTest, TuningNumbersFollowTheWheelPerNumberKeyAndPrintWhileAnyIsSet) {
  Game& g = launch({.debug = true});
  std::ostringstream out;
  g.rt().printStream = &out;
  g.start();
  ASSERT_EQ(g.rt().count<obj_test_ctrl>(), 1);
  g.step(3);
  EXPECT_EQ(out.str().find("0 0 0 0 0 0 0 0 0 0 0"), std::string::npos);  // all 0: quiet

  turn(g, {}, 3, 1);  // no number key: the first number
  EXPECT_EQ(global.quickTestVar, 2);
  turn(g, {3}, 1, 0);
  turn(g, {1, 2}, 0, 2);  // every key held takes the steps
  turn(g, {0}, 5, 0);
  EXPECT_EQ(global.quickTestVar, 2);
  EXPECT_EQ(var(3), 1);
  EXPECT_EQ(var(1), -2);
  EXPECT_EQ(var(2), -2);
  EXPECT_EQ(var(0), 5);
  for (int d : {4, 5, 6, 7, 8, 9}) EXPECT_EQ(var(d), 0) << d;
  turn(g, {9}, 0, 0);  // a key without the wheel moves nothing
  EXPECT_EQ(var(9), 0);
  EXPECT_NE(out.str().find("2 5 -2 -2 1 0 0 0 0 0 0 \n"), std::string::npos) << out.str();

  // The numbers start at 0 in every room.
  g.rt().roomRestart();
  g.step();
  EXPECT_EQ(global.quickTestVar, 0);
  EXPECT_EQ(var(0), 0);
  out.str("");
  g.step(5);
  EXPECT_EQ(out.str().find("0 0 0 0 0 0 0 0 0 0 0"), std::string::npos);
}

TEST_F(GameTest, TuningNumbersIgnoreTheWheelOutsideDebugMode) {
  Game& g = launch();
  std::ostringstream out;
  g.rt().printStream = &out;
  g.start();
  global.quickTestVar5 = 1;  // even a number that is set prints nothing
  turn(g, {}, 2, 0);
  turn(g, {2}, 1, 0);
  EXPECT_EQ(global.quickTestVar, 0);
  EXPECT_EQ(var(2), 0);  // the title's share button stays where it was placed
  EXPECT_EQ(var(5), 1);
  EXPECT_EQ(out.str(), "");
}
