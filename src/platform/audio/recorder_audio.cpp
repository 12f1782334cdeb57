/*
 * Stands in for a sound device by answering the base class's backend questions from a set of
 * loaded groups and the sound table. Calls reach note(), which feeds both a bounded log and
 * per-name play totals, while the playing queries read the base class's voices instead.
 */
#include "platform/audio/recorder_audio.h"

namespace plat::audio {

RecorderAudio::RecorderAudio(SoundTable table, Loading loading)
    : Audio(std::move(table)), loading_(loading) {}

void RecorderAudio::backendLoadGroup(const std::string& group, const std::vector<std::string>&) {
  // Under Manual the request leaves no trace, so switching to Instant afterwards does not load the
  // group by itself.
  if (loading_ == Loading::Instant) loaded_.insert(group);
}

bool RecorderAudio::backendGroupLoaded(const std::string& group) const {
  return loaded_.count(group) != 0;
}

bool RecorderAudio::backendReady(const std::string& name, double* lengthMs) {
  *lengthMs = 0;  // the table's length applies
  return table().count(name) != 0;
}

void RecorderAudio::note(const Call& call) {
  if (call.op == Call::Op::SetListener && !calls_.empty() &&
      calls_.back().op == Call::Op::SetListener) {
    // Overwriting keeps a listener that moves every frame from pushing other calls out of the log.
    calls_.back() = call;
    return;
  }
  if (call.op == Call::Op::Play) {
    // Totals live apart from the log, so they stay right after old calls are dropped.
    Plays& n = plays_[call.name];
    ++n.asked;
    if (call.handle > 0) ++n.started;
  }
  calls_.push_back(call);
  if (calls_.size() > kTailCalls) calls_.pop_front();
}

void RecorderAudio::clearCalls() {
  calls_.clear();
  plays_.clear();
}

int RecorderAudio::playsAsked(const std::string& name) const {
  const auto it = plays_.find(name);
  return it == plays_.end() ? 0 : it->second.asked;
}

int RecorderAudio::playCount(const std::string& name) const {
  const auto it = plays_.find(name);
  return it == plays_.end() ? 0 : it->second.started;
}

int RecorderAudio::playingHandle(const std::string& name) const {
  int best = -1;
  for (const Voice& v : voices())
    if (v.handle > best && v.name == name && isPlaying(v.handle)) best = v.handle;
  return best;
}

std::vector<std::string> RecorderAudio::playingNames() const {
  std::vector<std::string> out;
  for (const Voice& v : voices())
    if (v.handle && isPlaying(v.handle)) out.push_back(v.name);
  return out;
}

}  // namespace plat::audio
