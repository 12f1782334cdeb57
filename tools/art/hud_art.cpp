#include "hud_art.h"

#include <algorithm>

namespace art {

void paintLevelStar(Canvas& cv) {
  const float W = static_cast<float>(cv.w), H = static_cast<float>(cv.h);
  const V c{W / 2, H / 2};
  const float R = std::min(W, H) / 2;
  const Sdf shape = grow(star(c, R * 0.64f, R * 0.33f, 5, 270), R * 0.05f);
  styled(cv, shape, Style{hex("#fff3b0"), hex("#ffb703"), hex("#2b1b3d"), R * 0.075f, 0.25f, 0.3f}, 0, 0, W, H);
  // The number's disc: a deeper gold, so white digits with their dark edge stand out.
  cv.fill(circle(c, R * 0.3f), rgrad(hex("#f48c06"), hex("#e85d04"), c, R * 0.3f), 1, 0, 0, W, H);
}

}  // namespace art
