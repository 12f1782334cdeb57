#include "platform/engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/input/input.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

namespace {


struct TouchWatcher : plat::Instance {
  std::vector<std::uint64_t> pressedAt;
  void onUpdate() override {
    if (plat::sys().input->pressed(0)) pressedAt.push_back(plat::rt().frameCount());
  }
};

TEST(Engine, HeadlessRunsTheFramesAndInstallsEveryPart) {
  TempDir temp;
  const auto dir = temp.path;
  plat::EngineOptions o;
  o.headless = true;
  o.frames = 30;
  o.dataDir = dir;
  o.seed = 5;
  o.manualClock = true;
  {
    plat::Engine e(o);
    ASSERT_TRUE(e.ok()) << e.error();
    auto& s = plat::sys();
    for (const void* part : {static_cast<const void*>(s.files), static_cast<const void*>(s.clock),
                             static_cast<const void*>(s.input), static_cast<const void*>(s.gfx),
                             static_cast<const void*>(s.audio), static_cast<const void*>(s.physics),
                             static_cast<const void*>(s.http), static_cast<const void*>(s.messages),
                             static_cast<const void*>(s.gameService), static_cast<const void*>(s.ads),
                             static_cast<const void*>(s.analytics), static_cast<const void*>(s.notifications),
                             static_cast<const void*>(s.share)})
      EXPECT_NE(part, nullptr);
    EXPECT_NE(e.recorder(), nullptr);
    EXPECT_EQ(e.glRenderer(), nullptr);
    EXPECT_EQ(e.run(), 0);
    EXPECT_EQ(e.runtime().frameCount(), 30u);
  }
  // The engine leaves nothing installed behind it.
  EXPECT_EQ(plat::sys().files, nullptr);
}

TEST(Engine, ScriptedInputFileReachesInstances) {
  TempDir temp;
  const auto dir = temp.path;
  const auto script = dir / "input.txt";
  std::ofstream(script) << "# tap twice\n3 down 0 100 200\n4 up 0 100 200\n10 down 0 5 5\n10 up 0 5 5\n";
  plat::EngineOptions o;
  o.headless = true;
  o.frames = 15;
  o.dataDir = dir / "data";
  o.inputFile = script.string();
  plat::Engine e(o);
  ASSERT_TRUE(e.ok()) << e.error();
  auto* w = e.runtime().create<TouchWatcher>(0, 0);
  e.run();
  EXPECT_EQ(w->pressedAt, (std::vector<std::uint64_t>{3, 10}));
}

TEST(Engine, ReportsABadInputFile) {
  TempDir temp;
  const auto dir = temp.path;
  plat::EngineOptions o;
  o.headless = true;
  o.dataDir = dir;
  o.inputFile = (dir / "missing.txt").string();
  plat::Engine e(o);
  EXPECT_FALSE(e.ok());
  EXPECT_NE(e.error().find("missing.txt"), std::string::npos);
}

}  // namespace
