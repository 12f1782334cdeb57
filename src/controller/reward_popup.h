#pragma once
// The reward confirmation popup: a wooden panel that slides up over everything to show what the
// player has just received (a reward, or an item bought in the store) until its close button is
// released. While it shows, nothing beneath it takes input.
#include "controller/buttons.h"

class obj_ctrl;

struct RewardPopupState {
  int purchaseConfirmation = 0;          // 1 while it shows
  int purchaseConfirmationIsReward = 0;  // 1 reward caption, 0 bought caption and its line
  int purchaseConfirmationNum = 1;       // pictures: 1 or 2
  int purchaseConfirmationItem1 = -1, purchaseConfirmationItem2 = -1;
  double purchaseConfirmationYOffset = 0;  // the slide, added to everything it draws
  ui::Button purchaseConfirmationExit;     // screen space; drawn at half its picture's size
};

// The create handler's reset.
void scr_purchase_confirmation_reset(obj_ctrl& c);
// Opens it with one picture (second -1) or two; a first picture that does not exist opens
// nothing. Opened during play it pauses into the settings menu beneath it.
void scr_purchase_confirmation_popup_init(obj_ctrl& c, int picture, int second, int reward);
void scr_purchase_confirmation_update(obj_ctrl& c);
void scr_purchase_confirmation_draw_gui(obj_ctrl& c);
// The scale that fits a picture into 256 x 380 without enlarging it.
double scr_purchase_confirmation_fit(int picture);
