// Ini files ("Options.ini") of any bytes: reads of every kind, then a write that must keep the
// file readable and hold the value written.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "platform/files/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::put(fuzz::scratch() / "Options.ini", data, size);
  plat::files::Files files(fuzz::scratch());
  for (const char* key : {"Analytics", "SoundFX", "Music", "LowQualityMode", "k"}) {
    (void)files.iniReadReal("Options.ini", "Settings", key, 1);
    (void)files.iniReadString("Options.ini", "Settings", key, "x");
    (void)files.iniKeyExists("Options.ini", "Settings", key);
  }
  if (files.iniWriteReal("Options.ini", "Settings", "Music", 0.25)) {
    if (files.iniReadReal("Options.ini", "Settings", "Music", 7) != 0.25) std::abort();
  }
  return 0;
}
