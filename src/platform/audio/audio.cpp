/*
 * Plays named sounds on a fixed set of voices and keeps their priorities, gains, fades and
 * positions, while backend calls do the sounding. A sound table read from a manifest tells start
 * which group, length and loop flag a name has; start then claims a voice and returns a handle
 * that later calls use to find it. The level of a voice is computed in mix from its own gain, its
 * group's gain and its distance to the listener, and refresh passes changes to the backend. Time
 * moves only through advance, which ends sounds and steps fades. A sound's group must be loaded
 * before it can play.
 */
#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/json_read.h"

namespace plat::audio {

namespace {
// A sound whose length nobody told us is taken to last half a second.
constexpr int kDefaultLengthFrames = 30;
// Lengths and fades are sums of frame steps; this keeps 30 steps of 1000/60 ms at 500 ms.
constexpr double kTimeSlack = 1e-6;

double clamp01(double v) {
  if (!(v > 0)) return 0;  // also NaN
  return v < 1 ? v : 1;
}
}  // namespace

// An unreadable or invalid manifest gives an empty table and one log line; a bad entry is logged
// and skipped without losing the others.
SoundTable loadSoundTable(const std::string& manifestPath, const std::string& baseDir,
                          std::ostream& log) {
  SoundTable table;
  std::ifstream in(manifestPath, std::ios::binary);
  if (!in) {
    log << "audio: cannot read sound manifest " << manifestPath << '\n';
    return table;
  }
  std::stringstream text;
  text << in.rdbuf();
  const nlohmann::json doc = plat::readJson(text.str()).value;
  if (doc.is_discarded() || !doc.is_object()) {
    log << "audio: sound manifest " << manifestPath << " is not valid\n";
    return table;
  }
  const std::string base = baseDir.empty() || baseDir.back() == '/' ? baseDir : baseDir + "/";
  for (const auto& [name, e] : doc.items()) {
    if (!e.is_object() || !e.contains("file") || !e["file"].is_string()) {
      log << "audio: manifest entry " << name << " has no file\n";
      continue;
    }
    SoundEntry entry;
    entry.path = base + e["file"].get<std::string>();
    if (e.contains("group") && e["group"].is_string()) entry.group = e["group"].get<std::string>();
    if (e.contains("loop") && e["loop"].is_boolean()) entry.loop = e["loop"].get<bool>();
    // Zero means the length is unknown, and negative counts are folded into it; start then falls
    // back to the default length.
    if (e.contains("frames") && e["frames"].is_number_integer())
      entry.lengthFrames = std::max(0, e["frames"].get<int>());
    table[name] = std::move(entry);
  }
  return table;
}

// Full gain up to the reference distance, then a straight line down to 1 - falloff at the maximum,
// and constant beyond. With 100, 500 and falloff 1, a distance of 300 gives 1 - 200/400 = 0.5. If
// the maximum does not exceed the reference there is no slope, and the gain steps at the
// reference, which also avoids dividing by zero.
double distanceGain(double d, double referenceDistance, double maxDistance, double falloff) {
  if (!(maxDistance > referenceDistance))
    return d <= referenceDistance ? 1.0 : clamp01(1.0 - falloff);
  const double c = std::clamp(d, referenceDistance, maxDistance);
  return clamp01(1.0 - falloff * (c - referenceDistance) / (maxDistance - referenceDistance));
}

Audio::Audio(SoundTable table) : table_(std::move(table)) {}

// Voices already playing are unaffected, since each carries its own copy of name, group and
// length.
void Audio::setTable(SoundTable table) { table_ = std::move(table); }

std::ostream& Audio::messages() const { return messages_ ? *messages_ : std::cerr; }

// The key, not the text, decides what counts as a repeat. Callers prefix it with the reason, so
// one sound can still report different failures.
void Audio::reportOnce(const std::string& key, const std::string& text) {
  if (reported_.insert(key).second) messages() << "audio: " << text << '\n';
}

void Audio::loadGroup(const std::string& group) {
  std::vector<std::string> names;
  for (const auto& [name, entry] : table_)
    if (entry.group == group) names.push_back(name);
  // Gives the backend the same order whatever order the table iterates in.
  std::sort(names.begin(), names.end());
  backendLoadGroup(group, names);
  note(Call{Call::Op::LoadGroup, group});
}

bool Audio::groupLoaded(const std::string& group) const { return backendGroupLoaded(group); }

void Audio::setGroupGain(const std::string& group, double gain) {
  // Stored even when nothing of the group plays, so sounds started later pick it up through mix.
  groupGains_[group] = clamp01(gain);
  for (int i = 0; i < kVoiceCount; ++i)
    if (voices_[i].handle && voices_[i].group == group) refresh(i);
  Call c{Call::Op::SetGroupGain, group};
  c.gain = groupGains_[group];
  note(c);
}

double Audio::groupGain(const std::string& group) const {
  const auto it = groupGains_.find(group);
  return it == groupGains_.end() ? 1.0 : it->second;
}

int Audio::play(const std::string& name, int priority) {
  const auto it = table_.find(name);
  // An unknown name is passed on as not looping, and start does the reporting.
  return start(name, priority, it != table_.end() && it->second.loop, nullptr);
}

int Audio::play(const std::string& name, int priority, bool loop) {
  return start(name, priority, loop, nullptr);
}

int Audio::playAt(const std::string& name, const Position& where, int priority, bool loop) {
  return start(name, priority, loop, &where);
}

// Each attempt is noted, also a failed one. The checks run before any voice is touched, so an
// unknown, unloaded or unreadable sound never cuts off one that is playing.
int Audio::start(const std::string& name, int priority, bool loop, const Position* where) {
  Call call{Call::Op::Play, name};
  call.priority = priority;
  call.loop = loop;
  call.positional = where != nullptr;
  if (where) {
    call.x = where->x;
    call.y = where->y;
  }
  const auto fail = [&] {
    note(call);
    return -1;
  };

  const auto it = table_.find(name);
  if (it == table_.end()) {
    reportOnce("name:" + name, "no sound named \"" + name + "\"");
    return fail();
  }
  const SoundEntry& entry = it->second;
  if (!groupLoaded(entry.group)) {
    reportOnce("group:" + entry.group,
               "sound group \"" + entry.group + "\" is not loaded yet; its sounds stay silent");
    return fail();
  }
  double lengthMs = 0;
  if (!backendReady(name, &lengthMs)) {
    reportOnce("file:" + name, "sound \"" + name + "\" could not be loaded from " + entry.path);
    return fail();
  }

  // A free voice, else the lowest priority (oldest first) unless it outranks this sound.
  int index = -1;
  for (int i = 0; i < kVoiceCount && index < 0; ++i) {
    // A voice that has run out but still holds its handle is reclaimed here too, without waiting
    // for advance.
    if (voices_[i].handle == 0) index = i;
    else if (!backendActive(i, voices_[i])) {
      release(i);
      index = i;
    }
  }
  if (index < 0) {
    int victim = 0;
    for (int i = 1; i < kVoiceCount; ++i) {
      const Voice& a = voices_[i];
      const Voice& b = voices_[victim];
      if (a.priority < b.priority || (a.priority == b.priority && a.order < b.order)) victim = i;
    }
    // Only a strictly higher priority protects the victim. With all voices at 10, a new sound at
    // 10 replaces the oldest, while one at 5 is refused.
    if (voices_[victim].priority > priority) return fail();
    backendStop(victim);
    release(victim);
    index = victim;
  }

  Voice v;
  v.handle = nextHandle_++;
  v.name = name;
  v.group = entry.group;
  v.priority = priority;
  v.loop = loop;
  v.order = nextOrder_++;
  v.positional = where != nullptr;
  if (where) v.where = *where;
  // The backend's length comes first, then the manifest's frame count, then the default.
  v.lengthMs = lengthMs > 0 ? lengthMs
                            : (entry.lengthFrames > 0 ? entry.lengthFrames : kDefaultLengthFrames) *
                                  kFrameMs;
  voices_[index] = v;
  Voice& placed = voices_[index];
  // Fills in volume and pan before the backend starts, so the sound begins at its right level.
  // Writing into the same voice works because mix reads neither field.
  mix(placed, placed.volume, placed.pan);
  if (!backendStart(index, placed)) {
    release(index);
    reportOnce("start:" + name, "sound \"" + name + "\" could not start");
    return fail();
  }
  call.handle = placed.handle;
  note(call);
  return placed.handle;
}

int Audio::voiceOf(int handle) const {
  // Free voices have handle 0, so without this test a handle of 0 would match one of them.
  if (handle <= 0) return -1;
  for (int i = 0; i < kVoiceCount; ++i)
    if (voices_[i].handle == handle) return backendActive(i, voices_[i]) ? i : -1;
  return -1;
}

// Decides by the clock: a looping voice never ends by itself, the others end once their elapsed
// time reaches the length.
bool Audio::backendActive(int, const Voice& v) const {
  return v.loop || v.elapsedMs + kTimeSlack < v.lengthMs;
}

bool Audio::isPlaying(int handle) const { return voiceOf(handle) >= 0; }

// Clearing the voice sets its handle to 0, which marks it free. The backend is not told, so a
// voice that may still sound needs backendStop first.
void Audio::release(int index) { voices_[index] = Voice{}; }

void Audio::stop(int handle) {
  if (handle > 0) {
    // Compares handles directly instead of using voiceOf, so a voice that has run out but was not
    // yet released is cleaned up as well.
    for (int i = 0; i < kVoiceCount; ++i)
      if (voices_[i].handle == handle) {
        backendStop(i);
        release(i);
      }
  }
  Call c{Call::Op::Stop};
  c.handle = handle;
  note(c);
}

void Audio::stopAll() {
  for (int i = 0; i < kVoiceCount; ++i)
    if (voices_[i].handle) {
      backendStop(i);
      release(i);
    }
  note(Call{Call::Op::StopAll});
}

void Audio::setGain(int handle, double gain, double ms) {
  Call c{Call::Op::SetGain};
  c.handle = handle;
  c.gain = clamp01(gain);
  c.ms = ms;
  const int i = voiceOf(handle);
  if (i >= 0) {
    Voice& v = voices_[i];
    if (ms > 0) {
      // A fade starts from the present gain, so a new one begun halfway through another continues
      // without a jump. The gain itself moves in advance.
      v.fadeFrom = v.gain;
      v.fadeTo = c.gain;
      v.fadeMs = ms;
      v.fadeElapsed = 0;
    } else {
      v.gain = c.gain;
      // Cancels a running fade, which would otherwise overwrite the new gain at the next advance.
      v.fadeMs = 0;
    }
    refresh(i);
    c.name = v.name;
  }
  note(c);
}

// The voice's own gain, without group or distance; volume returns the mixed level. Both give -1
// for a handle that no longer plays.
double Audio::gain(int handle) const {
  const int i = voiceOf(handle);
  return i < 0 ? -1.0 : voices_[i].gain;
}

double Audio::volume(int handle) const {
  const int i = voiceOf(handle);
  return i < 0 ? -1.0 : voices_[i].volume;
}

double Audio::pan(int handle) const {
  const int i = voiceOf(handle);
  return i < 0 ? 0.0 : voices_[i].pan;
}

void Audio::setListener(double x, double y) {
  listenerX_ = x;
  listenerY_ = y;
  for (int i = 0; i < kVoiceCount; ++i)
    if (voices_[i].handle && voices_[i].positional) refresh(i);
  Call c{Call::Op::SetListener};
  c.x = x;
  c.y = y;
  note(c);
}

void Audio::mix(const Voice& v, double& vol, double& pn) const {
  vol = v.gain * groupGain(v.group);
  pn = 0;
  if (v.positional) {
    const double dx = v.where.x - listenerX_, dy = v.where.y - listenerY_;
    vol *= distanceGain(std::hypot(dx, dy), v.where.referenceDistance, v.where.maxDistance,
                        v.where.falloff);
    // Pan follows the horizontal offset alone: 250 to the positive side with a maximum distance of
    // 500 gives 0.5, and it stays at 1 from 500 on.
    if (v.where.maxDistance > 0) pn = std::clamp(dx / v.where.maxDistance, -1.0, 1.0);
  }
  vol = clamp01(vol);
}

void Audio::refresh(int index) {
  Voice& v = voices_[index];
  double vol = 0, pn = 0;
  mix(v, vol, pn);
  // Spares the backend a call when nothing changed, as when the listener moves while a voice stays
  // within its reference distance straight above or below.
  if (vol == v.volume && pn == v.pan) return;
  v.volume = vol;
  v.pan = pn;
  backendSetVolume(index, vol, pn);
}

void Audio::advance(double ms) {
  if (!(ms > 0)) return;
  for (int i = 0; i < kVoiceCount; ++i) {
    Voice& v = voices_[i];
    if (!v.handle) continue;
    v.elapsedMs += ms;
    // The end is tested before the fade, so a finished voice gets no further volume change;
    // release has cleared v by then, hence the continue.
    if (!backendActive(i, v)) {
      backendStop(i);
      release(i);
      continue;
    }
    if (v.fadeMs > 0) {
      v.fadeElapsed += ms;
      // The slack absorbs rounding in the summed steps, and the gain is set to the exact target
      // rather than to an interpolated value near it.
      if (v.fadeElapsed + kTimeSlack >= v.fadeMs) {
        v.gain = v.fadeTo;
        v.fadeMs = 0;
      } else {
        // Interpolated from the fade's start, not from the last step, so errors do not build up:
        // from 1 to 0 over 100 ms, the gain after 25 ms is 0.75.
        v.gain = v.fadeFrom + (v.fadeTo - v.fadeFrom) * (v.fadeElapsed / v.fadeMs);
      }
      refresh(i);
    }
  }
}

}  // namespace plat::audio
