#pragma once
// JSON that comes from outside the game (a backend answer, a file of the data folder, a cloud
// copy), read in one place. A value nested deeper than the limit is refused before any of it is
// built: the library parses without recursing, but copying, comparing or printing a value
// recurses once per level, so a few hundred kilobytes of brackets would overflow the stack.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace plat {

// The deepest the game writes is four levels ("backend.json": the file, its cache, a path's
// entry, the entity kept there); what others may add inside an entity gets the rest.
inline constexpr int kJsonDepthLimit = 32;

struct JsonRead {
  nlohmann::json value;  // discarded unless ok()
  std::string error;     // why not, for a message: no input text is quoted in it
  bool ok() const { return error.empty(); }
};

// Parses `text` whole, allowing containers nested at most `depthLimit` deep (the outermost
// object or array is level 1). Errors: "not valid JSON (at byte N)", "nested deeper than N
// levels", "holds a number too large to read".
JsonRead readJson(std::string_view text, int depthLimit = kJsonDepthLimit);

}  // namespace plat
