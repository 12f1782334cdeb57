// The settings override "settings.json" in the data directory, of any bytes.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built once per process, as the shipped defaults are the same for all inputs; only the override
  // is rewritten each time, so each load merges fresh bytes over known values kept in a second
  // file.
  static const std::string shipped = [] {
    const auto p = fuzz::scratch() / "shipped.json";
    fuzz::put(p, R"({"backend": {"host": "h", "gameId": "g", "gameKey": "k"},
                     "net": {"caFile": "", "connectTimeoutMs": 1000, "totalTimeoutMs": 2000}})");
    return p.string();
  }();
  const auto over = fuzz::scratch() / "settings.json";
  fuzz::put(over, data, size);
  const plat::Settings s = plat::Settings::load(shipped, over, nullptr);
  (void)s.achievementId("ios", "bb", 1);
  return 0;
}
