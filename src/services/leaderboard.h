#pragma once
// The best height on the platform's leaderboard, and the rate link to the game's store page.
// Every caller (controller creation, the end of a run, the title's leaderboard button, the
// sign-in watchdog; the settings, post-game and rate-popup Rate buttons) goes through these.

// The iOS build's leaderboard, used when the settings name none for iOS.
inline constexpr const char* kIosLeaderboard = "tumblecrest_ios_leaderboard";

// Posts the stored "Score" (0 when absent) to the running system's leaderboard, only while
// the game service reports the player signed in and the system has a leaderboard.
void scr_post_scores();
// Opens the running system's store page (nothing without one, or when the opener refuses
// the address), then saves "hasRated" = 1 whatever happened.
void scr_launch_store();
