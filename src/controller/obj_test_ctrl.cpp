/*
 * Zeroes a bank of global numbers on creation and then, in debug mode, prints them while one
 * differs from zero and adds the frame's net wheel steps to those whose digit keys are held.
 */
#include "controller/obj_test_ctrl.h"

#include <array>

#include "common/global.h"
#include "platform/input/input.h"
#include "platform/platform.h"

namespace {

// quickTestVar0 .. quickTestVar9, by the number key that moves each.
std::array<double*, 10> numbered() {
  return {&global.quickTestVar0, &global.quickTestVar1, &global.quickTestVar2, &global.quickTestVar3,
          &global.quickTestVar4, &global.quickTestVar5, &global.quickTestVar6, &global.quickTestVar7,
          &global.quickTestVar8, &global.quickTestVar9};
}

}  // namespace

void obj_test_ctrl::onCreate() {
  global.quickTestVar = 0;
  for (double* v : numbered()) *v = 0;
}

void obj_test_ctrl::onUpdate() {
  plat::Runtime& r = plat::rt();
  if (!r.debugMode) return;
  const auto vars = numbered();
  bool any = global.quickTestVar != 0;
  for (double* v : vars) any = any || *v != 0;
  // Printing comes before the wheel is read, so a change made in this update shows in the next
  // one.
  if (any)
    r.print(global.quickTestVar, global.quickTestVar0, global.quickTestVar1, global.quickTestVar2,
            global.quickTestVar3, global.quickTestVar4, global.quickTestVar5, global.quickTestVar6,
            global.quickTestVar7, global.quickTestVar8, global.quickTestVar9);

  plat::input::Input* in = plat::sys().input;
  if (!in) return;
  // Opposite steps cancel: two up and three down give -1.
  const int steps = in->wheelUpSteps() - in->wheelDownSteps();
  if (steps == 0) return;
  bool held = false;
  for (int d = 0; d <= 9; ++d) {
    // Several digits held together all move by the same amount.
    if (!in->keyHeld(plat::input::digitKey(d))) continue;
    *vars[static_cast<std::size_t>(d)] += steps;
    held = true;
  }
  if (!held) global.quickTestVar += steps;
}
