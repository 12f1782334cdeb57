#pragma once
// A player that plays the game as a person would, through touches only: it taps Play on the
// title, jumps from block to block (a press of the first touch is a jump), steers by holding
// the left or right half of the screen, keeps climbing until it dies, and taps Replay on the
// post-game screen (or Home). It looks at the game as a person looks at the screen (where the character
// and the blocks are), but acts only through plat::sys().input, in screen-space coordinates.
//
// Deterministic: the same seed and the same game give the same touches. Usable from tests and
// from bench/ (it needs no test framework).
#include <cstdint>
#include <functional>
#include <set>

#include "platform/core/random.h"
#include "platform/input/input.h"

class obj_ctrl;
class obj_character;

namespace support {

enum class PlayerPhase {
  Launch,    // before the title takes taps (loading screen, intro pan)
  Title,     // tapping Play
  Starting,  // the run-start zoom; jumps are refused
  Climbing,
  Dead,      // the character has gone; waiting for the post-game screen
  PostGame,  // the post-game screen's buttons take taps
};

// How the run ended, read from the character's last frame.
enum class DeathCause { None, Lava, Crush };

struct RunStats {
  long frames = 0;            // frames stepped by the player
  long climbFrames = 0;       // frames with a live character in play
  double maxHeight = 0;       // the controller's best height of the run, feet
  int blocksLanded = 0;       // distinct landed blocks seen during the run
  int jumps = 0;              // presses of the first touch in play
  DeathCause cause = DeathCause::None;
};

class ScriptedPlayer {
 public:
  // step advances the game one frame (the engine's step, or a test's own loop); it returns
  // false when the game stops.
  explicit ScriptedPlayer(std::function<bool()> step, std::uint64_t seed = 1);

  // One frame: decide this frame's touches, then step.
  bool frame();
  // Frames until the phase is reached (or maxFrames have run); true when it was reached.
  bool playUntil(PlayerPhase phase, long maxFrames);
  // Taps Replay on the post-game screen (waiting for it to take taps) and then waits for the
  // new run's character; true when a new run started within maxFrames.
  bool replay(long maxFrames);

  // Which post-game control the player takes: Replay (the default), Home, or the zone retry's
  // confirm (once its offer has slid up; Replay when there is no offer).
  enum class PostGameChoice { Replay, Home, Retry };
  void setPostGameChoice(PostGameChoice choice) { choice_ = choice; }
  // A tap on a control drawn in the room (the title's), at the screen point where the camera
  // shows it: down now, up at the next frame. Steps those two frames; false when the point is
  // off the screen or the game stopped.
  bool tapRoomPoint(double rx, double ry);

  // What the player is after while it plays: climbing (the default); standing under a falling
  // block until it comes down on it; going for the catchable ghost; keeping clear of it (the
  // climb, with no jump toward the ghost); standing still.
  // Hover: with jumps enough between landings (the debug key H), keeping just above the stack's
  // top, out from under falling blocks.
  // Summit: a climb with the level's own jumps that keeps to the highest column of the stack
  // not about to be hit, steering with a second thumb and climbing block sides (every touch of
  // a block gives the jumps back).
  // CrushOnBlock: the summit climb's moves, to the landed block that a falling block will reach
  // soonest, and stays there (standing on the ground, a block pushes the character aside).
  enum class Aim { Climb, Hover, BeCrushed, CatchGhost, AvoidGhost, Idle, Summit, CrushOnBlock };
  void setAim(Aim aim) { aim_ = aim; }
  Aim aim() const { return aim_; }
  // Whether the player answers the analytics consent question with Yes when it comes (off:
  // the question stays up for whoever watches it).
  void setAnswerConsent(bool on) { answerConsent_ = on; }
  // Whether the player answers every popup of the post-run choice as it comes: Yes to the
  // consent question, no thanks to the rewarded video and to the request to rate the game.
  void setAnswerPopups(bool on) { answerPopups_ = on; }
  // Told each time the player answers the consent question.
  std::function<void()> onConsentAnswered;

  // A key press: down now, up at the next frame. Takes no frame itself.
  void pressKey(plat::input::Key key);
  // A tap at a screen-space point: down now, up at the next frame. Steps those two frames.
  bool tapScreen(double gx, double gy);
  // The pointer (touch 0, not pressed) moved to the screen point where the camera shows a room
  // point; false when it is off the screen. Takes no frame.
  bool pointAtRoom(double rx, double ry);

  PlayerPhase phase() const { return phase_; }
  const RunStats& stats() const { return stats_; }
  // Starts counting a new run's figures (replay() does it).
  void resetStats();

 private:
  void observe();
  void act();
  void actTitle(obj_ctrl& c);
  void actClimb(obj_ctrl& c, obj_character& ch);
  void actPostGame(obj_ctrl& c);
  // The climb's steering and jumps toward a room x (a block's or the ghost's); a target top at
  // infinity means no step to land on.
  void steer(obj_character& ch, double targetX, double targetTop, bool haveTarget, bool dodging);
  void actHover(obj_ctrl& c, obj_character& ch);
  void actSummit(obj_ctrl& c, obj_character& ch);
  // The aims played by the summit climb's planner (and its steering thumb).
  bool summitAim() const { return aim_ == Aim::Summit || aim_ == Aim::CrushOnBlock; }
  // Touch 1, the steering thumb: held on a side (-1 left, 1 right) or lifted (0).
  void steerWith(int side);
  bool aimAtCrush(obj_character& ch, double& targetX);
  bool aimAtGhost(obj_character& ch, double& targetX, double& targetTop);
  // A tap at a screen point: down now, up at the next frame.
  void tap(double gx, double gy);
  void pressAt(double gx, double gy);
  void releaseTouch();
  void moveTo(double gx, double gy);

  std::function<bool()> step_;
  plat::Random rng_;
  PlayerPhase phase_ = PlayerPhase::Launch;
  RunStats stats_;
  std::set<int> landedSeen_;
  // Touch 0 as we left it.
  bool held_ = false;
  double heldX_ = 0, heldY_ = 0;
  bool releaseNext_ = false;
  int steerSide_ = 0;     // where touch 1 is held: -1 left half, 1 right half, 0 lifted
  double summitX_ = -1;   // the column the summit climb is making for
  bool pressNext_ = false;
  double pressX_ = 0, pressY_ = 0;
  int cooldown_ = 0;      // frames before the next tap on a screen button
  int groundFrames_ = 0;  // frames spent standing without jumping
  bool replayTapped_ = false;
  PostGameChoice choice_ = PostGameChoice::Replay;
  Aim aim_ = Aim::Climb;
  bool answerConsent_ = false;
  bool answerPopups_ = false;
  bool keyUpNext_ = false;
  plat::input::Key keyHeld_ = plat::input::Key::A;
  // The character's last seen state, to tell how it died.
  int lastCharacterId_ = -1;
  double lastHp_ = 0;
};

}  // namespace support
