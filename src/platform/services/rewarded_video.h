#pragma once
// Rewarded video ads. Results arrive as AsyncKind::Ad events whose "type" is one of the codes
// below; a completed video also carries "rewarded" (1 when the reward was earned).
#include <string>
#include <utility>
#include <vector>

#include "platform/core/runtime.h"
#include "platform/services/outbox.h"

namespace plat::input {
class Input;
}

namespace plat::services {

inline constexpr int kAdShown = 613;
inline constexpr int kAdLoaded = 614;
inline constexpr int kAdLoadFailed = 615;
inline constexpr int kAdEnded = 616;
inline constexpr int kAdClicked = 617;
inline constexpr int kAdCompleted = 619;

json adData(int type);
json adCompletedData(bool rewarded);

class RewardedVideo {
 public:
  virtual ~RewardedVideo() = default;
  virtual void setTestDevices(const std::vector<std::string>& devices) = 0;
  // Answers kAdLoaded or kAdLoadFailed.
  virtual void load(const std::string& adUnit) = 0;
  // 0..100, the share of the game's volume the video plays at.
  virtual void setVolume(double percent) = 0;
  // Starts the loaded video; false (and nothing sent) when none is ready or one is showing.
  virtual bool show() = 0;
};

// Desktop: a load for a named ad unit succeeds (an empty unit fails); show plays a short
// in-game clip for a number of frames, then sends kAdCompleted with "rewarded" 1 and kAdEnded.
// After a show the next video is ready at once, as an SDK that preloads. Add it to the
// runtime's hooks after the input: beginFrame advances the clip. With an input, the clip takes
// every touch and key while it plays (as a phone's full-screen video does), and Backspace
// ends it early without the reward: kAdCompleted with "rewarded" 0, then kAdEnded.
class DesktopRewardedVideo final : public RewardedVideo, public FrameHooks {
 public:
  struct Clip {
    bool showing = false;
    double progress = 0;  // 0..1 through the clip
    double volume = 100;  // 0..100
    int framesLeft = 0;
  };

  explicit DesktopRewardedVideo(int clipFrames = 300, Outbox::Sink sink = {});

  void setTestDevices(const std::vector<std::string>& devices) override { testDevices_ = devices; }
  void load(const std::string& adUnit) override;
  void setVolume(double percent) override;
  bool show() override;

  void setInput(input::Input* in) { input_ = in; }
  bool ready() const { return ready_; }
  // What the renderer draws while a video shows.
  Clip clip() const;

  void beginFrame() override;

 private:
  int clipFrames_;
  Outbox outbox_;
  std::vector<std::string> testDevices_;
  bool ready_ = false;
  bool showing_ = false;
  int elapsed_ = 0;
  double volume_ = 100;
  input::Input* input_ = nullptr;
};

// Test double: records calls; the test answers loads and ends videos.
class FakeRewardedVideo final : public RewardedVideo, public FrameHooks {
 public:
  explicit FakeRewardedVideo(Outbox::Sink sink = {}) : outbox_(std::move(sink)) {}

  void setTestDevices(const std::vector<std::string>& devices) override { testDevices = devices; }
  void load(const std::string& adUnit) override { loads.push_back(adUnit); }
  void setVolume(double percent) override { volumes.push_back(percent); }
  bool show() override {
    ++showCalls;
    if (!ready) return false;
    outbox_.post(AsyncKind::Ad, adData(kAdShown));
    return true;
  }

  void answerLoad(bool ok) {
    ready = ok;
    outbox_.post(AsyncKind::Ad, adData(ok ? kAdLoaded : kAdLoadFailed));
  }
  void complete(bool rewarded) { outbox_.post(AsyncKind::Ad, adCompletedData(rewarded)); }
  void send(int type) { outbox_.post(AsyncKind::Ad, adData(type)); }

  void beginFrame() override { outbox_.flush(); }

  bool ready = false;
  int showCalls = 0;
  std::vector<std::string> loads;
  std::vector<double> volumes;
  std::vector<std::string> testDevices;

 private:
  Outbox outbox_;
};

}  // namespace plat::services
