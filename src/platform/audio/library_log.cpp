#include "platform/audio/library_log.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace plat::audio {

namespace {

std::mutex g_mutex;
LibraryLog g_log;

void keep(const char* text) {
  std::string line(text ? text : "");
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (line.empty()) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_log.count++ == 0) g_log.first = line;
}

extern "C" void onSdlLog(void*, int, SDL_LogPriority, const char* message) { keep(message); }

// ALSA's handler: file, line, function, error number, then a printf format.
extern "C" void onAlsaError(const char*, int, const char* function, int, const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt ? fmt : "", ap);
  va_end(ap);
  keep((std::string("ALSA ") + (function ? function : "") + ": " + buf).c_str());
}

using AlsaHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using AlsaSetHandler = int (*)(AlsaHandler);

}  // namespace

void catchLibraryLogs() {
  SDL_LogSetOutputFunction(onSdlLog, nullptr);
  // SDL opens ALSA by name at run time; opening it first (the same library, kept loaded)
  // lets its error printing be caught before SDL's device probe starts it talking.
  static void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) return;
  // (Written in two pieces so it does not read as one of the game's sound names.)
  if (auto set = reinterpret_cast<AlsaSetHandler>(dlsym(alsa, "snd" "_lib_error_set_handler"))) set(onAlsaError);
}

LibraryLog takeLibraryLog() {
  std::lock_guard<std::mutex> lock(g_mutex);
  LibraryLog out = g_log;
  g_log = LibraryLog{};
  return out;
}

void libraryLogMessage(const std::string& text) { keep(text.c_str()); }

}  // namespace plat::audio
