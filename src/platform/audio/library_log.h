#pragma once
// The sound libraries' own error printing (SDL's log and ALSA's error handler, which write
// straight to stderr) caught and kept, so the audio backend can say in one line of the game's
// log what went wrong instead of a screenful of library chatter.
#include <string>

namespace plat::audio {

// Starts catching. Safe to call more than once; ALSA is caught only where it is installed.
void catchLibraryLogs();

struct LibraryLog {
  int count = 0;      // messages caught since the last take
  std::string first;  // the first of them, on one line
};
// What was caught since the last call, and forgets it.
LibraryLog takeLibraryLog();

// For tests: hands a message to the catcher as the libraries do.
void libraryLogMessage(const std::string& text);

}  // namespace plat::audio
