/*
 * Reads, replaces, appends to and copies small files through POSIX descriptors and
 * std::filesystem. Both writing paths first make sure the parent folder exists, then send their
 * bytes through writeAll(). Failures come back as false or nullopt, with no exception thrown for a
 * failed system call.
 */
#include "platform/services/data_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace plat::services::datadir {

namespace fs = std::filesystem;

namespace {

// write() may take only part of the text, so the loop resumes at the first unwritten byte; a call
// interrupted by a signal is retried.
bool writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool ensureDir(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return true;
  // create_directories() returns false also when the folder already exists, for example when
  // another process has just made it, so the second check decides.
  if (!fs::create_directories(dir, ec) && !fs::is_directory(dir, ec)) return false;
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  return true;
}

// An empty file gives an empty string; nullopt means it could not be opened.
std::optional<std::string> read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes beside the target, for example player.json.tmp for player.json, so the rename stays
// within one folder. Readers see the old text or the new one, not a half-written file.
bool writeAtomic(const fs::path& file, const std::string& text) {
  if (!ensureDir(file.parent_path())) return false;
  fs::path tmp = file;
  tmp += ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The data must reach the disk before the rename, or a crash could leave the new name on
  // incomplete contents.
  bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
  // close() comes first in the expression so that the descriptor is released even after a failed
  // write.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(tmp.c_str(), file.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

// Adds to the file in place, without a temporary copy; a failure midway can leave part of the text
// at the end.
bool append(const fs::path& file, const std::string& text) {
  if (!ensureDir(file.parent_path())) return false;
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = writeAll(fd, text);
  return (::close(fd) == 0) && ok;
}

bool copyRegular(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (!fs::is_regular_file(from, ec)) return false;
  auto text = read(from);
  return text && writeAtomic(to, *text);
}

}  // namespace plat::services::datadir
