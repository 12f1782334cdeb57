#pragma once
// Which entry of the per-system settings (ad unit, leaderboard, store page) the running game
// uses. Phones use their own; the desktop behaves as the Windows build and uses the "windows"
// entry, which ships empty, so by default it loads no video, posts no score and opens no page.
#include <string>

#include "platform/device/device.h"
#include "platform/platform.h"
#include "platform/settings/settings.h"

namespace services {

inline std::string systemName() {
  const plat::device::Device* d = plat::sys().device;
  if (d && d->osType() == plat::device::OsType::Android) return "android";
  if (d && d->osType() == plat::device::OsType::iOS) return "ios";
  return "windows";
}

// "" without settings or without an entry for the running system.
inline std::string setting(const plat::Settings::PerSystem& table) {
  const plat::Settings* s = plat::sys().settings;
  return s ? plat::Settings::forSystem(table, systemName()) : std::string();
}

}  // namespace services
