#pragma once
// The screens and overlays that the start-up and the run flow open or wait for. Each keeps its
// fields in a state struct that obj_ctrl inherits, so every field keeps its name. The scripts
// here do what the start-up and the run flow need of them; what each screen's own work adds
// is marked TODO(<script>).
#include <string>

#include "controller/belt_up.h"
#include "controller/buttons.h"
#include "controller/loading_screen.h"
#include "controller/postgame.h"
#include "controller/settings.h"
#include "controller/store.h"
#include "controller/title.h"
#include "controller/transition.h"

class obj_ctrl;

// The automatic frame-rate test (low-quality mode).
struct FpsTestState {
  int fpsTestActive = 0;
  int fpsTestNotify = 0;
  int fpsTestNotifyTimer = 0;
  int fpsTests = 0;
  double fpsTest = 0;
  int fpsTestTimer = 0;
};

// The three full-screen lessons.
struct LessonState {
  int fullScreenTutorialAnimation = 0;  // 1 while lesson 1 runs (the guide asks for it)
  int fullScreenTutorialPart = 0;       // lesson 1's progress, 0..13
  int fullScreenTutorialSecondAnimation = 0;  // lesson 2 running
  int fullScreenTutorialThird = 0;          // lesson 3
  double fullScreenTutorialThirdAlpha = 0;
  int fullScreenTutorialThirdTimer = 0;
};

// HUD, XP bar and the level-up banner.
struct HudState {
  double uiAlpha = 1;
  int uiCharacterInformation = 1;
  double uiCharacterAlpha = 0;
  int uiHeightInformation = 1;
  double uiHeightAlpha = 0;
  double maxHeightDisplayScale = 1;
  int tutorialText = 0;
  int levelDisplayUI = 1;
  int levelUpSystem = -1, levelUp2System = -1;  // the two level-up particle systems
  int totalShurikenDisplay = 0;  // 1 while the balance banner is out during play
};

// The special popups, and the slide speed the overlays share.
struct PopupState {
  int specialPopup = 0;
  int specialPopupPlayTimer = 0;
  int adPopupCharacterSprite = -1;  // the watch-an-ad popup's own character picture
  double overlayYSpeed = 0.8;
};

// ---- scripts of the screens, as far as the start-up and the run flow need them ----
void scr_init_total_shuriken_display(obj_ctrl& c, int hidden);
void scr_init_level_up(obj_ctrl& c);
void scr_level_up_top_init(obj_ctrl& c);
// Posts the saved best height to the leaderboard when signed in (declared with the world's
// calls into later work).
void scr_post_scores();
void scr_release_ad_popup_picture(obj_ctrl& c);
// The post-run popup choice (alarm 11).
void scr_post_run_popup_choice(obj_ctrl& c);
// Turns the two spinner angles (loading spinner, achievements glow) outside play; part of the
// loading screen's stretch of the controller's update.
void scr_spinner_angles(obj_ctrl& c);
// The backend key login with scr_run_flox_events as its result handler.
void scr_flox_key_login(const std::string& key);
// The game's store page, and "hasRated" 1.
void scr_launch_store();
// Store-page openings made so far (until the store link takes them).
extern int storeLaunches;
// Releases the surfaces the screens hold (destroy handler).
void scr_screens_free(obj_ctrl& c);
// Backend key logins started so far (until the backend client takes them over).
extern int floxKeyLogins;
