// Where the guide's end zones lie and where its blocks fall from.
#include <array>
#include <string>

#include "platform/gfx/renderer.h"
#include "platform/platform.h"
#include "tutorial/obj_character_tutorial.h"
#include "tutorial/tracks.h"
#include "world/blocks.h"
#include "world/world_common.h"

namespace tutorial {

namespace {

// Heights count upward from the anchor while y grows downward, so the bounds swap in endZone's
// test: part 2 accepts y from the anchor - 2500 to the anchor - 1020. The last number places the
// rays and takes no part in that test.
constexpr EndZone kZones[] = {
    {2, 1, 20, 185, 1020, 2500, 1031},
    {5, 2, 278, 530, 2013, 2700, 2003},
    {8, 3, 280, 500, 4184, 5500, 4116},
};

// A block of parts 3, 6 and 9: its distance from the right edge and its height.
struct HighDrop {
  double dx, height;
};
constexpr HighDrop kPart3[] = {{0, 2815}, {0, 3515}, {0, 4215}, {250, 5615}, {500, 6015}, {800, 6715}};
constexpr HighDrop kPart6[] = {{800, 4256},  {800, 4956},  {0, 7356},    {0, 8056},   {0, 8756},
                               {0, 9456},    {125, 10156}, {325, 10856}, {525, 11556}};
constexpr HighDrop kPart9[] = {{650, 6500}};

// Without a renderer the width is 0, and the drop places are worked out as if blocks had no width.
double pictureWidth(const char* name) {
  auto* g = world::gfx();
  return g ? g->spriteWidth(world::sprite(name)) : 0;
}

}  // namespace

const EndZone* endZone(int part) {
  for (const EndZone& z : kZones)
    if (z.part == part) return &z;
  return nullptr;
}

int blockDrops(int part, const obj_ctrl& c, BlockDrop* out, int capacity) {
  const double W = pictureWidth("spr_square_big"), w = pictureWidth("spr_square");
  // Half a big block in from the right edge: with W 200 in a room 1000 wide this is 900, and a dx
  // of 250 gives 650.
  const double A = anchor(), right = plat::rt().room.width - W / 2;
  int n = 0;
  // Counts past capacity without writing, so the result can exceed the number of entries filled;
  // dropBlocks limits it before reading the array.
  auto put = [&](BlockDrop d) {
    if (n < capacity) out[n] = d;
    ++n;
  };
  auto high = [&](const auto& table, double speed, int spawnTut) {
    for (const HighDrop& d : table) put({part, true, right - d.dx, A - d.height, speed, spawnTut});
  };
  switch (part) {
    case 0:
      // With W 200 and w 100 the three stand at x 450, 400 and 350, each 400 px higher than the
      // one before.
      put({0, true, 650 - W, c.camY - 3000, 20, 0});
      put({0, false, 650 - 1.5 * W + 0.5 * w, c.camY - 3400, 20, 0});
      put({0, false, 650 - 1.5 * W, c.camY - 3800, 20, 0});
      break;
    case 3: high(kPart3, 20, 0); break;
    case 6: high(kPart6, 40, 0); break;
    case 9: high(kPart9, 60, 1); break;
    default: break;
  }
  return n;
}

void dropBlocks(int part, const obj_ctrl& c) {
  // Twelve places cover the longest list, the nine blocks of part 6; a list grown past twelve
  // would lose its last entries.
  std::array<BlockDrop, 12> drops{};
  const int n = std::min(blockDrops(part, c, drops.data(), static_cast<int>(drops.size())),
                         static_cast<int>(drops.size()));
  const int big = world::sprite("spr_square_big"), small = world::sprite("spr_square");
  for (int i = 0; i < n; ++i) {
    const BlockDrop& d = drops[static_cast<std::size_t>(i)];
    obj_square* b = plat::rt().create<obj_square>(d.x, d.y, 5);
    b->sprite_index = d.big ? big : small;
    b->speedSet = d.speed;
    b->spawnTut = d.spawnTut;
  }
}

int speechPicture(int n) {
  if (n < 1 || n > 6) return -1;
  return world::sprite("spr_tutorial_text_" + std::to_string(n));
}

}  // namespace tutorial
