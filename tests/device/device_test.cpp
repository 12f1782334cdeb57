#include "platform/device/device.h"

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using plat::device::Device;

namespace {

TEST(DeviceUrl, OnlyHttpAddressesAreAccepted) {
  Device dev;  // records, opens nothing
  for (const char* ok : {"https://example.com", "http://example.com/path?q=1&r=2#top",
                         "HTTPS://Example.COM/", "https://example.com/?q=$(reboot);`id`|x"})
    EXPECT_TRUE(dev.openUrl(ok)) << ok;
  for (const char* bad :
       {"", "example.com", "ftp://example.com", "file:///etc/passwd", "javascript:alert(1)",
        "mailto:someone@example.com", "market://details?id=x", "https://", "https:///etc",
        "http://:80/", "https://example.com/a b", "https://example.com\n--help",
        "https://example.com\t", " https://example.com", "-https://example.com",
        "httpsx://example.com", "http:/example.com"})
    EXPECT_FALSE(dev.openUrl(bad)) << bad;
  EXPECT_EQ(dev.openedUrls(),
            (std::vector<std::string>{"https://example.com", "http://example.com/path?q=1&r=2#top",
                                      "HTTPS://Example.COM/",
                                      "https://example.com/?q=$(reboot);`id`|x"}));
}

// The opener gets the address as one argument with no shell in between: a stand-in
// "xdg-open" on PATH writes down exactly what it was given.
TEST(DeviceUrl, OpenModePassesTheAddressAsOneArgument) {
  std::string tmpl = (fs::temp_directory_path() / "tc-device-XXXXXX").string();
  ASSERT_TRUE(::mkdtemp(tmpl.data()));
  const fs::path dir = tmpl;
  const fs::path out = dir / "args";
  {
    std::ofstream s(dir / "xdg-open");
    s << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" << out.string() << ".part\"\nmv \""
      << out.string() << ".part\" \"" << out.string() << "\"\n";
  }
  fs::permissions(dir / "xdg-open", fs::perms::owner_all);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);

  const std::string url = "https://example.com/?a=1&b=$(touch " + (dir / "pwned").string() + ")";
  // The blank in the address above is refused; the same with %20 is a valid address.
  EXPECT_FALSE(Device(Device::UrlMode::Open).openUrl(url));
  const std::string safe = "https://example.com/?a=1;b=$(touch%20pwned)&c=`id`";
  {
    Device dev(Device::UrlMode::Open);
    ASSERT_TRUE(dev.openUrl(safe));
    for (int i = 0; i < 500 && !fs::exists(out); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      dev.tick(0.01);  // also collects the finished opener
    }
  }
  ::setenv("PATH", oldPath.c_str(), 1);
  std::ifstream f(out);
  std::stringstream got;
  got << f.rdbuf();
  EXPECT_EQ(got.str(), "1|" + safe + "|");
  EXPECT_FALSE(fs::exists(dir / "pwned"));
  EXPECT_FALSE(fs::exists("pwned"));
  fs::remove_all(dir);
}

TEST(DeviceFps, CountsFramesOverEachMeasuredSecond) {
  Device dev;
  EXPECT_EQ(dev.fps(), 60);  // nominal until a second has passed
  for (int i = 0; i < 29; ++i) dev.tick(1.0 / 30);
  EXPECT_EQ(dev.fps(), 60);
  dev.tick(1.0 / 30 + 1e-9);
  EXPECT_NEAR(dev.fps(), 30, 1e-6);
  for (int i = 0; i < 50; ++i) dev.tick(0.025);  // 1.25 s of 40 fps frames
  EXPECT_NEAR(dev.fps(), 40, 1e-6);
  dev.tick(-1);  // nonsense durations are ignored
  dev.tick(std::nan(""));
  EXPECT_NEAR(dev.fps(), 40, 1e-6);
}

TEST(DeviceFacts, SettableValues) {
  Device dev;
  EXPECT_EQ(dev.osType(), plat::device::OsType::Windows);
  dev.setOsType(plat::device::OsType::Android);
  EXPECT_EQ(dev.osType(), plat::device::OsType::Android);
  dev.setWindowSize(720, 1280);
  dev.setWindowSize(0, 100);  // a minimised window reports nothing useful
  EXPECT_EQ(dev.windowWidth(), 720);
  EXPECT_EQ(dev.windowHeight(), 1280);
  dev.setDisplaySize(1920, 1080);
  EXPECT_EQ(dev.displayWidth(), 1920);
  EXPECT_FALSE(dev.paused());
  dev.setPaused(true);
  EXPECT_TRUE(dev.paused());
}

TEST(DeviceFps, WithoutMeasuringTheRateStaysNominalAndATestMayFixIt) {
  Device dev;
  dev.setMeasuring(false);
  for (int i = 0; i < 100; ++i) dev.tick(0.1);  // a slow, busy machine
  EXPECT_EQ(dev.fps(), 60);
  dev.setFixedFps(30);
  EXPECT_EQ(dev.fps(), 30);
  dev.setFixedFps(0);  // nonsense is ignored
  dev.setFixedFps(std::nan(""));
  EXPECT_EQ(dev.fps(), 30);
  dev.setFixedFps(std::nullopt);
  EXPECT_EQ(dev.fps(), 60);
  // Measuring again counts from there.
  dev.setMeasuring(true);
  for (int i = 0; i < 45; ++i) dev.tick(1.0 / 40);
  EXPECT_NEAR(dev.fps(), 40, 1e-6);
}

TEST(DeviceWindow, ResizeKeepsToTheDisplayAndUsesTheResizerWhenThereIsOne) {
  Device dev;
  dev.setDisplaySize(1920, 1200);
  dev.setWindowSize(540, 960);
  struct Case {
    int w, h;
    bool ok;
  };
  for (const Case c : {Case{0, 500, false}, Case{500, -1, false}, Case{1921, 600, false},
                       Case{600, 1201, false}, Case{1920, 1200, true}, Case{1, 1, true}}) {
    dev.setWindowSize(540, 960);
    EXPECT_EQ(dev.resizeWindow(c.w, c.h), c.ok) << c.w << "x" << c.h;
    EXPECT_EQ(dev.windowWidth(), c.ok ? c.w : 540);
    EXPECT_EQ(dev.windowHeight(), c.ok ? c.h : 960);
  }
  // A real window may end up another size than asked (a window manager's limits); the size
  // it reached is what counts. A failed resize changes nothing.
  std::vector<std::pair<int, int>> asked;
  dev.setResizer([&](int w, int h) -> std::optional<std::pair<int, int>> {
    asked.push_back({w, h});
    if (w == 777) return std::nullopt;
    return std::make_pair(w, h - 20);
  });
  dev.setWindowSize(540, 960);
  EXPECT_TRUE(dev.resizeWindow(720, 1000));
  EXPECT_EQ(dev.windowHeight(), 980);
  EXPECT_FALSE(dev.resizeWindow(777, 1000));
  EXPECT_EQ(dev.windowWidth(), 720);
  EXPECT_FALSE(dev.resizeWindow(5000, 1000));  // refused before it reaches the window
  EXPECT_EQ(asked.size(), 2u);
}

}  // namespace
