// The tumblecrest binary: reads the command line, builds the platform and runs the game.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "game/room.h"
#include "platform/engine.h"

namespace {

const char* kUsage =
    "usage: tumblecrest [options]\n"
    "  --headless           run without a window (recording renderer, no sound)\n"
    "  --frames N           stop after N frames\n"
    "  --screenshot F.png   with --frames: save the last frame's picture\n"
    "  --data-dir DIR       keep the profile and settings in DIR\n"
    "  --input FILE         play scripted input (with --headless; see docs/input-format.md)\n"
    "  --notification TAG   start as if the reminder with this tag was opened\n"
    "  --seed N             fix the random generator's seed\n"
    "  --window WxH         window size in pixels (default 540x960)\n"
    "  --os windows|android|ios   behave as the game does on that system\n"
    "  --unthrottled        do not wait between frames\n"
    "  --debug              the platform's debug mode (debug keys and output)\n";

bool parseLong(const char* s, long& out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s, &end, 10);
  if (errno || end == s || *end) return false;
  out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  plat::EngineOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::cerr << "tumblecrest: " << a << " needs a value\n" << kUsage;
        std::exit(2);
      }
      return argv[++i];
    };
    long n = 0;
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--frames") {
      if (!parseLong(value(), n) || n < 0) {
        std::cerr << "tumblecrest: --frames takes a whole number\n";
        return 2;
      }
      o.frames = n;
    } else if (a == "--screenshot") {
      o.screenshot = value();
    } else if (a == "--data-dir") {
      o.dataDir = value();
    } else if (a == "--input") {
      o.inputFile = value();
    } else if (a == "--notification") {
      o.notificationTag = value();
    } else if (a == "--seed") {
      if (!parseLong(value(), n)) {
        std::cerr << "tumblecrest: --seed takes a whole number\n";
        return 2;
      }
      o.seed = static_cast<std::uint64_t>(n);
    } else if (a == "--window") {
      int w = 0, h = 0;
      if (std::sscanf(value(), "%dx%d", &w, &h) != 2 || w < 100 || h < 100) {
        std::cerr << "tumblecrest: --window takes WIDTHxHEIGHT\n";
        return 2;
      }
      o.windowWidth = w;
      o.windowHeight = h;
    } else if (a == "--os") {
      const std::string os = value();
      if (os == "windows") o.os = plat::device::OsType::Windows;
      else if (os == "android") o.os = plat::device::OsType::Android;
      else if (os == "ios") o.os = plat::device::OsType::iOS;
      else {
        std::cerr << "tumblecrest: --os takes windows, android or ios\n";
        return 2;
      }
    } else if (a == "--unthrottled") {
      o.unthrottled = true;
    } else if (a == "--debug") {
      o.debug = true;
    } else {
      std::cerr << "tumblecrest: unknown option " << a << "\n" << kUsage;
      return 2;
    }
  }
  if (!o.inputFile.empty() && !o.headless) {
    std::cerr << "tumblecrest: --input plays scripted input only with --headless\n";
    return 2;
  }
  if (!o.screenshot.empty() && o.frames < 0) {
    std::cerr << "tumblecrest: --screenshot needs --frames\n";
    return 2;
  }
  plat::Engine engine(o);
  if (!engine.ok()) {
    std::cerr << "tumblecrest: " << engine.error() << "\n";
    return 1;
  }
  game_setup_room(engine.runtime());
  return engine.run();
}
