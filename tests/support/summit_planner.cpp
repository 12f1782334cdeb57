#include "support/summit_planner.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/global.h"
#include "controller/obj_ctrl.h"
#include "platform/core/runtime.h"
#include "platform/platform.h"
#include "world/blocks.h"
#include "world/character.h"
#include "world/objective_belt.h"
#include "world/walls.h"

namespace support {

namespace {

constexpr int kCell = 20;               // px a side
constexpr int kBoxW = 5, kBoxH = 7;     // the character's 96 x 134 box, rounded up to cells
constexpr double kHalfW = 48, kHalfH = 67;
constexpr int kAbove = 90, kBelow = 30;  // rows searched above and below the character's top
// A level-1 double jump rises 328 px; a little less is planned so a jump that starts late
// still makes it.
constexpr double kDoubleJumpPx = 300;
constexpr double kFramesPerMove = 2.5;  // about 8 px a frame across, 10 up
// A place with a landed block less than this many rows above its head is under an overhang,
// where caves close; it counts as this much lower (px).
constexpr int kCoverRows = 30;
constexpr double kCoverCost = 400;

struct Grid {
  int cols = 0, rows = 0;
  double top = 0;                // room y of row 0's top edge
  std::vector<std::uint8_t> occ;  // 1: a landed block, 2: a falling block, 3: the ground
  std::vector<int> sum;           // prefix sums of occ, (rows + 1) x (cols + 1)
  // Cells in the block of columns [c0, c1) and rows [r0, r1), clipped to the grid.
  int count(int c0, int r0, int c1, int r1) const {
    c0 = std::max(c0, 0), r0 = std::max(r0, 0), c1 = std::min(c1, cols), r1 = std::min(r1, rows);
    if (c0 >= c1 || r0 >= r1) return 0;
    const int w = cols + 1;
    return sum[r1 * w + c1] - sum[r0 * w + c1] - sum[r1 * w + c0] + sum[r0 * w + c0];
  }
  // The box with its top-left cell at (c, r) lies in free cells, inside the grid.
  bool fits(int c, int r) const {
    return c >= 0 && r >= 0 && c + kBoxW <= cols && r + kBoxH <= rows && count(c, r, c + kBoxW, r + kBoxH) == 0;
  }
  bool standing(int c, int r) const { return count(c, r + kBoxH, c + kBoxW, r + kBoxH + 1) > 0; }
  // Standing on what stays: a landed block, or also the ground (not a block still falling). Below
  // the grid is the ground.
  bool standingOn(int c, int r, bool groundToo) const {
    if (r + kBoxH >= rows) return groundToo;
    for (int k = c; k < c + kBoxW; ++k) {
      const std::uint8_t under = occ[(r + kBoxH) * cols + k];
      if (under == 1 || (groundToo && under == 3)) return true;
    }
    return false;
  }
  // Touching something that gives the jumps back: below, above or at a side, but not beyond the
  // room's sides (the side walls are no blocks).
  bool touching(int c, int r) const {
    if (standing(c, r) || count(c, r - 1, c + kBoxW, r) > 0) return true;
    return (c > 0 && count(c - 1, r, c, r + kBoxH) > 0) || (c + kBoxW < cols && count(c + kBoxW, r, c + kBoxW + 1, r + kBoxH) > 0);
  }
  double centreX(int c) const { return c * kCell + kBoxW * kCell / 2.0; }
  double feet(int r) const { return top + (r + kBoxH) * kCell; }
};

void mark(Grid& g, double x0, double y0, double x1, double y1, std::uint8_t what = 1) {
  const int c0 = std::max(0, static_cast<int>(std::floor(x0 / kCell)));
  const int c1 = std::min(g.cols, static_cast<int>(std::ceil(x1 / kCell)));
  const int r0 = std::max(0, static_cast<int>(std::floor((y0 - g.top) / kCell)));
  const int r1 = std::min(g.rows, static_cast<int>(std::ceil((y1 - g.top) / kCell)));
  for (int r = r0; r < r1; ++r)
    for (int c = c0; c < c1; ++c)
      if (g.occ[r * g.cols + c] == 0) g.occ[r * g.cols + c] = what;
}

void sumUp(Grid& g) {
  g.sum.assign(static_cast<std::size_t>((g.rows + 1) * (g.cols + 1)), 0);
  for (int r = 0; r < g.rows; ++r)
    for (int col = 0; col < g.cols; ++col)
      g.sum[(r + 1) * (g.cols + 1) + col + 1] = (g.occ[r * g.cols + col] != 0) + g.sum[r * (g.cols + 1) + col + 1] +
                                                 g.sum[(r + 1) * (g.cols + 1) + col] - g.sum[r * (g.cols + 1) + col];
}

// Frames until a falling block comes down onto the head of a character standing with its feet
// at `feet` at x (0 when one is on it already; infinity when none is coming).
double hitIn(const std::vector<const obj_moving_block_parent*>& falling, double x, double feet) {
  double t = std::numeric_limits<double>::infinity();
  for (const obj_moving_block_parent* f : falling) {
    const double half = f->pictureWidth() / 2;
    if (std::abs(f->x - x) >= half + kHalfW + 30) continue;
    const double bottom = f->y + half;
    if (bottom > feet - 10) continue;  // level with the feet or below: beside, not above
    t = std::min(t, std::max(0.0, (feet - 2 * kHalfH - bottom) / std::max(f->speedSet, 1.0)));
  }
  return t;
}

}  // namespace

SummitPlan planSummit(const obj_ctrl& c, const obj_character& ch, double prevGoalX, bool seekCrush) {
  SummitPlan plan;
  Grid g;
  g.cols = static_cast<int>(plat::rt().room.width) / kCell;
  g.rows = kAbove + kBelow;
  const int r0 = kAbove;  // the character's top row
  g.top = std::floor((ch.y - kHalfH) / kCell) * kCell - kAbove * kCell;
  g.occ.assign(static_cast<std::size_t>(g.cols * g.rows), 0);
  if (const obj_world_wall* w = plat::rt().first<obj_world_wall>())
    mark(g, 0, w->y - global.worldWallHeight + w->adderOffset, g.cols * kCell, g.top + g.rows * kCell, 3);
  std::vector<const obj_moving_block_parent*> falling;
  for (const obj_moving_block_parent* b : plat::rt().all<obj_moving_block_parent>()) {
    if (b->stickyMode == 0 && !b->bodyMade()) continue;
    const double half = b->pictureWidth() / 2;
    if (b->stickyMode == 1) mark(g, b->x - half, b->y - half, b->x + half, b->y + half);
    else falling.push_back(b);
  }
  for (const obj_moving_block_parent* b : falling) {
    const double half = b->pictureWidth() / 2;
    mark(g, b->x - half, b->y - half, b->x + half, b->y + half, 2);
  }
  sumUp(g);

  // The rise a full set of jumps gives, in cells (a higher level jumps higher: the height goes
  // with the square of the jump's strength).
  const double power = ch.jumpPower / 55.0;
  const int budget = std::clamp(static_cast<int>(kDoubleJumpPx * power * power * std::min(ch.maxJumps, 4) / 2 / kCell), 1, 60);

  // The start: the free box nearest the character's place.
  int sc = -1, sr = -1;
  const int cx = static_cast<int>(std::lround((ch.x - kHalfW) / kCell));
  for (int d = 0; d <= 2 && sc < 0; ++d)
    for (int dr = -d; dr <= d && sc < 0; ++dr)
      for (int dc = -d; dc <= d && sc < 0; ++dc)
        if (g.fits(cx + dc, r0 + dr)) sc = cx + dc, sr = r0 + dr;
  if (sc < 0) sc = std::clamp(cx, 0, g.cols - kBoxW), sr = r0;  // squeezed: search from where it is

  // What each place offers, worked out once: the search looks at most places several times.
  const int cells = g.cols * g.rows;
  std::vector<std::uint8_t> fits(cells, 0), stands(cells, 0), touches(cells, 0);
  for (int r = 0; r < g.rows; ++r)
    for (int col = 0; col < g.cols; ++col)
      if (g.fits(col, r)) {
        fits[r * g.cols + col] = 1;
        stands[r * g.cols + col] = g.standing(col, r);
        touches[r * g.cols + col] = g.touching(col, r);
      }
  auto at = [&](int col, int r) { return r * g.cols + col; };

  // Breadth first over (place, rise left): a move is a cell up, across or down.
  struct Node { int col, r, b, parent, steps; };
  std::vector<Node> nodes;
  nodes.reserve(4096);
  std::vector<int> most(cells, -1);  // the most rise left seen at each place
  const int startBudget = g.touching(sc, sr) ? budget : (ch.jumpsLeft > 0 ? budget * ch.jumpsLeft / std::max(ch.maxJumps, 1) : 0);
  nodes.push_back({sc, sr, startBudget, -1, 0});
  most[at(sc, sr)] = startBudget;
  const double lavaTop = plat::rt().room.height - c.lavaHeight;
  // A goal beam, once it stands, is what the climb is for: a place inside it, above the block's
  // top, beats any other.
  const obj_objective_belt* beam = nullptr;
  for (const obj_objective_belt* o : plat::rt().all<obj_objective_belt>())
    if (o->gone == 0) beam = o;
  int bestState = -1, prevState = -1;
  double bestScore = std::numeric_limits<double>::infinity(), prevScore = bestScore;
  for (std::size_t head = 0; head < nodes.size(); ++head) {
    const Node n = nodes[head];
    const int col = n.col, r = n.r;
    const bool stand = head == 0 ? g.standing(col, r) : stands[at(col, r)] != 0;
    const int b = (head == 0 ? g.touching(col, r) : touches[at(col, r)] != 0) ? budget : n.b;
    if (stand && g.standingOn(col, r, true)) {
      // A place to stand: high, near, above the lava, and clear of falling blocks until the
      // climber could be there and a while after.
      const double feet = g.feet(r), x = g.centreX(col);
      // A place under an overhang is where a cave closes: open sky above is worth some height.
      const double covered = g.count(col, std::max(0, r - kCoverRows), col + kBoxW, r) > 0 ? kCoverCost : 0;
      const double hit = hitIn(falling, x, feet);
      double score = feet + covered + 4.0 * kCell / 20 * n.steps +
                           (hit < n.steps * kFramesPerMove + 40 ? 1e6 : 0) +
                           (feet - 2 * kHalfH > lavaTop ? 1e5 : 0) -
                           (beam && std::abs(x - beam->x) < 150 * beam->widthSet - 10 && feet - kHalfH < beam->callingY ? 1e4 : 0);
      // Seeking the crush: on a block (an anvil; the ground is none), where a falling block comes
      // soonest after the climber can be there.
      if (seekCrush)
        score = g.standingOn(col, r, false) && hit > n.steps * kFramesPerMove + 5 && std::isfinite(hit)
                    ? hit + n.steps * kFramesPerMove
                    : 1e5 + feet;
      if (score < bestScore) bestScore = score, bestState = static_cast<int>(head);
      if (prevGoalX >= 0 && std::abs(x - prevGoalX) < kCell && score < prevScore)
        prevScore = score, prevState = static_cast<int>(head);
    }
    auto go = [&](int nc, int nr, int nb) {
      if (nc < 0 || nr < 0 || nc >= g.cols || nr >= g.rows || !fits[at(nc, nr)]) return;
      nb = std::clamp(nb, 0, budget);
      // A place already reached with as many jumps left, or more, leads nowhere new.
      if (most[at(nc, nr)] >= nb) return;
      most[at(nc, nr)] = nb;
      nodes.push_back({nc, nr, nb, static_cast<int>(head), n.steps + 1});
    };
    if (b > 0) {
      go(col, r - 1, b - 1);
      go(col - 1, r - 1, b - 1);
      go(col + 1, r - 1, b - 1);
    }
    if (stand) {
      go(col - 1, r, budget);
      go(col + 1, r, budget);
    } else {
      go(col, r + 1, b);
      go(col - 1, r + 1, b);
      go(col + 1, r + 1, b);
      if (b > 0) {
        go(col - 1, r, b - 1);
        go(col + 1, r, b - 1);
      }
    }
  }
  if (bestState < 0 || bestScore >= 1e6) return plan;
  if (prevState >= 0 && prevScore <= bestScore + 40) bestState = prevState;

  // The way back from the goal: its first moves say where to steer and whether to jump.
  std::vector<int> way;
  for (int k = bestState; k >= 0; k = nodes[k].parent) way.push_back(k);
  std::reverse(way.begin(), way.end());
  plan.found = true;
  plan.goalX = g.centreX(nodes[bestState].col);
  plan.goalFeet = g.feet(nodes[bestState].r);
  plan.moves = static_cast<int>(way.size()) - 1;
  const std::size_t ahead = std::min<std::size_t>(way.size() - 1, 6);
  plan.waypointX = g.centreX(nodes[way[ahead]].col);
  for (std::size_t k = 1; k < way.size() && k <= 4; ++k)
    if (nodes[way[k]].r < nodes[way[k - 1]].r) plan.upSoon = true;
  return plan;
}

}  // namespace support
