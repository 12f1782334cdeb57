/*
 * Writes, appends to and removes files through an open folder descriptor, so the steps of one
 * operation act on the same directory even if its path is renamed meanwhile. replace() and
 * create() share writeTemp(), which produces a finished, flushed temporary; they differ in how it
 * gets its final name, by rename or by hard link. append() writes in place, after checks on the
 * opened file. Errors travel as errno values, 0 meaning success. The path helpers at the end open
 * a Folder for one call, or prepare and tidy a directory.
 */
#include "platform/files/safe_write.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>

namespace plat::files {
namespace fs = std::filesystem;

namespace {

std::atomic<unsigned> g_tempCounter{0};
// Room for the temporary's prefix and suffix within a file name's 255 bytes.
constexpr std::size_t kTempStem = 100;
// Names taken in advance by someone else are skipped; this many in a row is not chance.
constexpr int kTempTries = 64;

// write() may take only part of the data, so the loop drops what was taken and goes on. A failure
// partway leaves the earlier bytes in the file.
int writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// The *at calls ignore their folder descriptor for an absolute path and walk through "..", so this
// check is what confines a name to the folder.
bool plainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

Folder::Folder(const fs::path& path) : path_(path) {
  // A bare file name has an empty parent_path(), which stands for the current directory here.
  const fs::path p = path.empty() ? fs::path(".") : path;
  fd_ = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) err_ = errno;
}

Folder::Folder(const Folder& parent, const std::string& name, bool create)
    : path_(parent.path_ / name) {
  if (!parent.ok()) {
    err_ = parent.err_;
    return;
  }
  if (!plainName(name)) {
    err_ = EINVAL;
    return;
  }
  // The first pass may find nothing and make the folder; the second opens it. EEXIST from mkdirat
  // means someone else made it in between, and the second open still checks what it is. After such
  // a success err_ keeps the earlier ENOENT, so ok() decides, not error().
  for (int attempt = 0; attempt < 2; ++attempt) {
    fd_ = ::openat(parent.fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ >= 0) return;
    err_ = errno;
    // A link where the folder belongs reads as ELOOP (or ENOTDIR): it is not a folder.
    if (err_ == ELOOP) err_ = ENOTDIR;
    if (err_ != ENOENT || !create) return;
    if (::mkdirat(parent.fd_, name.c_str(), 0700) != 0 && errno != EEXIST) {
      err_ = errno;
      return;
    }
  }
}

Folder::~Folder() {
  if (fd_ >= 0) ::close(fd_);
}

Folder::Folder(Folder&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), err_(other.err_) {
  // Otherwise both destructors would close the same descriptor.
  other.fd_ = -1;
}

std::string Folder::writeTemp(const std::string& name, std::string_view data, Access access,
                              int& err) const {
  const std::string stem = "." + name.substr(0, kTempStem) + ".tmp." + std::to_string(::getpid()) + ".";
  const mode_t mode = access == Access::Owner ? 0600 : 0666;
  for (int attempt = 0; attempt < kTempTries; ++attempt) {
    // Unguessable, as mkstemp's are: names planted in advance cannot stop the write.
    std::uint64_t r = 0;
    if (::getrandom(&r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) r = 0;
    char suffix[40];
    // For "a.ini", pid 4711 and counter 3 the name is ".a.ini.tmp.4711.3" followed by 16 hex
    // digits. removeStaleTemps() parses this form, so the two must change together.
    std::snprintf(suffix, sizeof suffix, "%u%016llx", g_tempCounter++ & 0xffffu,
                  static_cast<unsigned long long>(r));
    const std::string tmp = stem + suffix;
    // O_EXCL: the name must be new, so a link or a file planted under it is never opened.
    const int fd =
        ::openat(fd_, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
      err = errno;
      if (err == EEXIST) continue;
      return {};
    }
    err = writeAll(fd, data);
    // The data must be on disk before the caller gives it its final name, or a crash could leave
    // that name on an incomplete file.
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
      ::unlinkat(fd_, tmp.c_str(), 0);
      return {};
    }
    return tmp;
  }
  // Every try met a taken name, so err still holds EEXIST.
  return {};
}

int Folder::replace(const std::string& name, std::string_view data, Access access) const {
  if (!ok()) return err_;
  if (!plainName(name)) return EINVAL;
  int err = 0;
  const std::string tmp = writeTemp(name, data, access, err);
  if (tmp.empty()) return err;
  if (::renameat(fd_, tmp.c_str(), fd_, name.c_str()) != 0) {
    err = errno;
    ::unlinkat(fd_, tmp.c_str(), 0);
    return err;
  }
  ::fsync(fd_);
  return 0;
}

int Folder::create(const std::string& name, std::string_view data, Access access) const {
  if (!ok()) return err_;
  if (!plainName(name)) return EINVAL;
  int err = 0;
  const std::string tmp = writeTemp(name, data, access, err);
  if (tmp.empty()) return err;
  // link() never replaces, and a link at the name counts as taken.
  const int rc = ::linkat(fd_, tmp.c_str(), fd_, name.c_str(), 0);
  // errno is saved before unlinkat can overwrite it. The temporary's name goes either way; after
  // success the file lives on under its new name.
  err = rc == 0 ? 0 : errno;
  ::unlinkat(fd_, tmp.c_str(), 0);
  if (rc == 0) ::fsync(fd_);
  return err;
}

int Folder::append(const std::string& name, std::string_view data) const {
  if (!ok()) return err_;
  if (!plainName(name)) return EINVAL;
  // Non-blocking, so a fifo planted under the name cannot hold the game up.
  const int fd = ::openat(fd_, name.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  // A fifo without a reader already fails here with ENXIO; one with a reader opens and is refused
  // by the S_ISREG check.
  if (fd < 0) return errno;
  struct stat st {};
  int err = ::fstat(fd, &st) != 0 ? errno : 0;
  // Another name for the same file could stand anywhere: writing to it would change that too.
  if (err == 0 && !S_ISREG(st.st_mode)) err = EISDIR;
  if (err == 0 && st.st_nlink > 1) err = EMLINK;
  if (err == 0) err = writeAll(fd, data);
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

bool Folder::taken(const std::string& name) const {
  struct stat st {};
  // A failure other than ENOENT counts as taken, while a folder that is not open gives false.
  return ok() && (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT);
}

int Folder::remove(const std::string& name) const {
  if (!ok()) return err_;
  if (!plainName(name)) return EINVAL;
  return ::unlinkat(fd_, name.c_str(), 0) == 0 ? 0 : errno;
}

int replaceFile(const fs::path& path, std::string_view data, Access access) {
  return Folder(path.parent_path()).replace(path.filename().string(), data, access);
}

int appendFile(const fs::path& path, std::string_view data) {
  return Folder(path.parent_path()).append(path.filename().string(), data);
}

int makePrivateDir(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return 0;
  // An error here is not looked at, because mkdir then fails for want of the parent and reports
  // it.
  if (dir.has_parent_path() && dir.parent_path() != dir) fs::create_directories(dir.parent_path(), ec);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  return fs::is_directory(dir, ec) ? 0 : ENOTDIR;
}

bool openToOthers(const fs::path& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return false;
  return st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

void removeStaleTemps(const fs::path& dir) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string n = entry.path().filename().string();
    if (n.empty() || n[0] != '.') continue;
    // The last ".tmp." is used, as the file's own name may contain one too:
    // ".x.tmp.y.tmp.4711.3ab" gives pid 4711.
    const auto t = n.rfind(".tmp.");
    if (t == std::string::npos) continue;
    const std::string rest = n.substr(t + 5);
    const auto dot = rest.find('.');
    if (dot == std::string::npos) continue;
    long pid = 0;
    const auto r = std::from_chars(rest.data(), rest.data() + dot, pid);
    if (r.ec != std::errc() || r.ptr != rest.data() + dot || pid <= 0) continue;
    // A temporary with our own pid is taken for one left by an earlier process with that number,
    // so this must not run while this process is writing in the folder. Only ESRCH proves a pid
    // gone; EPERM means it runs under another user, and its file stays.
    if (pid == ::getpid() || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH))
      ::unlink(entry.path().c_str());
  }
}

}  // namespace plat::files
