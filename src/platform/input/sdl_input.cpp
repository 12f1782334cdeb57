/*
 * Translates SDL events into the queueing calls of Input. Mouse and finger positions are mapped to
 * GUI coordinates on arrival, with the mapping of that moment, so a size change affects later
 * events only. The finger table links SDL's ids to touch slots from finger down until finger up or
 * loss of focus.
 */
#include "platform/input/sdl_input.h"

#include <SDL2/SDL.h>

namespace plat::input {

namespace {

// Goes by keycode, which follows the keyboard layout, not by key position. SDL's letter and digit
// codes are consecutive, so an offset is enough; a key that gives nullopt is dropped by
// handleEvent.
std::optional<Key> keyOf(SDL_Keycode k) {
  if (k == SDLK_BACKSPACE || k == SDLK_AC_BACK) return Key::Backspace;  // AC_BACK: Android back
  if (k == SDLK_SPACE) return Key::Space;
  if (k == SDLK_RETURN || k == SDLK_KP_ENTER) return Key::Enter;
  if (k == SDLK_ESCAPE) return Key::Escape;
  if (k >= SDLK_a && k <= SDLK_z) return letterKey(static_cast<char>('a' + (k - SDLK_a)));
  if (k >= SDLK_0 && k <= SDLK_9) return digitKey(static_cast<int>(k - SDLK_0));
  return std::nullopt;
}

}  // namespace

void SdlInput::handleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // SDL also turns touches into mouse events; the finger events already carry them.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
      if (e.type == SDL_MOUSEBUTTONDOWN)
        press(0, windowToGuiX(e.button.x), windowToGuiY(e.button.y));
      else
        release(0, windowToGuiX(e.button.x), windowToGuiY(e.button.y));
      return;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;
      move(0, windowToGuiX(e.motion.x), windowToGuiY(e.motion.y));
      return;
    case SDL_MOUSEWHEEL: {
      int y = e.wheel.y;
      // Flipped scrolling reports the opposite sign, so it is turned back. After that only the
      // sign counts: a y of 3 queues one notch.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
      if (y > 0) scrollUp();
      else if (y < 0) scrollDown();
      return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      // Finger positions are normalised to the window.
      const double x = windowToGuiX(e.tfinger.x * windowWidth());
      const double y = windowToGuiY(e.tfinger.y * windowHeight());
      const auto id = static_cast<std::int64_t>(e.tfinger.fingerId);
      int slot = -1;
      for (int i = 0; i < kTouchCount; ++i)
        if (fingers_[static_cast<std::size_t>(i)] == id) slot = i;
      if (e.type == SDL_FINGERDOWN) {
        // Takes the lowest free slot: if two fingers are down and the one in slot 0 lifts, the
        // next finger becomes touch 0 while the other stays touch 1.
        if (slot < 0)
          for (int i = 0; i < kTouchCount && slot < 0; ++i)
            if (fingers_[static_cast<std::size_t>(i)] < 0) slot = i;
        if (slot < 0) return;  // a third finger is not tracked
        fingers_[static_cast<std::size_t>(slot)] = id;
        press(slot, x, y);
      } else if (slot >= 0) {
        if (e.type == SDL_FINGERUP) {
          fingers_[static_cast<std::size_t>(slot)] = -1;
          release(slot, x, y);
        } else {
          move(slot, x, y);
        }
      }
      return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Repeats of a held key are dropped here, so they reach neither the queue nor the key
      // filter.
      if (e.key.repeat) return;
      const auto k = keyOf(e.key.keysym.sym);
      if (!k) return;
      if (e.type == SDL_KEYDOWN) keyDown(*k);
      else keyUp(*k);
      return;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        setScreenMapping(e.window.data1, e.window.data2, guiWidth(), guiHeight());
      else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Releases that happen while another window has the focus never reach us.
        releaseAll();
        // With the ids forgotten, later motion or up events of those fingers find no slot and are
        // ignored.
        fingers_ = {-1, -1};
      }
      return;
    default:
      return;
  }
}

}  // namespace plat::input
