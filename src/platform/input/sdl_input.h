#pragma once
// Input from SDL2 events. The binary owns the window and its event loop and hands every
// SDL_Event to handleEvent(); the left mouse button is touch 0, and SDL fingers take touch 0
// and 1 in the order they go down. Window coordinates are the window's own units (those of
// SDL_GetWindowSize), which setScreenMapping() must be given.
#include <array>
#include <cstdint>

#include "platform/input/input.h"

union SDL_Event;

namespace plat::input {

class SdlInput : public Input {
 public:
  void handleEvent(const SDL_Event& event);

 private:
  // The SDL finger id held in each touch slot, or -1.
  std::array<std::int64_t, kTouchCount> fingers_{-1, -1};
};

}  // namespace plat::input
