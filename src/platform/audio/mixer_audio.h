#pragma once
// The real audio backend, on SDL2_mixer: one mixer channel per voice, group files loaded a few
// per frame in beginFrame (or all at once with finishLoading); music tracks are decoded when they
// start and let go when they stop. One process-wide audio device:
// make one MixerAudio at a time.
//
// When the audio device cannot open (no sound card, SDL_AUDIODRIVER=dummy off), it says so
// once and goes silent: groups still load, sounds still get handles and run for their
// table length, exactly as in the recorder.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace plat::audio {

class MixerAudio : public Audio {
 public:
  static constexpr int kFilesPerFrame = 8;

  explicit MixerAudio(SoundTable table, std::ostream* messages = nullptr);
  ~MixerAudio() override;

  bool silent() const;
  // Loads every file still pending now.
  void finishLoading();
  // Bytes held by decoded sounds (what the process keeps for them).
  std::size_t decodedBytes() const;
  void beginFrame() override;

 protected:
  void backendLoadGroup(const std::string& group, const std::vector<std::string>& names) override;
  bool backendGroupLoaded(const std::string& group) const override;
  bool backendReady(const std::string& name, double* lengthMs) override;
  bool backendStart(int voice, const Voice& v) override;
  void backendStop(int voice) override;
  void backendSetVolume(int voice, double volume, double pan) override;
  bool backendActive(int voice, const Voice& v) const override;

 private:
  struct Impl;
  void loadSome(int budget);
  void letGoIfUnplayed(const std::string& name);
  void reportLibraryLog();
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat::audio
