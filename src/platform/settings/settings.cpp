/*
 * Builds the game's settings from a shipped JSON file and an optional override file. Each file is
 * parsed, checked against one schema and merged into a single JSON object, the override last so
 * that its values win. Only then are the fields of Settings filled from the merged object. A file
 * with any problem is left out whole and the problem is recorded, so loading goes on with what
 * remains. The lookups at the end turn a missing entry into an empty string.
 */
#include "platform/settings/settings.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/json_read.h"
#include "platform/core/quote.h"

namespace plat {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The order matters: check() uses the value as an index into its kNames texts, so a new kind needs
// a text at the same position.
enum class Kind { String, PositiveInt, StringList, StringMap, StringMapMap, Object };

// One allowed key and the shape of its value. A Field holds its own children, so the schema is a
// tree that check() walks alongside the JSON.
struct Field {
  const char* name;
  Kind kind;
  std::vector<Field> children;  // for Kind::Object
};

// The complete list of accepted keys. A key that is not here makes check() reject the whole file,
// so a new setting needs an entry here as well as the code in load() that reads it. No key is
// required.
const std::vector<Field>& schema() {
  static const std::vector<Field> s = {
      {"backend", Kind::Object,
       {{"host", Kind::String, {}}, {"gameId", Kind::String, {}}, {"gameKey", Kind::String, {}}}},
      {"net", Kind::Object,
       {{"caFile", Kind::String, {}},
        {"connectTimeoutMs", Kind::PositiveInt, {}},
        {"totalTimeoutMs", Kind::PositiveInt, {}}}},
      {"analytics", Kind::Object, {{"trackingId", Kind::String, {}}}},
      {"ads", Kind::Object,
       {{"rewardedUnit", Kind::StringMap, {}}, {"testDevices", Kind::StringList, {}}}},
      {"leaderboard", Kind::StringMap, {}},
      {"achievements", Kind::StringMapMap, {}},
      {"storePage", Kind::StringMap, {}},
      {"share", Kind::Object, {{"webAddress", Kind::String, {}}}},
  };
  return s;
}

// An empty object passes.
bool isStringMap(const json& v) {
  if (!v.is_object()) return false;
  for (const auto& [k, e] : v.items())
    if (!e.is_string()) return false;
  return true;
}

// The first problem in `v` against `fields`, as "key.path: what"; empty when none.
std::string check(const json& v, const std::vector<Field>& fields, const std::string& where) {
  // An empty `where` means the top level, which has no key to name.
  if (!v.is_object()) return (where.empty() ? std::string("the file") : where) + ": not an object";
  for (const auto& [key, value] : v.items()) {
    // Grows with the nesting, so a bad timeout is reported as net.totalTimeoutMs and not just by
    // its last key.
    const std::string path = where.empty() ? key : where + "." + key;
    const Field* f = nullptr;
    for (const auto& c : fields)
      if (key == c.name) f = &c;
    if (!f) return plat::quoted(path) + ": unknown key";
    bool ok = true;
    switch (f->kind) {
      case Kind::String: ok = value.is_string(); break;
      case Kind::PositiveInt:
        // The upper limit is 86400000 ms, which also fits a 32-bit long, the type load() reads it
        // into.
        ok = value.is_number_integer() && value.get<long long>() > 0 &&
             value.get<long long>() <= 24LL * 3600 * 1000;
        break;
      case Kind::StringList:
        ok = value.is_array();
        if (ok)
          for (const auto& e : value) ok = ok && e.is_string();
        break;
      case Kind::StringMap: ok = isStringMap(value); break;
      case Kind::StringMapMap:
        ok = value.is_object();
        if (ok)
          for (const auto& [k, e] : value.items()) ok = ok && isStringMap(e);
        break;
      case Kind::Object: {
        // The inner call has the full path already, so its message is passed on unchanged.
        std::string inner = check(value, f->children, path);
        if (!inner.empty()) return inner;
        break;
      }
    }
    if (!ok) {
      static const char* kNames[] = {"a text", "a whole number of milliseconds above 0 (at most a day)",
                                     "a list of texts", "an object of texts",
                                     "an object of objects of texts", "an object"};
      return plat::quoted(path) + ": must be " + kNames[static_cast<int>(f->kind)];
    }
  }
  return {};
}

// Objects present on both sides are merged key by key; anything else is replaced. With {host: a,
// gameId: x} in place, {host: b} gives {host: b, gameId: x}, while a list such as testDevices is
// swapped whole, not appended to.
void merge(json& into, const json& from) {
  for (const auto& [key, value] : from.items()) {
    if (value.is_object() && into.contains(key) && into[key].is_object())
      merge(into[key], value);
    else
      into[key] = value;
  }
}

// A missing section or key gives an empty string. The value's type is not tested here, because
// check() has already refused files where it is not a text.
std::string str(const json& j, const char* a, const char* b) {
  if (!j.contains(a) || !j[a].contains(b)) return {};
  return j[a][b].get<std::string>();
}

Settings::PerSystem strMap(const json& v) {
  Settings::PerSystem out;
  for (const auto& [k, e] : v.items()) out[k] = e.get<std::string>();
  return out;
}

// Reads one file into `merged`, or explains why not.
void readFile(const fs::path& path, json& merged, Settings& s, std::ostream* messages) {
  // Keeps the line in s.problems for the caller and also prints it when there is a stream.
  auto problem = [&](const std::string& what) {
    std::string line = "settings: " + plat::quoted(path.string(), 160) + ": " + what + "; using the defaults";
    s.problems.push_back(line);
    if (messages) *messages << line << '\n';
  };
  std::error_code ec;
  // Ruled out before opening, so a folder or a device under this name is reported and never read.
  if (!fs::is_regular_file(path, ec)) {
    problem("is not a regular file");
    return;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problem("cannot be read");
    return;
  }
  std::stringstream text;
  text << in.rdbuf();
  plat::JsonRead read = plat::readJson(text.str());
  if (!read.ok()) {
    problem(read.error);
    return;
  }
  json file = std::move(read.value);
  // Checked before the merge, so a bad file leaves `merged` untouched: a rejected override keeps
  // the shipped values in force.
  std::string bad = check(file, schema(), "");
  if (!bad.empty()) {
    problem(bad);
    return;
  }
  if (file.contains("net") && file["net"].contains("caFile")) {
    fs::path ca = file["net"]["caFile"].get<std::string>();
    // A relative path is taken from the folder of the file that names it: certs/ca.pem in
    // /data/settings.json becomes /data/certs/ca.pem. This has to happen before the merge, after
    // which the source file is no longer known. An empty path stays empty instead of turning into
    // the folder.
    if (!ca.empty() && ca.is_relative()) file["net"]["caFile"] = (path.parent_path() / ca).string();
  }
  merge(merged, file);
}

}  // namespace

Settings Settings::load(const fs::path& shipped, const std::optional<fs::path>& overrideFile) {
  return load(shipped, overrideFile, &std::cerr);
}

// A null `messages` keeps loading silent; problems are still collected in the result.
Settings Settings::load(const fs::path& shipped, const std::optional<fs::path>& overrideFile,
                        std::ostream* messages) {
  Settings s;
  json merged = json::object();
  readFile(shipped, merged, s, messages);
  std::error_code ec;
  // A missing override is normal and passes without a word, whereas a missing shipped file is
  // recorded as a problem.
  if (overrideFile && fs::exists(*overrideFile, ec)) readFile(*overrideFile, merged, s, messages);

  s.backendHost = str(merged, "backend", "host");
  s.gameId = str(merged, "backend", "gameId");
  s.gameKey = str(merged, "backend", "gameKey");
  s.caFile = str(merged, "net", "caFile");
  // A timeout that is absent keeps the value a new Settings starts with. The conversions from here
  // on rely on both files having passed the same schema, since merging two such files keeps its
  // shapes.
  if (merged.contains("net")) {
    const json& n = merged["net"];
    if (n.contains("connectTimeoutMs")) s.connectTimeoutMs = n["connectTimeoutMs"].get<long>();
    if (n.contains("totalTimeoutMs")) s.totalTimeoutMs = n["totalTimeoutMs"].get<long>();
  }
  s.trackingId = str(merged, "analytics", "trackingId");
  if (merged.contains("ads")) {
    const json& a = merged["ads"];
    if (a.contains("rewardedUnit")) s.rewardedAdUnit = strMap(a["rewardedUnit"]);
    if (a.contains("testDevices"))
      for (const auto& d : a["testDevices"]) s.adTestDevices.push_back(d.get<std::string>());
  }
  if (merged.contains("leaderboard")) s.leaderboard = strMap(merged["leaderboard"]);
  // Two levels deep: the outer key is the system, the inner one the code with its stage, as
  // achievementId() looks it up.
  if (merged.contains("achievements"))
    for (const auto& [sys, table] : merged["achievements"].items()) s.achievements[sys] = strMap(table);
  if (merged.contains("storePage")) s.storePage = strMap(merged["storePage"]);
  s.shareWebAddress = str(merged, "share", "webAddress");
  return s;
}

Settings Settings::loadForGame(const fs::path& dataDir) {
  return load(shippedPath(), dataDir / kOverrideFile);
}

// Prefers the built assets and falls back to the source tree. The fallback is not tested for
// existence; if it is missing too, readFile() records that.
fs::path Settings::shippedPath() {
  fs::path built = fs::path(TUMBLECREST_ASSET_DIR) / "settings" / "settings.json";
  std::error_code ec;
  if (fs::exists(built, ec)) return built;
  return fs::path(TUMBLECREST_SOURCE_DIR) / "assets" / "settings" / "settings.json";
}

// An empty result can mean either no entry or an entry that is itself empty.
std::string Settings::forSystem(const PerSystem& table, const std::string& system) {
  auto it = table.find(system);
  return it == table.end() ? std::string() : it->second;
}

// The table key is the code followed directly by the stage: code "climb" with stage 2 looks up
// "climb2". Stages outside 1 to 3 and unknown systems give an empty string.
std::string Settings::achievementId(const std::string& system, const std::string& code,
                                    int stage) const {
  if (stage < 1 || stage > 3) return {};
  auto it = achievements.find(system);
  if (it == achievements.end()) return {};
  return forSystem(it->second, code + std::to_string(stage));
}

}  // namespace plat
