#pragma once
// The outside accounts and addresses the game talks to. None of them is compiled in: they come
// from a settings file shipped beside the assets (neutral defaults) and an optional override of
// the same shape in the data directory, merged key by key over the shipped one.
//
// A file that cannot be read as JSON, is not an object, names a key we do not know or gives a
// value of the wrong type is refused as a whole with a message naming the file and the key;
// the values before it (the shipped defaults, or empty values) stay in force. Messages never
// quote a value, so the game key never reaches a log.
#include <filesystem>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace plat {

class Settings {
 public:
  // Keyed by system name: "ios", "android", "windows", "linux", "macos".
  using PerSystem = std::map<std::string, std::string>;

  // The backend service.
  std::string backendHost;  // host name (and optional ":port") of the service's API
  std::string gameId;
  std::string gameKey;      // a secret: sent with requests, never logged or printed

  // HTTPS client.
  std::string caFile;       // an extra certificate authority (PEM) trusted besides the system's
  long connectTimeoutMs = 10000;
  long totalTimeoutMs = 30000;

  std::string trackingId;   // analytics
  PerSystem rewardedAdUnit;
  std::vector<std::string> adTestDevices;
  PerSystem leaderboard;
  // system -> achievement code and stage ("bb1" .. "sn3") -> the service's identifier
  std::map<std::string, std::map<std::string, std::string>> achievements;
  PerSystem storePage;
  std::string shareWebAddress;

  // What was wrong with the files read, one line each (also written to the message stream).
  std::vector<std::string> problems;

  // Reads `shipped`, then `overrideFile` when given and present. Problems go to `messages`
  // (standard error unless told otherwise; null keeps them only in `problems`).
  static Settings load(const std::filesystem::path& shipped,
                       const std::optional<std::filesystem::path>& overrideFile,
                       std::ostream* messages);
  static Settings load(const std::filesystem::path& shipped,
                       const std::optional<std::filesystem::path>& overrideFile);
  // The shipped defaults and the data directory's override, as the game reads them.
  static Settings loadForGame(const std::filesystem::path& dataDir);

  // The shipped file: in the built asset folder, else in the source tree's assets.
  static std::filesystem::path shippedPath();
  static constexpr const char* kOverrideFile = "settings.json";

  // "" when the system has no entry.
  static std::string forSystem(const PerSystem& table, const std::string& system);
  // The identifier for an achievement code ("bb") and stage (1..3) on a system; "" when none.
  std::string achievementId(const std::string& system, const std::string& code, int stage) const;
};

}  // namespace plat
