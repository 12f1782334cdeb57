#pragma once
// JSON text nested `levels` deep, as a hostile file or answer would have it: arrays inside
// arrays, around `inside` (an object member's value, an array's element).
#include <string>

namespace support {

inline std::string deepJson(int levels, const std::string& inside = "") {
  return std::string(static_cast<std::size_t>(levels), '[') + inside +
         std::string(static_cast<std::size_t>(levels), ']');
}

}  // namespace support
