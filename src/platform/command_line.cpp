/*
 * Turns the argument list into engine options in one left-to-right pass, stopping at the first bad
 * argument with exit code 2 and a message. Values are parsed strictly by the helpers, and a
 * repeated option takes its last value. Rules that involve two options wait until the pass is
 * over, so their order does not matter.
 */
#include "platform/command_line.h"

#include <charconv>

#include "platform/core/quote.h"

namespace plat {

namespace {

// The whole of s as a number of type T; nothing before or after it.
template <class T>
bool wholeNumber(const std::string& s, T& out) {
  if (s.empty()) return false;
  // from_chars skips no leading spaces and takes no plus sign, and it reports a number too large
  // for T as an error. It stops quietly at the first foreign character, so "12a" is caught only by
  // the end pointer check. A minus sign passes for signed types, which leaves range checks to the
  // callers.
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// "WIDTHxHEIGHT", both whole numbers of pixels.
bool windowSize(const std::string& s, int& w, int& h) {
  const auto x = s.find('x');
  if (x == std::string::npos) return false;
  // Splits at the first x: "540x960" gives 540 and 960, while "540x960x2" fails because "960x2" is
  // not a whole number. w may already be written when h fails, so use neither unless this returns
  // true.
  return wholeNumber(s.substr(0, x), w) && wholeNumber(s.substr(x + 1), h);
}

constexpr int kMinWindow = 100, kMaxWindow = 16384;

}  // namespace

const char* usage() {
  return "usage: tumblecrest [options]\n"
         "  --headless           run without a window (recording renderer, no sound)\n"
         "  --frames N           stop after N frames\n"
         "  --screenshot F.png   with --frames: save the last frame's picture\n"
         "  --data-dir DIR       keep the profile and settings in DIR\n"
         "  --input FILE         play scripted input instead of the mouse and keys (see docs/input-format.md)\n"
         "  --notification TAG   start as if the reminder with this tag was opened\n"
         "  --seed N             fix the random generator's seed\n"
         "  --window WxH         window size in pixels (default 540x960)\n"
         "  --os windows|android|ios   behave as the game does on that system\n"
         "  --unthrottled        do not wait between frames\n"
         "  --debug              the platform's debug mode (debug keys and output)\n";
}

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine c;
  EngineOptions& o = c.options;
  // Returns a copy of c, which still holds the options read before the bad argument.
  auto refuse = [&](const std::string& why) {
    c.exitCode = 2;
    c.message = why;
    return c;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option that reads v must be listed here as well as have a branch below; otherwise v is
    // empty and its value is parsed as the next option.
    const bool takesValue = a == "--frames" || a == "--screenshot" || a == "--data-dir" ||
                            a == "--input" || a == "--notification" || a == "--seed" ||
                            a == "--window" || a == "--os";
    if (takesValue && i + 1 >= args.size()) return refuse(a + " needs a value");
    // The next argument is taken whatever it looks like, so "--frames --debug" is refused as a bad
    // number.
    const std::string v = takesValue ? args[++i] : std::string();
    if (a == "--help" || a == "-h") {
      c.help = true;
      // Arguments after the help flag are not looked at, but an error before it has already
      // returned.
      return c;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--frames") {
      long n = 0;
      if (!wholeNumber(v, n) || n < 1)
        return refuse("--frames takes a positive whole number, not " + plat::quoted(v));
      o.frames = n;
    } else if (a == "--screenshot") {
      if (v.empty()) return refuse("--screenshot needs a file name");
      o.screenshot = v;
    } else if (a == "--data-dir") {
      if (v.empty()) return refuse("--data-dir needs a folder name (leave it out for the default folder)");
      o.dataDir = v;
    } else if (a == "--input") {
      if (v.empty()) return refuse("--input needs a file name");
      o.inputFile = v;
    } else if (a == "--notification") {
      o.notificationTag = v;
    } else if (a == "--seed") {
      long long n = 0;
      if (!wholeNumber(v, n)) return refuse("--seed takes a whole number, not " + plat::quoted(v));
      // A negative seed wraps modulo 2^64, so -1 becomes the largest 64-bit value.
      o.seed = static_cast<std::uint64_t>(n);
    } else if (a == "--window") {
      int w = 0, h = 0;
      // Both limits are inclusive: 100x16384 passes and 99x500 is refused.
      if (!windowSize(v, w, h) || w < kMinWindow || h < kMinWindow || w > kMaxWindow ||
          h > kMaxWindow)
        return refuse("--window takes WIDTHxHEIGHT in pixels (100 to 16384 each), not " + plat::quoted(v));
      o.windowWidth = w;
      o.windowHeight = h;
    } else if (a == "--os") {
      if (v == "windows") o.os = device::OsType::Windows;
      else if (v == "android") o.os = device::OsType::Android;
      else if (v == "ios") o.os = device::OsType::iOS;
      else return refuse("--os takes windows, android or ios, not " + plat::quoted(v));
    } else if (a == "--unthrottled") {
      o.unthrottled = true;
    } else if (a == "--debug") {
      o.debug = true;
    } else {
      return refuse("unknown option " + plat::quoted(a) + "\n" + usage());
    }
  }
  // --frames accepts nothing below 1, so a negative count here means it was not given.
  if (!o.screenshot.empty() && o.frames < 0) return refuse("--screenshot needs --frames");
  return c;
}

}  // namespace plat
