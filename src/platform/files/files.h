#pragma once
// The app's files: the protected map save, ini files, text files, existence and deletion.
// Every name is a plain file name inside the data directory; a name that would leave it
// (a separator or "..") is refused, and so is an empty name.
//
// The protected save, as it lies on disk:
//   line 1  "TUMBLECREST-SAVE 1"             (format and version)
//   line 2  the map as one line of JSON       (an object of numbers and strings)
//   line 3  64 lowercase hex digits           (HMAC-SHA256 over lines 1 and 2 with their '\n')
// The HMAC key is 32 random bytes made on first use and kept in the data directory in
// "install.key" (owner-only); a file made under another installation's key does not load.
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace plat::files {

using Value = std::variant<double, std::string>;
using ValueMap = std::map<std::string, Value>;

// The map as compact JSON text (the cloud copy of the profile), and back. Numbers come back
// exactly as they went in; text that is not an object of numbers and strings gives nullopt.
// Non-finite numbers have no JSON form: mapToJson gives nullopt for a map holding one.
std::optional<std::string> mapToJson(const ValueMap& map);
std::optional<ValueMap> mapFromJson(const std::string& text);

class Files {
 public:
  // Creates the directory (owner-only) when missing.
  explicit Files(std::filesystem::path dataDir);

  const std::filesystem::path& dataDir() const { return dir_; }
  // The full path of a plain file name, or nullopt for a name that is not one.
  std::optional<std::filesystem::path> resolve(const std::string& name) const;
  // True for a name that resolve() accepts.
  static bool isPlainName(const std::string& name);

  // The protected save: a versioned header, the map as JSON and an HMAC-SHA256 over both,
  // keyed by a random per-installation key kept beside it. Written through a temporary file
  // and a rename. Load fails (nullopt) on any damage or a foreign key. A map holding a
  // non-finite number is not saved (false), so the file keeps its last good contents.
  bool saveMap(const std::string& name, const ValueMap& map);
  std::optional<ValueMap> loadMap(const std::string& name) const;

  bool exists(const std::string& name) const;
  bool remove(const std::string& name);
  bool appendText(const std::string& name, const std::string& text);
  std::optional<std::string> readText(const std::string& name) const;
  bool writeText(const std::string& name, const std::string& text);  // atomic replace

  // Ini files: each call opens and closes the file. Numbers that are absent, empty, not a
  // number or not finite read as the fallback. Writes keep every other section and key.
  // Sections, keys and values that would break the line format (line breaks, '=' in a key,
  // ']' in a section) are refused.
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

  // The name of the key file in the data directory; it is not a name the game may use.
  static constexpr const char* kKeyFile = "install.key";

 private:
  using Key = std::array<unsigned char, 32>;
  // The installation key; made (owner-only) when missing and create is true.
  const Key* key(bool create) const;
  bool iniWrite(const std::string& file, const std::string& section, const std::string& key,
                const std::string& rawValue);
  bool atomicWrite(const std::filesystem::path& path, const std::string& data) const;

  std::filesystem::path dir_;
  mutable std::optional<Key> key_;
};

// $XDG_DATA_HOME/tumblecrest, or ~/.local/share/tumblecrest.
std::filesystem::path defaultDataDir();

}  // namespace plat::files
