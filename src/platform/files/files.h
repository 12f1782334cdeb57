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
//
// Protected maps are kept in memory: the first load of a file reads and verifies it, later
// loads are served from the verified map (a stat tells whether the file changed under us).
// With write-behind on (the game's frame loop), a save only replaces the map in memory and
// flush() makes it durable: temporary file, fsync, rename, directory fsync, so the disk always
// holds the whole old or the whole new file. The loop flushes once a frame, after a room end
// and at exit. Without write-behind (tools, tests) every save is written at once.
//
// Every file is written through safe_write.h: nothing planted in the folder is followed.
//
// A file that was read whole and failed its checks is damaged. A file (or the key) that cannot
// be read at all is something else: it is kept untouched, reported once, and nothing is saved
// over it or removes it while this Files lives.
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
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

enum class LoadStatus {
  Loaded,      // read whole and verified (or served from memory)
  Missing,     // no file of that name
  Damaged,     // read whole, failed a check (format, key, HMAC, content)
  Unreadable,  // could not be read (permissions, I/O, not a regular file, key unreadable)
};

struct MapLoad {
  LoadStatus status = LoadStatus::Missing;
  ValueMap map;  // only for Loaded
};

class Files {
 public:
  // Creates the directory (owner-only) when missing.
  explicit Files(std::filesystem::path dataDir);
  // Writes what is still pending, then lets go of the lock.
  ~Files();
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  const std::filesystem::path& dataDir() const { return dir_; }
  // The full path of a plain file name, or nullopt for a name that is not one.
  std::optional<std::filesystem::path> resolve(const std::string& name) const;
  // True for a name that resolve() accepts.
  static bool isPlainName(const std::string& name);

  // Only one process at a time may play over a data directory: takes an exclusive lock on
  // "instance.lock" in it, held until this Files goes (the system drops it when the process
  // dies, so a crash leaves nothing stale). False when another process holds it. A folder
  // where the lock file cannot even be made is not locked (nothing can be written there).
  bool lockDir();

  // The protected save: a versioned header, the map as JSON and an HMAC-SHA256 over both,
  // keyed by a random per-installation key kept beside it. A map holding a non-finite number
  // or text that is not UTF-8 is refused (false), and so is a file that could not be read this
  // launch. Otherwise the map becomes what loads return; it is written at once (the result
  // tells whether it reached the disk) or, with write-behind, at the next flush (true).
  bool saveMap(const std::string& name, const ValueMap& map);
  MapLoad loadMapStatus(const std::string& name) const;
  // The map when it loads; nullopt for every other status.
  std::optional<ValueMap> loadMap(const std::string& name) const;

  void setWriteBehind(bool on) { writeBehind_ = on; }
  // Writes every map saved since its last write. A map whose last write failed is tried again
  // once it changes, or when retryFailed is set (a room end, the exit). False when a write
  // failed.
  bool flush(bool retryFailed = false);
  // The same for one file, at once: for a file that another process or a cloud action reads.
  bool flush(const std::string& name);
  bool pendingWrites() const;

  // Receives, once per Files each, the player-facing texts for a save that failed, for a
  // protected file that cannot be read, for settings that cannot be written and for a data
  // directory that others may write in (said as the reporter is set); each names the directory.
  void setReporter(std::function<void(const std::string&)> reporter);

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

  // The names of the key and lock files in the data directory; not names the game may use.
  static constexpr const char* kKeyFile = "install.key";
  static constexpr const char* kLockFile = "instance.lock";

 private:
  using Key = std::array<unsigned char, 32>;
  // What identifies one version of a file on disk, to tell whether it changed under us.
  struct FileId {
    unsigned long long dev = 0, ino = 0;
    long long size = -1, mtimeNs = 0, ctimeNs = 0;
    bool operator==(const FileId&) const = default;
  };
  struct Entry {
    ValueMap map;
    std::string json;     // the map's JSON, kept from the save for the write
    bool dirty = false;   // the map differs from the file
    bool failed = false;  // the last write of this map failed
    std::optional<FileId> onDisk;  // the file as last read or written
  };
  enum class KeyState { Ok, Missing, Damaged, Unreadable };
  // The installation key; made (owner-only) when missing or damaged and create is true. A key
  // that cannot be read is never replaced.
  const Key* key(bool create, KeyState* state = nullptr) const;
  bool iniWrite(const std::string& file, const std::string& section, const std::string& key,
                const std::string& rawValue);
  bool atomicWrite(const std::filesystem::path& path, const std::string& data,
                   int* err = nullptr) const;
  bool writeEntry(const std::string& name, Entry& e);
  void unreadable(const std::string& name, const std::string& reason) const;
  void settingsUnsaved(const std::string& file, int err) const;
  // Why the key that exists cannot be used, for a message.
  std::string keyReason() const;
  void report(bool& said, const std::string& text) const;

  std::filesystem::path dir_;
  mutable std::optional<Key> key_;
  mutable std::map<std::string, Entry> cache_;
  mutable std::set<std::string> blocked_;  // could not be read this launch
  bool writeBehind_ = false;
  int lockFd_ = -1;
  std::function<void(const std::string&)> reporter_;
  mutable bool saidUnreadable_ = false, saidUnsaved_ = false, saidSettings_ = false,
               saidOpen_ = false;
  mutable int keyErr_ = 0;  // why the key could not be read
  bool openToOthers_ = false;
};

// $XDG_DATA_HOME/tumblecrest, or ~/.local/share/tumblecrest.
std::filesystem::path defaultDataDir();

}  // namespace plat::files
