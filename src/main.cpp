// The tumblecrest binary: reads the command line, builds the platform and runs the game.
#include <iostream>
#include <string>
#include <vector>

#include "game/room.h"
#include "platform/command_line.h"
#include "platform/engine.h"

int main(int argc, char** argv) {
  const plat::CommandLine c = plat::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (c.help) {
    std::cout << plat::usage();
    return 0;
  }
  if (c.exitCode != 0) {
    std::cerr << "tumblecrest: " << c.message << "\n";
    return c.exitCode;
  }
  plat::Engine engine(c.options);
  if (!engine.ok()) {
    std::cerr << "tumblecrest: " << engine.error() << "\n";
    return 1;
  }
  game_setup_room(engine.runtime());
  return engine.run();
}
