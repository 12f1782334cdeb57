#pragma once
// Layout checks over one frame's recorded draw calls: where each picture and text lands on the
// screen-space layer, worked out from the manifest's sizes and origins (world passes through
// the camera's view), and three rules a screen must keep:
//   - every text and caption lies inside the screen, and inside the panel it is written on,
//     with every character it holds drawn by its font, in letters big enough to read;
//   - every live control is visible: no opaque picture drawn after it covers more than a small
//     part of it (a modal screen's own controls only, when the screen is modal);
//   - a face drawn for a character lies on that character's head, and nothing solid drawn after
//     it hides the head.
#include <string>
#include <vector>

#include "platform/gfx/renderer.h"

namespace layout {

struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double w() const { return x1 - x0; }
  double h() const { return y1 - y0; }
  double area() const { return w() > 0 && h() > 0 ? w() * h() : 0; }
  Box meet(const Box& o) const;
  // o lies inside, `margin` clear of every edge (a small tolerance for rounding).
  bool holds(const Box& o, double margin = 0) const;
};

enum class Role { Picture, Text, Caption, Panel, Control, Character, Face };

struct Element {
  Role role = Role::Picture;
  std::string name;  // the picture's name, or the text drawn
  Box box;           // on the screen-space layer (a surface's own units when drawn into one)
  Box head;          // Character: where its head is
  int target = plat::gfx::kApplicationSurface;
  bool onScreen = true;  // drawn on the application surface or the screen-space layer
  bool world = false;    // drawn in a world pass, through the view
  bool opaque = false;   // hides what lies under it
  double alpha = 1;
  std::string missing;   // Text: characters its font has no glyph for
  double letters = 0;    // Text, Caption: the height of its capitals, in screen-space units
};

struct Frame {
  Box screen;
  std::vector<Element> elements;  // in drawing order
};

// The frame as drawn by the renderer's last recorded calls.
Frame read(const plat::gfx::Renderer& g);
Frame read(const plat::gfx::Renderer& g, const std::vector<plat::gfx::DrawCall>& calls);

struct Rules {
  // The screen stops the rest of the game while it shows (a popup, a menu): only the controls
  // drawn from its last panel on are live.
  bool modal = false;
  // Only the pictures composed into surfaces (a character made into a picture of its own), as
  // in the frame that composes them.
  bool composedOnly = false;
  double margin = 6;      // a text's clearance inside its panel, in screen-space units
  double covered = 0.2;   // the part of a control (or a face) another picture may hide
  // Letters smaller than this many pixels, in a window playerWidth pixels wide, are unreadable.
  double smallestLetters = 8, playerWidth = 540;
  double headCovered = 0.05;  // the part of a character's head another picture may hide
};

// Every break of a rule, each as "<rule>: <element> ..." naming what breaks it.
std::vector<std::string> check(const Frame& f, const Rules& rules = {});

// The same over the renderer's last frame, each line prefixed with the screen's name.
std::vector<std::string> checkScreen(const std::string& screen, const plat::gfx::Renderer& g,
                                     const Rules& rules = {});

}  // namespace layout
