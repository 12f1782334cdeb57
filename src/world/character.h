#pragma once
// The player's character: controls (tap to jump, hold a half to steer, hold both halves or
// Space to roll), level perks, the wrap around the screen edges, deep lava, the height count,
// the end-of-run bookkeeping and, in debug mode, the movement recorder.
#include "world/character_parent.h"

class obj_ctrl;

class obj_character : public obj_character_parent {
 public:
  int movementState = 1;  // 1: controls act and the height counts; 0: frozen by another object
  int lives = 0;          // spare lives
  int blastThroughTimerMax = 40;
  int blastThroughTimer = 40;
  int blastThroughAdder = 0;
  double rainbowX = 0;
  double adjustedWidth = 0;
  double destroyY = 3000;
  double gravMultip = 0;
  int recordMovement = 0;
  int movementFrame = 0;

  void onCreate() override;
  void onAlarm(int index) override;
  void onUpdate() override;
  void onDraw() override;
  void onDestroy() override;

  // The end of this character's run: "Score" and the "climbking" count, once per character
  // (its removal, or the controller's room end while it still plays).
  void finishRun(obj_ctrl& c);
  int runFinished = 0;  // 1 once finishRun ran: the character is being removed

 protected:
  bool isPlayer() const override { return true; }

 private:
  void recordFrame();
};

// The player's character that is not being removed, or null.
obj_character* scr_player_character();
// The controller's room end: every player's character still in the room ends its run while the
// controller it reports to still stands.
void scr_finish_runs_at_room_end(obj_ctrl& c);

// The file the movement recorder appends to.
inline constexpr const char* kMovementFile = "MovementArray.txt";

// The perks of every level from 1 to `level` (clamped to 1..14), later levels overriding.
void scr_apply_level_perks(obj_character& who, int level);
// One jump of the calling character (nothing in the title state, the run-start zoom or with no
// jump left).
void scr_init_a_jump(obj_character_parent& who);
// A number as the recorder writes it: two decimals for a fraction, none for a whole number.
std::string scr_number_text(double v);
