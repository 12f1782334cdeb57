#pragma once
// The share picture: a share tap makes the controller compose a picture of the player's
// character in its outfit with the level and the best height over a zone background, save it
// as "tempSharePic.png" and hand it with a short text to the share sheet; when the sheet
// reports its end the file goes and the outcome is sent to analytics.
#include <string>

class obj_ctrl;

inline constexpr const char* kSharePictureFile = "tempSharePic.png";
// Frames from the tap until the share controller releases the buttons; the picture is composed
// once its alarm stands at kShareComposeAt or less (the third frame after the tap).
inline constexpr int kShareReleaseFrames = 5;
inline constexpr int kShareComposeAt = 2;
// Shown when the picture cannot be saved and the text goes alone.
inline constexpr const char* kShareTextOnlyMessage =
    "The share picture could not be saved, so only the text is shared.";

// One start for both share buttons: flags, the share controller's alarm, the sheet's popover
// region and the caller's analytics event ("PreScreen" or "EndScreen" / "Share"). A share
// already under way refuses a second start (false), so one tap makes one picture and one sheet.
bool scr_share_launch(obj_ctrl& c, const char* category);

// The controller's end-of-draw pass: composes, saves, counts and launches once it is time.
void scr_share_compose(obj_ctrl& c);

// The share text; best < 0 for no best height yet (a best is shown in whole feet).
std::string scr_share_text(double best, const std::string& webAddress);

// The share sheet's report, early in the controller's update in every state: the picture file
// goes and the outcome is sent ("Completed_With" and the activity's name, or "Canceled").
void scr_share_result_check(obj_ctrl& c);
