#pragma once
// The guided first-run tutorial played as a person plays it, through touches only: Play on the
// title, taps during the how-to-jump lesson (they move only the practice dummy), then the climbs
// the guide demonstrates, steering by holding a half of the screen and jumping with presses
// (wrapping round the edges where the guide does, wall-climbing block faces), till the tutorial
// goal is climbed through and the run goes on as an ordinary run.
//
// It reads the game as a person reads the screen (where the character, the blocks and the guide
// are) and reports what it saw; the caller checks the report.
#include <functional>
#include <string>

namespace support {

struct WholeGame;

struct TutorialPlay {
  bool tutorialStarted = false;     // Play led to the guided state (6) with a guide
  int groundLook = -1;              // the zone-0 ground: 1 blossom, 0 grassy
  bool lessonAsked = false;         // the guide asked for the how-to-jump lesson
  int lessonLastPart = 0;           // the last lesson part seen (13: it played in full)
  bool lessonEndedInState5 = false; // the lesson closed and handed the run to the player
  int lessonTaps = 0;               // the player's taps during the lesson
  int dummyJumps = 0;               // taps the practice dummy answered with a jump
  bool playerStillInLesson = true;  // the player's character never jumped nor steered
  int zonesReached = 0;             // end zones the player was frozen in (0..3)
  bool guideCrushed = false;        // the last block ended the guide in part 9
  bool pauseRefusedInPart9 = false; // a tap on the pause corner in part 9 opened nothing
  bool spiritSeen = false;          // the spirit rose (part 10)
  bool ghostSeen = false;           // it left as a ghost
  bool goalClimbed = false;         // the tutorial goal took the player
  bool beltTwoCeremony = false;     // the belt-up ceremony showed belt 2
  bool ordinaryAfter = false;       // the run went on in state 0 with no guide left
  double xpBefore = 0, xpAfter = 0; // the profile's XP at Play and once the run was ordinary
  long frames = 0;
  std::string stoppedAt;            // empty when it went through; else what it was waiting for
};

// From the title (or a launch still on its way there) of a profile without "TutorialComplete";
// returns once the run is ordinary or maxFrames have run. eachFrame, when given, looks at every
// frame the tutorial plays, once it is drawn.
TutorialPlay playTutorial(WholeGame& g, long maxFrames = 30000, const std::function<void()>& eachFrame = {});

}  // namespace support
