/*
 * Turns queued touch, key and wheel events into per-frame state, and plays scripted events through
 * the same queue. The feeding calls append to the queue and note what is down at its end;
 * beginFrame replays the queue into the latched state and empties it, so the queries see nothing
 * new until then. ScriptedInput parses a whole script first, then feeds the lines that are due
 * before each latch. Mapping and view sizes change only to positive values, which keeps the
 * divisions in the coordinate conversions defined.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/core/quote.h"

namespace plat::input {

// Lower-cases a copy, so case does not matter. Only a one-character name can be a letter or digit:
// "7" gives Num7, while "12" and an empty name give nullopt.
std::optional<Key> keyFromName(std::string_view name) {
  std::string n(name);
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (n == "backspace") return Key::Backspace;
  if (n == "space") return Key::Space;
  if (n == "enter") return Key::Enter;
  if (n == "escape") return Key::Escape;
  if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z') return letterKey(n[0]);
  if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') return digitKey(n[0] - '0');
  return std::nullopt;
}

// The arithmetic relies on A to Z and Num0 to Num9 being consecutive in Key. Whatever is not
// matched earlier is taken for a digit, so a new enumerator needs its own case here.
std::string keyName(Key key) {
  const int k = static_cast<int>(key);
  if (key == Key::Backspace) return "backspace";
  if (key == Key::Space) return "space";
  if (key == Key::Enter) return "enter";
  if (key == Key::Escape) return "escape";
  if (k >= static_cast<int>(Key::A) && k <= static_cast<int>(Key::Z))
    return std::string(1, static_cast<char>('a' + (k - static_cast<int>(Key::A))));
  return std::string(1, static_cast<char>('0' + (k - static_cast<int>(Key::Num0))));
}

// ---- mapping ----

void Input::setScreenMapping(double windowW, double windowH, double guiW, double guiH) {
  // A minimised window can report 0 x 0; keep the last usable mapping then.
  if (windowW > 0 && windowH > 0) {
    windowW_ = windowW;
    windowH_ = windowH;
  }
  if (guiW > 0 && guiH > 0) {
    guiW_ = guiW;
    guiH_ = guiH;
  }
}

void Input::setView(double viewX, double viewY, double viewW, double viewH) {
  viewX_ = viewX;
  viewY_ = viewY;
  if (viewW > 0 && viewH > 0) {
    viewW_ = viewW;
    viewH_ = viewH;
  }
}

// The smaller ratio makes the whole layer fit; the other axis gets two equal bars. For a 1920 x
// 1080 window and a 1080 x 1920 layer, scale is 0.5625, the layer is 607.5 wide and each bar
// 656.25, so windowX 960 gives 303.75 / 0.5625 = 540. Points in a bar fall outside the layer and
// are not clamped.
double Input::windowToGuiX(double windowX) const {
  const double scale = std::min(windowW_ / guiW_, windowH_ / guiH_);
  return (windowX - (windowW_ - guiW_ * scale) / 2) / scale;
}

double Input::windowToGuiY(double windowY) const {
  const double scale = std::min(windowW_ / guiW_, windowH_ / guiH_);
  return (windowY - (windowH_ - guiH_ * scale) / 2) / scale;
}

// ---- feeding ----

void Input::press(int touch, double x, double y) {
  if (!validTouch(touch)) return;
  queue_.push_back({Kind::Down, touch, x, y});
  queuedTouchDown_[static_cast<std::size_t>(touch)] = true;
}

void Input::release(int touch, double x, double y) {
  if (!validTouch(touch)) return;
  queue_.push_back({Kind::Up, touch, x, y});
  queuedTouchDown_[static_cast<std::size_t>(touch)] = false;
}

void Input::move(int touch, double x, double y) {
  if (!validTouch(touch)) return;
  queue_.push_back({Kind::Move, touch, x, y});
}

void Input::keyDown(Key key) {
  // A filtered key leaves queuedKeyDown_ alone too, so releaseAll sends no up for a press the game
  // never got.
  if (keyFilter_ && keyFilter_(key)) return;
  queue_.push_back({Kind::KeyDown, static_cast<int>(key), 0, 0});
  queuedKeyDown_[index(key)] = true;
}

// Not filtered: a key held since before the filter began taking keys can still come up, and
// beginFrame ignores an up without a latched down.
void Input::keyUp(Key key) {
  queue_.push_back({Kind::KeyUp, static_cast<int>(key), 0, 0});
  queuedKeyDown_[index(key)] = false;
}

void Input::scrollUp() { queue_.push_back({Kind::WheelUp, 0, 0, 0}); }
void Input::scrollDown() { queue_.push_back({Kind::WheelDown, 0, 0, 0}); }

// Works from the state at the end of the queue, so a press that is not latched yet is released as
// well. release and keyUp clear the flags, so a second call adds nothing.
void Input::releaseAll() {
  for (int t = 0; t < kTouchCount; ++t) {
    if (!queuedTouchDown_[static_cast<std::size_t>(t)]) continue;
    // Lift where the touch was last seen: the queue's last position, else the latched one.
    double x = touches_[static_cast<std::size_t>(t)].x, y = touches_[static_cast<std::size_t>(t)].y;
    // Runs to the end so that the last matching event wins, and finishes before release appends to
    // queue_, which could invalidate the iteration.
    for (const auto& e : queue_)
      if ((e.kind == Kind::Down || e.kind == Kind::Up || e.kind == Kind::Move) && e.index == t) {
        x = e.x;
        y = e.y;
      }
    release(t, x, y);
  }
  for (int k = 0; k < kKeyCount; ++k)
    if (queuedKeyDown_[static_cast<std::size_t>(k)]) keyUp(static_cast<Key>(k));
}

// ---- latching ----

void Input::beginFrame() {
  for (auto& t : touches_) t.pressed = t.released = false;
  for (auto& k : keys_) k.pressed = k.released = false;
  wheelUpSteps_ = wheelDownSteps_ = 0;

  for (const Event& e : queue_) {
    switch (e.kind) {
      case Kind::Down:
      case Kind::Up:
      case Kind::Move: {
        Touch& t = touches_[static_cast<std::size_t>(e.index)];
        t.x = e.x;
        t.y = e.y;
        // A second down without an up (or an up without a down) changes only the position.
        if (e.kind == Kind::Down && !t.held) t.held = t.pressed = true;
        if (e.kind == Kind::Up && t.held) {
          t.held = false;
          t.released = true;
        }
        break;
      }
      case Kind::KeyDown:
      case Kind::KeyUp: {
        Flags& k = keys_[static_cast<std::size_t>(e.index)];
        if (e.kind == Kind::KeyDown && !k.held) {
          k.held = k.pressed = true;
          // Set only on a real change to down, so a repeated key down cannot bring back a key that
          // clearLastKey removed.
          lastKey_ = static_cast<Key>(e.index);
        }
        if (e.kind == Kind::KeyUp && k.held) {
          k.held = false;
          k.released = true;
        }
        break;
      }
      case Kind::WheelUp:
        ++wheelUpSteps_;
        break;
      case Kind::WheelDown:
        ++wheelDownSteps_;
        break;
    }
  }
  queue_.clear();
}

// Capture hides the flags without changing them, so a finger still down when it ends reads as held
// again. guiX and guiY are not masked.
bool Input::held(int t) const {
  return !captured_ && validTouch(t) && touches_[static_cast<std::size_t>(t)].held;
}
bool Input::pressed(int t) const {
  return !captured_ && validTouch(t) && touches_[static_cast<std::size_t>(t)].pressed;
}
bool Input::released(int t) const {
  return !captured_ && validTouch(t) && touches_[static_cast<std::size_t>(t)].released;
}
double Input::guiX(int t) const { return validTouch(t) ? touches_[static_cast<std::size_t>(t)].x : 0; }
double Input::guiY(int t) const { return validTouch(t) ? touches_[static_cast<std::size_t>(t)].y : 0; }
// With viewX_ 100, viewW_ 540 and guiW_ 1080, a guiX of 540 gives 100 + 270 = 370. An invalid
// touch reads as the view's left edge.
double Input::roomX(int t) const { return viewX_ + guiX(t) * viewW_ / guiW_; }
double Input::roomY(int t) const { return viewY_ + guiY(t) * viewH_ / guiH_; }

// ---- scripted backend ----

namespace {

// The whole string must be one finite number. from_chars takes no leading plus, so it is stepped
// over; the pointer check rejects "12px", and isfinite rejects "inf" and "nan", which from_chars
// accepts.
bool parseNumber(const std::string& s, double& out) {
  const char* b = s.data();
  const char* e = b + s.size();
  if (b != e && *b == '+') ++b;
  const auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}

bool parseFrame(const std::string& s, std::int64_t& out) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && out >= 0;
}

}  // namespace

// Parses into a local list and replaces the script only at the end, so a bad line leaves the
// playback position untouched as well.
bool ScriptedInput::loadText(const std::string& text) {
  std::vector<Line> lines;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    error_ = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(in, raw)) {
    // Counted before comments and blank lines are dropped, so messages match the line in the text.
    ++lineNo;
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream fields(raw);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    if (f.empty()) continue;
    Line l{};
    if (!parseFrame(f[0], l.frame)) return fail("bad frame number " + plat::quoted(f[0]));
    if (f.size() < 2) return fail("missing event");
    const std::string& what = f[1];
    if (what == "down" || what == "up" || what == "move") {
      if (f.size() != 5) return fail(what + " needs <touch> <x> <y>");  // what is a known word
      if (f[2] != "0" && f[2] != "1") return fail("touch must be 0 or 1");
      l.index = f[2][0] - '0';
      if (!parseNumber(f[3], l.x) || !parseNumber(f[4], l.y)) return fail("bad position");
      l.op = what == "down" ? Op::Down : what == "up" ? Op::Up : Op::Move;
    } else if (what == "key") {
      if (f.size() != 4) return fail("key needs <name> down|up");
      const auto k = keyFromName(f[2]);
      if (!k) return fail("unknown key " + plat::quoted(f[2]));
      l.index = static_cast<int>(*k);
      if (f[3] == "down") l.op = Op::KeyDown;
      else if (f[3] == "up") l.op = Op::KeyUp;
      else return fail("key state must be down or up");
    } else if (what == "wheel") {
      if (f.size() != 3) return fail("wheel needs up|down");
      if (f[2] == "up") l.op = Op::WheelUp;
      else if (f[2] == "down") l.op = Op::WheelDown;
      else return fail("wheel must be up or down");
    } else {
      return fail("unknown event " + plat::quoted(what));
    }
    lines.push_back(l);
  }
  // Playback walks the list once, so it must be in frame order; a stable sort keeps a down and an
  // up of the same frame from swapping.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return a.frame < b.frame; });
  script_ = std::move(lines);
  next_ = 0;
  frame_ = 0;
  error_.clear();
  return true;
}

bool ScriptedInput::loadFile(const std::string& path) {
  // A folder opens as an empty stream: only a regular file is a script.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error_ = std::string("cannot be opened (") + std::strerror(errno) + ")";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error_ = "it is not a regular file";
    return false;
  }
  if (st.st_size > kMaxScriptBytes) {
    error_ = "it is too large for an input script";
    return false;
  }
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    error_ = "cannot be opened";
    return false;
  }
  std::ostringstream s;
  // An empty file makes this insertion set failbit on s, which is not consulted: loadText gets an
  // empty text and accepts it as a script without events.
  s << f.rdbuf();
  return loadText(s.str());
}

// Feeds the due lines first and latches last, so an event of frame 0 is visible right after the
// first call. With lines for frames 0, 2 and 2, the first call plays one, the second none and the
// third both. Scripted keys pass through the key filter too.
void ScriptedInput::beginFrame() {
  while (next_ < script_.size() && script_[next_].frame <= frame_) {
    const Line& l = script_[next_++];
    switch (l.op) {
      case Op::Down: press(l.index, l.x, l.y); break;
      case Op::Up: release(l.index, l.x, l.y); break;
      case Op::Move: move(l.index, l.x, l.y); break;
      case Op::KeyDown: keyDown(static_cast<Key>(l.index)); break;
      case Op::KeyUp: keyUp(static_cast<Key>(l.index)); break;
      case Op::WheelUp: scrollUp(); break;
      case Op::WheelDown: scrollDown(); break;
    }
  }
  ++frame_;
  Input::beginFrame();
}

}  // namespace plat::input
