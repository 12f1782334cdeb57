#pragma once
// The base of every character with a body: stats the level perks change, the outfit worn, the
// body and its own gravity, lean, lava damage and regeneration, what a touch of the ground or a
// block does (jumps, thud, crush test, head-butt, rainbow smash, scrape), the health bar and
// the composed outfit picture. Never created by itself.
#include <string>

#include "platform/core/instance.h"

class obj_wall_parent;
namespace plat::physics { struct FixtureDef; }

class obj_character_parent : public plat::Instance {
 public:
  int maxJumps = 2;
  int jumpsLeft = 2;
  double jumpPower = 55;
  double maxHp = 100;
  double hp = 100;
  double breakPower = 0;
  double regeneration = 1;
  int blastThrough = 0;
  double phyDrawX = -1000, phyDrawY = -1000;
  int dipped = 0;
  int animationDelay = 0;
  int beltID = -1, maskID = -1, clothingID = -1;
  int beltIDDisplay = -1, maskIDDisplay = -1, clothingIDDisplay = -1;
  int characterSprite = -1;
  int characterSurface = -1;
  int readyCheck = 0;
  int jetpack = 0;
  int my_fix = -1;
  int partSystemScrape = -1, partTypeScrape = -1;
  int partSystemBlast = -1, partTypeBlast = -1;

  // The body's skeletal animation: its name and the frame it has reached.
  std::string animationName = "animation";
  double animationFrame = 0;
  // The face picture's frame for the present animation frame.
  int faceFrame() const;

  void onCreate() override;
  void onAlarm(int index) override;
  void onUpdate() override;
  void onContact(plat::Instance& other, const plat::Contact& contact) override;
  void onDraw() override;
  void onDrawEnd() override;
  void onDestroy() override;
  void onRoomEnd() override;

  bool bodyMade() const { return bodyMade_; }
  // True while the controller holds the world still (title, store, pause, run-start zoom,
  // transition screen, belt-up ceremony).
  static bool frozen();
  // Whether the six crush probes find the character pinched between blocks.
  bool crushProbes() const;
  // Where the character is drawn: the body's position, or the glide's during a glide.
  double drawX() const;
  double drawY() const;

 protected:
  // The player's character has the ready animation and starts the tutorial's parts.
  virtual bool isPlayer() const { return false; }
 public:
  // The how-to lesson's dummy jumps without puffs.
  virtual bool makesJumpPuffs() const { return true; }

 protected:
  void makeBody();
  // beltID, maskID and clothingID from the outfit worn in the profile (-1 where absent).
  void wearWornOutfit();
  // The body's one fixture: the character's box unless a kind is drawn larger.
  virtual plat::physics::FixtureDef bodyDef() const;
  void composePicture();
  // Room y of the character at the previous update, for the landing thud.
  double previousY_ = 0;

 private:
  void animate();
  void setAnimation(const std::string& name);
  void contactWall(obj_wall_parent& partner, const plat::Contact& contact);
  bool bodyMade_ = false;
};
