#include "platform/gfx/cover_fan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plat::gfx {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Directions about the middle are first taken in sectors this fine, then joined into arcs.
constexpr int kSectors = 720;
// No arc wider than this many sectors (45 degrees): a wider triangle's chord comes too close to
// the middle and its radius grows too much to clear it.
constexpr int kMaxArc = kSectors / 8;

struct Pt {
  double x = 0, y = 0;
  bool operator==(const Pt&) const = default;
};

// The point where the segment a-b meets the line coord(axis) == bound, worked out from the
// segment's ends in one order whichever way it is walked, so the two pieces that share an edge
// are cut at the very same point.
Pt cut(Pt a, Pt b, int axis, double bound) {
  if (b.x < a.x || (b.x == a.x && b.y < a.y)) std::swap(a, b);
  const double ca = axis == 0 ? a.x : a.y, cb = axis == 0 ? b.x : b.y;
  const double t = (bound - ca) / (cb - ca);
  Pt p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
  (axis == 0 ? p.x : p.y) = bound;
  return p;
}

// A convex polygon cut down to one side of an axis-aligned line.
std::vector<Pt> clipSide(const std::vector<Pt>& in, int axis, double bound, bool above) {
  std::vector<Pt> out;
  const std::size_t n = in.size();
  auto inside = [&](const Pt& p) {
    const double c = axis == 0 ? p.x : p.y;
    return above ? c >= bound : c <= bound;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const Pt& a = in[i];
    const Pt& b = in[(i + 1) % n];
    const bool ia = inside(a), ib = inside(b);
    if (ia) out.push_back(a);
    if (ia != ib) out.push_back(cut(a, b, axis, bound));
  }
  return out;
}

double cross(const Pt& o, const Pt& a, const Pt& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// A convex piece, clipped to the frame, as quads: a fan from its first corner, two triangles a
// quad (the last one alone when their count is odd).
void addPiece(std::vector<Pt> poly, int w, int h, CoverFan& out) {
  poly = clipSide(poly, 0, 0, true);
  poly = clipSide(poly, 0, w, false);
  poly = clipSide(poly, 1, 0, true);
  poly = clipSide(poly, 1, h, false);
  poly.erase(std::unique(poly.begin(), poly.end()), poly.end());
  while (poly.size() > 1 && poly.front() == poly.back()) poly.pop_back();
  if (poly.size() < 3) return;
  double area = 0;
  for (std::size_t i = 1; i + 1 < poly.size(); ++i) area += cross(poly[0], poly[i], poly[i + 1]);
  if (std::abs(area) < 1e-9) return;
  auto f = [](double v) { return static_cast<float>(v); };
  for (std::size_t i = 1; i + 1 < poly.size(); i += 2) {
    const Pt& a = poly[0];
    const Pt& b = poly[i];
    const Pt& c = poly[i + 1];
    const Pt& d = i + 2 < poly.size() ? poly[i + 2] : poly[i + 1];
    out.quads.push_back({f(a.x), f(a.y), f(b.x), f(b.y), f(c.x), f(c.y), f(d.x), f(d.y)});
  }
}

}  // namespace

double CoverFan::area() const {
  double a = 0;
  for (const auto& q : quads) {
    const Pt p0{q[0], q[1]}, p1{q[2], q[3]}, p2{q[4], q[5]}, p3{q[6], q[7]};
    a += std::abs(cross(p0, p1, p2)) / 2 + std::abs(cross(p0, p2, p3)) / 2;
  }
  return a;
}

void CoverFan::scale(float su, float sv) {
  for (auto& q : quads)
    for (int i = 0; i < 8; i += 2) q[i] *= su, q[i + 1] *= sv;
  quadArea *= static_cast<double>(su) * sv;
  edgeLength *= std::sqrt(static_cast<double>(su) * sv);
}

bool CoverFan::paysAt(double density) const {
  // Measured on Mesa's software rasteriser: a triangle costs about as much as 60 pixels shaded,
  // and an edge a little under two pixels along its length.
  if (empty() || density <= 0) return false;
  const double saved = (quadArea - area()) * density * density;
  return saved > 60.0 * triangles + 1.7 * edgeLength * density;
}

CoverFan makeCoverFan(const std::uint8_t* alpha, int w, int h) {
  CoverFan fan;
  if (!alpha || w <= 0 || h <= 0) return fan;
  const double cx = w / 2.0, cy = h / 2.0;
  const double step = 2 * kPi / kSectors;
  auto at = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h ? alpha[static_cast<std::size_t>(y) * w + x] : 0; };
  // The farthest reach from the middle of anything drawn, sector by sector. Bilinear filtering
  // reads a texel from up to a texel away, so each pixel counts as its square grown by one on
  // every side. Only pixels beside a clear one (or the frame's edge) can reach farthest: the
  // grown square of one with all eight neighbours drawn lies inside theirs.
  std::vector<double> reach(kSectors, 0.0);
  bool any = false;
  int bx0 = w, by0 = h, bx1 = 0, by1 = 0;  // what shows, a pixel of margin round it
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (at(x, y) == 0) continue;
      any = true;
      bx0 = std::min(bx0, x - 1), by0 = std::min(by0, y - 1), bx1 = std::max(bx1, x + 2), by1 = std::max(by1, y + 2);
      bool edge = false;
      for (int dy = -1; dy <= 1 && !edge; ++dy)
        for (int dx = -1; dx <= 1 && !edge; ++dx) edge = at(x + dx, y + dy) == 0;
      if (!edge) continue;
      const double x0 = x - 1 - cx, x1 = x + 2 - cx, y0 = y - 1 - cy, y1 = y + 2 - cy;
      const double xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
      double far = 0;
      for (int i = 0; i < 4; ++i) far = std::max(far, std::hypot(xs[i], ys[i]));
      if (x0 <= 0 && x1 >= 0 && y0 <= 0 && y1 >= 0) {
        for (double& r : reach) r = std::max(r, far);
        continue;
      }
      // The square's directions, as seen from the middle, span less than half a turn.
      const double mid = std::atan2((y0 + y1) / 2, (x0 + x1) / 2);
      double lo = 0, hi = 0;
      for (int i = 0; i < 4; ++i) {
        const double d = std::remainder(std::atan2(ys[i], xs[i]) - mid, 2 * kPi);
        lo = std::min(lo, d), hi = std::max(hi, d);
      }
      const int s0 = static_cast<int>(std::floor((mid + lo) / step - 1e-9));
      const int s1 = static_cast<int>(std::floor((mid + hi) / step + 1e-9));
      for (int s = s0; s <= s1; ++s) {
        double& r = reach[static_cast<std::size_t>(((s % kSectors) + kSectors) % kSectors)];
        r = std::max(r, far);
      }
    }
  if (!any) return fan;

  // Sectors joined into arcs, each drawn as the triangle from the middle whose far edge clears
  // everything its sectors reach. Fewer, wider triangles cost more pixels, more of them more
  // edges (the rasteriser shades whole blocks where an edge cuts through, a couple of pixels
  // along its length) and setups: the least total, worked out over the turn from its quietest
  // sector.
  const int start = static_cast<int>(std::min_element(reach.begin(), reach.end()) - reach.begin());
  auto sectorReach = [&](int i) { return reach[static_cast<std::size_t>((start + i) % kSectors)]; };
  std::vector<double> best(kSectors + 1, std::numeric_limits<double>::infinity()), radius(kSectors + 1, 0);
  std::vector<int> from(kSectors + 1, 0);
  best[0] = 0;
  for (int i = 1; i <= kSectors; ++i) {
    double r = 0;
    for (int len = 1; len <= std::min(i, kMaxArc); ++len) {
      r = std::max(r, sectorReach(i - len));
      const double angle = len * step;
      const double R = r / std::cos(angle / 2);
      const double cost = best[i - len] + 0.5 * R * R * std::sin(angle) + (R > 0 ? 2 * R + 32 : 0);
      if (cost < best[i]) best[i] = cost, from[i] = len, radius[i] = R;
    }
  }
  struct Arc {
    int begin;  // first sector, counted from start
    double R;
  };
  std::vector<Arc> arcs;
  for (int i = kSectors; i > 0; i -= from[i]) arcs.push_back(Arc{i - from[i], radius[i]});
  std::reverse(arcs.begin(), arcs.end());
  if (best[kSectors] >= 0.85 * w * h) return fan;  // hardly cheaper than the frame's own quad

  // Each arc is its triangle cut in two along the lower of the radii at its sides: an inner
  // triangle whose sides its neighbours share exactly, and the outer rest. So pieces meet corner
  // to corner, with no corner of one in the middle of another's edge, where the rasteriser
  // could leave a pixel out or draw it twice.
  const std::size_t n = arcs.size();
  auto dir = [&](int sector) {
    // The same turn's end as its start, to the bit.
    const double a = ((start + sector) % kSectors) * step;
    return Pt{std::cos(a), std::sin(a)};
  };
  auto toward = [&](const Pt& d, double r) { return Pt{cx + r * d.x, cy + r * d.y}; };
  const Pt c{cx, cy};
  for (std::size_t k = 0; k < n; ++k) {
    const Arc& a = arcs[k];
    const Arc& prev = arcs[(k + n - 1) % n];
    const Arc& next = arcs[(k + 1) % n];
    const int end = k + 1 < n ? arcs[k + 1].begin : kSectors;
    const Pt d0 = dir(a.begin), d1 = dir(end);
    const double m0 = std::min(prev.R, a.R), m1 = std::min(a.R, next.R);
    const Pt in0 = toward(d0, m0), in1 = toward(d1, m1), out0 = toward(d0, a.R), out1 = toward(d1, a.R);
    if (m0 > 0 || m1 > 0) addPiece({c, in0, in1}, w, h, fan);
    if (a.R > 0 && (m0 < a.R || m1 < a.R)) addPiece({in0, out0, out1, in1}, w, h, fan);
  }
  fan.quadArea = static_cast<double>(std::min(bx1, w) - std::max(bx0, 0)) * (std::min(by1, h) - std::max(by0, 0));
  for (const auto& q : fan.quads) {
    auto len = [&](int a, int b) { return std::hypot(q[2 * a] - q[2 * b], q[2 * a + 1] - q[2 * b + 1]); };
    // Each edge counted once a side: a quad's outline and its diagonal, twice.
    fan.edgeLength += (len(0, 1) + len(1, 2) + len(2, 3) + len(3, 0)) / 2 + len(0, 2);
    fan.triangles += (q[4] != q[6] || q[5] != q[7]) ? 2 : 1;
  }
  return fan;
}

}  // namespace plat::gfx
