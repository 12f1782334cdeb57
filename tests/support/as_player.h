#pragma once
// Runs a piece of a test in a child process as an ordinary player would: when the tests run as
// root (who reads every file whatever its mode) the child first becomes the unprivileged user
// 65534, so that file modes mean what they say.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace support {

struct ChildResult {
  bool ran = false;     // false: the child could not drop its privileges (see why)
  int exitCode = -1;    // the child's exit status; -1 when it died by a signal
  std::string out;      // what the body returned
  std::string why;
};

// True when file modes do not bind this process (root), so tests must run as another user.
bool mustDropPrivileges();
// Hands dir and everything in it to the user the child will run as (nothing to do when not root).
void giveToPlayer(const std::filesystem::path& dir);
// Runs body in a child (as user 65534 when this process is root) and returns what it returned.
ChildResult runAsPlayer(const std::function<std::string()>& body);
// Runs a program with its arguments (no shell), waits, and returns its exit code and what it
// wrote to stderr and stdout.
ChildResult runProgram(const std::vector<std::string>& argv);

}  // namespace support
