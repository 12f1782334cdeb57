// The reminder schedule "notifications.json" of any bytes, then a schedule and a cancel.
#include <cstdint>

#include "fuzz_support.h"
#include "platform/services/notifications.h"

using plat::services::DesktopNotifications;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::put(fuzz::scratch() / DesktopNotifications::kScheduleFile, data, size);
  DesktopNotifications n(fuzz::scratch(), nullptr, [](plat::AsyncEvent) {});
  const int id = n.schedule(100, "t", "x", "oneHour");
  (void)n.pending();
  if (id > 0) n.cancel(id);
  n.opened("sixHours");
  return 0;
}
