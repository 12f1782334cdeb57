/*
 * Holds the window size, display size and frame rate that the game reads, and hands web addresses
 * to the desktop's opener. Sizes and rates outside their range are dropped and the old values
 * stay. The frame loop's tick() does two jobs: it feeds the measured rate and collects opener
 * processes that have exited.
 */
#include "platform/device/device.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cmath>

extern char** environ;

namespace plat::device {

Device::~Device() { reapChildren(); }

void Device::setWindowSize(int w, int h) {
  if (w > 0 && h > 0) {
    windowW_ = w;
    windowH_ = h;
  }
}

bool Device::resizeWindow(int w, int h) {
  if (w <= 0 || h <= 0 || w > displayW_ || h > displayH_) return false;
  if (!resizer_) {
    setWindowSize(w, h);
    return true;
  }
  const auto got = resizer_(w, h);
  if (!got) return false;
  setWindowSize(got->first, got->second);
  return true;
}

void Device::setFixedFps(std::optional<double> f) {
  if (f && !(*f > 0 && std::isfinite(*f))) return;
  fixedFps_ = f;
}

void Device::setDisplaySize(int w, int h) {
  if (w > 0 && h > 0) {
    displayW_ = w;
    displayH_ = h;
  }
}

void Device::setNominalFps(double f) {
  if (f > 0 && std::isfinite(f)) {
    // A measured rate is kept: fps_ follows only while it equals the old nominal rate and no
    // frames are being counted.
    if (fps_ == nominalFps_ && measureFrames_ == 0) fps_ = f;
    nominalFps_ = f;
  }
}

void Device::tick(double seconds) {
  reapChildren();
  // Written as a negated comparison so that NaN is rejected too.
  if (!measuring_ || !(seconds >= 0) || !std::isfinite(seconds)) return;
  measureTime_ += seconds;
  ++measureFrames_;
  if (measureTime_ >= 1.0) {
    // Divides by the real time summed, not by one second: three ticks of 0.4 s give 3 / 1.2 = 2.5.
    fps_ = measureFrames_ / measureTime_;
    measureTime_ = 0;
    measureFrames_ = 0;
  }
}

bool Device::acceptableUrl(const std::string& url) {
  std::string lower;
  for (char c : url.substr(0, 8))
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::size_t hostStart;
  if (lower.rfind("https://", 0) == 0) hostStart = 8;
  else if (lower.rfind("http://", 0) == 0) hostStart = 7;
  else return false;
  if (url.size() > 8192) return false;
  // Unsigned, so bytes from 0x80 up pass; as negative chars they would count as control
  // characters.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  // A host must follow: not empty, and not starting with a path, query or port.
  if (hostStart >= url.size()) return false;
  const char first = url[hostStart];
  return first != '/' && first != '?' && first != '#' && first != ':' && first != '@';
}

bool Device::openUrl(const std::string& url) {
  if (!acceptableUrl(url)) return false;
  if (urlMode_ == UrlMode::Record) {
    opened_.push_back(url);
    return true;
  }
  std::string prog = "xdg-open";
  std::string arg = url;
  char* argv[] = {prog.data(), arg.data(), nullptr};
  pid_t pid = 0;
  // A failed start returns before the address is recorded.
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  children_.push_back(pid);
  opened_.push_back(url);
  return true;
}

void Device::reapChildren() {
  // The opener exits on its own; collect it so that no zombie stays behind.
  children_.erase(std::remove_if(children_.begin(), children_.end(),
                                 [](pid_t p) {
                                   int status = 0;
                                   // WNOHANG gives 0 while the opener still runs, which keeps it
                                   // listed for the next tick.
                                   const pid_t r = ::waitpid(p, &status, WNOHANG);
                                   return r == p || r < 0;
                                 }),
                  children_.end());
}

}  // namespace plat::device
