#pragma once
// The automatic frame-rate test: from a game start that finds no "LowQualityMode" in the
// options file until the room first restarts, slow frames of play and of the post-game screen
// are sampled; a device that averages too slow is switched into the low-quality mode once,
// for good, and the player is told so in the next post-game screen.
class obj_ctrl;

// Frames at or above this rate are not sampled.
inline constexpr double kFpsSampleBelow = 50;
// Every this many slow frames, one sample of the rate.
inline constexpr int kFpsSampleEvery = 15;
// Samples per round; the round's average decides.
inline constexpr int kFpsSamples = 6;
// An average below this switches the mode on.
inline constexpr double kFpsSwitchBelow = 35;
// Post-game frames before the notice shows (it shows on the next one).
inline constexpr int kFpsNoticeWait = 30;
// The removal depth below the lava top that the switch gives the instances already in the
// world (blocks add the screen-space layer's height).
inline constexpr double kFpsSwitchDestroyY = 3500 - 1250;

inline constexpr const char* kFpsNotice =
    "Performance mode activated, feel free to change back in the settings!";

// The controller's update, after the share-result check and before the game-state work.
void scr_fps_test_update(obj_ctrl& c);
