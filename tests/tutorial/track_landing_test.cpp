// The recorded climbs against the tutorial's blocks as they land: a climb the player can copy
// never passes through a block, and each ends standing on one; the last block, dropped onto the
// guide at the end of the third climb, crushes it.
#include <cmath>

#include "tutorial/obj_character_tutorial.h"
#include "tutorial/track_rows.h"
#include "tutorial/tracks.h"
#include "world/fixture.h"

namespace {

class TrackLandingTest : public WorldTest {
 protected:
  // A fresh room of the blossom (1) or grassy (0) look with its side walls, a player and a guide
  // standing where no tutorial block comes down, and the guide's part 0 done: the side walls
  // go, the first three blocks fall.
  void SetUpTutorial(int starting) {
    for (auto* i : rt().all<plat::Instance>())
      if (i != ctrl) rt().destroy(i);
    frame();
    phys().setPaused(false);
    scr_build_zone_table(*ctrl, H(), starting);
    ground();
    scr_create_side_walls();
    frame();
    p = player(650);
    guide = rt().create<obj_character_tutorial>(540, H() - 400, -4);
    frames(2);
    ctrl->gameState = 6;
    ctrl->camY = H() - 1920;
    guide->tutorialActive = 1;
    guide->partStep(*ctrl);
    ASSERT_EQ(guide->tutorialPart, 1);
    frames(2);
  }
  int landed() {
    int n = 0;
    for (const obj_square* b : rt().all<obj_square>()) n += b->stickyMode == 1;
    return n;
  }
  obj_character* p = nullptr;
  obj_character_tutorial* guide = nullptr;
};

TEST_F(TrackLandingTest, PlayedPosesClearTheLandedBlocksOnBothGrounds) {
  for (int starting : {1, 0}) {
    SetUpTutorial(starting);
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
      EXPECT_EQ(landed(), s.blocks) << starting << " part " << s.part;
      // The far-left blocks stand past the edge where they were dropped, not shoved in.
      double leftmost = 1e9;
      for (const obj_square* b : rt().all<obj_square>()) leftmost = std::min(leftmost, b->x - b->pictureWidth() / 2);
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

// The body rests on a block at touching distance, with its bottom corner probes on the block's
// top edge: the crush must still see them there, or the last block only shoves the guide aside
// and the tutorial never leaves its last part.
TEST_F(TrackLandingTest, TheLastBlockCrushesTheGuideAtTheEndOfTheThirdClimbOnBothGrounds) {
  for (int starting : {1, 0}) {
    SetUpTutorial(starting);
    for (int part : {3, 6}) {
      tutorial::dropBlocks(part, *ctrl);
      frames(400);
    }
    // The guide stands where the third climb ends; the player is out of the way.
    scr_tutorial_movement_script_3(*guide, tutorial::track(3).count - 1);
    guide->tutorialPart = 9;
    guide->tutorialStep = 99;
    frames(30);
    ASSERT_TRUE(live(guide));
    const double standingX = guide->x;
    guide->partStep(*ctrl);  // frame 100: the last block falls
    bool gone = false;
    for (int i = 0; i < 300 && !gone; ++i) {
      frame();
      gone = !live(guide);
    }
    EXPECT_TRUE(gone) << "ground " << starting << ": the guide was shoved from " << standingX;
    EXPECT_EQ(ctrl->gameState, 5) << starting;
    obj_character_tutorial* spirit = rt().first<obj_character_tutorial>();
    ASSERT_NE(spirit, nullptr);
    EXPECT_TRUE(spirit->isSpirit());
  }
}

}  // namespace
