// Pictures decoded ahead on worker threads: what the renderer takes is what it would have
// decoded itself, at the level asked for, once per picture, whatever the budget.
#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/gfx/decoder.h"

using namespace plat::gfx;
using gfxtest::AssetDir;

namespace {

// spr_half: 2 frames of 3 x 2 (an odd width, so halving the strip whole would mix them), frame 0 translucent red, frame 1 opaque blue; spr_lost names a
// file that is not there.
void addPictures(AssetDir& a) {
  Image half(6, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 6; ++x) half.at(x, y) = x < 3 ? Rgba{255, 0, 0, 128} : Rgba{0, 0, 255, 255};
  savePng(a.path("sprites/spr_half.png"), half);
  a.write("manifest/sprites_more.json", R"({
    "spr_half": {"file": "sprites/spr_half.png", "width": 3, "height": 2, "frames": 2},
    "spr_lost": {"file": "sprites/spr_lost.png", "width": 4, "height": 4, "frames": 1}
  })");
  a.registry.loadDir(a.path("manifest"));
}

// Decoded row by row straight to a level, a strip has the pixels of a whole decode halved
// after: odd frame sizes, a file narrower and shorter than the manifest says, every level.
TEST(PictureDecoder, RowByRowDecodingMatchesTheWholeDecodeHalved) {
  AssetDir a;
  Image pic(37, 21);
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x)
      pic.at(x, y) = Rgba{static_cast<std::uint8_t>(x * 7 + y * 3), static_cast<std::uint8_t>(x * y),
                          static_cast<std::uint8_t>(255 - x * 5), static_cast<std::uint8_t>((x * 13 + y * 29) % 256)};
  const std::string file = a.path("sprites/odd.png");
  ASSERT_TRUE(savePng(file, pic));
  // 3 frames of 13 x 23: the file lacks two columns and two rows.
  constexpr int kW = 13, kH = 23, kFrames = 3;
  Image whole;
  ASSERT_TRUE(loadPng(file, whole));
  for (auto& p : whole.pixels) premultiply(p);
  whole = stripForManifest(std::move(whole), kW, kH, kFrames);
  for (int halvings = 0; halvings <= kMaxHalvings; ++halvings) {
    Image rows;
    ASSERT_TRUE(loadPngHalved(file, kW, kH, kFrames, halvings, rows)) << halvings;
    const Image expected = halvedStrip(whole, kW, kH, kFrames, halvings);
    ASSERT_EQ(rows.width, expected.width) << halvings;
    ASSERT_EQ(rows.height, expected.height) << halvings;
    EXPECT_TRUE(rows.pixels == expected.pixels) << "halvings " << halvings;
  }
  Image none;
  EXPECT_FALSE(loadPngHalved(a.path("sprites/none.png"), kW, kH, kFrames, 2, none));
  a.write("sprites/bad.png", "\x89PNG\r\n\x1a\n not a picture");
  EXPECT_FALSE(loadPngHalved(a.path("sprites/bad.png"), kW, kH, kFrames, 2, none));
}

// A strip whose frames repeat: which do is found on the full-size pixels, row by row, and only
// the frames no earlier one repeats are kept, at every level and through every way of decoding.
TEST(PictureDecoder, FramesThatRepeatAnEarlierOneAreFoundAndKeptOnce) {
  AssetDir a;
  // 8 frames of 5 x 9: A, B, A, C, B', D, A', C. C is A but for its last row, B' is B but for
  // one pixel, A' is A with other colours where it is clear; D is B on every row before its last.
  constexpr int kW = 5, kH = 9, kFrames = 8;
  auto pixel = [](char kind, int x, int y) {
    const bool clear = (x + y) % 3 == 0;
    Rgba p{static_cast<std::uint8_t>(kind == 'B' ? 200 : 40 + 20 * x), static_cast<std::uint8_t>(30 * y),
           static_cast<std::uint8_t>(kind == 'B' ? 10 : 90), static_cast<std::uint8_t>(clear ? 0 : 150 + y)};
    if (clear && kind == 'a') p.r = 255;  // unseen: premultiplied, it is A's clear pixel
    return p;
  };
  const std::string kinds = "ABACbDaC";
  Image strip(kW * kFrames, kH);
  for (int f = 0; f < kFrames; ++f)
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const char k = kinds[f];
        Rgba p = pixel(k == 'b' || k == 'D' ? 'B' : k == 'C' ? 'A' : k, x, y);
        if (k == 'C' && y == kH - 1) p = Rgba{1, 2, 3, 255};
        if (k == 'b' && x == 1 && y == 4) p.g ^= 64;
        if (k == 'D' && y == kH - 1) p.b ^= 64;
        strip.at(f * kW + x, y) = p;
      }
  const std::string file = a.path("sprites/repeats.png");
  ASSERT_TRUE(savePng(file, strip));
  const FrameRepeats want{0, 1, 0, 3, 4, 5, 0, 3};
  FrameRepeats found;
  ASSERT_TRUE(findRepeatedFrames(file, kW, kH, kFrames, found));
  EXPECT_EQ(found, want);
  EXPECT_EQ(distinctFrames(want, kFrames), (std::vector<int>{0, 1, 3, 4, 5}));
  EXPECT_EQ(keptPlaces(want, kFrames), (std::vector<int>{0, 1, 0, 2, 3, 4, 0, 2}));
  Image whole;
  ASSERT_TRUE(loadPngHalved(file, kW, kH, kFrames, 0, whole));
  for (int halvings = 0; halvings <= kMaxHalvings; ++halvings) {
    const int lw = halvedSide(kW, halvings);
    const Image all = halvedStrip(whole, kW, kH, kFrames, halvings);
    FrameRepeats repeats;
    Image kept;
    ASSERT_TRUE(loadPngHalved(file, kW, kH, kFrames, halvings, kept, &repeats)) << halvings;
    EXPECT_EQ(repeats, want) << halvings;
    ASSERT_EQ(kept.width, lw * 5) << halvings;
    ASSERT_EQ(kept.height, all.height) << halvings;
    const std::vector<int> keptFrames{0, 1, 3, 4, 5};
    for (int k = 0; k < 5; ++k)
      EXPECT_TRUE(kept.crop(k * lw, 0, lw, kept.height).pixels ==
                  all.crop(keptFrames[k] * lw, 0, lw, all.height).pixels)
          << "kept frame " << k << " at halvings " << halvings;
    // Row by row, every frame comes through and the repeats are known at the end.
    FrameRepeats rowRepeats;
    int rows = 0;
    ASSERT_TRUE(decodePngRowsHalved(file, kW, kH, kFrames, halvings, [&](const Rgba*) { ++rows; }, &rowRepeats));
    EXPECT_EQ(rows, all.height);
    EXPECT_EQ(rowRepeats, want) << halvings;
  }
  // Decoded ahead, a picture comes with its repeats and its kept frames alone.
  a.write("manifest/sprites_repeats.json",
          R"({"spr_repeats": {"file": "sprites/repeats.png", "width": 5, "height": 9, "frames": 8}})");
  a.registry.loadDir(a.path("manifest"));
  PictureDecoder d(a.registry, {a.registry.sprite("spr_repeats")}, 1, 1);
  auto got = d.take(a.registry.sprite("spr_repeats"));
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->repeats, want);
  EXPECT_EQ(got->strip.width, halvedSide(kW, 1) * 5);
  FrameRepeats none;
  EXPECT_FALSE(findRepeatedFrames(a.path("sprites/none.png"), kW, kH, kFrames, none));
  EXPECT_TRUE(none.empty());
}

TEST(PictureDecoder, HandsEachListedPictureOutOnceAtItsLevel) {
  AssetDir a;
  addPictures(a);
  const auto& reg = a.registry;
  const int half = reg.sprite("spr_half"), lost = reg.sprite("spr_lost"), split = reg.sprite("spr_split");
  PictureDecoder d(reg, {half, lost, split}, 2, 1);
  auto got = d.take(half);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->halvings, 1);
  // Each frame halved on its own: 2 x 1 a frame, premultiplied, no blue in the red frame.
  ASSERT_EQ(got->strip.width, 4);
  ASSERT_EQ(got->strip.height, 1);
  EXPECT_EQ(got->strip.at(1, 0), (Rgba{128, 0, 0, 128}));
  EXPECT_EQ(got->strip.at(2, 0), (Rgba{0, 0, 255, 255}));
  EXPECT_FALSE(d.take(half).has_value()) << "taken once";
  EXPECT_FALSE(d.take(reg.sprite("spr_dot")).has_value()) << "not on the list";
  auto missing = d.take(lost);
  ASSERT_TRUE(missing.has_value());
  EXPECT_TRUE(missing->strip.empty());
  EXPECT_EQ(d.waiting(), 1);
  EXPECT_EQ(d.take(split)->strip.width, 40);  // 2 frames of 20
  EXPECT_EQ(d.waiting(), 0);
}

TEST(PictureDecoder, ATightBudgetStillHandsOutEveryPictureAndStopsCleanly) {
  AssetDir a;
  const auto& reg = a.registry;
  const std::vector<int> list{reg.sprite("spr_big"), reg.sprite("spr_split"), reg.sprite("spr_dot")};
  {
    // One byte: a worker decodes one picture and waits until it is taken. Taken last first,
    // the pictures no worker has started are decoded by the caller.
    PictureDecoder d(reg, list, 1, 0, 1);
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      auto got = d.take(*it);
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(got->strip.width, reg.spriteInfo(*it)->width * reg.spriteInfo(*it)->frames);
    }
    EXPECT_EQ(d.waiting(), 0);
  }
  // Let go with pictures waiting and a worker held back by the budget: it stops.
  PictureDecoder d(reg, list, 2, 0, 1);
  EXPECT_TRUE(d.take(list[0]).has_value());
}

}  // namespace
