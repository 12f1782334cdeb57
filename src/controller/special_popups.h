#pragma once
// The special popups after a room restart: the analytics consent question after the first
// finished run, the offer of a rewarded video for an hour of double shurikens, and the request
// to rate the game. While one shows, nothing beneath it takes touches or the Back key, and a
// pending run start waits for it.
#include "controller/buttons.h"

class obj_ctrl;

// Which popup (specialPopupIndex).
inline constexpr int kPopupRate = 0;
inline constexpr int kPopupWatchAd = 1;
inline constexpr int kPopupConsent = 3;

struct SpecialPopupState {
  int specialPopup = 0;             // 1 while a popup shows
  int specialPopupIndex = -1;       // which one; kept after it closes
  int specialPopupPlayTimer = 0;    // frames the watch-an-ad confirm stays locked
  int specialOfferPlayAdCharacterSprite = -1;  // the watch-an-ad popup's character picture
  ui::Button specialPopupRateConfirm, specialPopupRateCancel;
  ui::Button specialPopupPlayConfirm, specialPopupPlayCancel;
  ui::Button specialPopupAnalyticsConfirm, specialPopupAnalyticsCancel;
};

// The confirm lock after a tap on the watch-an-ad confirm button.
inline constexpr int kPlayConfirmLockFrames = 480;

// The create handler's reset: closed, buttons at rest in their places.
void scr_special_popup_reset(obj_ctrl& c);
// The post-run popup choice (the controller's alarm 11).
void scr_post_run_popup_choice(obj_ctrl& c);
// Opens a popup (any index of the three).
void scr_special_popup_open(obj_ctrl& c, int index);
// Closes whatever popup shows, gives back the popup artwork's texture memory and deletes the
// character picture.
void scr_special_popup_close(obj_ctrl& c);
// Deletes the watch-an-ad popup's character picture when it exists.
void scr_release_ad_popup_picture(obj_ctrl& c);
void scr_special_popups_update(obj_ctrl& c);
void scr_special_popups_draw_gui(obj_ctrl& c);
