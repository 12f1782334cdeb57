#pragma once
// The tutorial guide's three demonstration climbs. Each moves the calling instance's body to the
// pose the track recorded for `frame`: rotation and x as recorded, y = the room's height + the
// ground slab's adderOffset + the track's vertical offset - the recorded height. Speeds are left
// alone; a frame the track does not hold changes nothing. The tracks join end to end: each starts
// where the previous one ends.
namespace plat { class Instance; }

namespace tutorial {

struct TrackRow;

struct TrackInfo {
  const TrackRow* rows;
  int count;
  double offset;  // added to the played y
};
// Track 1, 2 or 3; an empty track for any other number.
TrackInfo track(int n);
// The tutorial's anchor: the room's height + the ground slab's adderOffset (0 without a slab).
double anchor();
// The room y a track's row is played at.
double playedY(int track, int frame);

}  // namespace tutorial

void scr_tutorial_movement_script_1(plat::Instance& who, int frame);
void scr_tutorial_movement_script_2(plat::Instance& who, int frame);
void scr_tutorial_movement_script_3(plat::Instance& who, int frame);
