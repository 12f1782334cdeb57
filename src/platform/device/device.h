#pragma once
// Facts about the device the game runs on, set by the binary (or a test), and opening a web
// page in the user's browser.
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace plat::device {

enum class OsType { Windows, Android, iOS };

class Device {
 public:
  // Record: openUrl() only remembers the addresses (tests, headless runs). Open: it starts
  // the desktop's opener ("xdg-open") for them.
  enum class UrlMode { Record, Open };

  explicit Device(UrlMode mode = UrlMode::Record) : urlMode_(mode) {}
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // The platform the game behaves as; a desktop build is the Windows-like default.
  OsType osType() const { return os_; }
  void setOsType(OsType os) { os_ = os; }

  int windowWidth() const { return windowW_; }
  int windowHeight() const { return windowH_; }
  // Records the size the window has (the engine reports it; a test may set it).
  void setWindowSize(int w, int h);
  // Asks for a window of w x h. With a resizer (the engine's, for a real window) the window
  // is resized and the size it then has is recorded; without one (headless) the size is
  // recorded as asked. Sizes that are not positive, or larger than the display, are refused
  // (false) and change nothing.
  bool resizeWindow(int w, int h);
  // Carries out a resize and returns the size reached (nullopt when it failed).
  using Resizer = std::function<std::optional<std::pair<int, int>>(int w, int h)>;
  void setResizer(Resizer r) { resizer_ = std::move(r); }
  int displayWidth() const { return displayW_; }
  int displayHeight() const { return displayH_; }
  void setDisplaySize(int w, int h);

  // The operating system has sent the app to the background.
  bool paused() const { return paused_; }
  void setPaused(bool p) { paused_ = p; }

  // The frame loop reports each frame's duration; fps() is the count of frames over the last
  // whole second measured, and the nominal rate until a second has been measured.
  // Without measuring (headless runs) ticks count nothing and fps() stays the nominal rate,
  // so how busy the machine is never reaches the game. A fixed rate (tests) overrides both.
  void tick(double seconds);
  double fps() const { return fixedFps_ ? *fixedFps_ : fps_; }
  void setNominalFps(double f);
  void setMeasuring(bool m) { measuring_ = m; }
  bool measuring() const { return measuring_; }
  // nullopt goes back to the measured (or nominal) rate; a rate that is not positive and
  // finite is ignored.
  void setFixedFps(std::optional<double> f);

  // Only http:// and https:// addresses with a host and no blanks or control characters are
  // accepted; the address is passed as one argument, never through a shell. True when the
  // address was accepted (and, in Open mode, the opener started).
  bool openUrl(const std::string& url);
  static bool acceptableUrl(const std::string& url);
  const std::vector<std::string>& openedUrls() const { return opened_; }
  UrlMode urlMode() const { return urlMode_; }
  void setUrlMode(UrlMode m) { urlMode_ = m; }

 private:
  void reapChildren();

  UrlMode urlMode_;
  OsType os_ = OsType::Windows;
  int windowW_ = 1080, windowH_ = 1920;
  int displayW_ = 1080, displayH_ = 1920;
  bool paused_ = false;
  double fps_ = 60, nominalFps_ = 60;
  bool measuring_ = true;
  std::optional<double> fixedFps_;
  Resizer resizer_;
  double measureTime_ = 0;
  int measureFrames_ = 0;
  std::vector<std::string> opened_;
  std::vector<pid_t> children_;
};

}  // namespace plat::device
