/*
 * Forks a child to run a function or a program and brings its output back through a pipe. The
 * parent closes its own write end before reading, or the end of the data would never come, and it
 * reads everything before waiting, since a child blocked on a full pipe would never exit.
 */
#include "support/as_player.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace support {
namespace {

constexpr uid_t kPlayer = 65534;

std::string readAll(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

// A write to a pipe may take only part of the text, so it goes on from the first byte not yet
// taken.
void writeAll(int fd, const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

bool mustDropPrivileges() { return ::geteuid() == 0; }

void giveToPlayer(const std::filesystem::path& dir) {
  if (!mustDropPrivileges()) return;
  std::error_code ec;
  (void)::chown(dir.c_str(), kPlayer, kPlayer);
  // Links are changed themselves, not what they point to, so nothing outside the folder changes
  // owner.
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec))
    (void)::lchown(e.path().c_str(), kPlayer, kPlayer);
}

ChildResult runAsPlayer(const std::function<std::string()>& body) {
  ChildResult r;
  int fds[2];
  if (::pipe(fds) != 0) {
    r.why = "no pipe";
    return r;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    r.why = "no fork";
    return r;
  }
  if (pid == 0) {
    ::close(fds[0]);
    if (mustDropPrivileges()) {
      const gid_t groups[] = {kPlayer};
      // The user must change last: once root is given up, the groups can no longer be set.
      if (::setgroups(1, groups) != 0 || ::setgid(kPlayer) != 0 || ::setuid(kPlayer) != 0) {
        writeAll(fds[1], std::string("!cannot become user 65534: ") + std::strerror(errno));
        ::_exit(3);
      }
    }
    // The leading mark tells the body's text from a failure report: a body returning "!x" sends
    // "=!x" and still comes back as "!x".
    writeAll(fds[1], "=" + body());
    ::_exit(0);
  }
  ::close(fds[1]);
  const std::string got = readAll(fds[0]);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.exitCode = exitCodeOf(status);
  if (!got.empty() && got[0] == '!') {
    r.why = got.substr(1);
    return r;
  }
  r.ran = true;
  if (!got.empty()) r.out = got.substr(1);
  return r;
}

// No search path is used, so the first argument must be a path to the program. If it can't be
// started, ran is still true and the exit code is 127.
ChildResult runProgram(const std::vector<std::string>& argv) {
  ChildResult r;
  int fds[2];
  if (argv.empty() || ::pipe(fds) != 0) return r;
  const pid_t pid = ::fork();
  if (pid < 0) return r;
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::dup2(fds[1], 2);
    ::close(fds[0]);
    ::close(fds[1]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  r.out = readAll(fds[0]);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.ran = true;
  r.exitCode = exitCodeOf(status);
  return r;
}

}  // namespace support
