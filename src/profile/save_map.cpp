#include "profile/save_map.h"

#include <cmath>
#include <optional>
#include <utility>

#include "platform/platform.h"
#include "platform/services/message_box.h"

using plat::files::Value;
using plat::files::ValueMap;

namespace ds {

std::string clothesKey(int n) { return "clothes_" + std::to_string(n); }
std::string maskKey(int n) { return "mask_" + std::to_string(n); }
std::string beltKey(int n) { return "belt_" + std::to_string(n); }
std::string achievementProgressKey(const std::string& id) {
  return "achievement_" + id + "_progress";
}
std::string achievementStageKey(const std::string& id) { return "achievement_" + id + "_stage"; }
std::string achievementPostKey(int i) { return "AchievementPost_" + std::to_string(i); }

}  // namespace ds

namespace {

// The number under key when it is one we can trust.
const double* numberAt(const ValueMap& map, const std::string& key) {
  auto it = map.find(key);
  if (it == map.end()) return nullptr;
  const double* d = std::get_if<double>(&it->second);
  if (!d || !std::isfinite(*d)) return nullptr;
  return d;
}

}  // namespace

// scr_ds_init and the load that follows it, in one step: the profile's map, or nullopt when
// there is none to be had (no files, or a file that cannot be read, which the files layer has
// already reported and keeps untouched).
static std::optional<ValueMap> openProfile(const std::string& path) {
  plat::files::Files* files = plat::sys().files;
  if (!files) return std::nullopt;
  plat::files::MapLoad load = files->loadMapStatus(path);
  switch (load.status) {
    case plat::files::LoadStatus::Loaded:
      return std::move(load.map);
    case plat::files::LoadStatus::Unreadable:
      return std::nullopt;
    case plat::files::LoadStatus::Missing:
      files->saveMap(path, ValueMap{});
      break;
    case plat::files::LoadStatus::Damaged:
      if (plat::services::MessageBox* box = plat::sys().messages) box->show(ds::kCorruptionMessage);
      // The save replaces the damaged file in one rename: should it fail, the old file stays.
      files->saveMap(path, ValueMap{{ds::kGameVerified, 1.0}});
      break;
  }
  // What the save left in memory, even when the disk refused it: the game goes on with it.
  return files->loadMap(path);
}

void scr_ds_init(const std::string& path) { openProfile(path); }

double scr_ds_check(const ValueMap& map, const std::string& key, double def) {
  const double* d = numberAt(map, key);
  return d ? *d : def;
}

std::string scr_ds_check_string(const ValueMap& map, const std::string& key,
                                const std::string& def) {
  auto it = map.find(key);
  if (it == map.end()) return def;
  const std::string* s = std::get_if<std::string>(&it->second);
  return s ? *s : def;
}

int scr_ds_int(double v, int def, int lo, int hi, DsOutOfRange outside) {
  if (!std::isfinite(v)) return def;
  // Compared as doubles, before any conversion: every int is exact in a double.
  if (v < lo || v >= static_cast<double>(hi) + 1) {
    if (outside == DsOutOfRange::Absent) return def;
    return v < lo ? lo : hi;
  }
  return static_cast<int>(v);
}

int scr_ds_check_int(const ValueMap& map, const std::string& key, int def, int lo, int hi,
                     DsOutOfRange outside) {
  const double* d = numberAt(map, key);
  return d ? scr_ds_int(*d, def, lo, hi, outside) : def;
}

int scr_ds_worn(const ValueMap& map, const std::string& key, int count) {
  return scr_ds_check_int(map, key, -1, -1, count - 1, DsOutOfRange::Absent);
}

bool scr_ds_has(const ValueMap& map, const std::string& key) {
  return numberAt(map, key) != nullptr;
}

double scr_ds_increment(ValueMap& map, const std::string& key, double delta, double def) {
  const double* d = numberAt(map, key);
  double next = d ? *d + delta : def;
  if (!std::isfinite(next)) {
    // Keep the file loadable: a stored infinity or NaN has no form in the saved map.
    return d ? *d : def;
  }
  map[key] = next;
  return next;
}

double scr_ds_check_file(const std::string& path, const std::string& key, double def) {
  DsMap map(path);
  return map.check(key, def);
}

void scr_ds_replace_file(const std::string& path, const std::string& key, double value) {
  if (!std::isfinite(value)) return;
  DsMap map(path);
  map.set(key, value);
  map.save();
}

void scr_ds_replace_file(const std::string& path, const std::string& key,
                         const std::string& value) {
  DsMap map(path);
  map.set(key, value);
  map.save();
}

DsMap::DsMap(std::string path) : path_(std::move(path)) {
  if (auto loaded = openProfile(path_)) {
    map_ = std::move(*loaded);
    loaded_ = true;
  }
}

double DsMap::increment(const std::string& key, double delta, double def) {
  changed_ = true;
  return scr_ds_increment(map_, key, delta, def);
}

void DsMap::set(const std::string& key, double value) {
  if (!std::isfinite(value)) return;
  map_[key] = value;
  changed_ = true;
}

void DsMap::set(const std::string& key, const std::string& value) {
  map_[key] = value;
  changed_ = true;
}

void DsMap::erase(const std::string& key) {
  if (map_.erase(key) > 0) changed_ = true;
}

bool DsMap::save() {
  plat::files::Files* files = plat::sys().files;
  // A map that never loaded must not overwrite whatever the file still holds.
  if (!loaded_ || !files) return false;
  if (!files->saveMap(path_, map_)) return false;
  changed_ = false;
  return true;
}
