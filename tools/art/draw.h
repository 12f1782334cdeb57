#pragma once
// A small vector painter for the generated art: signed-distance shapes with anti-aliased
// edges, gradients, outlines, soft shadows and DejaVu text.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace art {

struct C {
  float r = 0, g = 0, b = 0, a = 1;
};
C hex(const std::string& s, float a = 1);
inline C mix(C x, C y, float t) {
  return C{x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
inline C shade(C c, float f) {  // f < 1 darker, f > 1 lighter (towards white)
  if (f <= 1) return C{c.r * f, c.g * f, c.b * f, c.a};
  float t = std::min(1.f, f - 1);
  return mix(c, C{1, 1, 1, c.a}, t);
}
inline C withA(C c, float a) { return C{c.r, c.g, c.b, a}; }

struct V {
  float x, y;
};
inline V operator+(V a, V b) { return {a.x + b.x, a.y + b.y}; }
inline V operator-(V a, V b) { return {a.x - b.x, a.y - b.y}; }
inline V operator*(V a, float s) { return {a.x * s, a.y * s}; }
inline float dot(V a, V b) { return a.x * b.x + a.y * b.y; }
inline float len(V a) { return std::sqrt(dot(a, a)); }

using Sdf = std::function<float(V)>;
using Paint = std::function<C(V)>;

// Shapes: distance to the edge, negative inside.
Sdf circle(V c, float r);
Sdf ellipse(V c, float rx, float ry);
Sdf box(V c, V half, float radius);
Sdf capsule(V a, V b, float r);
Sdf polygon(std::vector<V> pts);
Sdf star(V c, float rOuter, float rInner, int points, float rotDeg);
Sdf unite(Sdf a, Sdf b);
Sdf unite(std::vector<Sdf> parts);
Sdf smoothUnite(Sdf a, Sdf b, float k);
Sdf cut(Sdf a, Sdf b);        // a minus b
Sdf intersect(Sdf a, Sdf b);
Sdf grow(Sdf a, float d);     // positive grows
Sdf shift(Sdf a, V d);

Paint solid(C c);
Paint vgrad(C top, C bottom, float y0, float y1);
Paint rgrad(C inner, C outer, V c, float r);

struct Canvas {
  int w = 0, h = 0;
  std::vector<C> px;  // straight colour
  Canvas(int w_, int h_) : w(w_), h(h_), px(static_cast<std::size_t>(w_) * h_, C{0, 0, 0, 0}) {}
  // Paints where the shape is, bounded by its box (x0, y0, x1, y1) to keep it fast.
  void fill(const Sdf& s, const Paint& p, float opacity = 1, float x0 = -1e9f, float y0 = -1e9f, float x1 = 1e9f,
            float y1 = 1e9f, float soft = 0);
  void blend(int x, int y, C c);
  std::vector<unsigned char> rgba() const;
};

// The look shared by every object: a soft drop shadow, a dark outline, a vertical gradient
// fill and a light top highlight.
struct Style {
  C top, bottom;
  C outline = hex("#2b1b3d");
  float outlineW = 6;
  float shadow = 0.25f;
  float highlight = 0.28f;
};
void styled(Canvas& cv, const Sdf& s, const Style& st, float x0, float y0, float x1, float y1);

// Text in DejaVu Sans Bold, centred on (cx, cy), lines split at '\n', shrunk to fit maxW (0:
// never shrunk). `bold` thickens the strokes by that many pixels on each side.
bool loadFont(const std::string& path);
void text(Canvas& cv, const std::string& s, float cx, float cy, float size, C fill, C outline, float outlineW,
          float maxW, C fill2 = C{-1, 0, 0, 0}, float bold = 0);
// Width in pixels of a text at a size.
float textWidth(const std::string& s, float size);

}  // namespace art
