#pragma once
// The app's files: the protected map save, ini files, text files, existence and deletion.
// Every name is a plain file name inside the data directory; a name that would leave it
// (a separator or "..") is refused.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace plat::files {

using Value = std::variant<double, std::string>;
using ValueMap = std::map<std::string, Value>;

class Files {
 public:
  // Creates the directory (owner-only) when missing.
  explicit Files(std::filesystem::path dataDir);

  const std::filesystem::path& dataDir() const { return dir_; }
  // The full path of a plain file name, or nullopt for a name that is not one.
  std::optional<std::filesystem::path> resolve(const std::string& name) const;

  // The protected save: a versioned header, the map as JSON and an HMAC-SHA256 over both,
  // keyed by a random per-installation key kept beside it. Written through a temporary file
  // and a rename. Load fails (nullopt) on any damage or a foreign key.
  bool saveMap(const std::string& name, const ValueMap& map);
  std::optional<ValueMap> loadMap(const std::string& name) const;

  bool exists(const std::string& name) const;
  bool remove(const std::string& name);
  bool appendText(const std::string& name, const std::string& text);
  std::optional<std::string> readText(const std::string& name) const;
  bool writeText(const std::string& name, const std::string& text);  // atomic replace

  // Ini files: each call opens and closes the file.
  double iniReadReal(const std::string& file, const std::string& section, const std::string& key,
                     double fallback) const;
  std::string iniReadString(const std::string& file, const std::string& section,
                            const std::string& key, const std::string& fallback) const;
  bool iniKeyExists(const std::string& file, const std::string& section,
                    const std::string& key) const;
  bool iniWriteReal(const std::string& file, const std::string& section, const std::string& key,
                    double value);
  bool iniWriteString(const std::string& file, const std::string& section,
                      const std::string& key, const std::string& value);

 private:
  std::filesystem::path dir_;
};

// $XDG_DATA_HOME/tumblecrest, or ~/.local/share/tumblecrest.
std::filesystem::path defaultDataDir();

}  // namespace plat::files
