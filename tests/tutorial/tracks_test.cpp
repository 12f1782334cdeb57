// The guide's three recorded climbs: the rows that bind, the joins, the frames outside a track,
// the speeds left alone, the per-frame limits and both grounds.
#include <cmath>

#include "tutorial/track_rows.h"
#include "tutorial/tracks.h"
#include "world/fixture.h"

namespace {

using tutorial::TrackInfo;
using tutorial::TrackRow;

// Checks the three recorded climbs first as plain data and then as poses set on a body. A row
// stores a rotation, an x and a y that is negative upwards; the played y is the anchor plus the
// track's offset plus the row's y. The tests compare chosen rows, bound every row and each step
// between neighbours, and finally run the movement scripts on both grounds to see that the tracks
// join. Index 0 is empty so that track numbers 1 to 3 can be used directly.
void (*const kScripts[4])(plat::Instance&, int) = {nullptr, scr_tutorial_movement_script_1,
                                                   scr_tutorial_movement_script_2,
                                                   scr_tutorial_movement_script_3};

class TrackTest : public WorldTest {
 protected:
  // The ground slab of the first zone's blossom (stageStarting 1) or grassy (0) look.
  obj_world_wall* groundOf(int starting) {
    // The zone table has to be built before the ground, because it decides which of the two looks
    // the slab gets.
    scr_build_zone_table(*ctrl, H(), starting);
    obj_world_wall* g = ground();
    frame();  // the slab takes its picture and offset
    return g;
  }
  // An instance with a body, as the guide has.
  obj_character* body() {
    auto* c = rt().create<obj_character>(540, H() - 500, -5);
    frames(2);
    // With the world paused, gravity cannot move the body between a script call and the reading of
    // its pose. The caller must lift the pause when it is done.
    phys().setPaused(true);
    return c;
  }
};

TEST_F(TrackTest, LengthsAndTellingRows) {
  EXPECT_EQ(tutorial::track(1).count, 131);
  EXPECT_EQ(tutorial::track(2).count, 187);
  EXPECT_EQ(tutorial::track(3).count, 268);
  // A number outside 1 to 3 gives an empty track, so a loop over its rows simply does not run.
  EXPECT_EQ(tutorial::track(0).count, 0);
  EXPECT_EQ(tutorial::track(4).count, 0);
  struct Row {
    int track, frame;
    // The height is the stored y with its sign turned, without the track's offset. That is why
    // track 1 ends at 1099 and track 2 begins at 1049: an offset of -50 closes the gap.
    double rotation, x, height;
  };
  const Row rows[] = {
      {1, 0, 0.03, 540, 306},         {1, 24, -0.56, 538.72, 345},     {1, 44, -27.11, 514.26, 619},
      {1, 73, -27.5, 176.27, 1123},   {1, 101, 0.18, 73.33, 1099},     {1, 130, 0.01, 73.33, 1099},
      {2, 0, 0.04, 73.31, 1049},      {2, 20, -0.62, 72.02, 1088},     {2, 34, -28.13, -72.66, 1468},
      {2, 35, -28.15, 1122.22, 1484}, {2, 138, -27.5, 383.63, 2181},   {2, 152, 0.23, 339.28, 2018},
      {2, 186, 0.06, 339.27, 2018},   {3, 0, 0.03, 339.26, 2018},      {3, 12, 0.67, 340.55, 2057},
      {3, 34, 24.6, 654.3, 2520},     {3, 127, -28.17, -78.33, 3473},  {3, 128, -28.17, 1122.62, 3491},
      {3, 225, -27.5, 380.59, 4291},  {3, 250, 0.22, 298.67, 4135},    {3, 267, 0.04, 298.67, 4135},
  };
  for (const Row& r : rows) {
    const TrackRow& got = tutorial::track(r.track).rows[r.frame];
    EXPECT_EQ(got.frame, r.frame);
    EXPECT_NEAR(got.rotation, r.rotation, 1e-9) << r.track << ":" << r.frame;
    EXPECT_NEAR(got.x, r.x, 1e-9) << r.track << ":" << r.frame;
    EXPECT_EQ(-got.y, r.height) << r.track << ":" << r.frame;
  }
  // The still stretches: the first rise comes at 24, 20 and 12; the end pose holds.
  const int rises[4] = {0, 24, 20, 12}, ends[4] = {0, 101, 152, 250};
  for (int n = 1; n <= 3; ++n) {
    const TrackInfo t = tutorial::track(n);
    // Rows before the first rise must match row 0 exactly. In track 1 the height stays 306 up to
    // frame 23 and is 345 at frame 24.
    for (int f = 0; f < rises[n]; ++f) {
      EXPECT_EQ(t.rows[f].x, t.rows[0].x) << n << ":" << f;
      EXPECT_EQ(t.rows[f].y, t.rows[0].y) << n << ":" << f;
    }
    for (int f = ends[n]; f < t.count; ++f) {
      // The x may still drift by a hundredth while the pose holds, as in track 2, where 339.28
      // becomes 339.27. The height may not change at all.
      EXPECT_NEAR(t.rows[f].x, t.rows[t.count - 1].x, 0.011) << n << ":" << f;
      EXPECT_EQ(t.rows[f].y, t.rows[t.count - 1].y) << n << ":" << f;
    }
  }
}

TEST_F(TrackTest, EveryRowKeepsTheRecordersBoundsAndLimits) {
  // Heights above the anchor that each track covers.
  const double lo[4] = {0, 306, 1099, 2068}, hi[4] = {0, 1123, 2231, 4341};
  for (int n = 1; n <= 3; ++n) {
    const TrackInfo t = tutorial::track(n);
    double top = -1e9, bottom = 1e9;
    int wraps = 0;
    for (int f = 0; f < t.count; ++f) {
      const TrackRow& r = t.rows[f];
      EXPECT_EQ(r.frame, f);
      EXPECT_GE(r.rotation, -33.36);
      EXPECT_LE(r.rotation, 28.17);
      EXPECT_GE(r.x, -78.33);
      EXPECT_LE(r.x, 1122.62);
      EXPECT_EQ(r.y, std::round(r.y)) << "whole pixels " << n << ":" << f;
      EXPECT_NEAR(r.x * 100, std::round(r.x * 100), 1e-6) << "two decimals " << n << ":" << f;
      const double h = -r.y - t.offset;
      top = std::max(top, h);
      bottom = std::min(bottom, h);
      // The first row has no row before it to compare with.
      if (f == 0) continue;
      const TrackRow& p = t.rows[f - 1];
      // Stored y falls as the guide climbs, so previous minus current is positive on the way up.
      // The largest step, 39 px, occurs at frame 24 of track 1, from 306 to 345.
      const double rise = p.y - r.y, dx = r.x - p.x;
      EXPECT_LE(rise, 39) << n << ":" << f;
      EXPECT_GE(rise, -24) << n << ":" << f;
      // A sideways step above 26 px counts as an edge wrap and must then cross the whole room.
      // From -72.66 to 1122.22 in track 2 is 1194.88 px.
      if (std::abs(dx) > 26) {
        ++wraps;
        EXPECT_GT(std::abs(dx), 1000) << "only an edge wrap jumps " << n << ":" << f;
      }
    }
    // Track 1 stays within the edges, while tracks 2 and 3 each wrap once.
    EXPECT_EQ(wraps, n == 1 ? 0 : 1) << n;
    EXPECT_EQ(bottom, lo[n]) << n;
    EXPECT_EQ(top, hi[n]) << n;
  }
}

TEST_F(TrackTest, TracksJoinAndPlayOnTheBodyOnBothGrounds) {
  for (int starting : {1, 0}) {
    obj_world_wall* g = groundOf(starting);
    // The anchor lies 50 px lower on the blossom ground, and the rows are the same for both looks.
    const double A = H() + (starting == 1 ? 50 : 0);
    EXPECT_EQ(tutorial::anchor(), A);
    obj_character* c = body();
    // An arbitrary speed that serves as a marker: the scripts set position and rotation only, so
    // it must still be there after every call.
    phys().setSpeed(c->id, 3, -4);
    for (int n = 1; n <= 3; ++n) {
      const TrackInfo t = tutorial::track(n);
      for (int f : {0, t.count / 2, t.count - 1}) {
        kScripts[n](*c, f);
        EXPECT_NEAR(phys().position(c->id).x, t.rows[f].x, 0.02) << n << ":" << f;
        EXPECT_NEAR(phys().position(c->id).y, A + t.offset + t.rows[f].y, 0.02) << n << ":" << f;
        EXPECT_NEAR(phys().rotation(c->id), t.rows[f].rotation, 0.01);
        // The instance's own y follows in the same call, without waiting for a frame.
        EXPECT_NEAR(c->y, A + t.offset + t.rows[f].y, 1e-3);
      }
      // Frames outside the track change nothing; the speeds were never touched.
      const auto before = phys().position(c->id);
      // The two frames just outside the track, one on each side. The body must keep the pose of
      // the last valid frame.
      kScripts[n](*c, -1);
      kScripts[n](*c, t.count);
      EXPECT_EQ(phys().position(c->id).x, before.x);
      EXPECT_EQ(phys().position(c->id).y, before.y);
      EXPECT_NEAR(phys().speed(c->id).x, 3, 1e-9);
      EXPECT_NEAR(phys().speed(c->id).y, -4, 1e-9);
      // Each track begins where the previous one ended.
      if (n < 3) {
        EXPECT_NEAR(tutorial::playedY(n + 1, 0), tutorial::playedY(n, t.count - 1), 1e-9) << n;
        // The recorded x values differ slightly at the joins: 73.33 to 73.31, then 339.27 to
        // 339.26.
        EXPECT_NEAR(tutorial::track(n + 1).rows[0].x, t.rows[t.count - 1].x, 0.02) << n;
      }
    }
    // Track 1 starts standing on the ground in the middle.
    EXPECT_NEAR(tutorial::playedY(1, 0) + 67, g->edgeY(), 3);
    rt().destroy(c);
    rt().destroy(g);
    // Undoes the pause from body() and lets a frame run after the removals, so the second ground
    // starts without the first slab.
    phys().setPaused(false);
    frame();
  }
}

}  // namespace
