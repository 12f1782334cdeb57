#pragma once
// XP per level, XP gain, the shuriken balance and the double-shuriken boost. The controller
// shows these values (xpDisplay, diamondDisplay, the boost fields) and does the level-up itself.

// XP needed to pass level L: 80 ln L + 100 below 5, 100 ln L + 100 from 5 to 9, 115 ln L + 100
// from 10 on. Levels below 1 count as 1, so the logarithm never sees 0 or less.
double scr_return_level_xp(double level);

// Adds n XP to the stored "Xp"; at the top level the stored value is capped at the top level's
// requirement (a higher stored value is brought down to it). The controller's xpDisplay moves
// by the same amount as the stored value, so the run's height XP that it holds and that is not
// saved yet is kept. No level-up happens here.
void scr_xp_increment(double n);

// Changes "Diamond" by n. n > 0 always applies; n <= 0 applies only when the balance (absent: 0)
// stays at 0 or above. Returns 1 when the balance was changed, 0 when refused (nothing written).
int scr_diamond_increment(double n);

// Starts (or restarts from now) a boost of the given minutes; popup 1 opens the reward popup.
void scr_double_shurikens_init(int popup, double minutes);
