#pragma once
// The zone's goal: a column of light on the landed block that first reached the zone's top
// line, with the belt to be won dropping in from far above and bobbing over it. Climbing above
// that block inside the beam ends the zone: the character flies up through the beam, then the
// belt-up ceremony (belt not owned yet) and the transition screen take over. In the last zone
// the ceremony has no transition and the zone's top moves to the room's top. The tutorial's
// goal is the same kind: catching it completes the tutorial with the blue belt.
//
// The creator sets function, callingY, beltSprite, widthSet and waitGodray after creation.
#include <array>
#include <string>

#include "platform/core/instance.h"

class obj_objective_belt : public plat::Instance {
 public:
  int function = 1;              // 1 zone goal, 2 tutorial goal
  double callingY = 0;           // the line to climb above: the top edge of the block below
  int beltSprite = -1;           // the creator's belt id; after the set-up its picture, -1 none
  double widthSet = 1;           // beam width in units of spr_godrays' width
  int waitGodray = 0;            // 1: no fade-in while a tutorial guide exists
  int gone = 0;                  // 1 once reached
  int transition = 0;            // 1 while the character flies up through the beam
  double transitionOffset = -800;
  double transitionOffsetAccel = 0;
  double beltY = -1;             // the belt's offset from its resting place
  int beltPart = 0;              // 0 dropping in, 1 bobbing
  double sinBelt = 0;
  double beltAlpha = 1;
  double godrayAlpha = 0;
  int godrayColor = 0;           // tint of the two side rays
  double sinGods = 0;
  double setDrawX = -1;          // where the flight pulls the character; fixed at the first drawing
  double temDrawX = 0, temDrawY = 0;  // foot of the beam

  // The particle system and the kinds of the zone the goal was set up in (-1 none).
  int partSystem = -1;
  std::array<int, 8> partTypes{-1, -1, -1, -1, -1, -1, -1, -1};
  int partTypeCount = 0;
  int zone = 0;  // the zone whose look the goal took at its set-up

  // How far apart the side of the window is from the beam's centre, per unit of widthSet.
  static constexpr double kTriggerHalfWidth = 150;
  // How far the flight goes before it ends, and how far above the zone's top line it leaves
  // the character.
  static constexpr double kFlightEnd = -5000;
  static constexpr double kLandingAbove = 800;
  // The tutorial's prize.
  static constexpr int kTutorialBelt = 2;
  static constexpr double kTutorialXp = 88;

  void onCreate() override;
  void onAlarm(int index) override;
  void onUpdate() override;
  void onDrawEnd() override;
  void onDestroy() override;
  void onRoomEnd() override;

  bool setUp() const { return setUp_; }

 private:
  void setUpLook();
  void emit();
  void trigger();
  bool fadingEnd();
  bool fly();
  void release();
  bool setUp_ = false;
  bool drawnOnce_ = false;
};

// The look of the beam in each zone.
struct GoalZoneLook {
  const char* beam;             // the beam's picture
  int red, green, blue;         // the side rays' tint
  int kinds;                    // particle kinds, one picture each
  int period;                   // frames between emissions
};
const GoalZoneLook& scr_goal_zone_look(int zone);
// The picture of particle kind k of a zone's beam ("" when the zone has no such kind).
std::string scr_goal_particle_picture(int zone, int k);
