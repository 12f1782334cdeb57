/*
 * Turns touch 0 into button actions and a squash animation. Started remembers that the press began
 * on the button and Clicked whether the finger is on it now; touch sets both, and ease reads
 * Clicked on the next step to choose its target scale.
 */
#include "controller/buttons.h"

#include "common/helpers.h"
#include "platform/audio/audio.h"
#include "platform/gfx/renderer.h"
#include "platform/input/input.h"
#include "platform/platform.h"

namespace ui {

void Button::place(double x, double y, double w, double h) {
  placeBox(x, y, x - w / 2, y - h / 2, x + w / 2, y + h / 2);
}

void Button::placeBox(double x, double y, double left, double top, double right, double bottom) {
  X = x;
  Y = y;
  L = left;
  T = top;
  R = right;
  B = bottom;
  ScaleX = ScaleY = 1;
  Started = Clicked = 0;
}

void Button::move(double x, double y, double w, double h) {
  X = x;
  Y = y;
  L = x - w / 2;
  T = y - h / 2;
  R = x + w / 2;
  B = y + h / 2;
}

void ease(Button& b) {
  // From rest, the first pressed frame gives 1 - 0.15 * 0.10 = 0.985 across and 1 - 0.25 * 0.45 =
  // 0.8875 down, so the height gives way first.
  if (b.Clicked == 1) {
    b.ScaleX += (kPressedScaleX - b.ScaleX) * kPressRateX;
    b.ScaleY += (kPressedScaleY - b.ScaleY) * kPressRateY;
  } else {
    b.ScaleX += (1 - b.ScaleX) * kReleaseRateX;
    b.ScaleY += (1 - b.ScaleY) * kReleaseRateY;
  }
}

bool inside(const Button& b, Space space) {
  return (space == Space::Room ? scr_is_between(b.L, b.T, b.R, b.B)
                               : scr_is_between_window(b.L, b.T, b.R, b.B)) == 1;
}

void click() {
  if (plat::audio::Audio* a = plat::sys().audio) a->play(kClickSound, kClickPriority, false);
}

bool touch(Button& b, Space space, bool pressAllowed) {
  const plat::input::Input* in = plat::sys().input;
  if (!in) return false;
  if (in->pressed(0)) {
    if (pressAllowed && inside(b, space)) {
      b.Started = b.Clicked = 1;
      click();
    } else {
      // A press kept from a release this button never saw (its screen was not live) must not
      // be completed by a new touch that began elsewhere and slides onto it.
      b.Started = b.Clicked = 0;
    }
  }
  // Started survives sliding off, so a finger that comes back squashes the button again and can
  // still act.
  if (in->held(0) && b.Started == 1) b.Clicked = inside(b, space) ? 1 : 0;
  bool acts = false;
  if (in->released(0)) {
    // Worked out before the flags are cleared on the next line.
    acts = b.Started == 1 && b.Clicked == 1;
    b.Started = b.Clicked = 0;
  }
  return acts;
}

bool step(Button& b, Space space, bool pressAllowed) {
  ease(b);
  return touch(b, space, pressAllowed);
}

void draw(const Button& b, int sprite, double frame, double alpha, double baseScale) {
  plat::gfx::Renderer* g = plat::sys().gfx;
  if (!g) return;
  g->drawSpriteExt(sprite, frame, b.X, b.Y, b.ScaleX * baseScale, b.ScaleY * baseScale, 0, g->colour(),
                   alpha);
}

}  // namespace ui
