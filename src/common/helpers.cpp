/*
 * Stateless helpers around the platform's current services: the text functions pass their settings
 * to the renderer, the hit tests read pointer 0 from the input, and the rest work on their
 * arguments or on the current runtime. Where a service or runtime is needed, its absence is
 * checked first, and the call then does nothing or answers 0.
 */
#include "common/helpers.h"

#include "platform/gfx/renderer.h"
#include "platform/input/input.h"
#include "platform/platform.h"

double cClamp(double value, double limit) { return value > limit ? limit : value; }
double fClamp(double value, double limit) { return value < limit ? limit : value; }

void format(int h, int v, int colour, int font) {
  auto* g = plat::sys().gfx;
  if (!g) return;
  g->setColour(static_cast<plat::gfx::Colour>(colour));
  plat::gfx::VAlign va = v == 1 ? plat::gfx::VAlign::Top : v == 3 ? plat::gfx::VAlign::Bottom
                                                                  : plat::gfx::VAlign::Middle;
  // This check has to stay below the colour change: a call with h = 0 sets the colour alone and
  // keeps the earlier alignment and font.
  if (h < 1 || h > 3) return;
  g->setHAlign(h == 1 ? plat::gfx::HAlign::Left : h == 2 ? plat::gfx::HAlign::Center : plat::gfx::HAlign::Right);
  g->setVAlign(va);
  g->setFont(font);
}

// A point on an edge counts as outside, so two boxes that share an edge cannot both be hit, and a
// box of zero width or height is not hit at all.
static int strictlyInside(double px, double py, double left, double top, double right, double bottom) {
  return (left < px && px < right && top < py && py < bottom) ? 1 : 0;
}

int scr_is_between(double left, double top, double right, double bottom) {
  auto* in = plat::sys().input;
  if (!in) return 0;
  return strictlyInside(in->roomX(0), in->roomY(0), left, top, right, bottom);
}

int scr_is_between_window(double left, double top, double right, double bottom) {
  auto* in = plat::sys().input;
  if (!in) return 0;
  return strictlyInside(in->guiX(0), in->guiY(0), left, top, right, bottom);
}

void draw_text_outline_ext(double x, double y, const std::string& text, int outlineColour, int textColour,
                           double offset, double /*lineWidth*/, double xscale, double yscale, double angle) {
  auto* g = plat::sys().gfx;
  if (!g) return;
  // Our text calls have no wrap width, so the line width cannot change the result.
  static const int dirs[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  for (const auto& d : dirs)
    g->drawTextExt(x + d[0] * offset, y + d[1] * offset, text, xscale, yscale, angle,
                   static_cast<plat::gfx::Colour>(outlineColour), g->alpha());
  g->setColour(static_cast<plat::gfx::Colour>(textColour));
}

std::string giveMeThatPlace(long long n) {
  std::string s = std::to_string(n);
  if (n == 11 || n == 12 || n == 13) return s + "th";
  switch (s.back()) {
    case '1': return s + "st";
    case '2': return s + "nd";
    case '3': return s + "rd";
    default: return s + "th";
  }
}

void printRandom() {
  if (!plat::Runtime::hasCurrent()) return;
  plat::rt().print(plat::rt().rng.random(50));
}

// Tests the square of half-side radius around the point, and answers 1 as soon as part of it
// leaves the room. With radius 10, x = 10 still counts as inside and x = 9 does not.
int scr_outside_room(double x, double y, double radius) {
  if (!plat::Runtime::hasCurrent()) return 0;
  const auto& room = plat::rt().room;
  return (x - radius < 0 || x + radius > room.width || y - radius < 0 || y + radius > room.height) ? 1 : 0;
}

// Jumps to the opposite bound and drops the overshoot: with bounds 0 and 360, 370 gives 0, not 10.
// With inclusive 1 the bounds themselves wrap too, so 360 gives 0 and 0 gives 360.
double scr_overflow_wrap(double value, double upper, double lower, int inclusive) {
  if (inclusive == 1) {
    if (value >= upper) return lower;
    if (value <= lower) return upper;
  } else {
    if (value > upper) return lower;
    if (value < lower) return upper;
  }
  return value;
}
