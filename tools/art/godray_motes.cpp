/*
 * Paints one mote, centred on the canvas area given by w and h, by stacking soft fills.
 * paintGodrayMote picks a recipe from the family name and lets the variant choose colour, size or
 * shape; an unknown family falls back to a plain white glow. The glow helper goes down first
 * wherever it is combined with a shape, because later fills cover earlier ones.
 */
#include "godray_motes.h"

namespace art {

namespace {

// The paint fades to alpha 0 exactly at radius r, so the circle's edge never shows.
void glow(Canvas& cv, V c, float r, C inner) {
  cv.fill(circle(c, r), rgrad(inner, withA(inner, 0), c, r), 1, c.x - r, c.y - r, c.x + r, c.y + r);
}

void petal(Canvas& cv, V c, float r, float rot, C fill) {
  const float a = rot * 3.14159265f / 180;
  const V d{std::cos(a) * r * 0.45f, std::sin(a) * r * 0.45f};
  // A larger circle behind the centre and a smaller one ahead of it, melted together, make a drop
  // that narrows towards rot.
  Sdf s = smoothUnite(circle(c - d, r * 0.42f), circle(c + d, r * 0.3f), r * 0.3f);
  cv.fill(s, rgrad(shade(fill, 1.4f), fill, c, r), 1, 0, 0, static_cast<float>(cv.w), static_cast<float>(cv.h), 1);
}

void flake(Canvas& cv, V c, float r) {
  std::vector<Sdf> arms;
  // Six arms 60 degrees apart, each with two side twigs that leave it at 55% of its length, 0.6
  // radians to either side.
  for (int i = 0; i < 6; ++i) {
    const float a = i * 3.14159265f / 3;
    const V tip{c.x + std::cos(a) * r, c.y + std::sin(a) * r};
    arms.push_back(capsule(c, tip, r * 0.08f));
    const V mid{c.x + std::cos(a) * r * 0.55f, c.y + std::sin(a) * r * 0.55f};
    for (float side : {-0.6f, 0.6f})
      arms.push_back(capsule(mid, {mid.x + std::cos(a + side) * r * 0.3f, mid.y + std::sin(a + side) * r * 0.3f},
                             r * 0.06f));
  }
  glow(cv, c, r, C{0.8f, 0.95f, 1, 0.5f});
  cv.fill(unite(arms), solid(C{1, 1, 1, 1}), 1, 0, 0, static_cast<float>(cv.w), static_cast<float>(cv.h), 1);
}

}  // namespace

void paintGodrayMote(Canvas& cv, int w, int h, const std::string& family, int variant) {
  const float W = static_cast<float>(w), H = static_cast<float>(h);
  const V c{W / 2, H / 2};
  const float r = std::min(W, H) * 0.45f;
  if (family == "first") {
    if (variant == 0) petal(cv, c, r, 35, hex("#ffafcc"));
    else if (variant == 1) petal(cv, c, r * 0.8f, -60, hex("#ffc8dd"));
    else {
      glow(cv, c, r, C{1, 0.97f, 0.75f, 0.9f});
      cv.fill(star(c, r * 0.9f, r * 0.2f, 4, 0), solid(C{1, 1, 0.9f, 1}), 1, 0, 0, W, H, 1);
    }
  } else if (family == "winter") {
    flake(cv, c, r);
  } else if (family == "magma") {
    // Embers from white-hot to dark red, smaller as they cool.
    const char* cols[7] = {"#fff3b0", "#ffd166", "#ffb703", "#fb8500", "#f3722c", "#e85d04", "#d00000"};
    // Each step is 7% smaller, so variant 6 has 58% of the full size and variant 7 starts again.
    // variant must not be negative, as it indexes the colours.
    const float size = r * (1 - 0.07f * static_cast<float>(variant % 7));
    glow(cv, c, size, withA(hex(cols[variant % 7]), 0.7f));
    cv.fill(circle(c, size * 0.45f), rgrad(C{1, 1, 0.9f, 1}, hex(cols[variant % 7]), c, size * 0.45f), 1, 0, 0, W, H, 1);
  } else if (family == "desert") {
    // Sand grains of a few shapes and shades, every other one a sparkle.
    const char* cols[4] = {"#ffe8a3", "#f4d58d", "#e9c46a", "#ffd6e8"};
    const C col = hex(cols[variant % 4]);
    if (variant % 2 == 1) {
      glow(cv, c, r, withA(col, 0.6f));
      cv.fill(star(c, r * 0.85f, r * 0.18f, 4, 45.f * static_cast<float>(variant / 2)), solid(C{1, 1, 1, 1}), 1, 0,
              0, W, H, 1);
    } else {
      // Grains get longer with the variant: 0.45 r for variant 0 and 0.53 r for variant 2.
      const float rx = r * (0.45f + 0.08f * static_cast<float>(variant / 2)), ry = r * 0.35f;
      cv.fill(ellipse(c, rx, ry), rgrad(shade(col, 1.3f), shade(col, 0.8f), c, rx), 1, 0, 0, W, H, 1);
    }
  } else {
    glow(cv, c, r, C{1, 1, 1, 1});
  }
}

}  // namespace art
