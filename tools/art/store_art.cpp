/*
 * Draws the store's round back button and its page arrows from one arrow shape. Both painters
 * build their shapes in pixels from the canvas size and hand them to styled, which adds shadow,
 * outline and highlight.
 */
#include "store_art.h"

#include <algorithm>
#include <vector>

namespace art {

namespace {

// An arrow pointing left, centred on c, r its half length.
Sdf leftArrow(V c, float r) {
  std::vector<V> p = {{0.75f, -0.3f}, {-0.1f, -0.3f}, {-0.1f, -0.7f}, {-0.75f, 0}, {-0.1f, 0.7f}, {-0.1f, 0.3f}, {0.75f, 0.3f}};
  for (V& q : p) q = V{c.x + q.x * r, c.y + q.y * r};
  return grow(polygon(p), r * 0.04f);
}

}  // namespace

void paintStoreBack(Canvas& cv, int frame) {
  const float W = static_cast<float>(cv.w), H = static_cast<float>(cv.h);
  C base = hex("#ff8a3d");
  if (frame == 1) base = shade(base, 0.85f);
  // The 10 px margin and the lift of 3 px leave room for the outline and the shadow below.
  const float r = std::min(W, H) / 2 - 10;
  const V c{W / 2, H / 2 - 3};
  styled(cv, circle(c, r), Style{shade(base, 1.35f), shade(base, 0.85f), hex("#2b1b3d"), 6}, c.x - r, c.y - r, c.x + r,
         c.y + r);
  styled(cv, leftArrow({c.x - r * 0.04f, c.y}, r * 0.62f), Style{C{1, 1, 1, 1}, hex("#e8e8f0"), hex("#2b1b3d"), 4},
         c.x - r, c.y - r, c.x + r, c.y + r);
}

void paintStoreArrow(Canvas& cv, int frame) {
  const float W = static_cast<float>(cv.w), H = static_cast<float>(cv.h);
  const float r = std::min(W, H) / 2 - 6;
  Sdf a = leftArrow({W / 2, H / 2}, r);
  // Mirrors by sampling at W - x. The capture must copy the old shape, as a reference would make
  // the new one call itself.
  if (frame == 1) a = [a, W](V p) { return a(V{W - p.x, p.y}); };
  const C base = hex("#ff8a3d");
  styled(cv, a, Style{shade(base, 1.3f), base, hex("#2b1b3d"), 6}, 0, 0, W, H);
}

}  // namespace art
