// The small shared helpers, the outfit lookups and presets, and the drawing of a character.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/helpers.h"
#include "fixture.h"
#include "profile/outfits.h"

using plat::gfx::DrawCall;

namespace {

// The second argument is the bound: cClamp caps the value from above, so 5 with 3 gives 3, while
// fClamp raises it from below, so 2 with 3 gives 3.
TEST(Clamps, OneSided) {
  EXPECT_EQ(cClamp(5, 3), 3);
  EXPECT_EQ(cClamp(2, 3), 2);
  EXPECT_EQ(fClamp(2, 3), 3);
  EXPECT_EQ(fClamp(5, 3), 5);
}

TEST(Helpers, OrdinalsAndWrap) {
  EXPECT_EQ(giveMeThatPlace(1), "1st");
  EXPECT_EQ(giveMeThatPlace(12), "12th");
  EXPECT_EQ(giveMeThatPlace(13), "13th");
  EXPECT_EQ(giveMeThatPlace(21), "21st");
  EXPECT_EQ(giveMeThatPlace(111), "111st");
  EXPECT_EQ(giveMeThatPlace(22), "22nd");
  EXPECT_EQ(giveMeThatPlace(4), "4th");
  // The value is followed by the upper and the lower bound. With a last argument of 1 a value that
  // reaches a bound already wraps to the opposite one, so 10 becomes 0 and 0 becomes 10. With 0
  // the bound itself is kept, and a value has to pass it, as -1 does, to wrap.
  EXPECT_EQ(scr_overflow_wrap(10, 10, 0, 1), 0);
  EXPECT_EQ(scr_overflow_wrap(10, 10, 0, 0), 10);
  EXPECT_EQ(scr_overflow_wrap(-1, 10, 0, 0), 10);
  EXPECT_EQ(scr_overflow_wrap(0, 10, 0, 1), 10);
  EXPECT_EQ(scr_overflow_wrap(5, 10, 0, 1), 5);
}

class HelpersTest : public WorldTest {};

TEST_F(HelpersTest, PrintOnlyInDebugModeEachValueFollowedByABlank) {
  print("word", 1, 2.5);
  EXPECT_EQ(printed.str(), "");
  rt().debugMode = true;
  print("word", 1, 2.5);
  // The stream accumulates, so the exact match also proves that the call made before debug mode
  // wrote nothing. The blank after 2.5 belongs to the expected format.
  EXPECT_EQ(printed.str(), "word 1 2.5 \n");
}

TEST_F(HelpersTest, FormatChangesOnlyTheColourWithoutAHorizontalAlignment) {
  format(3, 1, 0x123456, 7);
  EXPECT_EQ(gfx().colour(), 0x123456u);
  EXPECT_EQ(gfx().halign(), plat::gfx::HAlign::Right);
  EXPECT_EQ(gfx().valign(), plat::gfx::VAlign::Top);
  EXPECT_EQ(gfx().font(), 7);
  // A horizontal value of 0 makes the helper skip its other settings: the vertical value 3 and the
  // font 9 passed here are ignored, and Right, Top and font 7 survive from the call before.
  format(0, 3, 0x00FF00, 9);
  EXPECT_EQ(gfx().colour(), 0x00FF00u);
  EXPECT_EQ(gfx().halign(), plat::gfx::HAlign::Right);
  EXPECT_EQ(gfx().valign(), plat::gfx::VAlign::Top);
  EXPECT_EQ(gfx().font(), 7);
  format(2, 42, 0, 3);  // any other vertical value is the middle
  EXPECT_EQ(gfx().halign(), plat::gfx::HAlign::Center);
  EXPECT_EQ(gfx().valign(), plat::gfx::VAlign::Middle);
  EXPECT_EQ(gfx().font(), 3);
}

TEST_F(HelpersTest, HitTestsAreStrictInRoomAndScreenSpace) {
  setView(1000);  // room = gui + (0, 1000)
  // One point in the middle, four exactly on an edge and one just beyond the left edge. The edge
  // points count as outside.
  struct Case {
    double gx, gy;
    int inside;
  } cases[] = {{150, 150, 1}, {100, 150, 0}, {200, 150, 0}, {150, 100, 0}, {150, 200, 0}, {99, 150, 0}};
  for (const auto& c : cases) {
    input().move(0, c.gx, c.gy);
    input().beginFrame();
    EXPECT_EQ(scr_is_between_window(100, 100, 200, 200), c.inside) << c.gx << "," << c.gy;
    // The same pointer seen in the room: the view starts at 1000, so a screen y of 150 is a room y
    // of 1150, and the rectangle has to be shifted by 1000 to match.
    EXPECT_EQ(scr_is_between(100, 1100, 200, 1200), c.inside) << c.gx << "," << c.gy;
    EXPECT_EQ(scr_is_between(100, 100, 200, 200), 0) << "room test reads the room position";
  }
  input().move(0, 150, 150);
  input().beginFrame();
  // The corners are not sorted by the helper: no x is both above 200 and below 100, so a rectangle
  // given right to left contains nothing, even with the pointer at 150.
  EXPECT_EQ(scr_is_between_window(200, 100, 100, 200), 0) << "left not below right";
}

TEST_F(HelpersTest, OutsideRoom) {
  EXPECT_EQ(scr_outside_room(50, 50, 10), 0);
  // The third argument is a margin inward from the room's edges: with 10, an x of 5 already counts
  // as outside although it lies within the room.
  EXPECT_EQ(scr_outside_room(5, 50, 10), 1);
  EXPECT_EQ(scr_outside_room(W() - 5, 50, 10), 1);
  EXPECT_EQ(scr_outside_room(50, H() - 5, 10), 1);
}

// The outline helper: eight copies in the outline colour around the text's place, each with the
// caller's scales and angle, and the text colour left for the caller's own text on top.
TEST_F(HelpersTest, TextOutlineDrawsEightNeighboursThenLeavesTheTextColour) {
  gfx().setRecording(true);
  gfx().clearCalls();
  // This colour matches neither the outline nor the text colour passed below, so the colour checks
  // can pass only if the helper sets both itself.
  gfx().setColour(0x0000FF);
  draw_text_outline_ext(300, 400, "BEST", 0x111111, 0xEEEEEE, 3, 500, 1.5, 0.5, 10);
  std::vector<std::pair<double, double>> offsets;
  for (const DrawCall& c : gfx().calls()) {
    ASSERT_EQ(c.kind, DrawCall::Kind::Text);
    EXPECT_EQ(c.text, "BEST");
    EXPECT_EQ(c.colour, 0x111111u);
    EXPECT_EQ(c.xscale, 1.5);
    EXPECT_EQ(c.yscale, 0.5);
    EXPECT_EQ(c.angle, 10);
    offsets.emplace_back(c.x - 300, c.y - 400);
  }
  // Sorting by x and then y makes the comparison independent of the order in which the copies are
  // drawn. A missing, repeated or centred copy would still fail it. The offsets stay at 3 px
  // despite the scales and the angle.
  std::sort(offsets.begin(), offsets.end());
  const std::vector<std::pair<double, double>> around = {{-3, -3}, {-3, 0}, {-3, 3}, {0, -3},
                                                         {0, 3},   {3, -3}, {3, 0},  {3, 3}};
  EXPECT_EQ(offsets, around);
  EXPECT_EQ(gfx().colour(), 0xEEEEEEu);
}

// The debug print of a random real: one message in debug mode, a number from 0 up to 50.
TEST_F(HelpersTest, PrintRandomWritesOneRealBelowFiftyInDebugMode) {
  printRandom();
  EXPECT_EQ(printed.str(), "");
  rt().debugMode = true;
  for (int i = 0; i < 200; ++i) {
    // Emptied on each pass so that the line read back holds just one number; std::stod stops at
    // whatever follows it.
    printed.str("");
    printRandom();
    const std::string line = printed.str();
    ASSERT_EQ(line.back(), '\n');
    const double v = std::stod(line);
    EXPECT_GE(v, 0) << line;
    EXPECT_LT(v, 50) << line;
  }
}

class OutfitTest : public WorldTest {};

TEST_F(OutfitTest, LookupsNamePicturesAndMissWithMinusOne) {
  EXPECT_EQ(scr_return_clothing(0), assets().sprite("spr_clothes_0"));
  EXPECT_EQ(scr_return_clothing(16), assets().sprite("spr_clothes_16"));
  EXPECT_EQ(scr_return_mask(7), assets().sprite("spr_mask_7"));
  EXPECT_EQ(scr_return_belt(20), assets().sprite("spr_belt_20"));
  // The values next to the valid range on either side: clothing runs from 0 to 16, masks from 0 to
  // 7 and belts from 0 to 20.
  for (int bad : {-1, 17, 40}) EXPECT_EQ(scr_return_clothing(bad), -1) << bad;
  for (int bad : {-1, 8}) EXPECT_EQ(scr_return_mask(bad), -1) << bad;
  for (int bad : {-1, 21}) EXPECT_EQ(scr_return_belt(bad), -1) << bad;
  for (int i = 0; i < kClothingCount; ++i) EXPECT_GE(scr_return_clothing(i), 0) << i;
  for (int i = 0; i < kMaskCount; ++i) EXPECT_GE(scr_return_mask(i), 0) << i;
  for (int i = 0; i < kBeltCount; ++i) EXPECT_GE(scr_return_belt(i), 0) << i;
}

TEST_F(OutfitTest, RandomOutfitWrapsByTwelves) {
  // Both steps throw on a mismatch, at() for a missing key and std::get for a value not stored as
  // a double, so a change of key or type fails the test.
  auto num = [](const plat::files::ValueMap& m, const char* k) { return std::get<double>(m.at(k)); };
  struct Case {
    // Twelves are taken off until the index falls below 12: 25 gives 1. A negative index such as
    // -5 is reported back unchanged as StartingIndex but takes preset 0.
    int index, starting, preset;
  } cases[] = {{12, 0, 0}, {23, 11, 11}, {25, 1, 1}, {-5, -5, 0}, {3, 3, 3}};
  for (const auto& c : cases) {
    const auto m = scr_return_random_outfit(c.index);
    const auto& p = kOutfitPresets[static_cast<std::size_t>(c.preset)];
    EXPECT_EQ(num(m, "StartingIndex"), c.starting) << c.index;
    EXPECT_EQ(num(m, "Clothing"), p.clothing) << c.index;
    EXPECT_EQ(num(m, "Mask"), p.mask) << c.index;
    EXPECT_EQ(num(m, "Belt"), p.belt) << c.index;
  }
  // The loop above compares with the preset table itself, so an edited table would still pass
  // there; these two literals pin entries of it.
  EXPECT_EQ(num(scr_return_random_outfit(7), "Belt"), 19);
  EXPECT_EQ(num(scr_return_random_outfit(1), "Mask"), 4);
  for (int i = 0; i < 50; ++i) {
    // Unlike -5, an index of -1 asks for a random preset, and the chosen index from 0 to 11 is
    // reported back.
    const double s = num(scr_return_random_outfit(-1), "StartingIndex");
    EXPECT_GE(s, 0);
    EXPECT_LE(s, 11);
  }
}

// Keeps the order of drawing, so an index into the result is the layer, counted from the back.
std::vector<DrawCall> spritesDrawn(const plat::gfx::Renderer& g) {
  std::vector<DrawCall> out;
  for (const auto& c : g.calls())
    if (c.kind == DrawCall::Kind::Sprite) out.push_back(c);
  return out;
}

TEST_F(OutfitTest, CharacterLayersAndAnchors) {
  const int body = assets().sprite("spr_character");
  const auto* info = assets().spriteInfo(body);
  const double ox = info->xorig, oy = info->yorig, h = info->height;
  // The two scales differ so that a swapped axis shows up in the positions.
  const double x = 300, y = 400, sx = 0.5, sy = 0.25;
  gfx().clearCalls();
  scr_draw_character(x, y, sx, sy, 3, 0.8, 5, 9, 123, 456);
  auto calls = spritesDrawn(gfx());
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].sprite, body);
  EXPECT_EQ(calls[1].sprite, assets().sprite("spr_belt_9"));
  EXPECT_EQ(calls[2].sprite, assets().sprite("spr_clothes_5"));
  EXPECT_EQ(calls[3].sprite, assets().sprite("spr_mask_3"));
  // The body stands at its origin. The belt hangs from the left edge of the body's box, 59 picture
  // pixels below its top, the clothes from the box's bottom, and the mask 70 below the origin.
  // These distances scale with sy: at 0.25 the mask sits 17.5 px lower, at 417.5.
  const double ex[4] = {x, x - ox * sx, x, x};
  const double ey[4] = {y, y - oy * sy + 59 * sy, y - oy * sy + h * sy, y + 70 * sy};
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(calls[i].x, ex[i]) << i;
    EXPECT_DOUBLE_EQ(calls[i].y, ey[i]) << i;
    EXPECT_EQ(calls[i].xscale, sx);
    EXPECT_EQ(calls[i].yscale, sy);
    EXPECT_EQ(calls[i].angle, 0);
    EXPECT_DOUBLE_EQ(calls[i].alpha, 0.8);
    EXPECT_EQ(calls[i].colour, plat::gfx::c_white);
  }
  // The two trailing values change nothing.
  gfx().clearCalls();
  scr_draw_character(x, y, sx, sy, 3, 0.8, 5, 9);
  auto again = spritesDrawn(gfx());
  ASSERT_EQ(again.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(again[i].y, calls[i].y);
}

TEST_F(OutfitTest, MissingItemsFallBackAndNoMaskDrawsNone) {
  gfx().clearCalls();
  // Clothing 40 and belt -1 are both misses and get the standard pictures, whereas mask -1 adds no
  // layer, which leaves three calls.
  scr_draw_character(0, 0, 1, 1, -1, 1, 40, -1);
  auto calls = spritesDrawn(gfx());
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1].sprite, assets().sprite("spr_belt_basic_red"));
  EXPECT_EQ(calls[2].sprite, assets().sprite("spr_clothes_standard"));
}

TEST_F(OutfitTest, FaceKeepsItsPlaceAsTheCharacterTurns) {
  const double x = 500, y = 600;
  for (double angle : {0.0, 90.0, -30.0}) {
    for (double s : {1.0, 0.5}) {
      gfx().clearCalls();
      scr_draw_character_face(x, y, 7, s, s, angle, 0.5);
      auto calls = spritesDrawn(gfx());
      ASSERT_EQ(calls.size(), 1u);
      // The face sits on a circle round the character's place, 58 degrees clockwise of its angle.
      // At scale 1 and angle 0 that is 75 px away, about 40 right and 64 down; at scale 0.5 the
      // distance is 38. The sine is subtracted below because y grows downward while angles turn
      // counterclockwise.
      const double a = (angle - 58) * std::numbers::pi / 180, d = 75 + 74 * (s - 1);
      EXPECT_EQ(calls[0].sprite, assets().sprite("spr_face"));
      EXPECT_EQ(calls[0].frame, 7);
      EXPECT_NEAR(calls[0].x, x + d * std::cos(a), 1e-9) << angle;
      EXPECT_NEAR(calls[0].y, y - d * std::sin(a), 1e-9) << angle;
      EXPECT_DOUBLE_EQ(calls[0].xscale, 0.22 * s);
      EXPECT_DOUBLE_EQ(calls[0].angle, angle);
      EXPECT_DOUBLE_EQ(calls[0].alpha, 0.5);
    }
  }
}

TEST_F(OutfitTest, FaceFramesCoverTheBodyAnimations) {
  const auto* sk = assets().skeletonInfo(assets().skeleton("spr_character"));
  ASSERT_NE(sk, nullptr);
  const int faceFrames = assets().spriteInfo(assets().sprite("spr_face"))->frames;
  // The playback reaches frame 100 of "animation" and "animation2" and 51 of "animation3".
  struct Need {
    const char* name;
    int lastFrame;
  } needs[] = {{"animation", 102}, {"animation2", 100}, {"animation3", 51}};
  for (const auto& n : needs) {
    const auto* anim = sk->animation(n.name);
    ASSERT_NE(anim, nullptr) << n.name;
    // Strictly greater, because lastFrame is an index: reaching 51 takes at least 52 entries.
    EXPECT_GT(static_cast<int>(anim->frames.size()), n.lastFrame) << n.name;
    // Each entry is itself a frame number, which has to exist in the face picture as well.
    for (int f : anim->frames) EXPECT_LT(f, faceFrames) << n.name;
  }
}

}  // namespace

namespace {

// Where the face lands on the body, as fractions of the body picture's drawn box: the same
// at every scale when the caller passes s / the standard scale, as the body's layers are.
struct FaceOnBody {
  double left, top, width, height;
};
// Takes origin times scale off each position to get the drawn top left corners, then divides by
// the body's drawn size. This holds for unrotated pictures with positive scales.
FaceOnBody faceOnBody(const plat::assets::Registry& reg, const DrawCall& body, const DrawCall& face) {
  const auto* b = reg.spriteInfo(body.sprite);
  const auto* f = reg.spriteInfo(face.sprite);
  const double bl = body.x - b->xorig * body.xscale, bt = body.y - b->yorig * body.yscale;
  const double bw = b->width * body.xscale, bh = b->height * body.yscale;
  return {(face.x - f->xorig * face.xscale - bl) / bw, (face.y - f->yorig * face.yscale - bt) / bh,
          f->width * face.xscale / bw, f->height * face.yscale / bh};
}

}  // namespace

TEST_F(OutfitTest, FaceFollowsTheFiguresScale) {
  auto drawAt = [&](double s) {
    gfx().clearCalls();
    scr_draw_character(400, 700, s, s, -1, 1, 0, 0);
    scr_draw_character_face(400, 700, 0, s / global.setCharacterScale, s / global.setCharacterScale, 0, 1);
    auto calls = spritesDrawn(gfx());
    // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void. Mask -1
    // leaves three body layers, so the face is the fourth and last call.
    EXPECT_EQ(calls.size(), 4u);
    return faceOnBody(assets(), calls.front(), calls.back());
  };
  const FaceOnBody standard = drawAt(global.setCharacterScale);
  // On the head: the upper half of the body, across its middle.
  EXPECT_GT(standard.top, 0.1);
  EXPECT_LT(standard.top + standard.height, 0.5);
  EXPECT_NEAR(standard.left + standard.width / 2, 0.5, 0.05);
  for (double s : {0.15, 0.3, 0.6, 1.0}) {
    const FaceOnBody at = drawAt(s);
    // The place gets a looser tolerance than the width because the face's distance, 75 + 74 * (k -
    // 1) for a relative scale k, equals 74 * k + 1: one pixel of it does not scale and weighs more
    // on a small figure. In the width the scale cancels out.
    EXPECT_NEAR(at.left, standard.left, 0.015) << s;
    EXPECT_NEAR(at.top, standard.top, 0.015) << s;
    EXPECT_NEAR(at.width, standard.width, 1e-9) << s;
  }
}
