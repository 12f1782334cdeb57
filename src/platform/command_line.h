#pragma once
// The binary's command line, read into engine options. Every value is checked whole: a number
// with anything after it, an empty folder name or an unknown option is refused with a message
// that quotes (bounded and escaped) what was given.
#include <string>
#include <vector>

#include "platform/engine.h"

namespace plat {

struct CommandLine {
  EngineOptions options;
  bool help = false;    // --help: print usage() and exit 0
  int exitCode = 0;     // non-zero: refused; message says why
  std::string message;  // without the program's name
};

CommandLine parseCommandLine(const std::vector<std::string>& args);  // args without argv[0]
const char* usage();

}  // namespace plat
