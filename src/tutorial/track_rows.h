#pragma once
// A recorded track: one row a frame, written as the movement recorder writes them, so a fresh
// recording ("MovementArray.txt") pastes into a track file unchanged. The recorder writes the
// height as "room_height - h"; with room_height 0 here a row keeps -h, and the player of the
// track anchors it to the room and the ground.
namespace tutorial {

struct TrackRow {
  int frame;
  double rotation;  // degrees, clockwise on screen
  double x;         // room px; may lie past the edges, where the character wraps
  double y;         // minus the height above the room's bottom
};

inline constexpr double room_height = 0;

extern const TrackRow kTrack1[];
extern const int kTrack1Rows;
extern const TrackRow kTrack2[];
extern const int kTrack2Rows;
extern const TrackRow kTrack3[];
extern const int kTrack3Rows;

}  // namespace tutorial
