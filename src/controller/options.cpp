#include "controller/options.h"

#include <algorithm>
#include <cmath>

#include "platform/files/files.h"
#include "platform/platform.h"

namespace opts {

double read(const Key& key) {
  plat::files::Files* f = plat::sys().files;
  return f ? f->iniReadReal(kFile, kSection, key.name, key.def) : key.def;
}

int readFlag(const Key& key) { return read(key) == 1 ? 1 : 0; }

int readState(const Key& key) {
  const double v = read(key);
  if (v == 0 || v == 1) return static_cast<int>(v);
  // Any other number is kept, away from 0, so a toggle shows it as set and its flip clears it.
  const double r = v > 0 ? std::ceil(v) : std::floor(v);
  return static_cast<int>(std::clamp(r, -1e9, 1e9));
}

double readVolume(const Key& key) {
  const double v = read(key);
  // Clamp would let NaN through, so a number that is not finite becomes the default; a stored 1.7
  // gives 1.
  return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : key.def;
}

bool has(const Key& key) {
  plat::files::Files* f = plat::sys().files;
  return f && f->iniKeyExists(kFile, kSection, key.name);
}

bool write(const Key& key, double value) {
  plat::files::Files* f = plat::sys().files;
  return f && f->iniWriteReal(kFile, kSection, key.name, value);
}

}  // namespace opts
