#pragma once
// Small helpers every screen and world object uses: one-sided clamps, debug print, the text
// style in one call and the two hit tests the buttons use.
#include <string>

#include "platform/core/runtime.h"

// Upper clamp: limit when value > limit, else value.
double cClamp(double value, double limit);
// Lower clamp: limit when value < limit, else value.
double fClamp(double value, double limit);

// Debug output: every value followed by one blank, only in the platform's debug mode.
template <class... A>
void print(const A&... args) {
  if (plat::Runtime::hasCurrent()) plat::rt().print(args...);
}

// Text style: the colour always; h 1/2/3 (left/centre/right) also sets the horizontal
// alignment, the vertical one (v 1 top, 3 bottom, anything else middle) and the font.
void format(int h, int v, int colour, int font);

// 1 when the pointer (first touch, room coordinates) lies strictly inside the box, else 0.
int scr_is_between(double left, double top, double right, double bottom);
// 1 when the first touch's screen-space position lies strictly inside the box, else 0.
int scr_is_between_window(double left, double top, double right, double bottom);

// The rest of the family; nothing in the game calls them yet.
void draw_text_outline_ext(double x, double y, const std::string& text, int outlineColour, int textColour,
                           double offset, double lineWidth, double xscale, double yscale, double angle);
std::string giveMeThatPlace(long long n);
void printRandom();
int scr_outside_room(double x, double y, double radius);
double scr_overflow_wrap(double value, double upper, double lower, int inclusive);
