#include "font_glyphs.h"

#include <algorithm>
#include <cstddef>

namespace art {

namespace {

const C kInk = hex("#2b1b3d");
const C kWhite{1, 1, 1, 1};

struct Look {
  float size, outline, bold, centreY;  // in frame heights, except bold (px)
  C fill, edge, fill2;
};

Look lookOf(const std::string& style, float h) {
  // The outlined capitals are read small (a HUD number at 0.4 scale), so their strokes are
  // thickened and their outline kept narrow enough not to fill the counters.
  if (style == "outline") return {h * 0.86f, h * 0.075f, h * 0.022f, h * 0.5f, kWhite, kInk, C{-1, 0, 0, 0}};
  if (style == "black") return {h * 0.9f, h * 0.045f, h * 0.01f, h * 0.5f, kInk, kWhite, C{-1, 0, 0, 0}};
  return {h * 0.9f, h * 0.075f, h * 0.01f, h * 0.47f, kWhite, kInk, hex("#ffe8a3")};
}

}  // namespace

GlyphExtent paintGlyph(Canvas& cv, const std::string& glyphs, const std::string& style, int frame) {
  const float W = static_cast<float>(cv.w), H = static_cast<float>(cv.h);
  const Look k = lookOf(style, H);
  const char ch = frame >= 0 && frame < static_cast<int>(glyphs.size()) ? glyphs[static_cast<std::size_t>(frame)] : ' ';
  const std::string s(1, ch);
  // One size for the whole font: a glyph too wide for its frame is clipped, never shrunk,
  // so baselines and stroke weights stay even from letter to letter.
  const float ink = k.outline + k.bold;
  const float tw = textWidth(s, k.size) + 2 * ink;
  const float cx = tw / 2 + 2;
  text(cv, s, cx, k.centreY, k.size, k.fill, k.edge, k.outline, 0, k.fill2, k.bold);
  GlyphExtent e{-1, 0};
  int hi = -1;
  for (int x = 0; x < cv.w; ++x)
    for (int y = 0; y < cv.h; ++y)
      if (cv.px[static_cast<std::size_t>(y) * cv.w + x].a > 0.03f) {
        if (e.left < 0) e.left = x;
        hi = x;
        break;
      }
  if (e.left < 0) {  // the blank: a third of an em
    e.left = 0;
    hi = static_cast<int>(H * 0.3f);
  }
  (void)W;
  e.width = hi - e.left + 1;
  return e;
}

}  // namespace art
