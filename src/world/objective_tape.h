#pragma once
// The new-best tape: a peg at each edge of the room and thirteen ribbon segments between them,
// each tied to the one before by a rope joint. It breaks when the player's character is well
// above it (or a link is pulled hard); then every member fades, the pegs fire celebration
// particles from the screen edges, the right peg plays the new-best sound and the left one
// shows the caption with a squash-and-stretch pulse.
#include <string>
#include <vector>

#include "platform/core/instance.h"

// The squash-and-stretch pulse of a caption.
struct SquishState {
  int colAnim = 0;           // 1 while the pulse runs
  double colAnimSin = 0;     // phase
  double colSize = 0;        // present strength
  double colSizeDef = 0;     // strength at the start
  double colAnimX = 0, colAnimY = 0;  // scale offsets, opposite to each other
};
void scr_squish_animation_init(SquishState& s, double size);
// One update of a running pulse: two wobbles over 32 updates, weakening by 10 % each.
void scr_squish_animation_step(SquishState& s);

// What every member of a tape knows: all fifteen members and whether the tape has broken.
class obj_objective_tape_member : public plat::Instance {
 public:
  std::vector<int> indice;  // ids of every member, left peg first
  int indices = 0;
  int function = 0;         // the creator's kind; nothing reads it
  int gone = 0;             // 1 once the tape has broken

  // Every member that still exists reads the tape as broken.
  void breakTape();
};

class obj_objective_peg : public obj_objective_tape_member, public SquishState {
 public:
  std::string textDisplay = "NICE JOB!";
  double fadeOutAlpha = 1;
  double scaleSetter = 1;
  int partSystem = -1, partType = -1;

  static constexpr int kCelebrationFrames = 140;
  static constexpr int kCelebrationParticles = 30;

  void onCreate() override;
  void onAlarm(int index) override;
  void onUpdate() override;
  void onDraw() override;
  void onDrawEnd() override;
  void onDestroy() override;
  void onRoomEnd() override;

  bool rightOfMiddle() const;

 private:
  void makeParticles();
};

class obj_objective_ribbon : public obj_objective_tape_member {
 public:
  int otherId = plat::noone;  // the member before (the left peg for the first segment)
  int otherId2 = -1;          // the right peg, for the last segment only
  int ropeJoint1 = -1, ropeJoint2 = -1;  // -1: none or broken

  // The body's size, and how far the joints let neighbours part, in px.
  static constexpr double kHalfWidth = 64, kHalfHeight = 15;
  static constexpr double kRopeLength = 5;
  // How far above the tape the player's character breaks every link, in px.
  static constexpr double kBreakRise = 150;
  // A link breaks when its vertical reaction reaches this many of kReactionUnit.
  static constexpr double kBreakReaction = 2;
  // The unit the links' reaction is read in, newtons (see docs/physics-notes.md).
  static constexpr double kReactionUnit = 1000;
  static constexpr int kBreakWait = 120;
  static constexpr double kFadeStep = 0.025;

  void onCreate() override;
  void onAlarm(int index) override;
  void onUpdate() override;
  void onDraw() override;
  void onDestroy() override;

  bool jointsMade() const { return jointsMade_; }
  // The size of the link's vertical reaction in the game's unit (a pull up counts as one
  // down); 0 for a missing joint.
  double reaction(int joint) const;

 private:
  void makeJoints();
  // Forgets a joint that went with its partner's body.
  void forgetLostJoints();
  bool jointsMade_ = false;
};

// Builds the tape with its left peg at (x, y) and `text` as the pegs' caption.
void scr_objective_ribbon_create(double x, double y, const std::string& text, int kind);
