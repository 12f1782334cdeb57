#include "platform/audio/mixer_audio.h"

#include "platform/audio/library_log.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

namespace plat::audio {

struct MixerAudio::Impl {
  bool sdlInit = false;
  bool open = false;
  int bytesPerSecond = 0;
  // name -> chunk; a null chunk marks a file that failed to load (not tried again).
  std::unordered_map<std::string, Mix_Chunk*> chunks;
  struct Pending {
    std::string group;
    std::deque<std::string> names;
  };
  std::deque<Pending> pending;
  std::set<std::string> requested;
  std::set<std::string> loaded;
  // The sound each voice last started, so a track nobody plays any more can be let go.
  std::array<std::string, kVoiceCount> started;
};

namespace {
int mixVolume(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * MIX_MAX_VOLUME)); }

// Every sound file is 22 050 Hz mono. Mixing at their rate keeps a decoded sound at twice its
// file's size (stereo) where 44 100 Hz made it four times; the system resamples the mix.
constexpr int kMixRate = 22050;
constexpr int kMixBufferFrames = 512;  // about 23 ms, as 1024 frames were at 44 100 Hz

// Music tracks run for a minute each: they are decoded when a track starts and let go when it
// stops, so only the tracks playing are held, not all seven (12 MB).
bool decodedOnStart(const SoundTable& table, const std::string& name) {
  const auto it = table.find(name);
  return it != table.end() && it->second.group == kMusicGroup;
}

// SDL_mixer converts into a buffer sized for its widest intermediate step (float samples),
// about twice what the converted sound needs; the rest would stay resident for the game's life.
Mix_Chunk* decode(const std::string& path) {
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (chunk && chunk->allocated && chunk->alen > 0) {
    if (void* fitted = SDL_realloc(chunk->abuf, chunk->alen))
      chunk->abuf = static_cast<Uint8*>(fitted);
  }
  return chunk;
}

// The side the sound leans to stays full and the other fades: pan 0.5 gives left 0.5 and right
// 1.0, so 128 and 255. Pan is expected within -1 to 1.
void applyPan(int channel, double pan) {
  const double l = std::min(1.0, 1.0 - pan), r = std::min(1.0, 1.0 + pan);
  Mix_SetPanning(channel, static_cast<Uint8>(std::lround(255 * l)),
                 static_cast<Uint8>(std::lround(255 * r)));
}
}  // namespace

MixerAudio::MixerAudio(SoundTable table, std::ostream* messages)
    : Audio(std::move(table)), impl_(std::make_unique<Impl>()) {
  setMessageStream(messages);
  // What the libraries print while the device is probed comes to at most one line here.
  catchLibraryLogs();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    takeLibraryLog();
    reportOnce("device", std::string("no audio device (") + SDL_GetError() + "); playing silently");
    return;
  }
  impl_->sdlInit = true;
  if (Mix_OpenAudio(kMixRate, MIX_DEFAULT_FORMAT, 2, kMixBufferFrames) != 0) {
    takeLibraryLog();
    reportOnce("device", std::string("no audio device (") + Mix_GetError() + "); playing silently");
    return;
  }
  impl_->open = true;
  reportLibraryLog();
  int freq = 0, channels = 0;
  Uint16 format = 0;
  if (Mix_QuerySpec(&freq, &format, &channels))
    impl_->bytesPerSecond = freq * channels * (SDL_AUDIO_BITSIZE(format) / 8);
  Mix_AllocateChannels(kVoiceCount);
}

void MixerAudio::reportLibraryLog() {
  const LibraryLog l = takeLibraryLog();
  if (l.count == 0) return;
  reportOnce("library", "the sound library said: " + l.first +
                            (l.count > 1 ? " (and " + std::to_string(l.count - 1) + " more)" : ""));
}

MixerAudio::~MixerAudio() {
  if (impl_->open) {
    // Channels read chunk memory while they play, so they stop first; the chunks are then freed
    // while the mixer is still open.
    Mix_HaltChannel(-1);
    for (auto& [name, chunk] : impl_->chunks)
      if (chunk) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
  }
  if (impl_->sdlInit) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool MixerAudio::silent() const { return !impl_->open; }

void MixerAudio::backendLoadGroup(const std::string& group, const std::vector<std::string>& names) {
  if (!impl_->requested.insert(group).second) return;  // already loading or loaded
  impl_->pending.push_back({group, std::deque<std::string>(names.begin(), names.end())});
}

bool MixerAudio::backendGroupLoaded(const std::string& group) const {
  return impl_->loaded.count(group) != 0;
}

// Without a device there is nothing to read, so a group is in at the next frame.
void MixerAudio::beginFrame() { loadSome(impl_->open ? kFilesPerFrame : -1); }

void MixerAudio::finishLoading() { loadSome(-1); }

// Loads up to `budget` files (all when negative); a group counts as loaded once its last file
// has been tried, so one broken file does not hold the rest of the group back.
void MixerAudio::loadSome(int budget) {
  while (!impl_->pending.empty()) {
    auto& p = impl_->pending.front();
    while (!p.names.empty() && budget != 0) {
      if (!decodedOnStart(table(), p.names.front())) {
        double ignored = 0;
        backendReady(p.names.front(), &ignored);
        if (budget > 0) --budget;
      }
      p.names.pop_front();
    }
    if (!p.names.empty()) return;
    impl_->loaded.insert(p.group);
    impl_->pending.pop_front();
  }
}

bool MixerAudio::backendReady(const std::string& name, double* lengthMs) {
  *lengthMs = 0;
  if (!impl_->open) return table().count(name) != 0;
  auto it = impl_->chunks.find(name);
  if (it == impl_->chunks.end()) {
    const auto entry = table().find(name);
    if (entry == table().end()) return false;
    Mix_Chunk* chunk = decode(entry->second.path);
    if (!chunk)
      reportOnce("file:" + name, "cannot load " + entry->second.path + " (" + Mix_GetError() + ")");
    it = impl_->chunks.emplace(name, chunk).first;
  }
  if (!it->second) return false;
  if (impl_->bytesPerSecond > 0) *lengthMs = 1000.0 * it->second->alen / impl_->bytesPerSecond;
  return true;
}

bool MixerAudio::backendStart(int voice, const Voice& v) {
  if (!impl_->open) return true;
  const auto it = impl_->chunks.find(v.name);
  Mix_Chunk* chunk = it == impl_->chunks.end() ? nullptr : it->second;
  if (!chunk) return false;
  std::string previous = std::move(impl_->started[voice]);
  impl_->started[voice] = v.name;
  if (!previous.empty() && previous != v.name) letGoIfUnplayed(previous);
  Mix_Volume(voice, mixVolume(v.volume));
  applyPan(voice, v.pan);
  return Mix_PlayChannel(voice, chunk, v.loop ? -1 : 0) == voice;
}

void MixerAudio::backendStop(int voice) {
  if (!impl_->open) return;
  Mix_HaltChannel(voice);
  letGoIfUnplayed(std::exchange(impl_->started[voice], std::string()));
}

void MixerAudio::letGoIfUnplayed(const std::string& name) {
  if (name.empty() || !decodedOnStart(table(), name)) return;
  for (int i = 0; i < kVoiceCount; ++i)
    if (impl_->started[i] == name && Mix_Playing(i)) return;
  const auto it = impl_->chunks.find(name);
  if (it == impl_->chunks.end()) return;
  for (int i = 0; i < kVoiceCount; ++i)
    if (impl_->started[i] == name) impl_->started[i].clear();
  if (it->second) Mix_FreeChunk(it->second);
  impl_->chunks.erase(it);
}

std::size_t MixerAudio::decodedBytes() const {
  std::size_t total = 0;
  for (const auto& [name, chunk] : impl_->chunks)
    if (chunk && chunk->abuf) total += chunk->allocated ? malloc_usable_size(chunk->abuf) : chunk->alen;
  return total;
}

void MixerAudio::backendSetVolume(int voice, double volume, double pan) {
  if (!impl_->open) return;
  Mix_Volume(voice, mixVolume(volume));
  applyPan(voice, pan);
}

bool MixerAudio::backendActive(int voice, const Voice& v) const {
  if (!impl_->open) return Audio::backendActive(voice, v);
  return Mix_Playing(voice) != 0;
}

}  // namespace plat::audio
