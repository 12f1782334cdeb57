/*
 * Keeps named maps of numbers and strings as signed text files in one data folder, and reads and
 * writes plain text and ini settings beside them. A saved map goes to a cache entry as one line of
 * JSON; it is written at once, or by a later flush when write-behind is on, with an HMAC-SHA256
 * made from the installation key. Loading runs the other way: cache first, then the file, whose
 * shape and signature must hold before its JSON is parsed. A file or key that exists but cannot be
 * read blocks the map's name, so that a save does not replace it. Text and ini calls go straight
 * to disk, past the cache and the signature.
 */
#include "platform/files/files.h"

#include "platform/core/json_read.h"
#include "platform/core/quote.h"
#include "platform/files/safe_write.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

namespace plat::files {
namespace fs = std::filesystem;

namespace {

// Compared exactly with a map file's first line, and part of the signed text: with any change
// here, files already written load as Damaged.
constexpr const char* kHeader = "TUMBLECREST-SAVE 1";
// An HMAC-SHA256 is 32 bytes, written as two hex digits each.
constexpr std::size_t kMacHex = 64;
// No file of ours comes near this; anything larger is not ours and is not read into memory.
constexpr std::size_t kMaxRead = 16u << 20;

// st comes from the open descriptor, so it describes the very file the data was read from, even if
// the path is replaced meanwhile.
struct ReadResult {
  std::optional<std::string> data;
  int err = 0;  // for no data: ENOENT missing, EISDIR not a regular file, EFBIG too large, or
                // the error that stopped the read
  struct stat st {};
};

// The whole of a regular file.
ReadResult readFileStatus(const fs::path& path, std::size_t limit = kMaxRead) {
  ReadResult r;
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the regular-file
  // test below then turns it away.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    r.err = errno;
    return r;
  }
  if (::fstat(fd, &r.st) != 0) {
    r.err = errno;
    ::close(fd);
    return r;
  }
  if (!S_ISREG(r.st.st_mode)) {
    r.err = EISDIR;
    ::close(fd);
    return r;
  }
  if (static_cast<std::size_t>(r.st.st_size) > limit) {
    r.err = EFBIG;
    ::close(fd);
    return r;
  }
  std::string out;
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      r.err = errno;
      ::close(fd);
      return r;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    // Checked again here because the file may grow after fstat. The limit itself is allowed: with
    // 1024, a file of 1024 bytes passes and one of 1025 gives EFBIG.
    if (out.size() > limit) {
      r.err = EFBIG;
      ::close(fd);
      return r;
    }
  }
  ::close(fd);
  r.data = std::move(out);
  return r;
}

// The whole of a regular file, or nullopt when it is missing, unreadable or too large.
std::optional<std::string> readFile(const fs::path& path, std::size_t limit = kMaxRead) {
  return readFileStatus(path, limit).data;
}

long long nsOf(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; }

// Lower-case digits, high half first: the byte 175 becomes "af". fromHex accepts no upper case, so
// the two must change together.
std::string toHex(const unsigned char* p, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s(n * 2, '0');
  for (std::size_t i = 0; i < n; ++i) {
    s[2 * i] = digits[p[i] >> 4];
    s[2 * i + 1] = digits[p[i] & 15];
  }
  return s;
}

// Takes exactly 64 lower-case digits and refuses everything else. Each pair builds one byte: for
// "1f", v goes from 0 to 1 and then to 1 * 16 + 15 = 31.
std::optional<std::array<unsigned char, 32>> fromHex(std::string_view s) {
  if (s.size() != kMacHex) return std::nullopt;
  std::array<unsigned char, 32> out{};
  for (std::size_t i = 0; i < 32; ++i) {
    unsigned v = 0;
    for (int k = 0; k < 2; ++k) {
      const char c = s[2 * i + static_cast<std::size_t>(k)];
      unsigned d;
      if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
      else return std::nullopt;
      v = v * 16 + d;
    }
    out[i] = static_cast<unsigned char>(v);
  }
  return out;
}

// False when OpenSSL fails or gives a length other than 32; out must not be used then.
bool mac(const std::array<unsigned char, 32>& key, std::string_view data,
         std::array<unsigned char, 32>& out) {
  unsigned int len = 0;
  const unsigned char* r =
      HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data(), &len);
  return r != nullptr && len == out.size();
}

// ---- ini text ----

std::string_view trim(std::string_view s) {
  // The result is a view into the argument, so the text behind it must outlive it. Text made of
  // blanks alone gives an empty view.
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// A final newline adds no empty line, but empty lines in between are kept: "a\n\nb\n" gives "a",
// "" and "b". The '\r' of a Windows line ending is dropped.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = nl + 1;
  }
  return lines;
}

// The section a line opens, if it is a section line.
std::optional<std::string_view> sectionOf(std::string_view line) {
  // "[ a ]" opens section "a". The size test keeps a lone "[" from counting as both brackets.
  const auto t = trim(line);
  if (t.size() >= 2 && t.front() == '[' && t.back() == ']') return trim(t.substr(1, t.size() - 2));
  return std::nullopt;
}

// Both views point into the line given to keyOf and are valid only as long as that line.
struct KeyLine {
  std::string_view key, value;
};
std::optional<KeyLine> keyOf(std::string_view line) {
  const auto t = trim(line);
  if (t.empty() || t.front() == ';' || t.front() == '#') return std::nullopt;
  // Splits at the first '=', so "a=b=c" is key "a" with value "b=c"; this is why validIniNames
  // refuses '=' in a key but values may hold it.
  const auto eq = t.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return KeyLine{trim(t.substr(0, eq)), trim(t.substr(eq + 1))};
}

// The first match wins. A section that appears twice is searched in both places, in file order.
std::optional<std::string> iniLookup(const std::string& text, const std::string& section,
                                     const std::string& key) {
  bool inSection = false;
  for (const auto& line : splitLines(text)) {
    if (auto s = sectionOf(line)) {
      inSection = (*s == section);
      continue;
    }
    if (!inSection) continue;
    if (auto kv = keyOf(line); kv && kv->key == key) {
      std::string_view v = kv->value;
      // Takes off just the outer pair of quotes, so the stored value "a"b" reads as a"b. The size
      // test leaves a single quote character as it is.
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      return std::string(v);
    }
  }
  return std::nullopt;
}

bool hasLineBreak(const std::string& s) {
  return s.find_first_of("\r\n") != std::string::npos || s.find('\0') != std::string::npos;
}

// Accepts only names that the reader would give back unchanged: trimmed, on one line, and not
// mistaken for a section or comment line. The emptiness tests must stay first, since front() needs
// a non-empty string.
bool validIniNames(const std::string& section, const std::string& key) {
  const auto ts = trim(section), tk = trim(key);
  return !ts.empty() && !tk.empty() && ts == section && tk == key && !hasLineBreak(section) &&
         !hasLineBreak(key) && section.find(']') == std::string::npos &&
         section.front() != '[' && key.find('=') == std::string::npos &&
         key.front() != '[' && key.front() != ';' && key.front() != '#';
}

// to_chars without a precision gives the shortest text that reads back as the same double,
// whatever the locale: 0.1 is written as "0.1".
std::string formatReal(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

// ---- JSON form of a map ----

std::optional<std::string> mapToJson(const ValueMap& map) {
  nlohmann::json obj = nlohmann::json::object();
  for (const auto& [k, v] : map) {
    if (const double* d = std::get_if<double>(&v)) {
      // JSON has no form for infinity or NaN; the library would write null, which mapFromJson
      // refuses along with the whole map.
      if (!std::isfinite(*d)) return std::nullopt;
      obj[k] = *d;
    } else {
      obj[k] = std::get<std::string>(v);
    }
  }
  try {
    // ASCII-only output keeps the text on one line whatever the strings hold.
    return obj.dump(-1, ' ', true, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;  // a key or string that is not valid UTF-8
  }
}

// All or nothing: one value that is neither a finite number nor a string refuses the whole text.
// Integers are accepted and become doubles.
std::optional<ValueMap> mapFromJson(const std::string& text) {
  if (text.size() > kMaxRead) return std::nullopt;
  // A flat object: anything nested is refused at its first level.
  const auto j = plat::readJson(text, 1).value;
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  ValueMap out;
  // The JSON object is ordered like the map, so every key goes in at the end.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const auto& v = it.value();
    if (v.is_number()) {
      const double d = v.get<double>();
      if (!std::isfinite(d)) return std::nullopt;
      out.emplace_hint(out.end(), it.key(), d);
    } else if (v.is_string()) {
      out.emplace_hint(out.end(), it.key(), v.get<std::string>());
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// ---- Files ----

namespace {

// readFileStatus uses EISDIR for anything that is not a regular file, so the system's own text for
// that code would be misleading here.
std::string reasonOf(int err) {
  switch (err) {
    case EISDIR: return "it is not a regular file";
    case EFBIG: return "it is too large";
    default: return std::strerror(err);
  }
}

}  // namespace

// Throws when the folder cannot be made or the path is not a folder. No reporter can be set yet,
// so the finding about other users' access is kept in openToOthers_ until setReporter.
Files::Files(fs::path dataDir) : dir_(std::move(dataDir)) {
  std::error_code ec;
  if (!fs::exists(dir_, ec)) {
    if (const int err = makePrivateDir(dir_))
      throw std::system_error(err, std::generic_category(),
                              "cannot create data directory " + dir_.string());
  }
  if (!fs::is_directory(dir_, ec))
    throw std::system_error(ENOTDIR, std::generic_category(),
                            "data directory is not a directory: " + dir_.string());
  // Made owner-only by us; a folder others may write in lets them plant or swap files.
  openToOthers_ = openToOthers(dir_);
  removeStaleTemps(dir_);
}

// Call this before the first load or save: report() marks a message as said even when there is no
// reporter to hear it.
void Files::setReporter(std::function<void(const std::string&)> reporter) {
  reporter_ = std::move(reporter);
  if (openToOthers_)
    report(saidOpen_, "The folder " + plat::quoted(dir_.string(), 160) +
                          " where your progress is kept can be changed by other users of this "
                          "computer. To keep it safe, let only yourself write in it (chmod 700).");
}

Files::~Files() {
  // Tries failed writes one last time too, and comes before the close, which gives up the lock.
  flush(true);
  if (lockFd_ >= 0) ::close(lockFd_);
}

// False only when the lock is found held through another open descriptor. When the lock file
// cannot be opened, or flock fails for another reason, the answer is true, so the game is not kept
// from starting on a file system without locks.
bool Files::lockDir() {
  if (lockFd_ >= 0) return true;
  const fs::path path = dir_ / kLockFile;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // A lock file that exists but may not be written can still be locked, because flock needs no
  // write access.
  if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return true;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return !held;
  }
  lockFd_ = fd;
  return true;
}

bool Files::isPlainName(const std::string& name) {
  if (name.empty() || name == ".") return false;
  // The length 3 is needed to get the NUL into the set; without it the string would end before
  // that character.
  if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return false;
  // Refuses two dots anywhere, so a name such as "a..b" is turned down as well.
  if (name.find("..") != std::string::npos) return false;
  // The installation key and the lock are not game data: nothing may read, replace or delete
  // them by name.
  if (name == kKeyFile || name == kLockFile) return false;
  return true;
}

std::optional<fs::path> Files::resolve(const std::string& name) const {
  if (!isPlainName(name)) return std::nullopt;
  return dir_ / name;
}

bool Files::atomicWrite(const fs::path& path, const std::string& data, int* err) const {
  const int e = replaceFile(path, data);
  if (err) *err = e;
  return e == 0;
}

// Returns the key, read once and then kept in key_, or null with the cause in state. Loading
// passes create = false, so a load never makes or replaces a key; saving passes true. The loop
// repeats only when another process creates the file between our read and our create.
const Files::Key* Files::key(bool create, KeyState* state) const {
  if (state) *state = KeyState::Ok;
  if (key_) return &*key_;
  const fs::path path = dir_ / kKeyFile;
  auto makeKey = [](Key& k) { return RAND_bytes(k.data(), static_cast<int>(k.size())) == 1; };
  for (int attempt = 0; attempt < 3; ++attempt) {
    // A file over 1024 bytes comes back as EFBIG and is treated below like any other key of the
    // wrong size.
    const ReadResult r = readFileStatus(path, 1024);
    if (r.data && r.data->size() == std::tuple_size_v<Key>) {
      Key k{};
      std::memcpy(k.data(), r.data->data(), k.size());
      key_ = k;
      return &*key_;
    }
    if (r.data || r.err == EFBIG) {
      // A key of the wrong size cannot have signed anything: replace it.
      if (state) *state = KeyState::Damaged;
      if (!create) return nullptr;
      Key k{};
      if (!makeKey(k)) return nullptr;
      if (!atomicWrite(path, std::string(reinterpret_cast<const char*>(k.data()), k.size())))
        return nullptr;
      if (state) *state = KeyState::Ok;
      key_ = k;
      return &*key_;
    }
    if (r.err != ENOENT) {
      // There is a key we cannot read (permissions, I/O, a folder in its place): making a new
      // one would orphan every file it signed.
      if (state) *state = KeyState::Unreadable;
      // Kept for keyReason(), which turns it into the text shown to the player.
      keyErr_ = r.err;
      return nullptr;
    }
    if (state) *state = KeyState::Missing;
    if (!create) return nullptr;
    Key k{};
    if (!makeKey(k)) return nullptr;
    // Never replaces: when another process made the key first, theirs wins and we read it on
    // the next pass, so two processes never end up with different keys.
    const std::string bytes(reinterpret_cast<const char*>(k.data()), k.size());
    const int err = Folder(dir_).create(kKeyFile, bytes);
    if (err == 0) {
      if (state) *state = KeyState::Ok;
      key_ = k;
      return &*key_;
    }
    if (err != EEXIST) return nullptr;
  }
  // Reached when, three times in a row, the file was missing at the read and present at the
  // create.
  return nullptr;
}

// Each flag lets its message through once in the life of this object, so a failure repeated at
// every save does not repeat the message.
void Files::report(bool& said, const std::string& text) const {
  if (said) return;
  said = true;
  if (reporter_) reporter_(text);
}

std::string Files::keyReason() const {
  const std::string key = std::string("its key file \"") + kKeyFile + "\" ";
  if (keyErr_ == EISDIR) return key + "is not a regular file";
  return key + "cannot be read: " + std::strerror(keyErr_ ? keyErr_ : EIO);
}

// From here on saveMap and remove refuse the name and loads answer Unreadable. loadMapStatus gets
// here only after finding no unwritten map, so dropping the cache entry loses no progress.
void Files::unreadable(const std::string& name, const std::string& reason) const {
  blocked_.insert(name);
  cache_.erase(name);
  report(saidUnreadable_, "The saved game in the folder " + plat::quoted(dir_.string(), 160) +
                              " cannot be read (" + reason +
                              "). It is kept as it is and nothing is saved over it; progress made "
                              "now will not be kept.");
}

bool Files::saveMap(const std::string& name, const ValueMap& map) {
  if (!resolve(name) || blocked_.count(name)) return false;
  // Converted before the cache is touched: a map that has no JSON form leaves the earlier entry as
  // it was.
  auto json = mapToJson(map);
  if (!json) return false;
  Entry& e = cache_[name];
  e.map = map;
  e.json = std::move(*json);
  e.dirty = true;
  // A new save earns a new try, even from a flush that skips failed entries.
  e.failed = false;
  // With write-behind, true means the map was accepted, not that it is on disk; a write error
  // shows up at the flush.
  if (writeBehind_) return true;
  return writeEntry(name, e);
}

// Signs and writes one entry. On failure the entry stays dirty, so loads still return its map and
// a later flush can try again.
bool Files::writeEntry(const std::string& name, Entry& e) {
  const fs::path path = dir_ / name;
  int err = 0;
  bool ok = false;
  KeyState ks = KeyState::Ok;
  if (const Key* k = key(true, &ks)) {
    // The signature covers the header and the JSON with both their newlines, the same bytes
    // loadMapStatus takes as signedPart. Changing one side alone makes every new file load as
    // Damaged.
    std::string body = std::string(kHeader) + "\n" + e.json + "\n";
    std::array<unsigned char, 32> tag{};
    if (mac(*k, body, tag)) {
      body += toHex(tag.data(), tag.size());
      body += '\n';
      ok = atomicWrite(path, body, &err);
    } else {
      err = EIO;
    }
  } else {
    err = ks == KeyState::Unreadable ? EACCES : (errno ? errno : EIO);
  }
  if (!ok) {
    e.failed = true;
    const std::string why =
        ks == KeyState::Unreadable ? keyReason() : reasonOf(err ? err : EIO);
    report(saidUnsaved_, "Progress cannot be saved in the folder " +
                             plat::quoted(dir_.string(), 160) + " (" + why +
                             "). You can keep playing, but progress made now will not be kept.");
    return false;
  }
  e.dirty = false;
  e.failed = false;
  struct stat st {};
  // Remembers which file now holds the map, so the next load can answer from memory. If stat
  // fails, onDisk is empty and that load reads the file instead.
  if (::stat(path.c_str(), &st) == 0)
    e.onDisk = FileId{st.st_dev, st.st_ino, st.st_size, nsOf(st.st_mtim), nsOf(st.st_ctim)};
  else
    e.onDisk.reset();
  return true;
}

bool Files::flush(bool retryFailed) {
  bool ok = true;
  // writeEntry stands before ok, so one failure does not stop the remaining entries from being
  // written. Failed entries skipped when retryFailed is false do not affect the result.
  for (auto& [name, e] : cache_)
    if (e.dirty && (retryFailed || !e.failed)) ok = writeEntry(name, e) && ok;
  return ok;
}

bool Files::flush(const std::string& name) {
  auto it = cache_.find(name);
  // Nothing waiting counts as success, also for a name that was never saved; only a blocked name
  // gives false. Unlike flush(false), this tries a failed entry again.
  if (it == cache_.end() || !it->second.dirty) return !blocked_.count(name);
  return writeEntry(name, it->second);
}

bool Files::pendingWrites() const {
  for (const auto& [name, e] : cache_)
    if (e.dirty) return true;
  return false;
}

// Sorts the outcome for the caller: Missing means there is no file, Damaged that its content
// cannot be accepted, and Unreadable that the name is refused or something exists that could not
// be read. Only the last kind of failure blocks the name, so a damaged file may be saved over.
MapLoad Files::loadMapStatus(const std::string& name) const {
  MapLoad out;
  const auto path = resolve(name);
  if (!path) {
    out.status = LoadStatus::Unreadable;
    return out;
  }
  if (blocked_.count(name)) {
    out.status = LoadStatus::Unreadable;
    return out;
  }
  if (auto it = cache_.find(name); it != cache_.end()) {
    Entry& e = it->second;
    // A map not yet written is newer than whatever the file holds, so the file is not looked at.
    if (e.dirty) {
      out.status = LoadStatus::Loaded;
      out.map = e.map;
      return out;
    }
    // Clean: the map is the file's as long as the file is the one we read or wrote.
    struct stat st {};
    if (e.onDisk && ::stat(path->c_str(), &st) == 0 &&
        *e.onDisk == FileId{st.st_dev, st.st_ino, st.st_size, nsOf(st.st_mtim), nsOf(st.st_ctim)}) {
      out.status = LoadStatus::Loaded;
      out.map = e.map;
      return out;
    }
    cache_.erase(it);
  }

  const ReadResult r = readFileStatus(*path);
  if (!r.data) {
    if (r.err == ENOENT) {
      out.status = LoadStatus::Missing;
    } else if (r.err == EFBIG) {
      out.status = LoadStatus::Damaged;  // no file of ours comes near that size
    } else {
      unreadable(name, reasonOf(r.err));
      out.status = LoadStatus::Unreadable;
    }
    return out;
  }
  // Set ahead of the checks, so that each early return below reports damage unless it says
  // otherwise.
  out.status = LoadStatus::Damaged;
  const std::string_view all(*r.data);
  const auto headerEnd = all.find('\n');
  if (headerEnd == std::string_view::npos || all.substr(0, headerEnd) != kHeader) return out;
  // The JSON must be one line, which mapToJson ensures by escaping line breaks. For an empty map
  // the header's newline is at 18, "{}" at 19 and 20, and jsonEnd is 21: 22 signed bytes, then a
  // trailer of 65.
  const auto jsonEnd = all.find('\n', headerEnd + 1);
  if (jsonEnd == std::string_view::npos) return out;
  const std::string_view signedPart = all.substr(0, jsonEnd + 1);
  const std::string_view trailer = all.substr(jsonEnd + 1);
  if (trailer.size() != kMacHex + 1 || trailer.back() != '\n') return out;
  const auto given = fromHex(trailer.substr(0, kMacHex));
  if (!given) return out;
  KeyState ks = KeyState::Ok;
  const Key* k = key(false, &ks);
  if (!k) {
    if (ks == KeyState::Unreadable) {
      unreadable(name, keyReason());
      out.status = LoadStatus::Unreadable;
    }
    return out;  // a missing or damaged key signed nothing we can check
  }
  std::array<unsigned char, 32> expected{};
  if (!mac(*k, signedPart, expected)) return out;
  // Compares in a time that does not depend on where the bytes differ. It comes before parsing, so
  // only text signed with this key reaches mapFromJson.
  if (CRYPTO_memcmp(expected.data(), given->data(), expected.size()) != 0) return out;
  auto map = mapFromJson(std::string(all.substr(headerEnd + 1, jsonEnd - headerEnd - 1)));
  if (!map) return out;
  Entry& e = cache_[name];
  e.map = *map;
  // A clean entry is not written, so it needs no JSON; saveMap fills it in before marking the
  // entry dirty.
  e.json.clear();
  e.dirty = false;
  e.failed = false;
  // Taken from the descriptor that was read, not from a new stat: if the file was replaced in the
  // meantime, the next load sees the difference and reads again.
  e.onDisk = FileId{r.st.st_dev, r.st.st_ino, r.st.st_size, nsOf(r.st.st_mtim), nsOf(r.st.st_ctim)};
  out.status = LoadStatus::Loaded;
  out.map = std::move(*map);
  return out;
}

std::optional<ValueMap> Files::loadMap(const std::string& name) const {
  MapLoad r = loadMapStatus(name);
  if (r.status != LoadStatus::Loaded) return std::nullopt;
  return std::move(r.map);
}

// A map saved but not yet written already exists for the caller, and so does a blocked name, whose
// file is there but cannot be read.
bool Files::exists(const std::string& name) const {
  const auto path = resolve(name);
  if (!path) return false;
  if (blocked_.count(name)) return true;
  if (auto it = cache_.find(name); it != cache_.end() && it->second.dirty) return true;
  struct stat st {};
  return ::stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Files::remove(const std::string& name) {
  const auto path = resolve(name);
  if (!path) return false;
  // What could not be read is never removed either.
  if (blocked_.count(name)) return false;
  bool pending = false;
  if (auto it = cache_.find(name); it != cache_.end()) {
    pending = it->second.dirty;
    // Dropped before the unlink, so a later flush cannot bring the removed file back.
    cache_.erase(it);
  }
  // unlink, not a recursive remove: a name only ever stands for a file.
  if (::unlink(path->c_str()) == 0) return true;
  return pending && errno == ENOENT;  // a map saved but not yet written is gone as well
}

bool Files::appendText(const std::string& name, const std::string& text) {
  const auto path = resolve(name);
  if (!path) return false;
  return appendFile(*path, text) == 0;
}

// A refused name, a missing file and a failed read all give nullopt; the caller cannot tell them
// apart.
std::optional<std::string> Files::readText(const std::string& name) const {
  const auto path = resolve(name);
  if (!path) return std::nullopt;
  return readFile(*path);
}

bool Files::writeText(const std::string& name, const std::string& text) {
  const auto path = resolve(name);
  if (!path) return false;
  return atomicWrite(*path, text);
}

double Files::iniReadReal(const std::string& file, const std::string& section,
                          const std::string& key, double fallback) const {
  const auto path = resolve(file);
  if (!path) return fallback;
  const auto text = readFile(*path);
  if (!text) return fallback;
  const auto v = iniLookup(*text, section, key);
  // The empty test also protects the look at the first character below.
  if (!v || v->empty()) return fallback;
  double d = 0;
  const char* b = v->data();
  const char* e = b + v->size();
  if (*b == '+') ++b;  // from_chars takes no leading '+'
  const auto r = std::from_chars(b, e, d);
  // The whole value must be a number: "12abc" stops before the end and gives the fallback, not 12.
  if (r.ec != std::errc() || r.ptr != e || !std::isfinite(d)) return fallback;
  return d;
}

std::string Files::iniReadString(const std::string& file, const std::string& section,
                                 const std::string& key, const std::string& fallback) const {
  const auto path = resolve(file);
  if (!path) return fallback;
  const auto text = readFile(*path);
  if (!text) return fallback;
  // The fallback stands in only for a missing key; a key with an empty value gives an empty
  // string, unlike in iniReadReal.
  return iniLookup(*text, section, key).value_or(fallback);
}

bool Files::iniKeyExists(const std::string& file, const std::string& section,
                         const std::string& key) const {
  const auto path = resolve(file);
  if (!path) return false;
  const auto text = readFile(*path);
  return text && iniLookup(*text, section, key).has_value();
}

bool Files::iniWriteReal(const std::string& file, const std::string& section,
                         const std::string& key, double value) {
  // iniReadReal would answer its fallback for such a value, so it is refused at the write.
  if (!std::isfinite(value)) return false;
  return iniWrite(file, section, key, formatReal(value));
}

bool Files::iniWriteString(const std::string& file, const std::string& section,
                           const std::string& key, const std::string& value) {
  if (hasLineBreak(value)) return false;
  // Quoted, so that blanks at either end survive the trimming of the reader.
  return iniWrite(file, section, key, "\"" + value + "\"");
}

// Edits the file line by line, so comments and other sections stay. An existing key is replaced in
// place; a new one goes after the last key of its section. Adding y to section a in "[a]", "x=1",
// "; note", "[b]" moves insertAt from 1 to 2, and the entry lands between "x=1" and the note.
bool Files::iniWrite(const std::string& file, const std::string& section, const std::string& key,
                     const std::string& rawValue) {
  const auto path = resolve(file);
  if (!path || !validIniNames(section, key)) return false;
  std::string text;
  const ReadResult existing = readFileStatus(*path);
  if (existing.data) {
    text = std::move(*existing.data);
  } else if (existing.err != ENOENT) {
    // Unreadable: never replace what we could not read.
    settingsUnsaved(file, existing.err);
    return false;
  }
  auto lines = splitLines(text);
  const std::string entry = key + "=" + rawValue;
  bool inSection = false;
  std::optional<std::size_t> insertAt;
  bool done = false;
  for (std::size_t i = 0; i < lines.size() && !done; ++i) {
    if (auto s = sectionOf(lines[i])) {
      if (inSection) break;  // the section ended without the key
      inSection = (*s == section);
      if (inSection) insertAt = i + 1;
      continue;
    }
    if (!inSection) continue;
    if (auto kv = keyOf(lines[i])) {
      if (kv->key == key) {
        lines[i] = entry;
        done = true;
      } else {
        insertAt = i + 1;
      }
    }
  }
  if (!done) {
    if (insertAt) {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*insertAt), entry);
    } else {
      // Puts an empty line before a new section, except at the start of a file or after a line
      // that is already empty.
      if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
      lines.push_back("[" + section + "]");
      lines.push_back(entry);
    }
  }
  std::string out;
  // Ends each line with a plain newline, so a file with Windows line endings is converted by its
  // first write.
  for (const auto& l : lines) out += l + "\n";
  int err = 0;
  if (atomicWrite(*path, out, &err)) return true;
  settingsUnsaved(file, err);
  return false;
}

// The flag is shared by all settings files, so only the first one that fails is named to the
// player.
void Files::settingsUnsaved(const std::string& file, int err) const {
  report(saidSettings_, "Your settings cannot be saved in " + plat::quoted(file, 60) +
                            " in the folder " + plat::quoted(dir_.string(), 160) + " (" +
                            reasonOf(err ? err : EIO) + "). Changes to them will not be kept.");
}

fs::path defaultDataDir() {
  // Only an absolute path counts; a relative or empty value is ignored and the home folder is
  // used.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
    return fs::path(xdg) / "tumblecrest";
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    // Without HOME the user database is asked, and without an answer there the data goes under the
    // current folder.
    if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
  }
  if (home && *home) return fs::path(home) / ".local" / "share" / "tumblecrest";
  return fs::current_path() / "tumblecrest-data";
}

}  // namespace plat::files
