#pragma once
// Sounds and music: groups with gains, prioritised voices, fades, positional sounds.
//
// Every sound has a name ("snd_jump", "mus_title") that resolves through a SoundTable to a
// file, a group and a default loop flag. A sound plays only once its group has loaded
// (loadGroup(); groupLoaded() may stay false for a few frames). play() returns a handle, a
// positive int, or -1 when the name is unknown, its group is not loaded, its file did not
// load, or every voice is busy with sounds of higher priority. Handles are never reused.
//
// Voices. There are kVoiceCount of them. A new sound takes a free voice; when none is free it
// takes the voice of the lowest-priority sound playing (the oldest of equals), provided that
// priority is not above its own; otherwise it does not play.
//
// Volume of a voice = its own gain (setGain, with an optional fade) x its group's gain x,
// for a positional sound, the distance gain
//     1 - falloff * (clamp(d, ref, max) - ref) / (max - ref),   clamped to 0..1,
// where d is the distance from the listener. Positional sounds are also panned by their
// horizontal offset from the listener (fully to one side at the maximum distance).
//
// Time. Fades advance with advance(ms); as a FrameHooks, every endFrame() advances one
// frame (1000/60 ms). A fade ends exactly on its target. Whether a one-shot is still
// playing comes from the device, or, with no device (the recorder, or the real backend
// when no audio device opens), from its length: it stops once that many frames have passed.
#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/runtime.h"

namespace plat::audio {

// The two groups the game uses.
inline constexpr const char* kMusicGroup = "music";
inline constexpr const char* kSfxGroup = "sfx";

struct SoundEntry {
  std::string path;             // file to load (WAV or OGG)
  std::string group = kSfxGroup;
  bool loop = false;            // used when play() is not told
  int lengthFrames = 0;         // length at 60 frames per second; 0: unknown
};
using SoundTable = std::unordered_map<std::string, SoundEntry>;

// Reads a sounds manifest, the asset registry's format with the length added:
//   {"snd_jump": {"file": "sounds/snd_jump.wav", "group": "sfx", "loop": false, "frames": 16},
//    ...}
// File names are taken relative to baseDir. Malformed entries are skipped with a message on
// `log`; a missing or unreadable file gives an empty table.
SoundTable loadSoundTable(const std::string& manifestPath, const std::string& baseDir,
                          std::ostream& log);

// A positional sound's place and distance model.
struct Position {
  double x = 0, y = 0;
  double referenceDistance = 100;  // full volume up to here
  double maxDistance = 1000;       // quietest from here on
  double falloff = 1;
};

// The linear-clamped distance gain described above, for a sound at distance d.
double distanceGain(double d, double referenceDistance, double maxDistance, double falloff);

// One call on the interface, as the recorder keeps it.
struct Call {
  enum class Op { LoadGroup, Play, Stop, StopAll, SetGain, SetGroupGain, SetListener };
  explicit Call(Op o, std::string n = {}) : op(o), name(std::move(n)) {}
  Op op;
  std::string name;   // sound (Play), group (LoadGroup, SetGroupGain); else empty
  int handle = -1;    // Play: the result; Stop, SetGain: the argument
  int priority = 0;
  bool loop = false;
  bool positional = false;
  double gain = 0;    // SetGain, SetGroupGain
  double ms = 0;      // SetGain
  double x = 0, y = 0;  // PlayAt, SetListener
};

class Audio : public plat::FrameHooks {
 public:
  static constexpr int kVoiceCount = 32;
  static constexpr double kFrameMs = 1000.0 / 60.0;

  explicit Audio(SoundTable table);
  ~Audio() override = default;
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // Replaces the name lookup; voices already playing and files already loaded are kept.
  void setTable(SoundTable table);
  const SoundTable& table() const { return table_; }

  // Groups. Loading is started by loadGroup and may finish on a later frame.
  void loadGroup(const std::string& group);
  bool groupLoaded(const std::string& group) const;
  void setGroupGain(const std::string& group, double gain);  // clamped to 0..1
  double groupGain(const std::string& group) const;          // 1 until set

  int play(const std::string& name, int priority);  // loops as the table says
  int play(const std::string& name, int priority, bool loop);
  int playAt(const std::string& name, const Position& where, int priority, bool loop = false);

  bool isPlaying(int handle) const;
  void stop(int handle);  // -1 or a finished handle: nothing happens
  void stopAll();

  // The sound's own gain: set at once (ms <= 0) or faded linearly from its current value.
  void setGain(int handle, double gain, double ms = 0);
  double gain(int handle) const;  // -1 for a handle that is not playing
  // The volume and pan (-1 left .. 1 right) its voice is set to; -1 and 0 when not playing.
  double volume(int handle) const;
  double pan(int handle) const;

  void setListener(double x, double y);
  double listenerX() const { return listenerX_; }
  double listenerY() const { return listenerY_; }

  // Time passes: fades move and lengths run out.
  void advance(double ms);
  void endFrame() override { advance(kFrameMs); }

  // Where problems are reported (each missing name only once). std::cerr by default.
  void setMessageStream(std::ostream* out) { messages_ = out; }

 protected:
  struct Voice {
    int handle = 0;  // 0: free
    std::string name;
    std::string group;
    int priority = 0;
    bool loop = false;
    std::uint64_t order = 0;  // start order, to find the oldest
    double gain = 1;
    double fadeFrom = 1, fadeTo = 1, fadeMs = 0, fadeElapsed = 0;  // fadeMs 0: no fade
    bool positional = false;
    Position where;
    double elapsedMs = 0;
    double lengthMs = 0;  // how long a one-shot runs when no device tells us it ended
    double volume = 0;    // last volume and pan handed to the backend
    double pan = 0;
  };

  // What a backend supplies. Voices are numbered 0..kVoiceCount-1.
  // Starts loading a group's entries (names given); returns nothing, groupLoaded asks.
  virtual void backendLoadGroup(const std::string& group,
                                const std::vector<std::string>& names) = 0;
  virtual bool backendGroupLoaded(const std::string& group) const = 0;
  // Whether the named sound's file is ready to play; length in ms when known (else 0).
  virtual bool backendReady(const std::string& name, double* lengthMs) = 0;
  virtual bool backendStart(int voice, const Voice& v) = 0;
  virtual void backendStop(int voice) = 0;
  virtual void backendSetVolume(int voice, double volume, double pan) = 0;
  // Whether the voice still sounds. The default runs on lengths alone.
  virtual bool backendActive(int voice, const Voice& v) const;
  // Every public call, for the recorder's log.
  virtual void note(const Call& /*call*/) {}

  std::ostream& messages() const;
  // Reports a problem once per key.
  void reportOnce(const std::string& key, const std::string& text);
  const std::array<Voice, kVoiceCount>& voices() const { return voices_; }

 private:
  int start(const std::string& name, int priority, bool loop, const Position* where);
  int voiceOf(int handle) const;  // index, or -1 when not playing
  void mix(const Voice& v, double& volume, double& pan) const;
  void refresh(int index);  // recomputes and hands on the voice's volume and pan
  void release(int index);

  SoundTable table_;
  std::unordered_map<std::string, double> groupGains_;
  std::array<Voice, kVoiceCount> voices_{};
  double listenerX_ = 0, listenerY_ = 0;
  int nextHandle_ = 1;
  std::uint64_t nextOrder_ = 0;
  std::set<std::string> reported_;
  std::ostream* messages_ = nullptr;
};

}  // namespace plat::audio
