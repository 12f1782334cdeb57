#pragma once
// Pictures in memory: RGBA8, rows top first, straight (not premultiplied) alpha. Used by the
// headless backend to compose surfaces in software, by both backends for PNG export, and by the
// art generator.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/safe_write.h"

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

// Straight alpha to premultiplied, as textures hold it (opaque pixels are left as they are).
inline void premultiply(Rgba& p) {
  if (p.a == 255) return;
  p.r = static_cast<std::uint8_t>((p.r * p.a + 127) / 255);
  p.g = static_cast<std::uint8_t>((p.g * p.a + 127) / 255);
  p.b = static_cast<std::uint8_t>((p.b * p.a + 127) / 255);
}

// Pictures are kept at levels: 1, 1/2, 1/4 or 1/8 of their pixels a side, each level the one
// before averaged 2 x 2. The coarsest level that still has a texel for every pixel drawn at
// `density` (target pixels per picture pixel), give or take a tenth (a picture drawn a little
// larger than its level, a sway or a zoom that overshoots, keeps its texture rather than taking
// four times the memory), as a count of halvings.
constexpr int kMaxHalvings = 3;
int halvingsFor(double density);
// A side of `n` pixels after that many halvings (an odd side rounds up).
inline int halvedSide(int n, int halvings) { return std::max(1, (n + (1 << halvings) - 1) >> halvings); }
// A strip of `frames` frames of w x h side by side, each frame halved `times` times on its own
// (premultiplied pixels averaged 2 x 2; an odd side's last row or column repeats).
Image halvedStrip(const Image& strip, int w, int h, int frames, int times);
// A decoded strip made the manifest's size: what the file lacks stays transparent.
Image stripForManifest(Image strip, int w, int h, int frames);

// Animation strips hold the same frame many times over (the face's 103 frames are 5 pictures,
// each held for a while): a repeated frame is kept once. repeats[f] is the first frame with
// exactly frame f's premultiplied pixels at full size (f itself when no earlier frame has them),
// so a repeat is a repeat at every level. Empty: every frame its own.
using FrameRepeats = std::vector<int>;
// The frames kept, in order: those no earlier frame repeats (all of them for an empty list).
std::vector<int> distinctFrames(const FrameRepeats& repeats, int frames);
// Frame f's place among the kept frames.
std::vector<int> keptPlaces(const FrameRepeats& repeats, int frames);

// A PNG strip decoded straight to a level: premultiplied, the manifest's size, each frame halved
// `halvings` times (the same pixels as halvedStrip of the whole decode), row by row, so a
// large picture is never held at full size. False, as loadPng, when the file does not decode.
// Given `repeats`, it says which frames repeat others and the strip holds the kept frames only.
bool loadPngHalved(const std::string& path, int w, int h, int frames, int halvings, Image& out,
                   FrameRepeats* repeats = nullptr);
// The same rows handed on one at a time as they are made (the level's rows, top first, each
// `frames` frames wide), so a caller can upload them as they come and never hold the picture;
// `repeats`, when given, says at the end which frames repeated others. False when the file does
// not decode row by row: missing, damaged (after some rows, maybe) or interlaced.
bool decodePngRowsHalved(const std::string& path, int w, int h, int frames, int halvings,
                         const std::function<void(const Rgba* row)>& row, FrameRepeats* repeats = nullptr);
// Which frames of a strip repeat others, from a decode that keeps no pixels. False when the file
// does not decode.
bool findRepeatedFrames(const std::string& path, int w, int h, int frames, FrameRepeats& repeats);

// Loading fails (returns false) on a missing or undecodable file; the picture is left empty.
bool loadPng(const std::string& path, Image& out);
// Saving replaces the file whole, never through a link (platform/files/safe_write.h); a picture
// the player asked for is made as any new file of theirs, one in the data folder owner-only.
bool savePng(const std::string& path, const Image& img,
             files::Access access = files::Access::Everyone);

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
