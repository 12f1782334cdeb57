/*
 * Turns menu gestures into touch 0 or key events on the engine's input, stepping a frame after
 * each event so that press, move and release fall in separate frames. A gesture gives up with
 * false as soon as a step fails, which can leave the touch or key down.
 */
#include "support/ui_taps.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/gfx/renderer.h"
#include "support/whole_game.h"

namespace support {

namespace {

plat::input::Input& input(WholeGame& g) { return g.engine->input(); }

}  // namespace

bool tapScreen(WholeGame& g, double gx, double gy) {
  input(g).press(0, gx, gy);
  if (!g.engine->step()) return false;
  input(g).release(0, gx, gy);
  return g.engine->step();
}

bool tapButton(WholeGame& g, const ui::Button& b) { return tapScreen(g, b.X, b.Y); }

bool tapRoomButton(WholeGame& g, const ui::Button& b) {
  const plat::gfx::Renderer& r = g.engine->gfx();
  const plat::gfx::View& v = r.view();
  // Room to screen: with a view at x 100, 540 wide, on a 1080 screen, room x 370 lands at 540.
  const double gx = (b.X - v.x) * r.guiWidth() / v.w, gy = (b.Y - v.y) * r.guiHeight() / v.h;
  if (gx <= 0 || gy <= 0 || gx >= r.guiWidth() || gy >= r.guiHeight()) return false;
  return tapScreen(g, gx, gy);
}

bool dragSlider(WholeGame& g, const ui::Slider& s, double currentFraction, double fraction) {
  // The handle is pressed a little inside the bar's ends: the box is open at its edges.
  const double inset = std::min(4.0, (s.R - s.L) / 4);
  auto at = [&](double f) { return std::clamp(s.L + f * (s.R - s.L), s.L + inset, s.R - inset); };
  // Only the press is clamped: on a bar from 100 to 300, fraction 0 presses at 104 but slides on
  // to 100.
  const double from = at(currentFraction), to = s.L + fraction * (s.R - s.L);
  input(g).press(0, from, s.Y);
  if (!g.engine->step()) return false;
  constexpr int kSteps = 6;
  for (int i = 1; i <= kSteps; ++i) {
    input(g).move(0, from + (to - from) * i / kSteps, s.Y);
    if (!g.engine->step()) return false;
  }
  input(g).release(0, to, s.Y);
  return g.engine->step();
}

bool pressKey(WholeGame& g, plat::input::Key key) {
  input(g).keyDown(key);
  if (!g.engine->step()) return false;
  input(g).keyUp(key);
  return g.engine->step();
}

bool framesUntil(WholeGame& g, const std::function<bool()>& done, long maxFrames, int settleMs) {
  for (long i = 0; i < maxFrames && !done(); ++i) {
    // The last frame may have met the condition even as the engine stopped, so it is asked again.
    if (!g.engine->step()) return done();
    if (settleMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
  }
  return done();
}

}  // namespace support
