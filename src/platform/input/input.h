#pragma once
// Polled input: two touch points, keys and the mouse wheel, latched once per frame.
//
// Events (from SDL, from a script, or from a test's direct calls) queue up between frames;
// beginFrame() latches them in arrival order into the state that the frame's handlers read:
// - pressed(t): touch t went down during the frame; released(t): it went up during the frame;
//   held(t): it is down at the end of the latched events. A press and a release inside one
//   frame give pressed and released in that frame and held neither then nor afterwards.
// - keys and the wheel work the same way (the wheel has only "this frame" flags and counts).
// - lastKey(): the last key that went down, kept across frames until the game clears it.
// - A key filter (set by the engine while one of its own overlays takes typing) sees every
//   key that goes down before it is queued; a key it takes never reaches the game.
//
// Positions. Touches are kept in the screen-space (GUI) layer: guiWidth() wide (1080 by
// default) and guiHeight() high. The layer is scaled to fit the window, keeping its aspect,
// and centred (letterboxed), so a window point maps to the layer by
//   scale = min(windowW / guiW, windowH / guiH),  gui = (window - bar) / scale,
// where bar is the empty margin on that axis. Room positions go through the camera view
// that covers the layer: room = view + gui * viewSize / guiSize, using the view as it stands
// when asked (a held finger's room position follows the camera).
//
// Scripted input, one event per line (see also docs/input-format.md):
//   <frame> down  <touch> <x> <y>     touch 0 or 1 goes down at GUI position (x, y)
//   <frame> up    <touch> <x> <y>     it goes up at (x, y)
//   <frame> move  <touch> <x> <y>     it moves to (x, y) (held or not)
//   <frame> key   <name> down|up      name: backspace, space, enter, escape, a..z, 0..9
//                                     (any case)
//   <frame> wheel up|down             one wheel notch
// <frame> counts the frames the script has latched, from 0 (the first beginFrame). Fields
// are separated by blanks; text from '#' to the end of a line is a comment; blank lines are
// skipped. Lines need not be in frame order; events of one frame keep their line order.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/runtime.h"

namespace plat::input {

enum class Key : int {
  Backspace,
  Space,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Enter, Escape,
};
inline constexpr int kKeyCount = static_cast<int>(Key::Escape) + 1;

// "backspace", "space", "enter", "escape", "a".."z", "0".."9", in any case; nullopt for any
// other name.
std::optional<Key> keyFromName(std::string_view name);
std::string keyName(Key key);
inline Key letterKey(char c) { return static_cast<Key>(static_cast<int>(Key::A) + (c - 'a')); }
inline Key digitKey(int d) { return static_cast<Key>(static_cast<int>(Key::Num0) + d); }

class Input : public plat::FrameHooks {
 public:
  static constexpr int kTouchCount = 2;

  Input() = default;

  // The window's size in the units of its mouse and touch events, and the GUI layer's size.
  void setScreenMapping(double windowW, double windowH, double guiW, double guiH);
  // The camera view that covers the GUI layer, in room coordinates.
  void setView(double viewX, double viewY, double viewW, double viewH);
  double windowWidth() const { return windowW_; }
  double windowHeight() const { return windowH_; }
  double guiWidth() const { return guiW_; }
  double guiHeight() const { return guiH_; }
  double windowToGuiX(double windowX) const;
  double windowToGuiY(double windowY) const;

  // Queued events, in GUI coordinates; they count from the next beginFrame(). A touch index
  // other than 0 or 1 is ignored.
  void press(int touch, double guiX, double guiY);
  void release(int touch, double guiX, double guiY);
  void move(int touch, double guiX, double guiY);
  void keyDown(Key key);
  void keyUp(Key key);
  void scrollUp();
  void scrollDown();
  // Queues a release of every touch and key that is down (the window lost the focus, so
  // their releases would never arrive).
  void releaseAll();

  // Latches the events queued since the last frame.
  void beginFrame() override;

  // While captured (something of the platform's own covers the game, such as the desktop's
  // video clip) the game reads every touch, key and wheel as idle; the latched state goes on
  // underneath, and rawKeyPressed reads it.
  void setCaptured(bool on) { captured_ = on; }
  bool captured() const { return captured_; }
  bool rawKeyPressed(Key key) const { return keys_[index(key)].pressed; }

  // State of the latched frame. Out-of-range touches read as up, at (0, 0).
  bool held(int touch) const;
  bool pressed(int touch) const;
  bool released(int touch) const;
  double guiX(int touch) const;
  double guiY(int touch) const;
  double roomX(int touch) const;
  double roomY(int touch) const;
  bool keyHeld(Key key) const { return !captured_ && keys_[index(key)].held; }
  bool keyPressed(Key key) const { return !captured_ && keys_[index(key)].pressed; }
  bool keyReleased(Key key) const { return !captured_ && keys_[index(key)].released; }
  bool wheelUp() const { return !captured_ && wheelUpSteps_ > 0; }
  bool wheelDown() const { return !captured_ && wheelDownSteps_ > 0; }
  // Notches turned this frame, each way.
  int wheelUpSteps() const { return captured_ ? 0 : wheelUpSteps_; }
  int wheelDownSteps() const { return captured_ ? 0 : wheelDownSteps_; }

  // The last key that went down in a latched frame; it stays until clearLastKey().
  std::optional<Key> lastKey() const { return lastKey_; }
  void clearLastKey() { lastKey_.reset(); }

  // Returns true for a key it takes; such a key down is not queued. Empty: every key is queued.
  using KeyFilter = std::function<bool(Key)>;
  void setKeyFilter(KeyFilter f) { keyFilter_ = std::move(f); }

 private:
  enum class Kind : std::uint8_t { Down, Up, Move, KeyDown, KeyUp, WheelUp, WheelDown };
  struct Event {
    Kind kind;
    int index;  // touch or key
    double x, y;
  };
  struct Flags {
    bool held = false, pressed = false, released = false;
  };
  struct Touch : Flags {
    double x = 0, y = 0;
  };
  static std::size_t index(Key k) { return static_cast<std::size_t>(k); }
  static bool validTouch(int t) { return t >= 0 && t < kTouchCount; }

  double windowW_ = 1080, windowH_ = 1920, guiW_ = 1080, guiH_ = 1920;
  double viewX_ = 0, viewY_ = 0, viewW_ = 1080, viewH_ = 1920;
  std::vector<Event> queue_;
  std::array<Touch, kTouchCount> touches_{};
  std::array<Flags, kKeyCount> keys_{};
  // Down state as of the last queued event, so releaseAll() knows what to release.
  std::array<bool, kTouchCount> queuedTouchDown_{};
  std::array<bool, kKeyCount> queuedKeyDown_{};
  int wheelUpSteps_ = 0, wheelDownSteps_ = 0;
  std::optional<Key> lastKey_;
  KeyFilter keyFilter_;
  bool captured_ = false;
};

// Plays a script of the form described above.
class ScriptedInput : public Input {
 public:
  // Replace the script; false (with error() naming the line) on malformed text, in which
  // case the previous script stays.
  bool loadText(const std::string& text);
  // Only a regular file of at most kMaxScriptBytes is read.
  bool loadFile(const std::string& path);
  static constexpr long long kMaxScriptBytes = 256ll << 20;
  const std::string& error() const { return error_; }

  // Frames latched so far; true once every scripted event has been played.
  std::int64_t framesPlayed() const { return frame_; }
  bool finished() const { return next_ >= script_.size(); }

  void beginFrame() override;

 private:
  enum class Op : std::uint8_t { Down, Up, Move, KeyDown, KeyUp, WheelUp, WheelDown };
  struct Line {
    std::int64_t frame;
    Op op;
    int index;
    double x, y;
  };
  std::vector<Line> script_;
  std::size_t next_ = 0;
  std::int64_t frame_ = 0;
  std::string error_;
};

}  // namespace plat::input
