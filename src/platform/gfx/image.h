#pragma once
// Pictures in memory: RGBA8, rows top first, straight (not premultiplied) alpha. Used by the
// headless backend to compose surfaces in software, by both backends for PNG export, and by the
// art generator.
#include <cstdint>
#include <string>
#include <vector>

namespace plat::gfx {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

struct Image {
  int width = 0, height = 0;
  std::vector<Rgba> pixels;

  Image() = default;
  Image(int w, int h, Rgba fill = {}) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
  bool empty() const { return width <= 0 || height <= 0; }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  Rgba& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  const Rgba& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  // Out-of-range reads give a transparent pixel.
  Rgba get(int x, int y) const { return inside(x, y) ? at(x, y) : Rgba{}; }
  void fill(Rgba c) { std::fill(pixels.begin(), pixels.end(), c); }
  // A copy of the rectangle (clipped; parts outside the picture are transparent).
  Image crop(int x, int y, int w, int h) const;
};

// Loading fails (returns false) on a missing or undecodable file; the picture is left empty.
bool loadPng(const std::string& path, Image& out);
bool savePng(const std::string& path, const Image& img);

// A colour with its opacity, 0..1 floats, as the rasteriser blends it.
struct ColourF {
  float r = 1, g = 1, b = 1, a = 1;
};

enum class BlendMode { Normal, Additive };

// One textured quad in target pixels: corners in order top-left, top-right, bottom-right,
// bottom-left; u, v in source pixels; a null source paints the corner colours alone.
struct SoftQuad {
  float x[4], y[4];
  float u[4], v[4];
  ColourF colour[4];
};

// Paints a quad into dst, sampling src bilinearly (clamped to the given source rectangle so
// neighbouring frames never bleed in). Normal blending is "source over"; additive adds the
// source's colour weighted by its alpha and keeps the destination's alpha at least as high.
void rasterQuad(Image& dst, const Image* src, const SoftQuad& q, BlendMode blend,
                int clipL = 0, int clipT = 0, int clipR = 1 << 30, int clipB = 1 << 30,
                float srcL = 0, float srcT = 0, float srcR = 1e9f, float srcB = 1e9f);

}  // namespace plat::gfx
