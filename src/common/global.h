#pragma once
// The game's globals: values several objects need, reached as global.<name>. A game restart
// resets them (resetGlobals); a room restart keeps them.
#include <string>

struct Global {
  // Units and character constants; the controller sets them again at every creation.
  double pixelToFeetScale = 1.0 / 60;      // feet per pixel: 60 px to the foot
  double setCharacterScale = 0.22;         // drawn size of a character
  double gravitySet = 370;                 // base of every jump impulse and of character gravity
  double worldWallHeight = 241;            // height of the ground slab, px
  double aspectRatio = 1.7777777777777777; // window height / window width (16/9 on Windows)

  // Options mirrored from "Options.ini".
  int lowQualityMode = 0;       // 1: cheaper blur, no star streams, low-quality lava
  double settingsSoundFX = 1;   // sound-effects volume, 0..1
  double settingsMusic = 1;     // music volume, 0..1

  // Launch and sign-in state, kept across room restarts.
  int autoLaunch = 0;           // 1: the next room starts a run by itself
  std::string OurName;          // the signed-in player's name
  std::string OurId;            // the signed-in player's id ("testPlayer" in debug mode)
  int beenLoggedIn = 0;         // the game service's sign-in has succeeded this game
  int floxLoggedIn = 0;         // the backend client is logged in (reset at every creation)
  int launchLeaderboard = 0;    // show the leaderboard once signed in
  int launchFloxSave = 0;       // a cloud save waits for sign-in or login
  int launchFloxLoad = 0;       // a cloud load waits for sign-in or login
  int rewardCached = 0;         // a rewarded video is loaded and ready

  // Music instances playing (-1: none).
  int titleScreenAudio = -1;    // the title music
  int gameAudio = -1;           // the zone or tutorial music

  // Sprite fonts made once per game (-1: not made yet).
  int outlineFont = -1;             // outlined capitals, digits and ":!-"
  int outlineFontBlackNumbers = -1; // black digits, blank and "/"
  int styleLetterFont = -1;         // styled digits, blank and ":"

  // Tuning numbers moved by the debug keys; only quickTestVar2 has a reader.
  double quickTestVar = 0;      // moved with no number key held
  double quickTestVar0 = 0;     // moved with key 0 held
  double quickTestVar1 = 0;
  double quickTestVar2 = 0;     // 1: the title's share button is placed anew every frame
  double quickTestVar3 = 0;
  double quickTestVar4 = 0;
  double quickTestVar5 = 0;
  double quickTestVar6 = 0;
  double quickTestVar7 = 0;
  double quickTestVar8 = 0;
  double quickTestVar9 = 0;
};

extern Global global;

// Puts every global back to its initial value (a game restart).
void resetGlobals();
