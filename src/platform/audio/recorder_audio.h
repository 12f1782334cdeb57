#pragma once
// The headless audio backend: no device, every call kept in a log that tests read.
// One-shots play for their length in frames (the table's, or half a second), loops until
// stopped; time moves with the frame (endFrame) or advance(ms).
#include <set>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace plat::audio {

class RecorderAudio : public Audio {
 public:
  // Instant: a group is loaded as soon as loadGroup asks. Manual: it stays unloaded until
  // finishLoading, so a test can hold the game in its "wait for the group" road.
  enum class Loading { Instant, Manual };

  explicit RecorderAudio(SoundTable table = {}, Loading loading = Loading::Instant);

  void setLoading(Loading loading) { loading_ = loading; }
  void finishLoading(const std::string& group) { loaded_.insert(group); }

  // Every call so far, in order. Consecutive listener moves are kept as the last one only.
  const std::vector<Call>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }
  // Plays of `name` that got a handle.
  int playCount(const std::string& name) const;
  // Handle of the newest playing sound named `name`, or -1.
  int playingHandle(const std::string& name) const;
  // Names of the sounds playing now, in voice order.
  std::vector<std::string> playingNames() const;

 protected:
  void backendLoadGroup(const std::string& group, const std::vector<std::string>& names) override;
  bool backendGroupLoaded(const std::string& group) const override;
  bool backendReady(const std::string& name, double* lengthMs) override;
  bool backendStart(int, const Voice&) override { return true; }
  void backendStop(int) override {}
  void backendSetVolume(int, double, double) override {}
  void note(const Call& call) override;

 private:
  Loading loading_;
  std::set<std::string> loaded_;
  std::vector<Call> calls_;
};

}  // namespace plat::audio
