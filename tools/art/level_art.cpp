#include "level_art.h"

#include <algorithm>

namespace art {

namespace {

// The groups' colours, from the first levels' gold through jade to the top levels' violet.
const char* const kFill[3] = {"#ffd23f", "#06d6a0", "#b15cff"};

}  // namespace

void paintLevelFill(Canvas& cv, int frame, int w, int h) {
  const float W = static_cast<float>(w), H = static_cast<float>(h);
  const C c = hex(kFill[std::clamp(frame, 0, 2)]);
  const Sdf r = box({W / 2, H / 2}, {W / 2, H / 2}, 0);
  cv.fill(r, vgrad(shade(c, 1.35f), shade(c, 0.8f), 0, H), 1, 0, 0, W, H);
  cv.fill(box({W / 2, H * 0.25f}, {W / 2, H * 0.1f}, 0), solid(C{1, 1, 1, 1}), 0.35f, 0, 0, W, H);
  // The bar fills with its right end leading: a bright rim there shows where it has got to
  // even when little of it is out beside the level star.
  cv.fill(box({W - 7, H / 2}, {7, H / 2}, 0), solid(shade(c, 1.75f)), 1, W - 14, 0, W, H);
  cv.fill(box({W - 16, H / 2}, {2, H / 2}, 0), solid(shade(c, 0.6f)), 0.8f, W - 20, 0, W - 12, H);
  if (frame == 2) {
    // The top levels' fill shimmers: faint diagonal light bands over the violet.
    for (float x = -H; x < W + H; x += H * 2.5f)
      cv.fill(polygon({{x, H}, {x + H * 0.6f, 0}, {x + H * 1.1f, 0}, {x + H * 0.5f, H}}), solid(C{1, 1, 1, 1}),
              0.18f, 0, 0, W, H);
  }
}

void paintLevelTrail(Canvas& cv, const std::string& group, int frame, int w, int h) {
  const float W = static_cast<float>(w), H = static_cast<float>(h);
  const V c{W / 2, H / 2};
  const float r = std::min(W, H) * 0.48f;
  if (group == "jade") {
    // Jade chips: a rhombus with a bright core.
    const char* cs[3] = {"#06d6a0", "#8ff0d2", "#ffffff"};
    cv.fill(polygon({{c.x, c.y - r}, {c.x + r * 0.6f, c.y}, {c.x, c.y + r}, {c.x - r * 0.6f, c.y}}),
            solid(hex(cs[frame % 3])), 1, 0, 0, W, H);
    cv.fill(circle(c, r * 0.25f), solid(C{1, 1, 1, 1}), 0.8f, 0, 0, W, H, 2);
  } else if (group == "rainbow") {
    // Rainbow stars with five points.
    const char* cs[3] = {"#ef476f", "#3a86ff", "#b15cff"};
    cv.fill(star(c, r, r * 0.42f, 5, frame * 24.f), solid(hex(cs[frame % 3])), 1, 0, 0, W, H);
    cv.fill(circle(c, r * 0.22f), solid(C{1, 1, 1, 1}), 0.75f, 0, 0, W, H, 2);
  } else {
    // Gold sparkles with four points.
    const char* cs[3] = {"#ffffff", "#fff3b0", "#ffd23f"};
    cv.fill(star(c, r, r * 0.3f, 4, frame * 20.f), solid(hex(cs[frame % 3])), 1, 0, 0, W, H);
    cv.fill(circle(c, r * 0.4f), solid(C{1, 1, 1, 1}), 0.7f, 0, 0, W, H, 3);
  }
}

}  // namespace art
