#pragma once
// The sprite fonts' glyph pictures: one character per frame.
#include <string>

#include "draw.h"

namespace art {

struct GlyphExtent {
  int left = 0, width = 0;  // first visible column and visible width, px
};

// Paints frame `frame` of a font whose frames hold `glyphs` in order. Every glyph of a font
// has the same size and baseline, a transparent background, and starts near the frame's left
// edge so proportional widths measure from there. Styles: "outline" (white capitals with a
// dark outline), "black" (dark digits with a light edge), "style" (gold-tinted digits).
GlyphExtent paintGlyph(Canvas& cv, const std::string& glyphs, const std::string& style, int frame);

}  // namespace art
