// The map's JSON form: the cloud copy of the profile as it comes back from the backend.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/files/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto map = plat::files::mapFromJson(text);
  if (!map) return 0;
  // A map that decodes encodes again (unless it holds text that is not UTF-8) and round-trips.
  const auto again = plat::files::mapToJson(*map);
  if (again && plat::files::mapFromJson(*again) != map) std::abort();
  return 0;
}
