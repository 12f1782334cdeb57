#pragma once
// The headless audio backend: no device; the calls are counted and the newest kept in a log that
// tests read, so a long headless session holds no more than a short one.
// One-shots play for their length in frames (the table's, or half a second), loops until
// stopped; time moves with the frame (endFrame) or advance(ms).
#include <deque>
#include <map>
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

  // The newest calls (at most kTailCalls), in order. Consecutive listener moves are kept as the
  // last one only.
  static constexpr std::size_t kTailCalls = 4096;
  const std::deque<Call>& calls() const { return calls_; }
  // Forgets the log and the counts.
  void clearCalls();
  // Plays of `name` asked for since the last clearCalls, and those of them that got a handle.
  int playsAsked(const std::string& name) const;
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
  std::deque<Call> calls_;
  struct Plays {
    int asked = 0, started = 0;
  };
  std::map<std::string, Plays, std::less<>> plays_;
};

}  // namespace plat::audio
