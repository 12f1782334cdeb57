// The fan a picture is drawn over: every pixel that shows, and the reach of bilinear filtering
// round it, lies inside it; no two pieces overlap (a pixel blended twice would show); nothing
// lies outside the frame (the renderer would sample the frame's edge there); and a starburst
// costs well under its frame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/cover_fan.h"

using plat::gfx::CoverFan;
using plat::gfx::makeCoverFan;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSub = 4;  // sample points a pixel, along each side

struct Frame {
  int w = 0, h = 0;
  std::vector<std::uint8_t> alpha;
};

// A frame whose alpha is given by f(x, y) at each pixel's middle.
Frame paint(int w, int h, const std::function<double(double, double)>& f) {
  Frame fr{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      fr.alpha[static_cast<std::size_t>(y) * w + x] =
          static_cast<std::uint8_t>(std::lround(std::clamp(f(x + 0.5, y + 0.5), 0.0, 1.0) * 255));
  return fr;
}

// Rays round a soft glow, as the level-up's starburst is drawn; `reach` of the half-width they
// run out to (past 1 they are cut by the frame's edge).
Frame starburst(int size, double reach = 1) {
  const double c = size / 2.0, R = size / 2.0 * reach;
  return paint(size, size, [=](double x, double y) {
    const double dx = x - c, dy = y - c, r = std::hypot(dx, dy);
    double a = 0;
    const double ang = std::atan2(dy, dx) + kPi;
    const double within = std::fmod(ang, 2 * kPi / 16);
    if (within < kPi / 22 && r < R) a = 0.9 * (1 - r / R);
    const double glow = r < size * 0.22 ? 0.9 * (1 - r / (size * 0.22)) : 0;
    return a + glow * (1 - a);
  });
}

// Which sample points lie inside the fan's triangles: `strict` counts only those well inside,
// so a point on an edge two pieces share is counted by neither.
std::vector<int> hits(const CoverFan& fan, int w, int h, bool strict) {
  std::vector<int> n(static_cast<std::size_t>(w * kSub) * h * kSub, 0);
  auto tri = [&](double ax, double ay, double bx, double by, double cx, double cy) {
    const double s = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    if (std::abs(s) < 1e-9) return;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({ax, bx, cx}) * kSub)) - 1);
    const int x1 = std::min(w * kSub - 1, static_cast<int>(std::ceil(std::max({ax, bx, cx}) * kSub)) + 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({ay, by, cy}) * kSub)) - 1);
    const int y1 = std::min(h * kSub - 1, static_cast<int>(std::ceil(std::max({ay, by, cy}) * kSub)) + 1);
    const double eps = strict ? 1e-4 : -1e-4;
    for (int j = y0; j <= y1; ++j)
      for (int i = x0; i <= x1; ++i) {
        const double px = (i + 0.5) / kSub, py = (j + 0.5) / kSub;
        auto side = [&](double ux, double uy, double vx, double vy) {
          const double e = ((vx - ux) * (py - uy) - (vy - uy) * (px - ux)) / std::hypot(vx - ux, vy - uy);
          return s > 0 ? e : -e;
        };
        if (side(ax, ay, bx, by) > eps && side(bx, by, cx, cy) > eps && side(cx, cy, ax, ay) > eps)
          ++n[static_cast<std::size_t>(j) * w * kSub + i];
      }
  };
  for (const auto& q : fan.quads) {
    tri(q[0], q[1], q[2], q[3], q[4], q[5]);
    tri(q[0], q[1], q[4], q[5], q[6], q[7]);
  }
  return n;
}

}  // namespace

TEST(CoverFan, HoldsEveryPixelThatShowsWithItsFilterReachOnceAndInsideTheFrame) {
  struct Case {
    const char* what;
    Frame frame;
  } cases[] = {
      {"starburst", starburst(160)},
      {"rays cut by the frame's edge", starburst(200, 1.1)},
      {"a blob off the middle", paint(90, 70, [](double x, double y) { return std::hypot(x - 20, y - 50) < 9 ? 1 : 0; })},
      {"a ring round a clear middle", paint(80, 80, [](double x, double y) {
         const double r = std::hypot(x - 40, y - 40);
         return r > 25 && r < 28 ? 0.5 : 0;
       })},
      {"one pixel in a corner", paint(64, 48, [](double x, double y) { return x < 1 && y > 47 ? 1 : 0; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int w = c.frame.w, h = c.frame.h;
    const CoverFan fan = makeCoverFan(c.frame.alpha.data(), w, h);
    ASSERT_FALSE(fan.empty());
    for (const auto& q : fan.quads)
      for (int i = 0; i < 8; i += 2) {
        EXPECT_GE(q[i], 0.f);
        EXPECT_LE(q[i], static_cast<float>(w));
        EXPECT_GE(q[i + 1], 0.f);
        EXPECT_LE(q[i + 1], static_cast<float>(h));
      }
    // A sample reads a pixel whose middle is less than a pixel away along each axis.
    std::vector<char> needed(static_cast<std::size_t>(w * kSub) * h * kSub, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (c.frame.alpha[static_cast<std::size_t>(y) * w + x] == 0) continue;
        for (int j = std::max(0, y * kSub - kSub / 2); j < std::min(h * kSub, (y + 1) * kSub + kSub / 2); ++j)
          for (int i = std::max(0, x * kSub - kSub / 2); i < std::min(w * kSub, (x + 1) * kSub + kSub / 2); ++i)
            needed[static_cast<std::size_t>(j) * w * kSub + i] = 1;
      }
    const std::vector<int> covered = hits(fan, w, h, false), inside = hits(fan, w, h, true);
    long missing = 0, twice = 0;
    for (std::size_t k = 0; k < needed.size(); ++k) {
      missing += needed[k] && covered[k] == 0;
      twice += inside[k] > 1;
    }
    EXPECT_EQ(missing, 0) << "sample points that read a drawn pixel left out";
    EXPECT_EQ(twice, 0) << "sample points inside two pieces";
  }
}

TEST(CoverFan, AStarburstIsDrawnOverLessThanHalfItsFrameInAFewPieces) {
  for (int size : {225, 450}) {
    SCOPED_TRACE(size);
    const Frame f = starburst(size);
    const CoverFan fan = makeCoverFan(f.alpha.data(), size, size);
    EXPECT_LT(fan.area(), 0.55 * size * size);
    EXPECT_GT(fan.area(), 0.3 * size * size);  // what shows is about a third of it
    EXPECT_LE(fan.quads.size(), 96u);
  }
}

TEST(CoverFan, PaysOnlyWhenDrawnLargeEnoughForItsSavedPixelsToOutweighItsEdges) {
  const Frame f = starburst(450);
  const CoverFan fan = makeCoverFan(f.alpha.data(), 450, 450);
  EXPECT_GT(fan.triangles, 0);
  EXPECT_GT(fan.edgeLength, 0);
  EXPECT_NEAR(fan.quadArea, 450.0 * 450, 450.0 * 4);
  // Drawn a tenth of its size a starburst is cheaper as one quad; drawn at its size, by its fan.
  EXPECT_FALSE(fan.paysAt(0.1));
  EXPECT_TRUE(fan.paysAt(0.5));
  EXPECT_TRUE(fan.paysAt(1));
  EXPECT_FALSE(CoverFan{}.paysAt(1));
  // In other units the same fan pays at the same size on the target.
  CoverFan halved = fan;
  halved.scale(2, 2);
  EXPECT_TRUE(halved.paysAt(0.25));
  EXPECT_FALSE(halved.paysAt(0.05));
}

TEST(CoverFan, IsEmptyWhereAQuadDrawsNoMore) {
  const Frame clear = paint(40, 30, [](double, double) { return 0; });
  const Frame full = paint(40, 30, [](double, double) { return 1; });
  EXPECT_TRUE(makeCoverFan(clear.alpha.data(), 40, 30).empty());
  EXPECT_TRUE(makeCoverFan(full.alpha.data(), 40, 30).empty());
  EXPECT_TRUE(makeCoverFan(nullptr, 40, 30).empty());
}

TEST(CoverFan, ScalesIntoThePicturesPixels) {
  const Frame f = starburst(100);
  CoverFan fan = makeCoverFan(f.alpha.data(), 100, 100);
  const double area = fan.area();
  fan.scale(2, 3);
  EXPECT_NEAR(fan.area(), area * 6, area * 1e-4);
}
