/*
 * Imitates a rewarded video advert with a clip that is counted in frames. load() makes a video
 * ready, show() starts the count, and beginFrame() advances it and posts the outcome, which its
 * closing flush sends in that same frame. Completion is posted before the end event, whether or
 * not the reward was earned.
 */
#include "platform/services/rewarded_video.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"

namespace plat::services {

json adData(int type) { return json{{"type", type}}; }

json adCompletedData(bool rewarded) {
  return json{{"type", kAdCompleted}, {"rewarded", rewarded ? 1 : 0}};
}

DesktopRewardedVideo::DesktopRewardedVideo(int clipFrames, Outbox::Sink sink)
    : clipFrames_(std::max(1, clipFrames)), outbox_(std::move(sink)) {}

void DesktopRewardedVideo::load(const std::string& adUnit) {
  // A failed load leaves ready_ alone, so a video loaded earlier can still be shown.
  if (adUnit.empty()) {
    outbox_.post(AsyncKind::Ad, adData(kAdLoadFailed));
    return;
  }
  ready_ = true;
  outbox_.post(AsyncKind::Ad, adData(kAdLoaded));
}

void DesktopRewardedVideo::setVolume(double percent) {
  // NaN and infinities become silence; clamp alone would let NaN through.
  volume_ = std::isfinite(percent) ? std::clamp(percent, 0.0, 100.0) : 0.0;
}

bool DesktopRewardedVideo::show() {
  if (!ready_ || showing_) return false;
  showing_ = true;
  elapsed_ = 0;
  outbox_.post(AsyncKind::Ad, adData(kAdShown));
  return true;
}

DesktopRewardedVideo::Clip DesktopRewardedVideo::clip() const {
  Clip c;
  c.showing = showing_;
  c.progress = showing_ ? static_cast<double>(elapsed_) / clipFrames_ : 0.0;
  c.volume = volume_;
  c.framesLeft = showing_ ? clipFrames_ - elapsed_ : 0;
  return c;
}

void DesktopRewardedVideo::beginFrame() {
  // The frame the clip was showing at its start is the clip's, including the Backspace that
  // ends it, so the game beneath never sees that key as its own back.
  const bool wasShowing = showing_;
  if (showing_ && input_ && input_->rawKeyPressed(input::Key::Backspace)) {
    showing_ = false;
    elapsed_ = 0;
    outbox_.post(AsyncKind::Ad, adCompletedData(false));
    outbox_.post(AsyncKind::Ad, adData(kAdEnded));
  } else if (showing_ && ++elapsed_ >= clipFrames_) {
    showing_ = false;
    elapsed_ = 0;
    outbox_.post(AsyncKind::Ad, adCompletedData(true));
    outbox_.post(AsyncKind::Ad, adData(kAdEnded));
  }
  if (input_) input_->setCaptured(wasShowing);
  outbox_.flush();
}

}  // namespace plat::services
