#pragma once
// Facts about the device the game runs on, set by the binary (or a test), and opening a web
// page in the user's browser.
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
  void setWindowSize(int w, int h);
  int displayWidth() const { return displayW_; }
  int displayHeight() const { return displayH_; }
  void setDisplaySize(int w, int h);

  // The operating system has sent the app to the background.
  bool paused() const { return paused_; }
  void setPaused(bool p) { paused_ = p; }

  // The frame loop reports each frame's duration; fps() is the count of frames over the last
  // whole second measured, and the nominal rate until a second has been measured.
  void tick(double seconds);
  double fps() const { return fps_; }
  void setNominalFps(double f);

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
  double measureTime_ = 0;
  int measureFrames_ = 0;
  std::vector<std::string> opened_;
  std::vector<pid_t> children_;
};

}  // namespace plat::device
