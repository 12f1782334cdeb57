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

  // Which post-game control the player takes: Replay (the default) or Home.
  enum class PostGameChoice { Replay, Home };
  void setPostGameChoice(PostGameChoice choice) { choice_ = choice; }
  // A tap on a control drawn in the room (the title's), at the screen point where the camera
  // shows it: down now, up at the next frame. Steps those two frames; false when the point is
  // off the screen or the game stopped.
  bool tapRoomPoint(double rx, double ry);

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
  bool pressNext_ = false;
  double pressX_ = 0, pressY_ = 0;
  int cooldown_ = 0;      // frames before the next tap on a screen button
  int groundFrames_ = 0;  // frames spent standing without jumping
  bool replayTapped_ = false;
  PostGameChoice choice_ = PostGameChoice::Replay;
  // The character's last seen state, to tell how it died.
  int lastCharacterId_ = -1;
  double lastHp_ = 0;
};

}  // namespace support
