#pragma once
// What a picture drawn by the real renderer must show, checked against the calls the renderer
// recorded for the same frame: a picture of the manifest is where the game put it, with its own
// colours, or a region of the screen has the colour it should. A blank, shifted or missing
// element fails, where "two pixels differ" would not.
//
// The renderer must be recording (Renderer::setRecording) during the frame that is read back,
// and the screen read (GlRenderer::readScreen) before the next frame begins.
#include <gtest/gtest.h>

#include <string>

#include <initializer_list>

#include "platform/gfx/image.h"
#include "platform/gfx/renderer.h"

namespace plat {
class Engine;
}

namespace support {

// The last screen-space call of the sprite `name` in the recorded frame shows on `screen`: of
// its opaque pixels that sample cleanly (sampled on a grid, away from edges), at least
// `minShare` have the picture's colour (tinted by the call's colour) on the screen within a
// small tolerance. Use a smaller share for a picture that text or a badge is drawn over.
::testing::AssertionResult spriteShows(const plat::gfx::Renderer& r, const plat::gfx::Image& screen,
                                       const std::string& name, double minShare = 0.6);

// Mean colour of a rectangle of the screen given in screen-space (GUI) units.
plat::gfx::Rgba meanColour(const plat::gfx::Renderer& r, const plat::gfx::Image& screen, double x, double y,
                           double w, double h);

// The rectangle's mean colour is `expected` within `tolerance` per channel.
::testing::AssertionResult regionIs(const plat::gfx::Renderer& r, const plat::gfx::Image& screen, double x,
                                    double y, double w, double h, plat::gfx::Rgba expected, int tolerance = 24);

// The rectangle is not flat: its pixels' grey levels spread by at least `minSpread` (a scene,
// text or a figure is there, not an empty fill).
::testing::AssertionResult regionHasDetail(const plat::gfx::Renderer& r, const plat::gfx::Image& screen,
                                           double x, double y, double w, double h, double minSpread = 40);

// Draws one more frame of a windowed game with the renderer recording, checks that each picture
// of `shown` shows where the game put it (spriteShows), saves the frame to `path` and hands the
// screen back in `screen` for the caller's own checks.
void shootAndCheck(plat::Engine& engine, const std::string& path, std::initializer_list<const char*> shown,
                   plat::gfx::Image* screen = nullptr);

}  // namespace support
