#include "platform/gfx/image.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

#include <png.h>
#include <stb_image_write.h>

namespace plat::gfx {

// The rectangle may reach outside the picture, as stripForManifest relies on to grow one, so
// pixels are read through get rather than at. A negative size gives an empty picture.
Image Image::crop(int x, int y, int w, int h) const {
  Image out(std::max(w, 0), std::max(h, 0));
  for (int j = 0; j < out.height; ++j)
    for (int i = 0; i < out.width; ++i) out.at(i, j) = get(x + i, y + j);
  return out;
}

// Gives straight alpha. The result is emptied first and filled only after a full decode, so a
// failure leaves it empty.
bool loadPng(const std::string& path, Image& out) {
  out = Image();
  // libpng decodes straight into the picture's own pixels, row by row: no second copy of a
  // large picture is ever held while it loads.
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  img.format = PNG_FORMAT_RGBA;
  // Animation strips are long and low (the face's 103 frames are 26780 px wide): the ceiling is
  // on the pixels a picture holds, not on one side.
  constexpr unsigned long long kMaxSide = 65536, kMaxPixels = 16384ull * 16384ull;
  // Checked before the pixel buffer is allocated, from the header alone. 65536 x 4096 is exactly
  // the pixel limit and passes; one more row is refused.
  if (img.width == 0 || img.height == 0 || img.width > kMaxSide || img.height > kMaxSide ||
      static_cast<unsigned long long>(img.width) * img.height > kMaxPixels) {
    png_image_free(&img);
    return false;
  }
  std::vector<Rgba> pixels(static_cast<std::size_t>(img.width) * img.height);
  if (!png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&img);
    return false;
  }
  out.width = static_cast<int>(img.width);
  out.height = static_cast<int>(img.height);
  out.pixels = std::move(pixels);
  return true;
}

// Counts how often a side can be halved while the level, with a tenth of slack, still covers the
// density. For 0.2, the levels 0.5 and 0.25 pass (0.55 and 0.275) and 0.125 fails (0.1375), so the
// answer is 2. The slack lets a density of 0.54 still use the half level.
int halvingsFor(double density) {
  constexpr double kSlack = 1.1;
  int h = 0;
  for (double level = 0.5; h < kMaxHalvings && level * kSlack >= density; level *= 0.5) ++h;
  return h;
}

// The strip must hold at least w * frames by h pixels, which stripForManifest ensures. Each frame
// is halved by itself so that neighbours never mix, and the pixels should be premultiplied, since
// all four channels are averaged alike.
Image halvedStrip(const Image& strip, int w, int h, int frames, int times) {
  if (times <= 0) return strip;
  const int lw = halvedSide(w, times), lh = halvedSide(h, times);
  Image out(lw * frames, lh);
  std::vector<Rgba> cur, next;
  for (int f = 0; f < frames; ++f) {
    const Rgba* from = &strip.pixels[static_cast<std::size_t>(f) * w];  // the first pass reads the strip
    int fw = w, fh = h, stride = strip.width;
    for (int t = 0; t < times; ++t) {
      // Odd sides round up and the last column or row is paired with itself: a width of 5 becomes
      // 3, then 2. After the last pass these sizes must equal lw and lh, because the copy below
      // uses lw as its stride.
      const int nw = (fw + 1) / 2, nh = (fh + 1) / 2;
      next.resize(static_cast<std::size_t>(nw) * nh);
      for (int y = 0; y < nh; ++y) {
        const Rgba* r0 = &from[static_cast<std::size_t>(2 * y) * stride];
        const Rgba* r1 = &from[static_cast<std::size_t>(std::min(2 * y + 1, fh - 1)) * stride];
        Rgba* o = &next[static_cast<std::size_t>(y) * nw];
        for (int x = 0; x < nw; ++x) {
          const int x0 = 2 * x, x1 = std::min(2 * x + 1, fw - 1);
          auto avg = [&](std::uint8_t Rgba::*c) {
            // Adding 2 rounds to the nearest value: 1, 1, 0, 0 gives 1 where plain division would
            // give 0.
            return static_cast<std::uint8_t>((r0[x0].*c + r0[x1].*c + r1[x0].*c + r1[x1].*c + 2) / 4);
          };
          o[x] = Rgba{avg(&Rgba::r), avg(&Rgba::g), avg(&Rgba::b), avg(&Rgba::a)};
        }
      }
      // After the swap the source is in cur, so resizing next on the following pass cannot
      // invalidate the pointer being read.
      cur.swap(next);
      from = cur.data();
      fw = nw, fh = nh, stride = nw;
    }
    for (int y = 0; y < lh; ++y)
      std::copy(from + static_cast<std::size_t>(y) * lw, from + static_cast<std::size_t>(y + 1) * lw, &out.at(f * lw, y));
  }
  return out;
}

// Only ever grows a strip. One that is larger than asked for keeps its extra pixels, so callers
// must use the strip's own width as the stride.
Image stripForManifest(Image strip, int w, int h, int frames) {
  if (strip.width >= w * frames && strip.height >= h) return strip;
  return strip.crop(0, 0, std::max(strip.width, w * frames), std::max(strip.height, h));
}

std::vector<int> distinctFrames(const FrameRepeats& repeats, int frames) {
  std::vector<int> kept;
  for (int f = 0; f < frames; ++f)
    if (static_cast<std::size_t>(f) >= repeats.size() || repeats[f] == f) kept.push_back(f);
  return kept;
}

std::vector<int> keptPlaces(const FrameRepeats& repeats, int frames) {
  std::vector<int> place(static_cast<std::size_t>(std::max(frames, 0)));
  int next = 0;
  for (int f = 0; f < frames; ++f) {
    const bool repeat = static_cast<std::size_t>(f) < repeats.size() && repeats[f] != f;
    place[f] = repeat ? place[repeats[f]] : next++;
  }
  return place;
}

namespace {

// Frames told apart row by row: the frames whose rows so far are all the same share their first
// frame, and a row in which they differ splits them. Once every frame stands alone, rows are no
// longer compared.
class RepeatFinder {
 public:
  // Before any row, every frame is the first one.
  RepeatFinder(int w, int frames) : w_(w), shared_(frames > 1), first_(frames, 0), next_(frames), heads_(frames) {}
  // One row of the strip, every frame side by side.
  void row(const Rgba* row) {
    if (!shared_) return;
    const int n = static_cast<int>(first_.size());
    shared_ = false;
    // In order, so a frame's new first comes before it: the frames that head the pieces its old
    // group splits into this row.
    for (int f = 0; f < n; ++f) {
      const int old = first_[f];
      if (old == f) {
        heads_[f].assign(1, f);
        next_[f] = f;
        continue;
      }
      const Rgba* mine = row + static_cast<std::size_t>(f) * w_;
      int to = -1;
      for (int h : heads_[old])
        if (std::equal(mine, mine + w_, row + static_cast<std::size_t>(h) * w_)) {
          to = h;
          break;
        }
      if (to < 0) {
        to = f;
        heads_[old].push_back(f);
      }
      next_[f] = to;
      shared_ = shared_ || to != f;
    }
    first_.swap(next_);
  }
  FrameRepeats result() const { return first_; }

 private:
  int w_;
  bool shared_;
  std::vector<int> first_, next_;
  std::vector<std::vector<int>> heads_;  // per group leader: the leaders of its pieces this row
};

// Which frames of a whole strip (frame f at x = f * w) repeat others.
FrameRepeats repeatsIn(const Image& strip, int w, int h, int frames) {
  RepeatFinder finder(w, frames);
  for (int y = 0; y < h && y < strip.height; ++y) finder.row(&strip.pixels[static_cast<std::size_t>(y) * strip.width]);
  return finder.result();
}

// The kept frames of a strip of w x h frames, side by side.
Image keptFrames(const Image& strip, int w, int h, const std::vector<int>& kept) {
  Image out(w * static_cast<int>(kept.size()), h);
  for (int y = 0; y < h; ++y)
    for (std::size_t k = 0; k < kept.size(); ++k) {
      const Rgba* from = &strip.pixels[static_cast<std::size_t>(y) * strip.width + static_cast<std::size_t>(kept[k]) * w];
      std::copy(from, from + w, &out.at(static_cast<int>(k) * w, y));
    }
  return out;
}

// One row of the next level from two rows of this one: each frame on its own, as halvedStrip.
void halveRows(const Rgba* r0, const Rgba* r1, int fw, int frames, Rgba* out) {
  // Both input rows may be the same one, which is how an unpaired last row is halved.
  const int nw = (fw + 1) / 2;
  for (int f = 0; f < frames; ++f) {
    const Rgba* a = r0 + static_cast<std::size_t>(f) * fw;
    const Rgba* b = r1 + static_cast<std::size_t>(f) * fw;
    Rgba* o = out + static_cast<std::size_t>(f) * nw;
    for (int x = 0; x < nw; ++x) {
      const int x0 = 2 * x, x1 = std::min(2 * x + 1, fw - 1);
      auto avg = [&](std::uint8_t Rgba::*c) {
        return static_cast<std::uint8_t>((a[x0].*c + a[x1].*c + b[x0].*c + b[x1].*c + 2) / 4);
      };
      o[x] = Rgba{avg(&Rgba::r), avg(&Rgba::g), avg(&Rgba::b), avg(&Rgba::a)};
    }
  }
}

// Rows of a strip fed in from the top come out at the last level: each level keeps one row
// waiting for its pair (an odd last row pairs with itself at the end).
struct RowCascade {
  int frames, halvings;
  std::vector<int> widths;  // frame width at each level
  // waiting[l] holds a row of level l, and made[l] the row of level l + 1 built from a pair. Both
  // are reused, so a row passed to emit is valid only during that call.
  std::vector<std::vector<Rgba>> waiting, made;
  std::vector<bool> has;
  std::function<void(const Rgba*)> emit;

  RowCascade(int w, int f, int levels, std::function<void(const Rgba*)> out)
      : frames(f), halvings(levels), emit(std::move(out)) {
    for (int l = 0; l <= halvings; ++l) widths.push_back(halvedSide(w, l));
    waiting.resize(halvings);
    made.resize(halvings);
    has.assign(halvings, false);
    for (int l = 0; l < halvings; ++l) {
      waiting[l].resize(static_cast<std::size_t>(widths[l]) * frames);
      made[l].resize(static_cast<std::size_t>(widths[l + 1]) * frames);
    }
  }
  // Every second row at a level completes a pair and moves one level down, so with two halvings
  // every fourth input row reaches emit. The first of a pair is copied because the caller reuses
  // its buffer.
  void feed(int l, const Rgba* row) {
    if (l == halvings) {
      emit(row);
      return;
    }
    if (!has[l]) {
      std::copy(row, row + waiting[l].size(), waiting[l].begin());
      has[l] = true;
      return;
    }
    halveRows(waiting[l].data(), row, widths[l], frames, made[l].data());
    has[l] = false;
    feed(l + 1, made[l].data());
  }
  // Runs from the finest level down, as flushing one level may leave a row waiting at the next.
  // With five rows and two halvings, the fifth waits at level 0, is paired with itself, waits at
  // level 1, is paired again and comes out as the second row.
  void finish() {
    for (int l = 0; l < halvings; ++l)
      if (has[l]) {
        has[l] = false;
        halveRows(waiting[l].data(), waiting[l].data(), widths[l], frames, made[l].data());
        feed(l + 1, made[l].data());
      }
  }
};

// Decodes a PNG row by row, premultiplied and made the manifest's size, each frame halved
// `halvings` times, and hands on each row of the result (and each full-size row to `finder`).
// False when the file does not decode or is interlaced (its rows arrive in passes:
// `interlaced` says so). Rows past the file's end are the same in every frame.
bool decodeRows(const std::string& path, int w, int h, int frames, int halvings,
                const std::function<void(const Rgba*)>& emit, bool& interlacedOut, RepeatFinder* finder) {
  interlacedOut = false;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Everything with a destructor is made before the jump point: a decoding error jumps back.
  const int width = w * frames;
  std::vector<Rgba> row, wide;
  RowCascade cascade(w, frames, halvings, emit);
  volatile bool ok = false, interlaced = false;  // set between the jump point and a jump
  if (png && info) {
    if (setjmp(png_jmpbuf(png)) == 0) {
      png_init_io(png, file);
      png_read_info(png, info);
      const png_uint_32 iw = png_get_image_width(png, info), ih = png_get_image_height(png, info);
      constexpr unsigned long long kMaxSide = 65536, kMaxPixels = 16384ull * 16384ull;
      interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
      if (!interlaced && iw > 0 && ih > 0 && iw <= kMaxSide && ih <= kMaxSide &&
          static_cast<unsigned long long>(iw) * ih <= kMaxPixels) {
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
        row.assign(std::max<std::size_t>(iw, static_cast<std::size_t>(width)), Rgba{});
        wide.assign(static_cast<std::size_t>(width), Rgba{});
        for (int y = 0; y < h; ++y) {
          // Rows past the file's end, and columns past its width, are transparent.
          if (static_cast<png_uint_32>(y) < ih) {
            png_read_row(png, reinterpret_cast<png_bytep>(row.data()), nullptr);
            std::copy(row.begin(), row.begin() + width, wide.begin());
            for (auto& p : wide) premultiply(p);
            if (finder) finder->row(wide.data());
          } else {
            std::fill(wide.begin(), wide.end(), Rgba{});
          }
          cascade.feed(0, wide.data());
        }
        cascade.finish();
        ok = true;
      }
    }
  }
  png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
  std::fclose(file);
  interlacedOut = interlaced;
  return ok;
}

}  // namespace

bool loadPngHalved(const std::string& path, int w, int h, int frames, int halvings, Image& out,
                   FrameRepeats* repeats) {
  out = Image();
  if (w <= 0 || h <= 0 || frames <= 0) return false;
  const int lw = halvedSide(w, std::max(halvings, 0)), lh = halvedSide(h, std::max(halvings, 0));
  // The repeated frames are found at full size and left out of the level.
  auto keep = [&](Image level, FrameRepeats found) {
    if (repeats) {
      const auto kept = distinctFrames(found, frames);
      if (static_cast<int>(kept.size()) < frames) level = keptFrames(level, lw, lh, kept);
      *repeats = std::move(found);
    }
    out = std::move(level);
    return true;
  };
  if (halvings <= 0) {
    if (!loadPng(path, out)) return false;
    for (auto& p : out.pixels) premultiply(p);
    Image strip = stripForManifest(std::move(out), w, h, frames);
    FrameRepeats found = repeats ? repeatsIn(strip, w, h, frames) : FrameRepeats{};
    return keep(std::move(strip), std::move(found));
  }
  Image result(lw * frames, lh);
  int y = 0;
  bool interlaced = false;
  std::optional<RepeatFinder> finder;
  if (repeats) finder.emplace(w, frames);
  const bool ok = decodeRows(
      path, w, h, frames, halvings,
      [&](const Rgba* row) {
        if (y < result.height) std::copy(row, row + result.width, &result.at(0, y));
        ++y;
      },
      interlaced, finder ? &*finder : nullptr);
  if (interlaced) {
    // Interlaced files arrive in passes: decoded whole, then halved.
    Image whole;
    if (!loadPng(path, whole)) return false;
    for (auto& p : whole.pixels) premultiply(p);
    whole = stripForManifest(std::move(whole), w, h, frames);
    FrameRepeats found = repeats ? repeatsIn(whole, w, h, frames) : FrameRepeats{};
    return keep(halvedStrip(whole, w, h, frames, halvings), std::move(found));
  }
  if (!ok) return false;
  return keep(std::move(result), finder ? finder->result() : FrameRepeats{});
}

bool decodePngRowsHalved(const std::string& path, int w, int h, int frames, int halvings,
                         const std::function<void(const Rgba* row)>& row, FrameRepeats* repeats) {
  if (w <= 0 || h <= 0 || frames <= 0 || halvings < 0) return false;
  bool interlaced = false;
  std::optional<RepeatFinder> finder;
  if (repeats) finder.emplace(w, frames);
  if (!decodeRows(path, w, h, frames, halvings, row, interlaced, finder ? &*finder : nullptr)) return false;
  if (repeats) *repeats = finder->result();
  return true;
}

bool findRepeatedFrames(const std::string& path, int w, int h, int frames, FrameRepeats& repeats) {
  repeats.clear();
  if (w <= 0 || h <= 0 || frames <= 0) return false;
  RepeatFinder finder(w, frames);
  bool interlaced = false;
  if (decodeRows(path, w, h, frames, 0, [](const Rgba*) {}, interlaced, &finder)) {
    repeats = finder.result();
    return true;
  }
  if (!interlaced) return false;
  Image whole;
  if (!loadPng(path, whole)) return false;
  for (auto& p : whole.pixels) premultiply(p);
  repeats = repeatsIn(stripForManifest(std::move(whole), w, h, frames), w, h, frames);
  return true;
}

bool savePng(const std::string& path, const Image& img, files::Access access) {
  if (img.empty()) return false;
  std::string png;
  auto collect = [](void* out, void* data, int size) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
  };
  if (stbi_write_png_to_func(collect, &png, img.width, img.height, 4, img.pixels.data(), img.width * 4) == 0)
    return false;
  return files::replaceFile(path, png, access) == 0;
}

namespace {

struct Sample {
  float r, g, b, a;
};

Sample sampleBilinear(const Image& src, float u, float v, float l, float t, float r, float b) {
  // Clamp to the centres of the border texels of the allowed rectangle.
  r = std::min(r, static_cast<float>(src.width));
  b = std::min(b, static_cast<float>(src.height));
  l = std::max(l, 0.f);
  t = std::max(t, 0.f);
  // With l = 2 and r = 6, u is held to 2.5..5.5 and becomes 2..5 after the shift, so texel 6 is
  // never read. The inner max keeps the bounds in order for a rectangle narrower than one texel.
  u = std::clamp(u, l + 0.5f, std::max(l + 0.5f, r - 0.5f)) - 0.5f;
  v = std::clamp(v, t + 0.5f, std::max(t + 0.5f, b - 0.5f)) - 0.5f;
  int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
  float fx = u - x0, fy = v - y0;
  int x1 = std::min(x0 + 1, static_cast<int>(r) - 1), y1 = std::min(y0 + 1, static_cast<int>(b) - 1);
  x0 = std::clamp(x0, 0, src.width - 1);
  y0 = std::clamp(y0, 0, src.height - 1);
  x1 = std::clamp(x1, 0, src.width - 1);
  y1 = std::clamp(y1, 0, src.height - 1);
  const Rgba* p[4] = {&src.at(x0, y0), &src.at(x1, y0), &src.at(x0, y1), &src.at(x1, y1)};
  float w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
  // Interpolate premultiplied so transparent neighbours do not darken edges.
  Sample s{0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    float a = p[i]->a / 255.f * w[i];
    s.r += p[i]->r / 255.f * a;
    s.g += p[i]->g / 255.f * a;
    s.b += p[i]->b / 255.f * a;
    s.a += a;
  }
  // Back to straight alpha, which the vertex colours and blendPixel expect. A fully transparent
  // sample stays zero and avoids the division.
  if (s.a > 0) {
    s.r /= s.a;
    s.g /= s.a;
    s.b /= s.a;
  }
  return s;
}

inline std::uint8_t toByte(float f) { return static_cast<std::uint8_t>(std::clamp(f, 0.f, 1.f) * 255.f + 0.5f); }

// Both colours are straight alpha. Half-transparent white over opaque black gives alpha 1 and
// colour 0.5, stored as 128. Additive mode adds the source colour scaled by its alpha and keeps
// the larger alpha.
void blendPixel(Rgba& d, Sample s, BlendMode mode) {
  if (s.a <= 0) return;
  float da = d.a / 255.f;
  float dr = d.r / 255.f, dg = d.g / 255.f, db = d.b / 255.f;
  if (mode == BlendMode::Additive) {
    d.r = toByte(dr + s.r * s.a);
    d.g = toByte(dg + s.g * s.a);
    d.b = toByte(db + s.b * s.a);
    d.a = toByte(std::max(da, s.a));
    return;
  }
  float oa = s.a + da * (1 - s.a);
  if (oa <= 0) {
    d = Rgba{};
    return;
  }
  d.r = toByte((s.r * s.a + dr * da * (1 - s.a)) / oa);
  d.g = toByte((s.g * s.a + dg * da * (1 - s.a)) / oa);
  d.b = toByte((s.b * s.a + db * da * (1 - s.a)) / oa);
  d.a = toByte(oa);
}

void rasterTriangle(Image& dst, const Image* src, const SoftQuad& q, const int idx[3], BlendMode blend,
                    int cl, int ct, int cr, int cb, float sl, float st, float sr, float sb, int strictK) {
  float x0 = q.x[idx[0]], y0 = q.y[idx[0]], x1 = q.x[idx[1]], y1 = q.y[idx[1]], x2 = q.x[idx[2]], y2 = q.y[idx[2]];
  // The area is signed, and dividing by it makes the weights positive inside the triangle for
  // either winding. A triangle with almost no area is dropped before that division.
  float area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
  if (std::fabs(area) < 1e-6f) return;
  int minX = std::max({cl, 0, static_cast<int>(std::floor(std::min({x0, x1, x2})))});
  int maxX = std::min({cr, dst.width, static_cast<int>(std::ceil(std::max({x0, x1, x2})))});
  int minY = std::max({ct, 0, static_cast<int>(std::floor(std::min({y0, y1, y2})))});
  int maxY = std::min({cb, dst.height, static_cast<int>(std::ceil(std::max({y0, y1, y2})))});
  for (int py = minY; py < maxY; ++py) {
    for (int px = minX; px < maxX; ++px) {
      // Coverage is tested at the pixel's centre. The three weights sum to 1 and also interpolate
      // colour and texture position.
      float cx = px + 0.5f, cy = py + 0.5f;
      float w0 = ((x1 - cx) * (y2 - cy) - (x2 - cx) * (y1 - cy)) / area;
      float w1 = ((x2 - cx) * (y0 - cy) - (x0 - cx) * (y2 - cy)) / area;
      float w2 = 1 - w0 - w1;
      const float eps = -1e-5f;
      if (w0 < eps || w1 < eps || w2 < eps) continue;
      float w[3] = {w0, w1, w2};
      // The diagonal belongs to the first triangle only, so no pixel is blended twice.
      if (strictK >= 0 && w[strictK] <= 1e-5f) continue;
      ColourF c{0, 0, 0, 0};
      float u = 0, v = 0;
      for (int k = 0; k < 3; ++k) {
        const ColourF& ck = q.colour[idx[k]];
        c.r += ck.r * w[k];
        c.g += ck.g * w[k];
        c.b += ck.b * w[k];
        c.a += ck.a * w[k];
        u += q.u[idx[k]] * w[k];
        v += q.v[idx[k]] * w[k];
      }
      // Without a source picture the sample is opaque white, so the vertex colour alone is drawn.
      Sample s{1, 1, 1, 1};
      if (src && !src->empty()) s = sampleBilinear(*src, u, v, sl, st, sr, sb);
      s.r *= c.r;
      s.g *= c.g;
      s.b *= c.b;
      s.a *= c.a;
      blendPixel(dst.at(px, py), s, blend);
    }
  }
}

}  // namespace

// The corners must run in order round the quad, as it is split along the line from corner 0 to
// corner 2. The final argument, 2, picks the weight of corner 3, which is zero on that line, so
// the second triangle leaves those pixels to the first.
void rasterQuad(Image& dst, const Image* src, const SoftQuad& q, BlendMode blend, int clipL, int clipT,
                int clipR, int clipB, float srcL, float srcT, float srcR, float srcB) {
  static const int a[3] = {0, 1, 2}, b[3] = {0, 2, 3};
  rasterTriangle(dst, src, q, a, blend, clipL, clipT, clipR, clipB, srcL, srcT, srcR, srcB, -1);
  rasterTriangle(dst, src, q, b, blend, clipL, clipT, clipR, clipB, srcL, srcT, srcR, srcB, 2);
}

}  // namespace plat::gfx
