#pragma once
// Touch verbs for playing the menus as a person does: a tap on a control where it is drawn
// (screen space, or a room point seen through the camera), a drag of a slider's handle, a key
// pressed and let go, and frames waited until something shows. Everything goes through
// plat::sys().input and the engine's own frame step; nothing here sets game state.
#include <functional>

#include "controller/buttons.h"
#include "controller/settings.h"
#include "platform/input/input.h"

namespace support {

struct WholeGame;

// Touch 0 down at a screen point this frame, up at the same point the next; steps both frames.
bool tapScreen(WholeGame& g, double gx, double gy);
// A tap at a screen-space button's centre.
bool tapButton(WholeGame& g, const ui::Button& b);
// A tap at a room-space button's centre, where the camera shows it now. False when the point is
// off the screen (nothing is tapped).
bool tapRoomButton(WholeGame& g, const ui::Button& b);
// A press at the slider's current handle, then a slide to `fraction` of the bar over a few
// frames, then the lift: what a thumb does.
bool dragSlider(WholeGame& g, const ui::Slider& s, double currentFraction, double fraction);
// A key down for one frame and up at the next.
bool pressKey(WholeGame& g, plat::input::Key key);
// Frames until `done` holds, at most maxFrames; true when it held. With settleMs, each frame
// also gives the network that long to answer (real HTTPS answers arrive in wall-clock time).
bool framesUntil(WholeGame& g, const std::function<bool()>& done, long maxFrames, int settleMs = 0);

}  // namespace support
