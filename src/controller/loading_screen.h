#pragma once
// The loading screen: a spinning character in a preset outfit, a caption chosen by its code
// and a tip. Shown at game start with captions that change on their own, and while a cloud
// save or load runs, where the result replaces the caption 120 frames before it closes. A
// successful load is applied when the screen has closed.
#include <optional>

#include "platform/core/random.h"
#include "platform/files/files.h"

class obj_ctrl;

struct LoadingState {
  int loadingScreen = 0;
  int loadingScreenGone = 0;       // 1: closing (the character shrinks away)
  int loadingScreenTextTop = 0;    // the caption code
  int loadingScreenTextBelow = 0;  // the tip, 1..13; 0 none chosen yet
  int loadingScreenBeginGame = 0;  // 1: the start-up screen, whose captions cycle
  int loadingScreenIndex = 0;      // frames shown
  int loadingScreenTextTopOffset = 0;
  int loadingScreenCharacterIndex = 0;
  int loadingScreenCharacterMask = -1, loadingScreenCharacterClothing = 0,
      loadingScreenCharacterBelt = 0;
  int loadingScreenCharacterSprite = -1;  // the dressed character's picture; -1 none
  double loadingScreenCharacterScaleX = 0, loadingScreenCharacterScaleY = 0;
  double loadingScreenCharacterRotation = 0;
  // The profile a successful cloud load delivered, checked on arrival, held until closing.
  std::optional<plat::files::ValueMap> loadingScreenMap;
  // 1 once a loaded copy has replaced the profile: this controller's room-end save of XP and
  // play time must not write the old run's values into it.
  int loadingScreenApplied = 0;
  double loadSpinnerRot = 0;
  // The screen's choices (outfit, caption offset, tip, first caption) are only for show: they
  // come from a stream of their own, seeded from the game's seed, so a run plays out the same
  // whether or not a loading screen showed before it.
  plat::Random loadingScreenRandom;
};

// Caption codes of the cloud road.
namespace loading {
inline constexpr int kLoadStarted = 99, kSaveStarted = 100, kSaveFailed = 101, kLoadFailed = 102,
                     kLoadSucceeded = 103, kSaveSucceeded = 104;
inline constexpr int kCloudResultShow = 120;  // frames a result shows before closing
}  // namespace loading

// Seeds the screen's own random stream from the game's seed (the create handler).
void scr_loading_screen_seed(obj_ctrl& c);
void scr_init_loading_screen(obj_ctrl& c);
// Alarms 7 and 10: a screen that shows starts to close.
void scr_loading_screen_close(obj_ctrl& c);
// Opens the screen with a status caption (the cloud road).
void scr_loading_screen_open(obj_ctrl& c, int caption);
// The spinner angles and, while the screen shows, its frame.
void scr_loading_screen_update(obj_ctrl& c);
void scr_loading_screen_draw_gui(obj_ctrl& c);
// Drops the character picture and the held record (closing, room end).
void scr_loading_screen_free(obj_ctrl& c);
