// Scripted input files (--input FILE): parsed, then played for a few frames.
#include <cstdint>
#include <string>

#include "platform/input/input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plat::input::ScriptedInput in;
  if (!in.loadText(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  for (int f = 0; f < 8; ++f) {
    in.beginFrame();
    (void)in.pressed(0);
    (void)in.roomX(1);
  }
  return 0;
}
