/*
 * Turns a track number and a frame into a pose and puts an instance there. The three public
 * scripts share play, which takes x and rotation from the row and gets y from playedY, so the
 * climbs follow the ground slab's offset.
 */
#include "tutorial/tracks.h"

#include "platform/core/instance.h"
#include "platform/physics/world.h"
#include "platform/platform.h"
#include "tutorial/track_rows.h"
#include "world/walls.h"

namespace tutorial {

TrackInfo track(int n) {
  switch (n) {
    case 1: return {kTrack1, kTrack1Rows, 0};
    case 2: return {kTrack2, kTrack2Rows, -50};
    case 3: return {kTrack3, kTrack3Rows, -50};
    default: return {nullptr, 0, 0};
  }
}

double anchor() {
  const obj_world_wall* ground = plat::rt().first<obj_world_wall>();
  return plat::rt().room.height + (ground ? ground->adderOffset : 0);
}

double playedY(int n, int frame) {
  const TrackInfo t = track(n);
  if (frame < 0 || frame >= t.count) return 0;
  // Rows hold minus the height, so adding them moves up: height 1000 on track 2 gives the anchor -
  // 1050.
  return anchor() + t.offset + t.rows[frame].y;
}

namespace {

void play(int n, plat::Instance& who, int frame) {
  const TrackInfo t = track(n);
  if (frame < 0 || frame >= t.count) return;
  const TrackRow& row = t.rows[frame];
  const double y = playedY(n, frame);
  // Without a body only the instance's own coordinates change, and the rotation is dropped.
  if (auto* w = plat::sys().physics; w && w->hasBody(who.id)) {
    w->setPosition(who.id, row.x, y);
    w->setRotation(who.id, row.rotation);
  }
  who.x = row.x;
  who.y = y;
}

}  // namespace

}  // namespace tutorial

void scr_tutorial_movement_script_1(plat::Instance& who, int frame) { tutorial::play(1, who, frame); }
void scr_tutorial_movement_script_2(plat::Instance& who, int frame) { tutorial::play(2, who, frame); }
void scr_tutorial_movement_script_3(plat::Instance& who, int frame) { tutorial::play(3, who, frame); }
