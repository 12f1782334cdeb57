// Long animation strips load whole; pictures past the size ceiling are refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/gfx/image.h"
#include "support/temp_dir.h"

namespace {

using plat::gfx::Image;

// All cases write the same strip.png, each save replacing the last. A loaded picture is checked at
// its bottom-right pixel, so a strip cut short in either direction would show.
TEST(ImageSize, LongStripsLoadAndOversizedPicturesDoNot) {
  TempDir dir;
  const struct {
    int w, h;
    bool loads;
  } cases[] = {
      {26780, 2, true},   // a strip of 103 frames 260 wide
      {65536, 1, true},
      {65537, 1, false},
  };
  for (const auto& k : cases) {
    Image img;
    img.width = k.w;
    img.height = k.h;
    img.pixels.assign(static_cast<std::size_t>(k.w) * k.h, plat::gfx::Rgba{10, 20, 30, 255});
    const std::string path = (dir.path / "strip.png").string();
    // Saving has to succeed even at 65537 wide, so that the refusal tested below comes from
    // loadPng.
    ASSERT_TRUE(plat::gfx::savePng(path, img)) << k.w;
    Image back;
    EXPECT_EQ(plat::gfx::loadPng(path, back), k.loads) << k.w;
    if (k.loads) {
      EXPECT_EQ(back.width, k.w);
      EXPECT_EQ(back.get(k.w - 1, k.h - 1), (plat::gfx::Rgba{10, 20, 30, 255}));
    }
  }
}

}  // namespace
