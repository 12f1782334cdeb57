// The recorded climbs against the tutorial's blocks as they land: a climb the player can copy
// never passes through a block, and each ends standing on one.
#include <cmath>

#include "tutorial/obj_character_tutorial.h"
#include "tutorial/track_rows.h"
#include "tutorial/tracks.h"
#include "world/fixture.h"

namespace {

class TrackLandingTest : public WorldTest {};

TEST_F(TrackLandingTest, PlayedPosesClearTheLandedBlocksOnBothGrounds) {
  for (int starting : {1, 0}) {
    for (auto* i : rt().all<plat::Instance>())
      if (i != ctrl) rt().destroy(i);
    frame();
    scr_build_zone_table(*ctrl, H(), starting);
    ground();
    scr_create_side_walls();
    frame();
    // The player and the guide stand where no tutorial block comes down.
    obj_character* p = player(650);
    auto* guide = rt().create<obj_character_tutorial>(540, H() - 400, -4);
    frames(2);
    ctrl->gameState = 6;
    ctrl->camY = H() - 1920;
    guide->tutorialActive = 1;
    guide->partStep(*ctrl);  // part 0: the side walls go, the first three blocks fall
    ASSERT_EQ(guide->tutorialPart, 1);
    frames(2);
    EXPECT_FALSE(rt().exists<obj_side_wall>()) << starting;

    const double A = tutorial::anchor();
    // The body as it rests on a block sinks a pixel or two into it.
    const auto box = plat::physics::Shape::box(45, 64);
    struct Stage {
      int part, track, blocks;
    };
    for (const Stage s : {Stage{0, 1, 3}, Stage{3, 2, 9}, Stage{6, 3, 18}}) {
      if (s.part > 0) tutorial::dropBlocks(s.part, *ctrl);
      frames(400);
      int landed = 0;
      double leftmost = 1e9;
      for (const obj_square* b : rt().all<obj_square>()) {
        landed += b->stickyMode == 1;
        leftmost = std::min(leftmost, b->x - b->pictureWidth() / 2);
      }
      EXPECT_EQ(landed, s.blocks) << starting << " part " << s.part;
      // The far-left blocks stand past the edge where they were dropped, not shoved in.
      if (s.part > 0) {
        EXPECT_LT(leftmost, -60) << starting;
      }

      const tutorial::TrackInfo t = tutorial::track(s.track);
      for (int f = 0; f < t.count; ++f) {
        const tutorial::TrackRow& r = t.rows[f];
        EXPECT_FALSE(phys().overlaps<obj_moving_block_parent>(box, r.x, tutorial::playedY(s.track, f), r.rotation))
            << "ground " << starting << " track " << s.track << " frame " << f << " x " << r.x << " height "
            << A - tutorial::playedY(s.track, f);
      }
      // The end pose stands on a block top (the last one a few px above it, where it settles).
      const tutorial::TrackRow& last = t.rows[t.count - 1];
      const double feet = tutorial::playedY(s.track, t.count - 1) + 67;
      bool standing = false;
      for (const obj_square* b : rt().all<obj_square>())
        standing |= std::abs(b->x - last.x) < b->pictureWidth() / 2 &&
                    std::abs(b->y - b->pictureHeight() / 2 - feet) < 5;
      EXPECT_TRUE(standing) << starting << " track " << s.track;
    }
    EXPECT_TRUE(live(p));
    EXPECT_TRUE(live(guide));
  }
}

}  // namespace
