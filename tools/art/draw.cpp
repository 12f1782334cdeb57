/*
 * Turns shapes, given as functions from a point to a signed distance, into anti-aliased colour on
 * a Canvas. The shape builders return closures holding copies of their inputs, the combiners wrap
 * other closures, and nothing is computed until fill samples shape and paint at a pixel centre.
 * Coverage becomes alpha and blend lays it over what is there, so the order of calls is the
 * stacking order. styled stacks several fills, while text builds its own distance field from font
 * glyphs and blends that directly. loadFont must succeed first, or text draws nothing and
 * textWidth returns 0.
 */
#include "draw.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#define STB_TRUETYPE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace art {

C hex(const std::string& s, float a) {
  // Stays 0 when no hex digits can be read, which gives black.
  unsigned v = 0;
  std::sscanf(s.c_str() + (s[0] == '#' ? 1 : 0), "%x", &v);
  return C{((v >> 16) & 255) / 255.f, ((v >> 8) & 255) / 255.f, (v & 255) / 255.f, a};
}

Sdf circle(V c, float r) {
  return [=](V p) { return len(p - c) - r; };
}
// Measures in a space where the ellipse is a unit circle, then scales by the smaller radius. This
// is approximate off the edge: with radii 10 and 5, a point 10 px beyond the long end reads 5.
// Both radii must be non-zero.
Sdf ellipse(V c, float rx, float ry) {
  return [=](V p) {
    V q{(p.x - c.x) / rx, (p.y - c.y) / ry};
    float k = len(q);
    return (k - 1) * std::min(rx, ry);
  };
}
Sdf box(V c, V half, float r) {
  return [=](V p) {
    // The box is shrunk by r and the distance reduced by r again, so rounding keeps the outer
    // size. With half width 10 and r 2, a point 13 right of the centre gives q.x = 5 and a
    // distance of 3.
    V q{std::fabs(p.x - c.x) - half.x + r, std::fabs(p.y - c.y) - half.y + r};
    V m{std::max(q.x, 0.f), std::max(q.y, 0.f)};
    return len(m) + std::min(std::max(q.x, q.y), 0.f) - r;
  };
}
Sdf capsule(V a, V b, float r) {
  return [=](V p) {
    V pa = p - a, ba = b - a;
    // The floor on the divisor lets a and b coincide; the capsule is then a circle.
    float h = std::clamp(dot(pa, ba) / std::max(1e-6f, dot(ba, ba)), 0.f, 1.f);
    return len(pa - ba * h) - r;
  };
}
// Needs at least one point. d holds the smallest squared distance to an edge, and s changes sign
// at each edge crossing, so the winding direction does not matter.
Sdf polygon(std::vector<V> v) {
  return [v](V p) {
    float d = dot(p - v[0], p - v[0]);
    float s = 1;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
      V e = v[j] - v[i], w = p - v[i];
      float h = std::clamp(dot(w, e) / std::max(1e-6f, dot(e, e)), 0.f, 1.f);
      V b = w - e * h;
      d = std::min(d, dot(b, b));
      // One end is compared with >= and the other with <, so a corner level with p is not counted
      // for both of its edges.
      bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
      if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
  };
}
Sdf star(V c, float ro, float ri, int n, float rot) {
  std::vector<V> pts;
  for (int i = 0; i < 2 * n; ++i) {
    // The -90 puts the first outer tip straight up at rot 0, as y grows downwards. Five points
    // give ten corners, 36 degrees apart, outer and inner in turn.
    float a = (rot - 90 + i * 180.f / n) * 3.14159265f / 180;
    float r = i % 2 ? ri : ro;
    pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return polygon(pts);
}
Sdf unite(Sdf a, Sdf b) {
  return [=](V p) { return std::min(a(p), b(p)); };
}
Sdf unite(std::vector<Sdf> parts) {
  return [parts](V p) {
    // An empty list keeps this huge distance and so covers nothing.
    float d = 1e9f;
    for (const auto& s : parts) d = std::min(d, s(p));
    return d;
  };
}
Sdf smoothUnite(Sdf a, Sdf b, float k) {
  return [=](V p) {
    float d1 = a(p), d2 = b(p);
    // Where the distances differ by k or more, the smaller one wins unchanged. Where they are
    // equal the result drops by k / 4, which fills the joint. k must not be 0.
    float h = std::clamp(0.5f + 0.5f * (d2 - d1) / k, 0.f, 1.f);
    return d2 + (d1 - d2) * h - k * h * (1 - h);
  };
}
Sdf cut(Sdf a, Sdf b) {
  return [=](V p) { return std::max(a(p), -b(p)); };
}
Sdf intersect(Sdf a, Sdf b) {
  return [=](V p) { return std::max(a(p), b(p)); };
}
Sdf grow(Sdf a, float d) {
  return [=](V p) { return a(p) - d; };
}
Sdf shift(Sdf a, V d) {
  // Sampling at p - d moves the shape by +d.
  return [=](V p) { return a(p - d); };
}

Paint solid(C c) {
  return [=](V) { return c; };
}
Paint vgrad(C top, C bottom, float y0, float y1) {
  return [=](V p) { return mix(top, bottom, std::clamp((p.y - y0) / std::max(1.f, y1 - y0), 0.f, 1.f)); };
}
Paint rgrad(C inner, C outer, V c, float r) {
  return [=](V p) { return mix(inner, outer, std::clamp(len(p - c) / r, 0.f, 1.f)); };
}

void Canvas::blend(int x, int y, C s) {
  if (x < 0 || y < 0 || x >= w || y >= h || s.a <= 0) return;
  C& d = px[static_cast<std::size_t>(y) * w + x];
  // Source-over for straight colour: each side is weighted by its alpha and the sum divided by the
  // new alpha. Half-transparent white on an empty pixel therefore stays white at alpha 0.5 instead
  // of turning grey.
  float oa = s.a + d.a * (1 - s.a);
  if (oa <= 0) return;
  d.r = (s.r * s.a + d.r * d.a * (1 - s.a)) / oa;
  d.g = (s.g * s.a + d.g * d.a * (1 - s.a)) / oa;
  d.b = (s.b * s.a + d.b * d.a * (1 - s.a)) / oa;
  d.a = oa;
}

void Canvas::fill(const Sdf& s, const Paint& p, float opacity, float x0, float y0, float x1, float y1, float soft) {
  int ix0 = std::max(0, static_cast<int>(std::floor(x0))), iy0 = std::max(0, static_cast<int>(std::floor(y0)));
  int ix1 = std::min(w, static_cast<int>(std::ceil(x1))), iy1 = std::min(h, static_cast<int>(std::ceil(y1)));
  // Half the width of the edge ramp. With soft 0 coverage runs from 1 at half a pixel inside to 0
  // at half a pixel outside; with soft 3 it runs over 3.5 px each way.
  float edge = 0.5f + soft;
  for (int y = iy0; y < iy1; ++y)
    for (int x = ix0; x < ix1; ++x) {
      V q{x + 0.5f, y + 0.5f};
      float d = s(q);
      if (d > edge) continue;
      float cov = soft > 0 ? std::clamp(0.5f - d / (2 * edge), 0.f, 1.f) : std::clamp(0.5f - d, 0.f, 1.f);
      C c = p(q);
      c.a *= cov * opacity;
      blend(x, y, c);
    }
}

std::vector<unsigned char> Canvas::rgba() const {
  std::vector<unsigned char> out(px.size() * 4);
  for (std::size_t i = 0; i < px.size(); ++i) {
    auto b = [](float f) { return static_cast<unsigned char>(std::clamp(f, 0.f, 1.f) * 255.f + 0.5f); };
    out[i * 4] = b(px[i].r);
    out[i * 4 + 1] = b(px[i].g);
    out[i * 4 + 2] = b(px[i].b);
    out[i * 4 + 3] = b(px[i].a);
  }
  return out;
}

void styled(Canvas& cv, const Sdf& s, const Style& st, float x0, float y0, float x1, float y1) {
  // Room around the shape's box for the outline and for the shadow, which is moved down by
  // outlineW + 4 and blurred 3.5 px further.
  float m = st.outlineW + 14;
  if (st.shadow > 0)
    cv.fill(shift(s, V{0, st.outlineW + 4}), solid(C{0, 0, 0, 1}), st.shadow, x0 - m, y0 - m, x1 + m, y1 + m, 3);
  // The whole grown silhouette is painted; the body drawn next covers its middle and leaves only
  // the rim.
  if (st.outlineW > 0) cv.fill(grow(s, st.outlineW), solid(st.outline), 1, x0 - m, y0 - m, x1 + m, y1 + m);
  cv.fill(s, vgrad(st.top, st.bottom, y0, y1), 1, x0 - 2, y0 - 2, x1 + 2, y1 + 2);
  if (st.highlight > 0) {
    float hy = y0 + (y1 - y0) * 0.42f;
    // The highlight is the shape inset by 6% of its height, at least 4 px, and cut off at hy. A
    // 100 px high shape gets an inset of 6 and a highlight ending 42 px down.
    Sdf hl = intersect(grow(s, -std::max(4.f, (y1 - y0) * 0.06f)), [hy](V p) { return p.y - hy; });
    cv.fill(hl, vgrad(C{1, 1, 1, 1}, C{1, 1, 1, 0}, y0, hy), st.highlight, x0, y0, x1, hy + 2);
  }
}

// ---- text -------------------------------------------------------------------------------

namespace {
// g_font points into these bytes rather than copying them, so they must stay alive and unchanged
// while it is in use.
std::vector<unsigned char> g_fontData;
stbtt_fontinfo g_font;
bool g_fontOk = false;
std::mutex g_fontMutex;
}  // namespace

bool loadFont(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  g_fontData.assign(std::istreambuf_iterator<char>(in), {});
  g_fontOk = stbtt_InitFont(&g_font, g_fontData.data(), 0) != 0;
  return g_fontOk;
}

float textWidth(const std::string& s, float size) {
  if (!g_fontOk) return 0;
  float scale = stbtt_ScaleForPixelHeight(&g_font, size);
  float best = 0, w = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\n') {
      best = std::max(best, w);
      w = 0;
      continue;
    }
    int adv = 0, lsb = 0;
    // Each byte is taken as one code point; the cast keeps bytes above 127 from turning negative.
    stbtt_GetCodepointHMetrics(&g_font, static_cast<unsigned char>(s[i]), &adv, &lsb);
    w += adv * scale;
    if (i + 1 < s.size() && s[i + 1] != '\n')
      w += scale * stbtt_GetCodepointKernAdvance(&g_font, static_cast<unsigned char>(s[i]),
                                                 static_cast<unsigned char>(s[i + 1]));
  }
  return std::max(best, w);
}

void text(Canvas& cv, const std::string& s, float cx, float cy, float size, C fill, C outline, float ow, float maxW,
          C fill2, float bold) {
  if (!g_fontOk || s.empty()) return;
  std::vector<std::string> lines;
  {
    std::stringstream ss(s);
    std::string l;
    while (std::getline(ss, l)) lines.push_back(l);
  }
  float w = textWidth(s, size) + 2 * ow;
  // Scales by the width including the outline: 200 px into 150 turns size 40 into 30. The outline
  // is then capped at 16% of the new size, here 4.8.
  if (maxW > 0 && w > maxW) size *= maxW / w;
  ow = std::min(ow, size * 0.16f);
  float scale = stbtt_ScaleForPixelHeight(&g_font, size);
  int asc = 0, desc = 0, gap = 0;
  stbtt_GetFontVMetrics(&g_font, &asc, &desc, &gap);
  float lineH = size * 1.08f;
  float capH = size * 0.72f;
  // One distance field for the whole text, so outlines of neighbouring glyphs merge.
  std::vector<float> dist(static_cast<std::size_t>(cv.w) * cv.h, 1e9f);
  int pad = static_cast<int>(std::ceil(ow + bold)) + 3;
  // Field units per pixel: the field's 0..255 must reach past the outline and the padding,
  // or every pixel of a glyph's box reads as "within the outline" and the glyph sits on a
  // dark box.
  float pds = std::min(32.f, 127.f / static_cast<float>(pad + 2));
  // Centres the stack of lines on cy; three lines start one line height above it.
  float top = cy - lineH * (lines.size() - 1) / 2.f;
  for (std::size_t li = 0; li < lines.size(); ++li) {
    const std::string& line = lines[li];
    float lw = textWidth(line, size);
    float pen = cx - lw / 2;
    float base = top + li * lineH + capH / 2;
    for (std::size_t i = 0; i < line.size(); ++i) {
      int cp = static_cast<unsigned char>(line[i]);
      int gw = 0, gh = 0, xo = 0, yo = 0;
      unsigned char* sdf = nullptr;
      {
        std::lock_guard<std::mutex> lock(g_fontMutex);
        // The value 128 marks the glyph's edge. A glyph without a shape, such as a space, gives
        // null but still moves the pen below.
        sdf = stbtt_GetCodepointSDF(&g_font, scale, cp, pad, 128, pds, &gw, &gh, &xo, &yo);
      }
      if (sdf) {
        for (int y = 0; y < gh; ++y)
          for (int x = 0; x < gw; ++x) {
            int px = static_cast<int>(std::lround(pen)) + xo + x, py = static_cast<int>(std::lround(base)) + yo + y;
            if (px < 0 || py < 0 || px >= cv.w || py >= cv.h) continue;
            // Field values rise towards the inside, so this is back to pixels with negative
            // inside.
            float d = (128.f - sdf[y * gw + x]) / pds;
            float& cur = dist[static_cast<std::size_t>(py) * cv.w + px];
            cur = std::min(cur, d);
          }
        stbtt_FreeSDF(sdf, nullptr);
      }
      int adv = 0, lsb = 0;
      stbtt_GetCodepointHMetrics(&g_font, cp, &adv, &lsb);
      pen += adv * scale;
      if (i + 1 < line.size()) pen += scale * stbtt_GetCodepointKernAdvance(&g_font, cp, static_cast<unsigned char>(line[i + 1]));
    }
  }
  // The gradient reaches a line height beyond the outer line centres, so a single line of capitals
  // shows only about the middle third of it.
  float y0 = top - lineH, y1 = top + lineH * lines.size();
  auto at = [&](int x, int y) { return dist[static_cast<std::size_t>(y) * cv.w + x]; };
  // Shadow, outline, fill.
  for (int pass = 0; pass < 3; ++pass)
    for (int y = 0; y < cv.h; ++y)
      for (int x = 0; x < cv.w; ++x) {
        int sx = x, sy = y;
        // Reading from a higher pixel draws the shadow lower: an outline of 6 moves it 6 px down.
        if (pass == 0) sy = y - static_cast<int>(std::ceil(ow * 0.6f + 2));
        if (sy < 0 || sy >= cv.h) continue;
        float d = at(sx, sy);
        // Pixels no glyph reached still hold 1e9 and are skipped here.
        if (d > 60) continue;
        if (pass == 0) {
          if (ow <= 0) continue;
          float cov = std::clamp(0.5f - (d - ow - bold), 0.f, 1.f);
          cv.blend(x, y, C{0, 0, 0, 0.3f * cov});
        } else if (pass == 1) {
          if (ow <= 0) continue;
          float cov = std::clamp(0.5f - (d - ow - bold), 0.f, 1.f);
          cv.blend(x, y, withA(outline, outline.a * cov));
        } else {
          float cov = std::clamp(0.5f - (d - bold), 0.f, 1.f);
          C f = fill;
          if (fill2.r >= 0) f = mix(fill, fill2, std::clamp((y - y0) / std::max(1.f, y1 - y0), 0.f, 1.f));
          cv.blend(x, y, withA(f, f.a * cov));
        }
      }
}

}  // namespace art
