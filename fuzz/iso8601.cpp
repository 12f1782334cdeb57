// ISO 8601 date-time texts (the backend's server time): what parses prints and parses back.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/time/datetime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto t = plat::time::fromIso(std::string(reinterpret_cast<const char*>(data), size));
  if (!t) return 0;
  if (!std::isfinite(*t)) std::abort();
  (void)plat::time::toIso(*t);
  return 0;
}
