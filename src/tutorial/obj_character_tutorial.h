#pragma once
// The tutorial guide: a character that leads a first run through eleven parts. It speaks
// through a speech box, drops blocks at fixed places, demonstrates three climbs from recorded
// tracks, marks the spot the player must reach with light rays and freezes the player there
// until the demonstration is over. The same kind serves as the guide's translucent replay
// copies and, once a falling block has crushed the guide, as its spirit.
#include <cstdint>

#include "world/character_parent.h"

class obj_ctrl;
class obj_character;

class obj_character_tutorial : public obj_character_parent {
 public:
  int tutorialActive = 0;  // the parts run only while 1; the player's contacts set it
  int tutorialPart = 0;    // 0..10
  int tutorialStep = 0;    // frame counter within the part; the track frame in 2, 5 and 8
  int tutorialGhost = 0;   // 0 the guide, 1 a copy or the spirit
  int totalString = 0;         // speech text wanted, 0 none
  int totalStringDisplay = 0;  // speech text on display
  double alphaBox = 0;
  int scriptOneLength = -1, scriptTwoLength = -1, scriptThreeLength = -1;
  double recoverY = -1, resetX = -1, resetY = -1;  // checkpoint, -1 none
  double drawSetY = -1;  // room y of the current end zone's floor, for the rays
  double tutorialGodRayAlpha = 0;
  double tutorialGodRaySin = 0, tutorialGodRaySinTick = 0;
  double sinGods = 0, sinArrows = 0;
  std::uint32_t godrayColor = 111 | (229 << 8) | (130 << 16);

  // The spirit: the dead guide's rectangle, over which its burst appears.
  double deadLeft = 0, deadTop = 0, deadRight = 0, deadBottom = 0;
  int partSystemSpirit = -1, partTypeSpirit = -1, partEmitterSpirit = -1;

  // Copies and the spirit are told apart by their part.
  bool isGuide() const { return tutorialGhost == 0; }
  bool isCopy() const { return tutorialGhost == 1 && tutorialPart != 10; }
  bool isSpirit() const { return tutorialGhost == 1 && tutorialPart == 10; }

  void onCreate() override;
  void onAlarm(int index) override;
  void onUpdate() override;
  void onDraw() override;
  void onDrawEnd() override;
  void onDestroy() override;
  void onRoomEnd() override;

  // One frame of the current part (the sixth of the update's seven steps).
  void partStep(obj_ctrl& c);

 private:
  void demonstrate(obj_ctrl& c, int track);
  void endZone(obj_ctrl& c, obj_character* player, int track);
  void spiritStep(obj_ctrl& c);
  void speechFade();
  void spiritBurst();
  void releaseSpirit();
  void drawRays(const obj_ctrl& c);
  void drawSpeech();
  int lessonAsked_ = 0;  // the guide asks for lesson 1 once
};

// The guide itself (not a copy, not the spirit), or null.
obj_character_tutorial* scr_tutorial_guide();
// scr_tutorial_guide_exists and scr_tutorial_activate_guides, which the world calls, are
// declared with the world's shortcuts (world/world_common.h) and defined with this kind.

namespace tutorial {

// One end zone: the part it belongs to, its track, and its rectangle (x and heights above the
// tutorial anchor, bounds inclusive).
struct EndZone {
  int part, track;
  double xFrom, xTo, heightFrom, heightTo;
  double floorHeight;  // the rays' floor, above the anchor
};
// The end zone of part 2, 5 or 8; null for any other part.
const EndZone* endZone(int part);

// One block the guide drops: in part 0 at camY + yFromView, elsewhere at the given height.
struct BlockDrop {
  int part;
  bool big;   // spr_square_big, else spr_square
  double x;   // room x
  double y;   // room y
  double speed;
  int spawnTut;
};
// The blocks of part 0, 3, 6 or 9 as they would fall now (camY and the anchor as they stand).
int blockDrops(int part, const obj_ctrl& c, BlockDrop* out, int capacity);
// Drops them.
void dropBlocks(int part, const obj_ctrl& c);

// The picture of speech text n (1..6), -1 otherwise.
int speechPicture(int n);

}  // namespace tutorial
