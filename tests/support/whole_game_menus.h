#pragma once
// The menus and the services of the whole game, played after the climbs: the store, the
// achievements, the settings with the cloud, the popups that follow room restarts with the
// share and the reminders, and a launch that finds everything where the last one left it.
//
// Each step starts and ends on the title screen with nothing over it, plays through touches and
// keys only (ui_taps.h), reads the game as a person reads the screen, and reports with the test
// framework's EXPECT/ASSERT macros; its last act is g.stepEnded(its name).
#include <string>

#include "support/whole_game.h"

namespace support {

// 5. Buys a clothing, a mask and a belt with the balance shown, wears them, sees the title
//    figure dressed, and has a buy the balance cannot afford refused.
void stepStore(WholeGame& g);
// 6. Plays a short run, shares from the post-game screen until an achievement stage passes
//    (its popup drops in and leaves), and reads the passed stage in the achievements menu.
void stepAchievements(WholeGame& g);
// 7. Both sliders, each toggle, low-quality mode on and off; a cloud save and a cloud load
//    against a local HTTPS peer; the peer gone and the loading screen closing on its failure.
//    Relaunches once: the backend's address is read at launch.
void stepSettings(WholeGame& g);
// 8. Room restarts until the consent, watch-an-ad and rate popups have each been answered, a
//    share from the post-game screen, the reminders scheduled, and a later launch from an
//    opened reminder granting the boost.
void stepPopupsAndShare(WholeGame& g);
// 9. Quits, launches again over the same data directory and finds every owned item, the worn
//    outfit, the belts, the level, the best height and the options where they were.
void stepRelaunch(WholeGame& g);

// ---- pieces the other steps share ----

// The title screen taking taps: loading screen gone, camera landed, no overlay, no run pending.
bool onTitle(WholeGame& g);
bool waitForTitle(WholeGame& g, long maxFrames = 4000);
// Answers the special popup that shows, as a person would: consent Yes, the watch-an-ad offer
// watched to its boost (whose reward popup is then closed), the rate request confirmed (the
// store page opens). False when none shows. Each answer is remembered, per data directory, for
// the popups step (answeredPopups).
bool answerSpecialPopup(WholeGame& g);
struct AnsweredPopups {
  int consent = 0, watchAd = 0, rate = 0;
};
AnsweredPopups& answeredPopups(const WholeGame& g);
// From the title: Play, then the back key at once and End Run, to the post-game screen taking
// taps. A room restart's worth of run.
bool playShortRun(WholeGame& g);
// Home from the post-game screen; answers a popup the restart brings; back on the title.
bool goHome(WholeGame& g);

}  // namespace support
