/*
 * Compares the pixels read back from the screen with what the renderer recorded for the same
 * frame. spriteShows() takes the last recorded draw of a picture, carries sample pixels of its
 * file through the same scale, turn and view, and counts how many have the expected colour; the
 * region checks reduce a rectangle to a mean colour or a spread of greys. Recorded calls and
 * screen image must come from one frame, which shootAndCheck() ensures by recording a single step
 * and reading the screen straight after it.
 */
#include "support/picture_checks.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <sstream>

#include "platform/assets/registry.h"
#include "platform/engine.h"
#include "platform/gfx/gl_renderer.h"

namespace support {

namespace {

using plat::gfx::DrawCall;
using plat::gfx::Image;
using plat::gfx::Rgba;

// Built pictures, decoded once per test binary.
const Image* strip(const plat::assets::Registry& reg, const plat::assets::SpriteInfo& info) {
  // Map nodes do not move, so returned pointers stay good as more pictures are added. A picture
  // that fails to load is not stored and is tried again on the next call.
  static std::map<std::string, Image> cache;
  auto it = cache.find(info.name);
  if (it == cache.end()) {
    Image img;
    if (info.file.empty() || !plat::gfx::loadPng(reg.path(info.file), img)) return nullptr;
    it = cache.emplace(info.name, plat::gfx::stripForManifest(std::move(img), info.width, info.height,
                                                               info.frames))
             .first;
  }
  return &it->second;
}

// The largest difference of one channel, not the sum: (200, 100, 50) against (190, 130, 50) gives
// 30. Alpha is ignored.
int channelGap(Rgba a, Rgba b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// Screen pixels per screen-space unit.
double pixelsPerUnit(const plat::gfx::Renderer& r, const Image& screen) {
  // One factor from the widths serves both axes: a screen image 540 wide for 1080 units gives 0.5.
  return r.guiWidth() > 0 ? static_cast<double>(screen.width) / r.guiWidth() : 1;
}

std::string describe(Rgba c) {
  std::ostringstream s;
  // Without the casts the stream would write the channels as characters.
  s << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
  return s.str();
}

}  // namespace

::testing::AssertionResult spriteShows(const plat::gfx::Renderer& r, const Image& screen, const std::string& name,
                                       double minShare) {
  const plat::assets::Registry& reg = r.registry();
  const int index = reg.hasSprite(name) ? reg.sprite(name) : -1;
  const plat::assets::SpriteInfo* info = reg.spriteInfo(index);
  if (!info) return ::testing::AssertionFailure() << name << " is not in the manifest";
  // The last call that drew it, on the screen-space layer or in the room through the view.
  const DrawCall* call = nullptr;
  // There is no break, so a later draw replaces an earlier one: the topmost copy is the one
  // judged. Parts and stretched corners are not considered.
  for (const DrawCall& c : r.calls())
    if (c.kind == DrawCall::Kind::Sprite && c.sprite == index &&
        (c.target == plat::gfx::kGuiLayer || (c.target == plat::gfx::kApplicationSurface && c.pass != plat::gfx::Pass::Gui)))
      call = &c;
  if (!call) return ::testing::AssertionFailure() << name << " was not drawn this frame";
  // Room units to screen-space units.
  const plat::gfx::View& view = r.view();
  const bool inRoom = call->target != plat::gfx::kGuiLayer;
  // On the screen-space layer the factors are 1 and the offsets 0, so one formula below serves
  // both cases.
  const double ux = inRoom ? r.guiWidth() / view.w : 1, uy = inRoom ? r.guiHeight() / view.h : 1;
  const double ox = inRoom ? view.x : 0, oy = inRoom ? view.y : 0;
  // A fainter picture mixes with whatever lies behind it, so its own colours would not match.
  if (call->alpha < 0.98)
    return ::testing::AssertionFailure() << name << " was drawn at alpha " << call->alpha
                                         << ": its colours cannot be told on the screen";
  const Image* pixels = strip(reg, *info);
  if (!pixels) return ::testing::AssertionFailure() << name << ": its picture file does not load";

  const double k = pixelsPerUnit(r, screen);
  // Keeps the frame within the strip, and gives 0 when the manifest counts no frames.
  const int frame = std::clamp(call->frame, 0, std::max(0, info->frames - 1));
  // How many picture pixels fall on one screen pixel along the more reduced axis: at a total scale
  // of 0.25 it is 4, at 2 it is 0.5. The floor of 1e-6 avoids dividing by zero.
  const double footprint =
      1 / std::max(1e-6, std::min(std::abs(call->xscale) * ux, std::abs(call->yscale) * uy) * k);
  // Rounded up, so even an enlarged picture has its direct neighbours looked at.
  const int rad = static_cast<int>(std::ceil(footprint));
  // Negated because y grows downward while a positive angle turns counter-clockwise.
  const double a = -call->angle * std::numbers::pi / 180;
  const double ca = std::cos(a), sa = std::sin(a);
  // The call's colour holds red in its lowest byte, then green, then blue.
  const Rgba tint{static_cast<std::uint8_t>(call->colour & 0xFF), static_cast<std::uint8_t>((call->colour >> 8) & 0xFF),
                  static_cast<std::uint8_t>((call->colour >> 16) & 0xFF), 255};

  int checked = 0, matched = 0;
  // About 3 000 samples over the frame, however large it is.
  const int stride = std::max(1, static_cast<int>(std::sqrt(info->width * info->height / 3000.0)));
  // The stride grows with the picture: 600 by 500 gives 10, hence 60 by 50 samples. Starting at
  // half a stride keeps them off the frame's edge.
  for (int v = stride / 2; v < info->height; v += stride) {
    for (int u = stride / 2; u < info->width; u += stride) {
      const Rgba p = pixels->get(frame * info->width + u, v);
      if (p.a < 255) continue;
      // Only flat, opaque neighbourhoods: filtering at the drawn size leaves them as they are.
      bool flat = true;
      for (int dy = -rad; dy <= rad && flat; ++dy)
        for (int dx = -rad; dx <= rad && flat; ++dx) {
          // Beyond the frame lies another frame of the strip or nothing, so a neighbourhood that
          // crosses its edge is not flat.
          if (u + dx < 0 || v + dy < 0 || u + dx >= info->width || v + dy >= info->height) {
            flat = false;
            break;
          }
          const Rgba q = pixels->get(frame * info->width + u + dx, v + dy);
          flat = q.a == 255 && channelGap(p, q) <= 16;
        }
      if (!flat) continue;
      // The half pixel aims at the pixel's centre; the offset is taken from the origin, about
      // which the picture is scaled and turned.
      const double lx = (u + 0.5 - info->xorig) * call->xscale, ly = (v + 0.5 - info->yorig) * call->yscale;
      const double sx = (call->x + lx * ca - ly * sa - ox) * ux * k, sy = (call->y + lx * sa + ly * ca - oy) * uy * k;
      // Samples off the screen are not counted, so a picture partly outside is judged by the part
      // that shows.
      if (!screen.inside(static_cast<int>(sx), static_cast<int>(sy))) continue;
      // Tinting multiplies: 200 under a tint of 128 becomes 100, and a tint of 255 changes
      // nothing.
      const Rgba want{static_cast<std::uint8_t>(p.r * tint.r / 255), static_cast<std::uint8_t>(p.g * tint.g / 255),
                      static_cast<std::uint8_t>(p.b * tint.b / 255), 255};
      ++checked;
      if (channelGap(want, screen.get(static_cast<int>(sx), static_cast<int>(sy))) <= 40) ++matched;
    }
  }
  // Too few samples is a failure, not a pass, so a picture drawn wholly off the screen cannot
  // succeed for lack of evidence.
  if (checked < 8)
    return ::testing::AssertionFailure() << name << ": only " << checked
                                         << " flat opaque pixels on the screen to check";
  const double share = static_cast<double>(matched) / checked;
  if (share < minShare)
    return ::testing::AssertionFailure() << name << " at (" << call->x << ", " << call->y << "): " << matched << " of "
                                         << checked << " pixels show its colours, fewer than " << minShare * 100
                                         << " %";
  return ::testing::AssertionSuccess();
}

Rgba meanColour(const plat::gfx::Renderer& r, const Image& screen, double x, double y, double w, double h) {
  const double k = pixelsPerUnit(r, screen);
  // The rectangle is cut to the image, so one reaching past an edge is averaged over its visible
  // part.
  const int x0 = std::max(0, static_cast<int>(x * k)), y0 = std::max(0, static_cast<int>(y * k));
  const int x1 = std::min(screen.width, static_cast<int>((x + w) * k));
  const int y1 = std::min(screen.height, static_cast<int>((y + h) * k));
  double sr = 0, sg = 0, sb = 0;
  long n = 0;
  for (int py = y0; py < y1; ++py)
    for (int px = x0; px < x1; ++px) {
      const Rgba c = screen.at(px, py);
      sr += c.r;
      sg += c.g;
      sb += c.b;
      ++n;
    }
  // Nothing of the rectangle is on the screen; this return avoids dividing by zero.
  if (n == 0) return {};
  // Adding 0.5 before the cast rounds to the nearest level: 99.6 becomes 100.
  return {static_cast<std::uint8_t>(sr / n + 0.5), static_cast<std::uint8_t>(sg / n + 0.5),
          static_cast<std::uint8_t>(sb / n + 0.5), 255};
}

::testing::AssertionResult regionIs(const plat::gfx::Renderer& r, const Image& screen, double x, double y, double w,
                                    double h, Rgba expected, int tolerance) {
  const Rgba got = meanColour(r, screen, x, y, w, h);
  if (channelGap(got, expected) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the region (" << x << ", " << y << ", " << w << " x " << h << ") is "
                                       << describe(got) << ", not " << describe(expected);
}

::testing::AssertionResult regionHasDetail(const plat::gfx::Renderer& r, const Image& screen, double x, double y,
                                           double w, double h, double minSpread) {
  const double k = pixelsPerUnit(r, screen);
  const int x0 = std::max(0, static_cast<int>(x * k)), y0 = std::max(0, static_cast<int>(y * k));
  const int x1 = std::min(screen.width, static_cast<int>((x + w) * k));
  const int y1 = std::min(screen.height, static_cast<int>((y + h) * k));
  // Starts inside out, so a rectangle with no pixels on the screen has a spread of -255 and fails
  // for any minSpread from 0 up.
  int lo = 255, hi = 0;
  for (int py = y0; py < y1; ++py)
    for (int px = x0; px < x1; ++px) {
      const Rgba c = screen.at(px, py);
      const int grey = (c.r + c.g + c.b) / 3;
      lo = std::min(lo, grey);
      hi = std::max(hi, grey);
    }
  if (hi - lo >= minSpread) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the region (" << x << ", " << y << ", " << w << " x " << h
                                       << ") is flat: grey from " << lo << " to " << hi;
}

// The ASSERT macros return from this function alone: after a fatal failure the caller runs on,
// with its screen image not filled.
void shootAndCheck(plat::Engine& engine, const std::string& path, std::initializer_list<const char*> shown,
                   Image* screen) {
  auto* gl = dynamic_cast<plat::gfx::GlRenderer*>(&engine.gfx());
  ASSERT_NE(gl, nullptr) << "a picture test needs the real renderer";
  gl->setRecording(true);
  engine.step();
  Image img;
  ASSERT_TRUE(gl->readScreen(img));
  gl->setRecording(false);
  // EXPECT lets every picture be checked and the screenshot still be saved, which helps most when
  // one is wrong. The checks read the calls after recording has stopped, so they rely on those
  // being kept.
  for (const char* sprite : shown) EXPECT_TRUE(spriteShows(*gl, img, sprite)) << path;
  ASSERT_TRUE(gl->saveScreenshot(path)) << path;
  // Moved out last, since the checks above still need the image.
  if (screen) *screen = std::move(img);
}

}  // namespace support
