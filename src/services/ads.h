#pragma once
// The rewarded video: the ad controller that receives the ad network's results and keeps a
// video loaded, the script that shows it, and the offer that waits for a video to load.
#include "platform/core/instance.h"

// The ad controller. Placed in the room; the first one lives across room restarts (a reload
// after a failed load and a waiting offer must survive a Replay or Home), and a placed copy
// that finds it destroys itself at once.
class o_game : public plat::Instance {
 public:
  static constexpr int kReloadAlarm = 2;  // a new load after a failed one
  static constexpr int kOfferAlarm = 5;   // the deferred watch-an-ad offer
  static constexpr int kRetryFrames = 30 * 60;
  static constexpr int kOfferFrames = 3 * 60;

  void onCreate() override;
  void onAlarm(int index) override;
  void onAsync(const plat::AsyncEvent& event) override;
};

// Asks for a video for the running system's ad unit; a system without one loads nothing.
void scr_rewarded_video_load();
// The video's volume: 100 x the larger of the music and sound volumes.
void scr_rewarded_video_volume();
// Sets the volume, then shows the loaded video.
void scr_launch_rewarded_video();
// Offers the watch-an-ad popup once a video has loaded and the title shows (the ad controller's
// alarm 5, every 3 seconds until it opens the popup). Nothing without an ad controller.
void scr_rewarded_video_offer_later();
