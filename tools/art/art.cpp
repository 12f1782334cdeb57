// Makes the game's pictures from the manifest (assets/manifest/sprites.json): every entry's
// "art" block names a painter and its colours; the painter draws each frame at the entry's
// size, and the frames are written side by side as <out>/<file>. Font pictures also give
// their glyphs' visible extents, written to <out>/manifest/fonts.json.
//
//   tumblecrest_art <sprites.json> <asset output dir> <font.ttf>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "draw.h"
#include "font_glyphs.h"
#include "hud_art.h"
#include "store_art.h"
#include "level_art.h"
#include "godray_motes.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

using nlohmann::json;
using namespace art;
namespace fs = std::filesystem;

namespace {

// Worker threads in main take manifest entries one at a time and paint each frame on its own
// Canvas, then copy the frames into one wide strip that becomes a PNG. Which painter runs is
// decided by the entry's "kind", looked up in painters(), except that "font" goes to paintGlyph
// and also yields glyph extents. Painters receive a Ctx and build pictures from signed-distance
// shapes, negative inside, which they combine and then fill or style, so later calls cover earlier
// ones. Random detail comes from an Rng seeded by name and frame, which makes it independent of
// the order in which threads finish. The font must be loaded before the threads start, and the
// collected extents are read after they are joined.
const C kInk = hex("#2b1b3d");
const C kWhite{1, 1, 1, 1};
constexpr float kPi = 3.14159265f;

// A small deterministic generator so every build paints the same pictures.
struct Rng {
  unsigned s;
  // Unsigned arithmetic wraps here by design. The added constant makes seed 0 start from 12345
  // instead of zero, a state the shifts in next() could never leave.
  explicit Rng(unsigned seed) : s(seed * 2654435761u + 12345u) {}
  float next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // Keeps the low 24 bits and divides by 2 to the 24th. Both fit a float exactly, so the result
    // is at least 0 and below 1.
    return (s & 0xFFFFFF) / float(0x1000000);
  }
  // Each call advances the generator by one step, so adding, removing or reordering a call changes
  // everything the same Rng produces afterwards.
  float range(float a, float b) { return a + (b - a) * next(); }
};

// An FNV-1a hash of the name, moved on by a step per frame. Painters pass x.frame when frames
// should differ and a constant when the detail must stay put across frames. The cast to unsigned
// char stops bytes above 127 from being sign-extended, which would make the hash depend on the
// platform's char.
unsigned seedOf(const std::string& name, int frame) {
  unsigned h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h + frame * 7919u;
}

// A missing key and a value that is not a string both give the fallback, so a painter can name its
// default colour right where it reads it.
C col(const json& a, const char* key, const char* fallback) {
  auto it = a.find(key);
  if (it != a.end() && it->is_string()) return hex(it->get<std::string>());
  return hex(fallback);
}

// What a painter knows about the one frame it draws. The canvas and the art block are borrowed
// from main's loop and must outlive the call. Frame counts from zero. W() and H() give the size as
// floats so that fractions such as W() / 2 or W * i / 3 are not cut to whole numbers.
struct Ctx {
  Canvas& cv;
  const json& a;
  std::string name;
  int frame, frames, w, h;
  float W() const { return static_cast<float>(w); }
  float H() const { return static_cast<float>(h); }
};

// ---- shared pieces ------------------------------------------------------------------------

void icon(Canvas& cv, const std::string& ic, V c, float s, C colr) {
  // Shapes below are fractions of this half side, measured from the centre c with y growing
  // downwards, so an icon scales with s. The star, check and arrow branches use colr; the others
  // have fixed colours. A name that matches no branch draws nothing.
  float r = s / 2;
  if (ic == "pause") {
    // Boxes take a centre and half sizes. With r = 50 the bars sit 17.5 either side of the centre
    // and are 8.5 to each side, which leaves a gap of 18 between them.
    styled(cv, unite(box({c.x - r * 0.35f, c.y}, {r * 0.17f, r * 0.6f}, r * 0.08f), box({c.x + r * 0.35f, c.y}, {r * 0.17f, r * 0.6f}, r * 0.08f)),
           Style{kWhite, hex("#e8e8f0")}, c.x - r, c.y - r, c.x + r, c.y + r);
  } else if (ic == "play") {
    styled(cv, grow(polygon({{c.x - r * 0.4f, c.y - r * 0.6f}, {c.x + r * 0.6f, c.y}, {c.x - r * 0.4f, c.y + r * 0.6f}}), r * 0.05f),
           Style{kWhite, hex("#e8e8f0")}, c.x - r, c.y - r, c.x + r, c.y + r);
  } else if (ic == "gear") {
    // The circle of 0.62 r is slightly larger than the star's inner radius of 0.6 r, so it hides
    // the valleys and leaves the eight tips standing out as teeth. The last cut makes the axle
    // hole.
    Sdf g = cut(unite(star(c, r * 0.78f, r * 0.6f, 8, 0), circle(c, r * 0.62f)), circle(c, r * 0.24f));
    styled(cv, g, Style{kWhite, hex("#dfe6f0")}, c.x - r, c.y - r, c.x + r, c.y + r);
  } else if (ic == "trophy") {
    // Bowl, stem and foot are joined with two handles, each a disc with a smaller disc cut out.
    // Joining them before styling gives one outline around the whole cup instead of lines where
    // the parts meet.
    Sdf cup = unite({box({c.x, c.y - r * 0.25f}, {r * 0.45f, r * 0.38f}, r * 0.3f), box({c.x, c.y + r * 0.3f}, {r * 0.1f, r * 0.25f}, 2),
                     box({c.x, c.y + r * 0.58f}, {r * 0.38f, r * 0.1f}, r * 0.05f),
                     cut(circle({c.x - r * 0.45f, c.y - r * 0.25f}, r * 0.25f), circle({c.x - r * 0.45f, c.y - r * 0.25f}, r * 0.13f)),
                     cut(circle({c.x + r * 0.45f, c.y - r * 0.25f}, r * 0.25f), circle({c.x + r * 0.45f, c.y - r * 0.25f}, r * 0.13f))});
    styled(cv, cup, Style{hex("#fff3b0"), hex("#ffb703")}, c.x - r, c.y - r, c.x + r, c.y + r);
  } else if (ic == "crown") {
    Sdf cr = polygon({{c.x - r * 0.65f, c.y + r * 0.45f}, {c.x - r * 0.7f, c.y - r * 0.35f}, {c.x - r * 0.3f, c.y},
                      {c.x, c.y - r * 0.55f}, {c.x + r * 0.3f, c.y}, {c.x + r * 0.7f, c.y - r * 0.35f}, {c.x + r * 0.65f, c.y + r * 0.45f}});
    styled(cv, grow(cr, r * 0.04f), Style{hex("#fff3b0"), hex("#ffb703")}, c.x - r, c.y - r, c.x + r, c.y + r);
  } else if (ic == "x2") {
    text(cv, "x2", c.x, c.y, s * 0.7f, kWhite, kInk, s * 0.06f, s * 0.9f);
  } else if (ic == "share") {
    Sdf sh = unite({circle({c.x + r * 0.4f, c.y - r * 0.4f}, r * 0.2f), circle({c.x - r * 0.4f, c.y}, r * 0.2f),
                    circle({c.x + r * 0.4f, c.y + r * 0.4f}, r * 0.2f), capsule({c.x - r * 0.4f, c.y}, {c.x + r * 0.4f, c.y - r * 0.4f}, r * 0.07f),
                    capsule({c.x - r * 0.4f, c.y}, {c.x + r * 0.4f, c.y + r * 0.4f}, r * 0.07f)});
    styled(cv, sh, Style{kWhite, hex("#e8e8f0")}, c.x - r, c.y - r, c.x + r, c.y + r);
  } else if (ic == "home") {
    Sdf hm = unite(polygon({{c.x - r * 0.65f, c.y - r * 0.05f}, {c.x, c.y - r * 0.6f}, {c.x + r * 0.65f, c.y - r * 0.05f}}),
                   cut(box({c.x, c.y + r * 0.25f}, {r * 0.45f, r * 0.35f}, r * 0.05f), box({c.x, c.y + r * 0.38f}, {r * 0.13f, r * 0.25f}, r * 0.05f)));
    styled(cv, hm, Style{kWhite, hex("#e8e8f0")}, c.x - r, c.y - r, c.x + r, c.y + r);
  } else if (ic == "replay") {
    // The wedge cut from the ring opens a gap at the upper right, and the triangle placed there
    // turns the open ring into a circular arrow.
    Sdf ring = cut(cut(circle(c, r * 0.55f), circle(c, r * 0.32f)), polygon({{c.x, c.y}, {c.x + r, c.y - r}, {c.x + r, c.y - r * 0.1f}}));
    Sdf head = polygon({{c.x + r * 0.2f, c.y - r * 0.75f}, {c.x + r * 0.75f, c.y - r * 0.45f}, {c.x + r * 0.25f, c.y - r * 0.12f}});
    styled(cv, unite(ring, head), Style{kWhite, hex("#e8e8f0")}, c.x - r, c.y - r, c.x + r, c.y + r);
  } else if (ic == "star") {
    styled(cv, grow(star(c, r * 0.9f, r * 0.42f, 5, 0), -r * 0.02f), Style{hex("#fff3b0"), colr}, c.x - r, c.y - r, c.x + r, c.y + r);
  } else if (ic == "check") {
    Sdf ck = unite(capsule({c.x - r * 0.5f, c.y}, {c.x - r * 0.1f, c.y + r * 0.4f}, r * 0.14f),
                   capsule({c.x - r * 0.1f, c.y + r * 0.4f}, {c.x + r * 0.55f, c.y - r * 0.45f}, r * 0.14f));
    styled(cv, ck, Style{shade(colr, 1.3f), colr}, c.x - r, c.y - r, c.x + r, c.y + r);
  } else if (ic == "x") {
    Sdf x = unite(capsule({c.x - r * 0.4f, c.y - r * 0.4f}, {c.x + r * 0.4f, c.y + r * 0.4f}, r * 0.13f),
                  capsule({c.x - r * 0.4f, c.y + r * 0.4f}, {c.x + r * 0.4f, c.y - r * 0.4f}, r * 0.13f));
    styled(cv, x, Style{kWhite, hex("#e8e8f0")}, c.x - r, c.y - r, c.x + r, c.y + r);
  } else if (ic == "arrow" || ic == "arrow_down") {
    std::vector<V> p = {{-0.45f, -0.3f}, {0.1f, -0.3f}, {0.1f, -0.7f}, {0.75f, 0}, {0.1f, 0.7f}, {0.1f, 0.3f}, {-0.45f, 0.3f}};
    for (auto& q : p) {
      // The points describe an arrow to the right in unit coordinates. The quarter turn sends the
      // tip (0.75, 0) to (0, 0.75), which is below the centre because y grows downwards. It has to
      // come before the scaling and offset on the next step, or the arrow would swing around the
      // canvas corner.
      if (ic == "arrow_down") q = V{-q.y, q.x};
      q = V{c.x + q.x * r, c.y + q.y * r};
    }
    styled(cv, polygon(p), Style{shade(colr, 1.3f), colr}, c.x - r, c.y - r, c.x + r, c.y + r);
  } else if (ic == "nomask") {
    Sdf ring = cut(circle(c, r * 0.8f), circle(c, r * 0.6f));
    Sdf bar = capsule({c.x - r * 0.55f, c.y + r * 0.55f}, {c.x + r * 0.55f, c.y - r * 0.55f}, r * 0.1f);
    styled(cv, unite(ring, bar), Style{hex("#ff8fa3"), hex("#ef476f")}, c.x - r, c.y - r, c.x + r, c.y + r);
  }
}

// Draws a four-pointed star with a hole, then a faint white layer over the half where x + y is
// less than at the centre, so the light seems to come from the upper left. The outline grows with
// r but never gets thinner than 2 pixels, which keeps small ones readable.
void shurikenShape(Canvas& cv, V c, float r, float rot) {
  Sdf s = cut(star(c, r * 0.95f, r * 0.3f, 4, rot), circle(c, r * 0.13f));
  styled(cv, s, Style{hex("#e0fbfc"), hex("#5fa8d3"), kInk, std::max(2.f, r * 0.07f)}, c.x - r, c.y - r, c.x + r, c.y + r);
  cv.fill(intersect(star(c, r * 0.9f, r * 0.28f, 4, rot), [c](V p) { return (p.x - c.x) + (p.y - c.y); }),
          solid(C{1, 1, 1, 1}), 0.25f, c.x - r, c.y - r, c.x + r, c.y + r);
}

// ---- painters -----------------------------------------------------------------------------

void paintCaption(Ctx& x) {
  std::string t = x.a.value("text", "");
  float size = x.a.value("size", x.H() * 0.6f);
  C fill = col(x.a, "colour", "#ffffff");
  bool plain = x.a.value("plain", 0) != 0;
  // Rainbow wins over plain and ignores the entry's colour, using a fixed gold and red pair. In
  // these first two branches the frame number is not read, so further frames look the same as the
  // first.
  if (x.a.value("rainbow", 0)) {
    text(x.cv, t, x.W() / 2, x.H() / 2, size, hex("#ffd23f"), kInk, size * 0.12f, x.W() - 8, hex("#ef476f"));
  } else if (plain) {
    text(x.cv, t, x.W() / 2, x.H() / 2, size, fill, kInk, 0, x.W() - 8);
  } else {
    // The second colour is normally a darker version of the fill, at 0.82. Frame 1 swaps it for a
    // lighter one at 1.3, so a two-frame caption can appear to light up.
    C fill2 = shade(fill, 0.82f);
    if (x.frame == 1) fill2 = shade(fill, 1.3f);
    text(x.cv, t, x.W() / 2, x.H() / 2, size, fill, kInk, std::max(3.f, size * 0.12f), x.W() - 8, fill2);
  }
}

// The "fill" entry has no fallback: it must be an array holding two colour strings, top then
// bottom. This holds for offers too, since paintOffer begins by calling this painter.
void paintPanel(Ctx& x) {
  auto f = x.a["fill"];
  C top = hex(f[0].get<std::string>()), bottom = hex(f[1].get<std::string>());
  if (x.frame == 1) top = shade(top, 0.9f), bottom = shade(bottom, 0.9f);
  float rad = x.a.value("radius", 40.f);
  float m = 14;
  // The box is shifted up by 4 and made 4 shorter at each end, so the spare room ends up
  // underneath. For a height of 400 it spans 14 to 378, leaving 14 pixels above and 22 below.
  Sdf s = box({x.W() / 2, x.H() / 2 - 4}, {x.W() / 2 - m, x.H() / 2 - m - 4}, rad);
  Style st{top, bottom, col(x.a, "border", "#2b1b3d"), 8};
  styled(x.cv, s, st, m, m, x.W() - m, x.H() - m);
  // Plank seams start 60 pixels below the top margin and repeat every 90. They are clipped to the
  // panel shrunk by 10 so they stop short of the border, and the fill window is a thin strip
  // around each seam to avoid visiting the whole canvas.
  if (x.a.value("wood", 0)) {
    for (float y = m + 60; y < x.H() - m; y += 90)
      x.cv.fill(intersect(grow(s, -10), box({x.W() / 2, y}, {x.W(), 2.5f}, 0)), solid(withA(shade(bottom, 0.6f), 1)), 0.5f, 0, y - 4, x.W(), y + 4);
  }
  // An inner rim.
  x.cv.fill(cut(grow(s, -12), grow(s, -18)), solid(C{1, 1, 1, 1}), 0.35f, 0, 0, x.W(), x.H());
  // The ribbon lies at a fixed height of 24 to 116 pixels whatever the panel's size, while its
  // width follows the panel. It is painted after the rim so that it covers it.
  if (x.a.value("ribbon", 0)) {
    Sdf rib = box({x.W() / 2, 70}, {x.W() * 0.36f, 46}, 14);
    styled(x.cv, rib, Style{hex("#ff8fa3"), hex("#ef476f")}, x.W() * 0.14f, 24, x.W() * 0.86f, 116);
  }
  if (x.a.contains("text"))
    text(x.cv, x.a["text"].get<std::string>(), x.W() / 2, x.H() / 2, std::min(x.H() * 0.18f, 70.f), hex("#ffd23f"), kInk, 7,
         x.W() - 80, hex("#ff8a3d"));
}

// A panel whose upper part holds an offer: its wording, the shuriken and the price, on one line;
// the lower part is left for the button the game places there.
void paintOffer(Ctx& x) {
  // The panel is the background, so it must be painted before the wording. It handles the fill,
  // border, radius and frame 1 darkening for the offer as well.
  paintPanel(x);
  const std::string words = x.a.value("words", ""), price = x.a.value("price", "");
  const float cy = x.H() * x.a.value("line", 0.3f);
  const float gap = 16;
  float size = x.a.value("size", 56.f);
  const float room = x.W() - 90;
  // Total width of the line at a given text size: words, a gap of 16, a shuriken 1.1 times the
  // size, half a gap, and the price. The drawing below advances by these same amounts, so a change
  // to one must be made in the other or the line will no longer be centred.
  auto widthAt = [&](float s) { return textWidth(words, s) + gap + s * 1.1f + gap / 2 + textWidth(price, s); };
  // Shrinks the line in one proportional step. The 24 pixels of gaps do not shrink with it: at a
  // ratio of 0.6 the line can end about 9.6 wider than room. The 45 pixels reserved at each side
  // take up that difference.
  if (widthAt(size) > room) size *= room / widthAt(size);
  // From here left is a pen position that moves to the right past each piece. Text is placed by
  // its centre, hence the half widths added in the calls.
  float left = x.W() / 2 - widthAt(size) / 2;
  const float ww = textWidth(words, size);
  text(x.cv, words, left + ww / 2, cy, size, kWhite, kInk, std::max(3.f, size * 0.12f), 0, hex("#d8f3ff"));
  left += ww + gap;
  shurikenShape(x.cv, {left + size * 0.55f, cy}, size * 0.55f, 0);
  left += size * 1.1f + gap / 2;
  text(x.cv, price, left + textWidth(price, size) / 2, cy, size, hex("#ffd23f"), kInk, std::max(3.f, size * 0.12f), 0,
       hex("#ff8a3d"));
}

void paintButton(Ctx& x) {
  C base = col(x.a, "fill", "#ff8a3d");
  // Frame 1 is the pressed look. The base colour is darkened before anything is drawn, so the face
  // and any icon tinted with it darken together.
  bool pressed = x.frame == 1;
  if (pressed) base = shade(base, 0.85f);
  float m = 12;
  bool round = x.a.value("round", 0) != 0;
  // A "round" button is a square-cornered shape softened by 0.3 of its shorter side; the ordinary
  // one is the pill, with a radius taken from its height.
  float rad = round ? std::min(x.W(), x.H()) * 0.3f : (x.H() - 2 * m) / 2;
  Sdf s = box({x.W() / 2, x.H() / 2 - 4}, {x.W() / 2 - m, x.H() / 2 - m - 4}, rad);
  styled(x.cv, s, Style{shade(base, 1.35f), shade(base, 0.85f), kInk, 7, 0.3f, 0.35f}, m, m, x.W() - m, x.H() - m);
  std::string label = x.a.value("label", ""), ic = x.a.value("icon", "");
  float cx = x.W() / 2;
  if (!ic.empty()) {
    float s2 = x.H() * (label.empty() ? 0.62f : 0.5f);
    // Without a label the icon is larger and centred; with one it moves to the left end.
    float ix = label.empty() ? cx : m + 20 + s2 / 2;
    icon(x.cv, ic, {ix, x.H() / 2 - 4}, s2, base);
    // Centres the label in the space to the right of the icon. For a 300 by 100 button the icon is
    // 50 wide at x = 57 and ends at 82, so the label is centred at (82 + 288) / 2 = 185, and the
    // width limit below comes to 196, covering 87 to 283.
    if (!label.empty()) cx = (ix + s2 / 2 + x.W() - m) / 2;
  }
  if (!label.empty())
    text(x.cv, label, cx, x.H() / 2 - 4, x.H() * 0.42f, kWhite, kInk, 6, x.W() - 2 * m - 30 - (ic.empty() ? 0 : x.H() * 0.5f));
}

void paintRound(Ctx& x) {
  C base = col(x.a, "fill", "#2ec4b6");
  if (x.frame == 1) base = shade(base, 0.85f);
  // The 10 pixels taken off the radius and the centre raised by 3 leave room for the outline, with
  // more of it below. For a size of 100 the disc spans 7 to 87 vertically.
  float r = std::min(x.W(), x.H()) / 2 - 10;
  V c{x.W() / 2, x.H() / 2 - 3};
  styled(x.cv, circle(c, r), Style{shade(base, 1.35f), shade(base, 0.85f), kInk, 6}, c.x - r, c.y - r, c.x + r, c.y + r);
  std::string ic = x.a.value("icon", "");
  if (!ic.empty()) icon(x.cv, ic, c, r * 1.2f, base);
}

void paintIcon(Ctx& x) {
  C c = col(x.a, "colour", "#ffd23f");
  // The darker colour reaches icon() as its tint, so it shows on the star, check and arrow icons.
  // Icons with fixed colours come out the same in both frames.
  if (x.frame == 1) c = shade(c, 0.8f);
  icon(x.cv, x.a.value("icon", "star"), {x.W() / 2, x.H() / 2}, std::min(x.W(), x.H()) - 8, c);
}

void paintBadge(Ctx& x) {
  C base = col(x.a, "fill", "#ef476f");
  // A blinking badge's second frame is lit in its "blink" colour.
  if (x.frame == 1 && x.a.contains("blink")) base = col(x.a, "blink", "#ffd23f");
  float m = 8;
  Sdf s = box({x.W() / 2, x.H() / 2 - 2}, {x.W() / 2 - m, x.H() / 2 - m - 2}, (x.H() - 2 * m) / 2);
  styled(x.cv, s, Style{shade(base, 1.3f), base, kInk, 5}, m, m, x.W() - m, x.H() - m);
  std::string t = x.a.value("text", "");
  float tx = x.W() / 2;
  // The padlock takes the left end and the text is recentred in what remains. A capsule whose two
  // ends coincide is a disc, so cutting a smaller disc from it leaves the ring used as the
  // shackle, whose lower part merges into the lock's body.
  if (x.a.value("lock", 0)) {
    float r = x.H() * 0.26f;
    V lc{m + 14 + r, x.H() / 2};
    Sdf lock = unite(box({lc.x, lc.y + r * 0.3f}, {r, r * 0.75f}, r * 0.2f),
                     cut(capsule({lc.x, lc.y - r * 0.3f}, {lc.x, lc.y - r * 0.3f}, r * 0.75f), circle({lc.x, lc.y - r * 0.3f}, r * 0.45f)));
    styled(x.cv, lock, Style{hex("#fff3b0"), hex("#ffb703"), kInk, 3, 0}, lc.x - r, lc.y - r * 1.2f, lc.x + r, lc.y + r * 1.1f);
    tx = (lc.x + r + x.W() - m) / 2;
  }
  // Moving the text centre right by some distance costs twice that in width. For a locked badge of
  // 300 by 100 the centre moves from 150 to 183, so the limit drops by 66 to 202 and the text
  // stays within 82 to 284.
  text(x.cv, t, tx, x.H() / 2 - 2, x.H() * 0.42f, kWhite, kInk, 4, x.W() - 2 * m - (tx - x.W() / 2) * 2 - 16);
}

// Has two layouts. Pictures wider than one and a half times their height get a small medal with
// the name beside it; the rest get one large medal with the name written on it.
void paintMedal(Ctx& x) {
  if (x.W() > x.H() * 1.5f) {
    // Wide: a small medal on the left and the name beside it, large enough to read small.
    const float m = 8, r = x.H() * 0.36f;
    const V c{m + 10 + r, x.H() / 2};
    styled(x.cv, star(c, r * 1.1f, r * 0.92f, 16, 0), Style{hex("#fff3b0"), hex("#ffb703")}, c.x - r * 1.2f, c.y - r * 1.2f,
           c.x + r * 1.2f, c.y + r * 1.2f);
    x.cv.fill(circle(c, r * 0.72f), rgrad(hex("#9d6bff"), hex("#5a2fd0"), c, r), 1, 0, 0, x.W(), x.H());
    std::string t = x.a.value("text", "");
    auto sp = t.find(' ');
    // Breaks the text at its first space only, so "Gold Summit Hero" becomes "Gold" above "Summit
    // Hero". A name without a space stays on one line. The same split is done again for the large
    // layout.
    std::string two = sp == std::string::npos ? t : t.substr(0, sp) + "\n" + t.substr(sp + 1);
    const float left = c.x + r * 1.2f + 6;
    text(x.cv, two, (left + x.W() - m) / 2, x.H() / 2, x.H() * 0.4f, kWhite, kInk, 5, x.W() - m - left - 6);
    return;
  }
  V c{x.W() / 2, x.H() / 2 - 8};
  float r = x.W() * 0.38f;
  styled(x.cv, star(c, r * 1.1f, r * 0.92f, 16, 0), Style{hex("#fff3b0"), hex("#ffb703")}, c.x - r, c.y - r, c.x + r, c.y + r);
  x.cv.fill(circle(c, r * 0.72f), rgrad(hex("#9d6bff"), hex("#5a2fd0"), c, r), 1, 0, 0, x.W(), x.H());
  std::string t = x.a.value("text", "");
  auto sp = t.find(' ');
  std::string two = sp == std::string::npos ? t : t.substr(0, sp) + "\n" + t.substr(sp + 1);
  text(x.cv, two, c.x, c.y, r * 0.36f, kWhite, kInk, 4, r * 1.35f);
}

void paintTab(Ctx& x) {
  auto labels = x.a["labels"];
  // The frame number picks the label, so the order of "labels" must match the order of the frames.
  // Frames past the end of the list get an empty text instead of reading beyond the array.
  std::string l = x.frame < static_cast<int>(labels.size()) ? labels[x.frame].get<std::string>() : "";
  text(x.cv, l, x.W() / 2, x.H() / 2, x.H() * 0.45f, kWhite, kInk, 6, x.W() - 20);
}

void paintBanner(Ctx& x) {
  C base = col(x.a, "colour", "#7b4bff");
  float W = x.W(), H = x.H();
  // Each tail is notched: its fifth point lies further in than the corners, at 0.575 H, halfway
  // between its top and bottom edges.
  Sdf left = polygon({{10, H * 0.3f}, {W * 0.2f, H * 0.3f}, {W * 0.2f, H * 0.85f}, {10, H * 0.85f}, {W * 0.08f, H * 0.575f}});
  Sdf right = polygon({{W - 10, H * 0.3f}, {W * 0.8f, H * 0.3f}, {W * 0.8f, H * 0.85f}, {W - 10, H * 0.85f}, {W * 0.92f, H * 0.575f}});
  styled(x.cv, unite(left, right), Style{shade(base, 0.85f), shade(base, 0.6f)}, 0, H * 0.3f, W, H * 0.85f);
  Sdf mid = box({W / 2, H * 0.45f}, {W * 0.36f, H * 0.3f}, 16);
  // Painted after the tails to cover their inner ends. At a width of 500 the left tail runs to 100
  // while this middle part begins at 70, so no gap can show between them.
  styled(x.cv, mid, Style{shade(base, 1.3f), base}, W * 0.14f, H * 0.15f, W * 0.86f, H * 0.75f);
  text(x.cv, x.a.value("text", ""), W / 2, H * 0.45f, H * 0.34f, hex("#ffd23f"), kInk, 7, W * 0.66f, hex("#ff8a3d"));
}

void paintStarburst(Ctx& x) {
  V c{x.W() / 2, x.H() / 2};
  C base = col(x.a, "colour", "#ffd23f");
  for (int i = 0; i < 16; ++i) {
    // Sixteen rays start 22.5 degrees apart and are about 8 degrees wide, leaving clear space
    // between them. Their colour fades to nothing at the radius, so there is no visible rim, and
    // the white glow painted last hides the point where they meet.
    float a0 = i * 2 * kPi / 16, a1 = a0 + kPi / 22;
    float R = x.W() / 2;
    Sdf ray = polygon({c, {c.x + R * std::cos(a0), c.y + R * std::sin(a0)}, {c.x + R * std::cos(a1), c.y + R * std::sin(a1)}});
    x.cv.fill(ray, rgrad(withA(base, 0.9f), withA(base, 0), c, R), 1, 0, 0, x.W(), x.H());
  }
  x.cv.fill(circle(c, x.W() * 0.22f), rgrad(C{1, 1, 1, 0.9f}, withA(base, 0), c, x.W() * 0.22f), 1, 0, 0, x.W(), x.H());
}

void paintSpinner(Ctx& x) {
  V c{x.W() / 2, x.H() / 2};
  float R = x.W() * 0.36f;
  for (int i = 0; i < 8; ++i) {
    float a = i * 2 * kPi / 8;
    // Dots grow from 0.05 to 0.085 of the width and from 0.3 to about 0.91 in opacity as the angle
    // advances, which gives a trail. The frame number is not used, so the picture itself holds no
    // turning motion.
    float t = i / 8.f;
    V p{c.x + R * std::cos(a), c.y + R * std::sin(a)};
    x.cv.fill(circle(p, x.W() * (0.05f + 0.04f * t)), solid(C{1, 1, 1, 0.3f + 0.7f * t}), 1, 0, 0, x.W(), x.H());
  }
}

void paintLogo(Ctx& x) {
  float W = x.W(), H = x.H();
  Sdf mtn = polygon({{W * 0.2f, H * 0.62f}, {W * 0.38f, H * 0.12f}, {W * 0.5f, H * 0.3f}, {W * 0.62f, H * 0.05f}, {W * 0.8f, H * 0.62f}});
  styled(x.cv, mtn, Style{hex("#caf0f8"), hex("#48cae4")}, W * 0.2f, H * 0.05f, W * 0.8f, H * 0.62f);
  // Snow is the part of the mountain above 0.2 H. The peaks reach 0.12 H and 0.05 H while the dip
  // between them lies at 0.3 H, so two separate caps appear. The titles are painted later and
  // cover the lower slopes.
  x.cv.fill(intersect(mtn, [H](V p) { return p.y - H * 0.2f; }), solid(kWhite), 1, 0, 0, W, H * 0.21f);
  text(x.cv, "TUMBLE", W / 2, H * 0.5f, H * 0.32f, hex("#ffd23f"), kInk, 12, W - 40, hex("#ff8a3d"));
  text(x.cv, "CREST", W / 2, H * 0.8f, H * 0.3f, kWhite, kInk, 12, W - 140, hex("#bde0fe"));
}

void paintSign(Ctx& x) {
  float W = x.W(), H = x.H();
  // The posts come first because the board, which reaches down to 0.78 H, has to cover their tops,
  // which start at 0.6 H.
  styled(x.cv, unite(box({W * 0.2f, H * 0.8f}, {12, H * 0.2f}, 4), box({W * 0.8f, H * 0.8f}, {12, H * 0.2f}, 4)),
         Style{hex("#8a5a30"), hex("#6b4423")}, 0, H * 0.6f, W, H);
  Sdf board = box({W / 2, H * 0.42f}, {W / 2 - 14, H * 0.36f}, 20);
  styled(x.cv, board, Style{hex("#d8a06a"), hex("#a86b3c")}, 14, 14, W - 14, H * 0.78f);
  text(x.cv, x.a.value("text", "STORE"), W / 2, H * 0.42f, H * 0.4f, kWhite, kInk, 8, W - 80);
}

void paintScroll(Ctx& x) {
  float W = x.W(), H = x.H();
  // A scroll is made of two kinds of picture: the rolled end, and otherwise the flat sheet with
  // two creases at one and two thirds of its width. The sheet has a slightly darker frame 1; the
  // roll ignores the frame.
  if (x.a.value("part", "") == "end") {
    Sdf roll = box({W / 2, H / 2}, {W / 2 - 12, H / 2 - 8}, W / 2 - 14);
    styled(x.cv, roll, Style{hex("#f2d7a6"), hex("#b88a4c")}, 12, 8, W - 12, H - 8);
    x.cv.fill(box({W / 2, H / 2}, {W / 2 - 30, H / 2 - 20}, 10), solid(hex("#8a5a30")), 0.35f, 0, 0, W, H);
  } else {
    C top = hex("#fff1d0"), bot = hex("#f0cf94");
    if (x.frame == 1) top = shade(top, 0.94f), bot = shade(bot, 0.94f);
    Sdf s = box({W / 2, H / 2}, {W / 2 - 4, H / 2 - 14}, 10);
    styled(x.cv, s, Style{top, bot, hex("#8a5a30"), 6}, 4, 14, W - 4, H - 14);
    for (int i = 1; i < 3; ++i)
      x.cv.fill(box({W * i / 3, H / 2}, {2, H / 2 - 34}, 2), solid(hex("#b88a4c")), 0.7f, 0, 0, W, H);
  }
}

void paintBar(Ctx& x) {
  std::string part = x.a.value("part", "back");
  float W = x.W(), H = x.H();
  Sdf s = box({W / 2, H / 2}, {W / 2 - 2, H / 2 - 2}, H / 2 - 2);
  // The parts are meant to be stacked. Back and cover share the same pill shape, the cover being
  // just a rim and a gloss so that whatever lies beneath shows through. The rainbow, stage and
  // plain fills are full rectangles with square ends.
  if (part == "back") {
    x.cv.fill(s, solid(kInk), 1, 0, 0, W, H);
    x.cv.fill(grow(s, -4), solid(hex("#4a3a5d")), 1, 0, 0, W, H);
  } else if (part == "cover") {
    x.cv.fill(cut(s, grow(s, -4)), solid(kInk), 1, 0, 0, W, H);
    x.cv.fill(intersect(grow(s, -5), [H](V p) { return p.y - H * 0.35f; }), solid(C{1, 1, 1, 1}), 0.25f, 0, 0, W, H);
  } else if (part == "cap") {
    styled(x.cv, circle({W / 2, H / 2}, H / 2 - 6), Style{hex("#fff3b0"), hex("#ffb703"), kInk, 4, 0}, 0, 0, W, H);
  } else if (part == "rainbow" || part == "stage") {
    const char* rb[] = {"#ef476f", "#ff8a3d", "#ffd23f", "#06d6a0", "#3a86ff", "#7b4bff"};
    const char* st[] = {"#cd7f32", "#c0c0c0", "#ffd700"};
    Sdf r = box({W / 2, H / 2}, {W / 2, H / 2}, 0);
    if (part == "stage") {
      // Frames 0, 1 and 2 choose the three stage colours; the clamp makes further frames repeat
      // the last instead of running past the table.
      C c = hex(st[std::min(2, x.frame)]);
      x.cv.fill(r, vgrad(shade(c, 1.3f), shade(c, 0.8f), 0, H), 1, 0, 0, W, H);
    } else {
      // Each band is 0.6 taller at both edges than a sixth of the height, so neighbours overlap
      // and no see-through line appears where two soft edges meet. For a height of 60 the half
      // height is 5.6 instead of 5.
      for (int i = 0; i < 6; ++i) x.cv.fill(box({W / 2, H * (i + 0.5f) / 6}, {W / 2, H / 12 + 0.6f}, 0), solid(hex(rb[i])), 1, 0, 0, W, H);
    }
  } else if (part == "ticks") {
    for (int i = 1; i < 3; ++i) x.cv.fill(box({W * i / 3, H / 2}, {3, H / 2 - 4}, 2), solid(kInk), 1, 0, 0, W, H);
  } else {
    // Any other part name, including a misspelt one, ends up here as a plain fill in the entry's
    // colour.
    C c = col(x.a, "colour", "#06d6a0");
    Sdf r = box({W / 2, H / 2}, {W / 2, H / 2}, 0);
    x.cv.fill(r, vgrad(shade(c, 1.35f), shade(c, 0.8f), 0, H), 1, 0, 0, W, H);
    x.cv.fill(box({W / 2, H * 0.25f}, {W / 2, H * 0.1f}, 0), solid(C{1, 1, 1, 1}), 0.35f, 0, 0, W, H);
  }
}

// ---- the character -------------------------------------------------------------------------

const C kSkin = hex("#ffd7b5");

// Coordinates here are absolute pixels, not fractions of the canvas, so a different size in the
// manifest would crop the figure or leave space around it instead of scaling it. The clothes, mask
// and belt painters rely on these positions through fixed offsets, so moving the head or torso
// means moving those as well.
void paintBody(Ctx& x) {
  // Head and torso in one bean; small feet; hands at the sides.
  Sdf head = circle({220, 175}, 150);
  Sdf torso = box({220, 430}, {140, 170}, 90);
  // Blends the head into the torso with a rounded neck instead of a sharp crease. The feet are
  // painted before this shape, so the body covers their upper edge.
  Sdf body = smoothUnite(head, torso, 40);
  Sdf feet = unite(ellipse({150, 585}, 62, 26), ellipse({290, 585}, 62, 26));
  styled(x.cv, feet, Style{hex("#4a3a5d"), hex("#2b1b3d"), kInk, 6, 0}, 80, 550, 360, 610);
  styled(x.cv, body, Style{shade(kSkin, 1.1f), hex("#f4b98e"), kInk, 8, 0.2f, 0.2f}, 70, 25, 370, 600);
  // Cheeks.
  x.cv.fill(unite(circle({130, 225}, 22), circle({310, 225}, 22)), solid(hex("#ff9e9e")), 0.45f, 90, 190, 350, 260, 4);
}

void paintFace(Ctx& x) {
  // Eyes and mouth; the frames run an idle loop of glances and blinks.
  int f = x.frame;
  float look = 0;
  // Glances run left in frames 20 to 39 and right in 60 to 79. Blinks fall in 44 to 49 and 90 to
  // 95, when the eyes look straight ahead. The mouth opens in 10 to 15 and again from 96, so the
  // loop is tuned for a strip of a little over 96 frames.
  if (f >= 20 && f < 40) look = -10;
  if (f >= 60 && f < 80) look = 10;
  bool blink = (f >= 44 && f < 50) || (f >= 90 && f < 96);
  V le{90 + look, 70}, re{170 + look, 70};
  // A blink replaces the eyes with two flat strokes at the same centres, which is why the
  // highlights are painted in the other branch alone.
  if (blink) {
    x.cv.fill(unite(capsule({le.x - 22, le.y}, {le.x + 22, le.y}, 6), capsule({re.x - 22, re.y}, {re.x + 22, re.y}, 6)), solid(kInk), 1, 0, 0, x.W(), x.H());
  } else {
    x.cv.fill(unite(ellipse(le, 22, 30), ellipse(re, 22, 30)), solid(kInk), 1, 0, 0, x.W(), x.H());
    x.cv.fill(unite(circle({le.x + 7, le.y - 11}, 8), circle({re.x + 7, re.y - 11}, 8)), solid(kWhite), 1, 0, 0, x.W(), x.H());
  }
  // Brows: determined.
  x.cv.fill(unite(capsule({le.x - 26, 26}, {le.x + 20, 34}, 7), capsule({re.x - 20, 34}, {re.x + 26, 26}, 7)), solid(kInk), 1, 0, 0, x.W(), x.H());
  // Mouth: a smile that opens a little now and then.
  bool open = f >= 96 || (f >= 10 && f < 16);
  // The open mouth is an ellipse with its top cut level at y = 120. The closed smile is a
  // crescent: one disc of radius 34 minus the same disc 8 higher, then a box removes everything
  // above y = 104 so that just the lower curve remains. Both follow the glance by half its
  // distance, which makes the face seem to turn.
  if (open)
    x.cv.fill(cut(ellipse({130 + look * 0.5f, 128}, 26, 18), box({130, 112}, {40, 8}, 0)), solid(hex("#8c2f39")), 1, 0, 0, x.W(), x.H());
  else
    x.cv.fill(cut(cut(circle({130 + look * 0.5f, 100}, 34), circle({130 + look * 0.5f, 92}, 34)), box({130, 80}, {60, 24}, 0)),
              solid(kInk), 1, 0, 0, x.W(), x.H());
}

// Colours and pattern of one outfit. The pointers refer to string literals, so entries can be
// copied freely.
struct Gi {
  const char* main;
  const char* trim;
  int pattern;  // 0 plain, 1 stripes, 2 dots, 3 flames, 4 stars
};
// The position in this table is the "id" used in the manifest. Inserting a row in the middle would
// give every later id a different outfit, so new ones belong at the end, together with a larger
// bound in paintClothes.
const Gi kGis[17] = {
    {"#f8f9fa", "#ced4da", 0}, {"#e63946", "#ffd23f", 0}, {"#3a86ff", "#ffffff", 0}, {"#2b2d42", "#ef476f", 0},
    {"#06d6a0", "#073b4c", 1}, {"#ff8a3d", "#ffffff", 0}, {"#7b4bff", "#ffd23f", 4}, {"#ffd23f", "#e63946", 1},
    {"#ff8fa3", "#ffffff", 2}, {"#8d99ae", "#2b2d42", 1}, {"#00b4d8", "#caf0f8", 2}, {"#6a994e", "#f2e8cf", 0},
    {"#9d0208", "#ffba08", 3}, {"#111111", "#ffd700", 4}, {"#f4a261", "#264653", 2}, {"#caf0f8", "#48cae4", 4},
    {"#b5179e", "#4cc9f0", 3},
};

void paintClothes(Ctx& x) {
  int id = x.a.value("id", -1);
  // An id that is missing or outside 0 to 16 gives a plain white outfit with grey trim instead of
  // an out-of-range read.
  Gi g = id >= 0 && id < 17 ? kGis[id] : Gi{"#ffffff", "#d9d9d9", 0};
  C main = hex(g.main), trim = hex(g.trim);
  // Clothing coordinates: the body's bottom centre is (300, 430); body x 0..440 -> 80..520,
  // body y -> y - 180. The waist (body y 392..422) stays open so the belt shows across the
  // whole torso, and the collar starts below the mouth (body y 250).
  Sdf jacket = unite(box({300, 140}, {150, 56}, 56), box({300, 180}, {150, 32}, 8));
  Sdf pants = unite(box({245, 340}, {68, 72}, 30), box({355, 340}, {68, 72}, 30));
  Sdf skirt = box({300, 264}, {150, 22}, 8);
  Sdf arms = unite(capsule({150, 126}, {75, 230}, 44), capsule({450, 126}, {525, 230}, 44));
  Style st{shade(main, 1.12f), shade(main, 0.85f), kInk, 7, 0.18f, 0.22f};
  // Trousers and skirt are painted first, then sleeves and hands, and the jacket last, so that the
  // jacket covers the shoulder ends of the sleeves.
  styled(x.cv, unite(pants, skirt), Style{shade(main, 0.95f), shade(main, 0.75f), kInk, 7, 0.15f, 0.1f}, 160, 240, 440, 415);
  styled(x.cv, arms, st, 30, 60, 570, 275);
  // Hands.
  styled(x.cv, unite(circle({70, 240}, 34), circle({530, 240}, 34)), Style{kSkin, hex("#f4b98e"), kInk, 6, 0}, 30, 200, 570, 280);
  styled(x.cv, jacket, st, 150, 84, 450, 212);
  // Lapels: the crossed collar of a gi.
  Sdf lapels = unite(capsule({244, 96}, {318, 200}, 14), capsule({356, 96}, {300, 166}, 14));
  // Clipping to the jacket keeps the collar from showing above the shoulders. The second pass lays
  // a quarter-strength ink over the same area, so the collar ends up darker than the cuffs even
  // though both use the trim colour.
  x.cv.fill(intersect(lapels, jacket), solid(trim), 1, 150, 80, 450, 215);
  x.cv.fill(intersect(lapels, jacket), solid(kInk), 0.25f, 150, 80, 450, 215);
  // Cuffs.
  x.cv.fill(unite(capsule({88, 204}, {62, 222}, 22), capsule({512, 204}, {538, 222}, 22)), solid(trim), 1, 30, 170, 570, 250);
  Sdf cloth = unite({jacket, arms, pants, skirt});
  // The seed uses frame 0 whatever the current frame, so dots and stars stay in place from one
  // frame to the next.
  Rng r(seedOf(x.name, 0));
  if (g.pattern == 1) {
    // Eight stripes, from y = 80 to 402 in steps of 46. As with the dots and stars, the cloth is
    // shrunk by 8 before clipping so the pattern does not run over the outlines.
    for (float yy = 80; yy < 420; yy += 46)
      x.cv.fill(intersect(grow(cloth, -8), box({300, yy}, {300, 7}, 0)), solid(trim), 0.6f, 0, yy - 8, 600, yy + 8);
  } else if (g.pattern == 2) {
    for (int i = 0; i < 40; ++i) {
      V p{r.range(60, 540), r.range(70, 410)};
      x.cv.fill(intersect(grow(cloth, -8), circle(p, 10)), solid(trim), 0.7f, p.x - 12, p.y - 12, p.x + 12, p.y + 12);
    }
  } else if (g.pattern == 3) {
    // Six flames with centres from 170 to 430 and tips that alternate between y = 300 and 320.
    // They use fixed yellow and orange instead of the trim colour, and rise from the hem of the
    // trousers.
    for (int i = 0; i < 6; ++i) {
      float fx = 170 + i * 52;
      Sdf flame = polygon({{fx - 26, 415}, {fx, 300.f + 20.f * (i % 2)}, {fx + 26, 415}});
      x.cv.fill(intersect(grow(cloth, -6), flame), vgrad(hex("#ffd23f"), hex("#ff8a3d"), 300, 415), 0.9f, fx - 30, 290, fx + 30, 420);
    }
  } else if (g.pattern == 4) {
    for (int i = 0; i < 12; ++i) {
      V p{r.range(80, 520), r.range(80, 400)};
      x.cv.fill(intersect(grow(cloth, -8), star(p, 16, 7, 5, 0)), solid(trim), 0.9f, p.x - 18, p.y - 18, p.x + 18, p.y + 18);
    }
  }
}

void paintMask(Ctx& x) {
  int id = x.a.value("id", 0);
  // Mask coordinates: body = mask - (40, 80); the head circle is centre (260, 255), radius 150.
  V hc{260, 255};
  const char* colours[8] = {"#2b2d42", "#e63946", "#ffffff", "#ff8a3d", "#3a86ff", "#06d6a0", "#7b4bff", "#ffd23f"};
  // The remainder lets ids above 7 reuse a colour, but the shape tests below compare the id
  // itself: id 9 gets the colour of id 1 without its horns. The id must not be negative, because
  // the remainder would be negative too.
  C c = hex(colours[id % 8]);
  Sdf hood = circle(hc, 160);
  // A distance this large means "outside" at any point, so joining it to the hood changes nothing.
  // Masks without ears, horns or a star can then go through the same code as the others.
  Sdf extra = [](V) { return 1e9f; };
  if (id == 2 || id == 3) extra = unite(polygon({{150, 150}, {120, 30}, {215, 110}}), polygon({{370, 150}, {400, 30}, {305, 110}}));  // ears
  if (id == 1 || id == 6) extra = unite(polygon({{170, 130}, {150, 20}, {215, 105}}), polygon({{350, 130}, {370, 20}, {305, 105}}));  // horns
  if (id == 7) extra = star({260, 95}, 60, 30, 5, 0);
  Sdf shape = unite(hood, extra);
  styled(x.cv, shape, Style{shade(c, 1.2f), shade(c, 0.8f), kInk, 8, 0.2f, 0.25f}, 90, 20, 430, 420);
  // The eye slit with the eyes inside.
  Sdf slit = box({260, 240}, {120, 36}, 30);
  // Mask 2 is white, so it reverses the scheme: a dark slit with white eyes and dark highlights,
  // where the others show skin with dark eyes and white highlights.
  x.cv.fill(slit, solid(id == 0 ? kSkin : (id == 2 ? hex("#2b2d42") : kSkin)), 1, 130, 195, 390, 285);
  C eye = id == 2 ? kWhite : kInk;
  x.cv.fill(unite(ellipse({210, 242}, 18, 24), ellipse({310, 242}, 18, 24)), solid(eye), 1, 180, 210, 340, 275);
  x.cv.fill(unite(circle({216, 232}, 6), circle({316, 232}, 6)), solid(id == 2 ? kInk : kWhite), 1, 200, 220, 330, 245);
  // Headband with its tails.
  C band = id == 1 ? hex("#ffd23f") : hex("#ef476f");
  // Clipping the band to the hood makes its ends follow the round head. The tails are painted
  // afterwards, partly outside the hood, and need their own outline.
  x.cv.fill(intersect(hood, box({260, 175}, {200, 18}, 0)), solid(band), 1, 90, 150, 430, 200);
  styled(x.cv, unite(capsule({405, 180}, {470, 150}, 14), capsule({405, 185}, {480, 215}, 12)), Style{band, shade(band, 0.8f), kInk, 4, 0, 0},
         390, 130, 500, 235);
  if (id == 3 || id == 5) {  // whiskers / stripes
    for (int i = 0; i < 3; ++i)
      x.cv.fill(capsule({110.f, 300.f + i * 18}, {170.f, 295.f + i * 10}, 4), solid(kInk), 0.8f, 100, 280, 180, 350);
  }
}

void paintBelt(Ctx& x) {
  int id = x.a.value("id", -1);
  const char* colours[21] = {"#f8f9fa", "#1b1b1b", "#3a86ff", "#ffd23f", "#ff8a3d", "#06d6a0", "#d62828",
                             "#8ee3ef", "#ff5400", "#b9f2ff", "#7b4bff", "#8b5a2b", "#ffd700", "#ff8fa3",
                             "#c0c0c0", "#2ec4b6", "#ff006e", "#6a994e", "#9d0208", "#2d6a4f", "#e5e5e5"};
  // As with the clothes, the table position is the manifest id. A missing id or one outside 0 to
  // 20 gives a red belt.
  C c = id >= 0 && id < 21 ? hex(colours[id]) : hex("#e63946");
  // Belt coordinates: body = belt + (0, 59); the band wraps the waist at body y 385..429,
  // as wide as the torso so no end shows past the clothing.
  Sdf band = box({220, 348}, {144, 24}, 6);
  Sdf knot = box({220, 348}, {26, 28}, 10);
  Sdf tails = unite(polygon({{205, 360}, {165, 440}, {195, 448}, {222, 372}}), polygon({{235, 360}, {275, 440}, {245, 448}, {218, 372}}));
  Style st{shade(c, 1.25f), shade(c, 0.8f), kInk, 6, 0.15f, 0.3f};
  // The order is tails, band, knot: each covers the place where the previous piece would otherwise
  // show a loose end.
  styled(x.cv, tails, st, 160, 355, 280, 450);
  styled(x.cv, band, st, 70, 324, 370, 372);
  // Stitched edges, so a belt of the clothing's own colour still reads as a belt.
  for (float yy : {337.f, 359.f})
    x.cv.fill(intersect(grow(band, -4), box({220, yy}, {150, 2.5f}, 0)), solid(shade(c, 0.55f)), 0.85f, 70, yy - 4, 370, yy + 4);
  styled(x.cv, knot, Style{shade(c, 1.35f), shade(c, 0.85f), kInk, 5, 0, 0.3f}, 194, 320, 246, 376);
  if (id == 9 || id == 7 || id == 12 || id == 20) {  // sparkles on the precious ones
    // Seeded with a constant frame so that the sparkles do not jump between frames. Their height
    // range of 332 to 364 keeps the centres inside the band, which runs from 324 to 372.
    Rng r(seedOf(x.name, 1));
    for (int i = 0; i < 5; ++i) {
      V p{r.range(90, 350), r.range(332, 364)};
      x.cv.fill(star(p, 9, 3, 4, 0), solid(kWhite), 0.9f, p.x - 10, p.y - 10, p.x + 10, p.y + 10);
    }
  }
  // These coloured stripes are painted after the knot and so run across it too. They touch each
  // other, each being 12 high and 12 below the last.
  if (id == 16) {
    const char* rb[] = {"#ef476f", "#ffd23f", "#06d6a0", "#3a86ff"};
    for (int i = 0; i < 4; ++i)
      x.cv.fill(intersect(grow(band, -3), box({220, 330.f + i * 12 + 6}, {160, 6}, 0)), solid(hex(rb[i])), 0.8f, 70, 320, 370, 375);
  }
}

void paintGhost(Ctx& x) {
  // Like the body, this uses absolute pixels. The soft halo goes down first, and the figure over
  // it is itself slightly see-through. Its gradient runs from 160 to 760, the top of the head to
  // the bottom of the box.
  Sdf g = smoothUnite(circle({350, 330}, 170), box({350, 560}, {150, 200}, 100), 40);
  x.cv.fill(grow(g, 30), solid(hex("#bde0fe")), 0.25f, 0, 0, x.W(), x.H(), 20);
  x.cv.fill(g, vgrad(C{1, 1, 1, 0.95f}, hex("#bde0fe", 0.75f), 160, 760), 1, 0, 0, x.W(), x.H());
  x.cv.fill(unite(ellipse({300, 320}, 20, 28), ellipse({400, 320}, 20, 28)), solid(hex("#5e60ce")), 1, 250, 280, 450, 360);
}

// ---- world -------------------------------------------------------------------------------

struct Look {
  const char *top, *bottom, *accent;
};
// Unknown names get the wood colours without any warning. Blocks and ground take their palette
// from here; landscapes have their own colours, so a new look has to be added in both places.
Look lookOf(const std::string& l) {
  if (l == "grassy") return {"#a47148", "#6f4518", "#7ac74f"};
  if (l == "blossom") return {"#e5989b", "#b5838d", "#ffcad4"};
  if (l == "winter") return {"#caf0f8", "#90e0ef", "#ffffff"};
  if (l == "magma") return {"#5c4d4d", "#2e2424", "#ff7b00"};
  if (l == "desert") return {"#f4d58d", "#d4a373", "#fefae0"};
  if (l == "gem") return {"#9d4edd", "#5a189a", "#e0aaff"};
  return {"#d9a066", "#a86b3c", "#f2d0a4"};  // wood
}

void paintBlock(Ctx& x) {
  std::string look = x.a.value("look", "wood");
  Look L = lookOf(look);
  float W = x.W(), H = x.H(), m = W * 0.04f;
  C top = hex(L.top), bot = hex(L.bottom), acc = hex(L.accent);
  // Three frames give three slightly different tones: 0.94, 1.0 and 1.06 times the colour for
  // frames 0, 1 and 2. The accent is left untouched, so grass and snow do not vary with it.
  float tint = 1 + 0.06f * (x.frame - 1);
  top = shade(top, tint), bot = shade(bot, tint);
  Sdf s = box({W / 2, H / 2}, {W / 2 - m, H / 2 - m}, W * 0.1f);
  styled(x.cv, s, Style{top, bot, kInk, W * 0.03f, 0, 0.2f}, m, m, W - m, H - m);
  // The frame is part of the seed here, so each variant also gets its own placing of nails, stones
  // or veins.
  Rng r(seedOf(x.name, x.frame));
  Sdf inner = grow(s, -W * 0.05f);
  if (look == "wood") {
    for (int i = 1; i < 4; ++i) x.cv.fill(intersect(inner, box({W / 2, H * i / 4}, {W, 2.5f}, 0)), solid(shade(bot, 0.7f)), 0.8f, 0, 0, W, H);
    // One nail per plank, in the middle of its height and at a random place along it. The seams
    // lie at quarters of the height, so the two never collide.
    for (int i = 0; i < 4; ++i) {
      V p{r.range(W * 0.2f, W * 0.8f), H * (i + 0.5f) / 4};
      x.cv.fill(circle(p, W * 0.025f), solid(shade(bot, 0.6f)), 0.9f, 0, 0, W, H);
    }
  } else if (look == "grassy" || look == "blossom") {
    // Keeps the part of the block above a wavy line at 0.22 H, give or take 0.03 H. The lowest
    // point is therefore 0.25 H, inside the fill window that ends at 0.3 H; a deeper wave would
    // need a larger window or be cut off straight.
    Sdf grass = intersect(s, [H, W](V p) { return p.y - (H * 0.22f + std::sin(p.x / W * 18) * H * 0.03f); });
    x.cv.fill(grass, vgrad(shade(acc, 1.2f), acc, 0, H * 0.25f), 1, 0, 0, W, H * 0.3f);
    for (int i = 0; i < 5; ++i) {
      V p{r.range(W * 0.2f, W * 0.8f), r.range(H * 0.4f, H * 0.85f)};
      x.cv.fill(ellipse(p, W * 0.05f, H * 0.03f), solid(shade(bot, 0.75f)), 0.8f, 0, 0, W, H);
    }
  } else if (look == "winter") {
    x.cv.fill(intersect(inner, polygon({{W * 0.2f, H * 0.15f}, {W * 0.45f, H * 0.15f}, {W * 0.15f, H * 0.6f}})), solid(kWhite), 0.55f, 0, 0, W, H);
    x.cv.fill(intersect(s, [H, W](V p) { return p.y - (H * 0.15f + std::sin(p.x / W * 12) * H * 0.03f); }), solid(kWhite), 1, 0, 0, W, H * 0.25f);
  } else if (look == "magma") {
    // Each vein is painted twice along the same line: a wide, soft, half-transparent orange glow
    // and then a narrow yellow core. The end is chosen near the start and may lie outside the
    // block, so both are clipped to the inner shape.
    for (int i = 0; i < 3; ++i) {
      V a{r.range(W * 0.15f, W * 0.85f), r.range(H * 0.15f, H * 0.85f)};
      V b{a.x + r.range(-W * 0.3f, W * 0.3f), a.y + r.range(-H * 0.3f, H * 0.3f)};
      x.cv.fill(intersect(inner, capsule(a, b, W * 0.04f)), solid(hex("#ff7b00", 0.5f)), 1, 0, 0, W, H, 4);
      x.cv.fill(intersect(inner, capsule(a, b, W * 0.015f)), solid(hex("#ffd23f")), 1, 0, 0, W, H);
    }
  } else if (look == "desert") {
    for (int i = 1; i < 4; ++i) x.cv.fill(intersect(inner, box({W / 2, H * i / 4}, {W, 3}, 0)), solid(shade(bot, 0.85f)), 0.8f, 0, 0, W, H);
  } else if (look == "gem") {
    // A large diamond, then its upper right quarter again in faint white, which reads as a lit
    // facet.
    x.cv.fill(intersect(inner, polygon({{W / 2, H * 0.12f}, {W * 0.88f, H / 2}, {W / 2, H * 0.88f}, {W * 0.12f, H / 2}})), vgrad(shade(acc, 1.2f), acc, 0, H), 0.8f, 0, 0, W, H);
    x.cv.fill(intersect(inner, polygon({{W / 2, H * 0.12f}, {W * 0.88f, H / 2}, {W / 2, H / 2}})), solid(kWhite), 0.35f, 0, 0, W, H);
  }
}

void paintCrack(Ctx& x) {
  float W = x.W(), H = x.H();
  // Uses one fixed seed for every frame and every picture of this kind. Each stroke takes the same
  // count of random numbers, so the first strokes of a later frame are exactly those of the frame
  // before it. Frames 0, 1 and 2 have 2, 5 and 8 strokes, and the crack appears to grow instead of
  // being redrawn.
  Rng r(seedOf("crack", 0));
  int n = 2 + x.frame * 3;
  for (int i = 0; i < n; ++i) {
    V a{W / 2 + r.range(-W * 0.1f, W * 0.1f), H / 2 + r.range(-H * 0.1f, H * 0.1f)};
    float ang = r.range(0, 2 * kPi);
    float L = r.range(W * 0.15f, W * 0.42f);
    V b{a.x + std::cos(ang) * L, a.y + std::sin(ang) * L};
    // Bending the stroke at a shifted midpoint makes it jagged; its second half is also thinner,
    // so it tapers outwards.
    V mid{(a.x + b.x) / 2 + r.range(-12, 12), (a.y + b.y) / 2 + r.range(-12, 12)};
    // Later strokes are thinner. The width stays above zero up to frame 7, whose last stroke has i
    // = 22 and gives 0.2.
    float th = 3.5f - i * 0.15f;
    x.cv.fill(unite(capsule(a, mid, th), capsule(mid, b, th * 0.7f)), solid(hex("#1b1020", 0.85f)), 1, 0, 0, W, H);
  }
}

void paintDebris(Ctx& x) {
  float W = x.W(), H = x.H();
  Rng r(seedOf(x.name, x.frame));
  std::vector<V> p;
  int n = 5;
  for (int i = 0; i < n; ++i) {
    // The corners are about 1.26 radians apart and move by at most 0.3 each way, so they keep
    // their order around the centre and the outline cannot cross itself, however the random radii
    // fall.
    float a = i * 2 * kPi / n + r.range(-0.3f, 0.3f), rad = r.range(W * 0.25f, W * 0.45f);
    p.push_back({W / 2 + std::cos(a) * rad, H / 2 + std::sin(a) * rad});
  }
  const char* c[4] = {"#a86b3c", "#d9a066", "#8a5a30", "#c98a52"};
  styled(x.cv, polygon(p), Style{shade(hex(c[x.frame % 4]), 1.2f), hex(c[x.frame % 4]), kInk, 2, 0, 0}, 0, 0, W, H);
}

void paintGround(Ctx& x) {
  std::string look = x.a.value("look", "grassy");
  Look L = lookOf(look);
  float W = x.W(), H = x.H();
  float surf = H - (look == "blossom" ? 191 : 241);  // the slab's edge lies this far above its origin
  // Negative below the surface line, which makes everything from there to the bottom solid, with a
  // ripple of 3 pixels.
  Sdf earth = [surf, W](V p) { return surf - p.y + std::sin(p.x / W * 25) * 3; };
  x.cv.fill(earth, vgrad(hex(L.top), hex(L.bottom), surf, H), 1, 0, surf - 10, W, H);
  Rng r(seedOf(x.name, 0));
  // Stones begin 50 pixels under the surface. The turf painted afterwards reaches down 44 at most,
  // so their centres stay clear of it.
  for (int i = 0; i < 40; ++i) {
    V p{r.range(0, W), r.range(surf + 50, H - 10)};
    x.cv.fill(ellipse(p, r.range(10, 26), r.range(6, 14)), solid(shade(hex(L.bottom), 0.8f)), 0.6f, p.x - 30, p.y - 20, p.x + 30, p.y + 20);
  }
  C acc = hex(L.accent);
  // The larger of two distances is the overlap of two half planes: above a wavy lower edge and
  // below a straight upper one. The band therefore runs from 6 pixels above the surface to between
  // 32 and 44 below it.
  Sdf top = [surf, W](V p) { return std::max(p.y - (surf + 38 + std::sin(p.x / W * 40) * 6), surf - 6 - p.y); };
  x.cv.fill(top, vgrad(shade(acc, 1.2f), shade(acc, 0.85f), surf - 6, surf + 44), 1, 0, surf - 20, W, surf + 60);
  x.cv.fill([surf](V p) { return std::fabs(p.y - (surf - 4)) - 3; }, solid(kInk), 0.6f, 0, surf - 10, W, surf + 4);
  if (look == "grassy" || look == "blossom") {
    // Blades come after the dark surface line so they grow over it. Their feet are 2 pixels below
    // the surface, and the tips 14 to 30 above; the window of 34 above is made to fit that.
    for (int i = 0; i < 70; ++i) {
      float gx = r.range(0, W), gh = r.range(14, 30);
      x.cv.fill(polygon({{gx - 6, surf + 2}, {gx + r.range(-6, 6), surf - gh}, {gx + 6, surf + 2}}), solid(shade(acc, 0.9f)), 1, gx - 14, surf - 34, gx + 14, surf + 4);
    }
  }
  if (look == "magma")
    for (int i = 0; i < 12; ++i) {
      V p{r.range(0, W), r.range(surf + 60, H - 20)};
      x.cv.fill(circle(p, r.range(6, 14)), solid(hex("#ff7b00")), 0.8f, p.x - 20, p.y - 20, p.x + 20, p.y + 20, 3);
    }
}

void paintLandscape(Ctx& x) {
  std::string look = x.a.value("look", "grassy");
  float W = x.W(), H = x.H();
  Rng r(seedOf(x.name, 0));
  // Builds one mountain range and paints it down to the bottom edge. Points alternate between low
  // ones, at 0.1 to 0.35 of amp above base, and high ones, at 0.75 to 1. The generator is captured
  // by reference and shared, so swapping two calls changes both shapes as well as which one lies
  // in front.
  auto ridge = [&](float base, float amp, int peaks, C top, C bottom, bool snow, bool round) {
    std::vector<V> pts{{0, H}};
    for (int i = 0; i <= peaks * 2; ++i) {
      float px = W * i / (peaks * 2);
      float py = i % 2 ? base - amp * r.range(0.75f, 1.f) : base - amp * r.range(0.1f, 0.35f);
      pts.push_back({px, py});
    }
    pts.push_back({W, H});
    Sdf s = round ? grow(polygon(pts), 0) : polygon(pts);
    x.cv.fill(s, vgrad(top, bottom, base - amp, H), 1, 0, 0, W, H);
    if (snow) {
      // The first entry of pts is the bottom left corner, which moves the peaks to the even
      // positions. With 3 peaks there are 9 points and the peaks are 2, 4 and 6, so each has a
      // neighbour on both sides.
      for (std::size_t i = 2; i + 1 < pts.size() - 1; i += 2) {
        V pk = pts[i];
        if (pk.y > base - amp * 0.7f) continue;
        V a = pts[i - 1], b = pts[i + 1];
        float t = 0.3f;
        // The cap runs 30 percent of the way down each flank, and its middle point stops at 24
        // percent of the drop to give a notched lower edge. A peak at (100, 50) with a right
        // neighbour at (150, 150) has a cap corner at (115, 80) and its notch at (100, 74).
        Sdf cap = polygon({pk, {pk.x + (b.x - pk.x) * t, pk.y + (b.y - pk.y) * t}, {pk.x, pk.y + (b.y - pk.y) * t * 0.8f},
                           {pk.x + (a.x - pk.x) * t, pk.y + (a.y - pk.y) * t}});
        x.cv.fill(cap, solid(kWhite), 0.95f, 0, 0, W, H);
      }
    }
  };
  if (look == "grassy") {
    // In all the scenes the distant layers are painted first and the nearer ones over them.
    x.cv.fill(unite(circle({W * 0.25f, H * 1.05f}, H * 0.7f), circle({W * 0.8f, H * 1.1f}, H * 0.75f)), vgrad(hex("#95d5b2"), hex("#52b788"), H * 0.3f, H), 1, 0, 0, W, H);
    x.cv.fill(circle({W * 0.55f, H * 1.3f}, H * 0.75f), vgrad(hex("#74c69d"), hex("#2d6a4f"), H * 0.5f, H), 1, 0, 0, W, H);
  } else if (look == "blossom") {
    ridge(H * 0.7f, H * 0.6f, 3, hex("#cdb4db"), hex("#9c89b8"), true, false);
    ridge(H * 0.95f, H * 0.4f, 4, hex("#ffafcc"), hex("#b5838d"), false, false);
  } else if (look == "winter") {
    ridge(H * 0.75f, H * 0.7f, 3, hex("#a2d2ff"), hex("#5e7ce2"), true, false);
    ridge(H, H * 0.5f, 4, hex("#cfe8ff"), hex("#7aa5d8"), true, false);
  } else if (look == "magma") {
    // The lava below starts on the same two crater corners as this outline, at 0.42 and 0.58 of
    // the width, so the two must be moved together.
    Sdf v = polygon({{0, H}, {W * 0.3f, H * 0.3f}, {W * 0.42f, H * 0.18f}, {W * 0.58f, H * 0.18f}, {W * 0.7f, H * 0.3f}, {W, H}});
    x.cv.fill(v, vgrad(hex("#6d597a"), hex("#355070"), H * 0.18f, H), 1, 0, 0, W, H);
    Sdf lava = polygon({{W * 0.42f, H * 0.18f}, {W * 0.58f, H * 0.18f}, {W * 0.54f, H * 0.45f}, {W * 0.5f, H * 0.62f}, {W * 0.47f, H * 0.4f}});
    x.cv.fill(lava, vgrad(hex("#ffd23f"), hex("#ff5400"), H * 0.18f, H * 0.6f), 1, 0, 0, W, H);
    x.cv.fill(ellipse({W / 2, H * 0.12f}, W * 0.12f, H * 0.08f), solid(hex("#ff7b00")), 0.5f, 0, 0, W, H, 20);
    ridge(H, H * 0.3f, 5, hex("#4a4e69"), hex("#22223b"), false, false);
  } else if (look == "desert") {
    // Dunes are everything below a sine curve. This one makes one and a half waves across the
    // picture; the nearer one makes two, shifted so that the crests do not line up.
    x.cv.fill([W, H](V p) { return (H * 0.45f + std::sin(p.x / W * 6.28f * 1.5f) * H * 0.15f) - p.y; }, vgrad(hex("#f4a261"), hex("#e76f51"), H * 0.3f, H), 1, 0, 0, W, H);
    x.cv.fill([W, H](V p) { return (H * 0.7f + std::sin(p.x / W * 6.28f * 2 + 1) * H * 0.12f) - p.y; }, vgrad(hex("#f6bd60"), hex("#f4a261"), H * 0.55f, H), 1, 0, 0, W, H);
  } else {
    // The scene for gem, and also for any look not matched above, such as a misspelt name.
    ridge(H * 0.8f, H * 0.75f, 4, hex("#c77dff"), hex("#3c096c"), false, false);
    for (int i = 0; i < 6; ++i) {
      float cx = r.range(0, W), ch = r.range(H * 0.25f, H * 0.5f);
      x.cv.fill(polygon({{cx - 30, H}, {cx, H - ch}, {cx + 30, H}}), vgrad(hex("#e0aaff"), hex("#7b2cbf"), H - ch, H), 0.9f, 0, 0, W, H);
    }
  }
}

void paintCloud(Ctx& x) {
  float W = x.W(), H = x.H();
  // All puffs are joined into one shape before filling. Separate fills would show their overlaps,
  // because the colours are partly transparent.
  Sdf c = unite({circle({W * 0.3f, H * 0.62f}, H * 0.3f), circle({W * 0.5f, H * 0.45f}, H * 0.38f), circle({W * 0.7f, H * 0.6f}, H * 0.3f),
                 box({W / 2, H * 0.75f}, {W * 0.38f, H * 0.17f}, H * 0.17f)});
  x.cv.fill(c, vgrad(C{1, 1, 1, 0.95f}, hex("#dbe7f5", 0.95f), H * 0.1f, H * 0.92f), 1, 0, 0, W, H);
}

void paintTree(Ctx& x) {
  std::string look = x.a.value("look", "winter");
  float W = x.W(), H = x.H();
  if (look == "blossom") {
    // The trunk uses fixed horizontal pixels while the crown spreads with the width, so a very
    // different width would leave the trunk off to one side.
    styled(x.cv, polygon({{60, H}, {100, H}, {120, H * 0.45f}, {260, H * 0.3f}, {110, H * 0.38f}, {90, H * 0.2f}, {80, H * 0.4f}}),
           Style{hex("#7f5539"), hex("#582f0e"), kInk, 5, 0}, 40, H * 0.2f, 280, H);
    Rng r(seedOf(x.name, 0));
    std::vector<Sdf> blobs;
    for (int i = 0; i < 9; ++i) blobs.push_back(circle({r.range(40, W - 60), r.range(H * 0.08f, H * 0.38f)}, r.range(60, 95)));
    // Joining the nine blobs first gives the crown a single outline. It is painted over the
    // branches, and the small blossoms go on top of it.
    styled(x.cv, unite(blobs), Style{hex("#ffc8dd"), hex("#f7a1c4"), kInk, 5, 0.15f}, 0, 0, W, H * 0.55f);
    for (int i = 0; i < 25; ++i) {
      V p{r.range(40, W - 40), r.range(H * 0.05f, H * 0.42f)};
      x.cv.fill(star(p, 9, 4, 5, r.range(0, 70)), solid(kWhite), 0.8f, p.x - 10, p.y - 10, p.x + 10, p.y + 10);
    }
  } else {
    bool far = look == "winter_far";
    C g1 = far ? hex("#52796f") : hex("#2d6a4f"), g2 = far ? hex("#354f52") : hex("#1b4332");
    float cx = W / 2;
    styled(x.cv, box({cx, H - 30}, {W * 0.06f, 34}, 4), Style{hex("#7f5539"), hex("#582f0e"), kInk, 4, 0}, cx - 30, H - 70, cx + 30, H);
    // Three tiers from top to bottom cover 0.05 to 0.42, 0.29 to 0.66 and 0.53 to 0.90 of the
    // height, each wider than the last. A lower tier is painted later and covers the hem of the
    // one above. Snow lies on the top 35 percent of each.
    for (int i = 0; i < 3; ++i) {
      float ty = H * (0.05f + i * 0.24f), by = H * (0.42f + i * 0.24f), hw = W * (0.28f + i * 0.1f);
      Sdf tri = grow(polygon({{cx, ty}, {cx + hw, by}, {cx - hw, by}}), 4);
      styled(x.cv, tri, Style{g1, g2, kInk, 5, 0}, cx - hw, ty, cx + hw, by);
      x.cv.fill(intersect(tri, [ty, by](V p) { return p.y - (ty + (by - ty) * 0.35f); }), solid(kWhite), 0.95f, cx - hw, ty, cx + hw, by);
    }
  }
}

void paintCrystal(Ctx& x) {
  C c = col(x.a, "colour", "#c77dff");
  float W = x.W(), H = x.H();
  Rng r(seedOf(x.name, 0));
  for (int i = 0; i < 4; ++i) {
    // Crystals stand at about 0.2, 0.4, 0.6 and 0.8 of the width, shifted by up to 20 pixels. They
    // may overlap, in which case the one further right is in front.
    float cx = W * (0.2f + 0.2f * i) + r.range(-20, 20), ch = H * r.range(0.5f, 0.95f), cw = W * r.range(0.1f, 0.16f);
    Sdf s = polygon({{cx - cw, H}, {cx - cw, H - ch * 0.8f}, {cx, H - ch}, {cx + cw, H - ch * 0.8f}, {cx + cw, H}});
    styled(x.cv, s, Style{shade(c, 1.4f), shade(c, 0.7f), kInk, 5, 0, 0.2f}, cx - cw, H - ch, cx + cw, H);
    // Lightens the part left of the crystal's own centre line, which gives it two facets.
    x.cv.fill(intersect(s, [cx](V p) { return p.x - cx; }), solid(kWhite), 0.25f, cx - cw, H - ch, cx, H);
  }
}

void paintHedge(Ctx& x) {
  C c = col(x.a, "colour", "#f7a1c4");
  float W = x.W(), H = x.H();
  std::vector<Sdf> blobs;
  // The first and last circles sit on the left and right edges at the same height, since 0 and 8
  // are both even, so copies placed side by side meet without a step. The box added after the loop
  // closes the gaps at the bottom.
  for (int i = 0; i < 9; ++i) blobs.push_back(circle({W * i / 8, H * 0.6f + (i % 2) * 20}, H * 0.38f));
  blobs.push_back(box({W / 2, H * 0.85f}, {W / 2, H * 0.15f}, 0));
  x.cv.fill(unite(blobs), vgrad(shade(c, 1.15f), shade(c, 0.7f), H * 0.2f, H), 1, 0, 0, W, H);
}

void paintPetals(Ctx& x) {
  float W = x.W(), H = x.H();
  Rng r(seedOf(x.name, 0));
  for (int i = 0; i < 60; ++i) {
    V p{r.range(0, W), r.range(H * 0.2f, H - 6)};
    x.cv.fill(ellipse(p, 9, 5), solid(hex(i % 2 ? "#ffc8dd" : "#ffafcc")), 1, p.x - 10, p.y - 6, p.x + 10, p.y + 6);
  }
}

void paintGrass(Ctx& x) {
  float W = x.W(), H = x.H();
  Rng r(seedOf(x.name, 0));
  // Overlapping blades rooted on the bottom edge, from 0.4 to 0.95 of the height. Each has its own
  // gradient that starts at its tip, so short blades are as light at the top as tall ones.
  for (int i = 0; i < 160; ++i) {
    float gx = r.range(0, W), gh = r.range(H * 0.4f, H * 0.95f);
    x.cv.fill(polygon({{gx - 8, H}, {gx + r.range(-10, 10), H - gh}, {gx + 8, H}}),
              vgrad(hex("#95d5b2"), hex("#40916c"), H - gh, H), 1, gx - 20, 0, gx + 20, H);
  }
}

void paintRock(Ctx& x) {
  float W = x.W(), H = x.H();
  Sdf s = polygon({{20, H - 10}, {40, H * 0.4f}, {W * 0.35f, H * 0.12f}, {W * 0.7f, H * 0.18f}, {W - 30, H * 0.5f}, {W - 15, H - 10}});
  styled(x.cv, grow(s, 6), Style{hex("#adb5bd"), hex("#6c757d")}, 10, 10, W - 10, H - 5);
}

void paintPedestal(Ctx& x) {
  float W = x.W(), H = x.H();
  Sdf column = box({W / 2, H * 0.58f}, {W * 0.38f, H * 0.4f}, 18);
  Sdf top = box({W / 2, 40}, {W / 2 - 12, 30}, 16);
  // The column starts at 0.18 H and the slab is painted after it at a fixed 10 to 70 pixels, so
  // the slab hides the column's top edge as long as the picture is lower than about 390.
  styled(x.cv, column, Style{hex("#dee2e6"), hex("#8d99ae")}, W * 0.12f, H * 0.18f, W * 0.88f, H * 0.98f);
  styled(x.cv, top, Style{hex("#f8f9fa"), hex("#adb5bd")}, 12, 10, W - 12, 70);
  x.cv.fill(box({W / 2, H * 0.58f}, {W * 0.3f, H * 0.28f}, 12), solid(hex("#6c757d")), 0.25f, 0, 0, W, H);
}

void paintStars(Ctx& x) {
  float W = x.W(), H = x.H();
  Rng r(seedOf(x.name, 0));
  for (int i = 0; i < 420; ++i) {
    V p{r.range(0, W), r.range(0, H)};
    float s = r.range(1.2f, 3.6f);
    x.cv.fill(circle(p, s), solid(C{1, 1, 1, r.range(0.5f, 1)}), 1, p.x - 6, p.y - 6, p.x + 6, p.y + 6, 1);
    // Every 23rd star, 19 of the 420, also gets a four-pointed glint whose arms are four times its
    // radius.
    if (i % 23 == 0) x.cv.fill(star(p, s * 4, s * 0.8f, 4, 0), solid(C{1, 1, 0.9f, 0.9f}), 1, p.x - 20, p.y - 20, p.x + 20, p.y + 20);
  }
}

void paintPlanet(Ctx& x) {
  C c = col(x.a, "colour", "#f4f1de");
  float W = x.W(), H = x.H();
  float R = std::min(W, H) * 0.42f;
  V ctr{W / 2, H / 2};
  bool ring = x.a.value("ring", 0) != 0;
  Sdf ringS = intersect(cut(ellipse(ctr, W * 0.48f, H * 0.16f), ellipse(ctr, W * 0.36f, H * 0.1f)), [](V) { return -1.f; });
  if (ring) {
    // A ringed planet is sized from the height alone, leaving the width for the ring. The upper
    // half of the ring is painted here, before the globe, and the lower half at the very end, so
    // the ring appears to pass behind the globe and then in front of it.
    R = H * 0.36f;
    x.cv.fill(intersect(ringS, [ctr](V p) { return ctr.y - p.y; }), solid(hex("#e9c46a", 0.9f)), 1, 0, 0, W, H);
  }
  x.cv.fill(grow(circle(ctr, R), 18), solid(withA(c, 0.25f)), 1, 0, 0, W, H, 12);
  x.cv.fill(circle(ctr, R), rgrad(shade(c, 1.15f), shade(c, 0.6f), {ctr.x - R * 0.4f, ctr.y - R * 0.4f}, R * 1.8f), 1, 0, 0, W, H);
  Rng r(seedOf(x.name, 0));
  for (int i = 0; i < 5; ++i) {
    V p{ctr.x + r.range(-R * 0.6f, R * 0.6f), ctr.y + r.range(-R * 0.6f, R * 0.6f)};
    // Spots are chosen in a square around the centre and may reach past the globe, so they are
    // clipped to a disc 4 pixels smaller than it.
    x.cv.fill(intersect(circle(p, r.range(R * 0.08f, R * 0.18f)), circle(ctr, R - 4)), solid(shade(c, 0.75f)), 0.6f, 0, 0, W, H);
  }
  if (ring) x.cv.fill(intersect(ringS, [ctr](V p) { return p.y - ctr.y; }), solid(hex("#f4d58d", 0.95f)), 1, 0, 0, W, H);
}

void paintParticle(Ctx& x) {
  // The frame number means something different for each shape: a colour and a turn for stars, a
  // colour for confetti, one of two tints for wisps, and nothing for the rest. An unknown shape
  // leaves the frame empty.
  std::string s = x.a.value("shape", "star");
  float W = x.W(), H = x.H();
  V c{W / 2, H / 2};
  if (s == "star") {
    const char* cs[3] = {"#ffffff", "#fff3b0", "#bde0fe"};
    x.cv.fill(star(c, W * 0.48f, W * 0.14f, 4, x.frame * 20.f), solid(hex(cs[x.frame % 3])), 1, 0, 0, W, H);
    x.cv.fill(circle(c, W * 0.2f), solid(kWhite), 0.7f, 0, 0, W, H, 3);
  } else if (s == "line") {
    x.cv.fill(capsule({W / 2, 4}, {W / 2, H - 4}, W * 0.3f), vgrad(C{1, 1, 1, 0}, C{1, 1, 1, 1}, 0, H), 1, 0, 0, W, H);
  } else if (s == "spark") {
    x.cv.fill(circle(c, W * 0.45f), rgrad(C{1, 1, 0.8f, 1}, C{1, 0.6f, 0.2f, 0}, c, W * 0.45f), 1, 0, 0, W, H);
  } else if (s == "puff" || s == "puff_gold") {
    C pc = s == "puff" ? C{1, 1, 1, 1} : hex("#ffd23f");
    // The three discs share one gradient centred on the picture, not one each, so the puff thins
    // out towards its outside as a whole.
    x.cv.fill(unite({circle({W * 0.35f, H * 0.55f}, W * 0.22f), circle({W * 0.6f, H * 0.4f}, W * 0.25f), circle({W * 0.62f, H * 0.65f}, W * 0.2f)}),
              rgrad(pc, withA(pc, 0.5f), c, W * 0.5f), 1, 0, 0, W, H, 1.5f);
  } else if (s == "wisp") {
    x.cv.fill(circle(c, W * 0.45f), rgrad(C{1, 1, 1, 1}, hex(x.frame ? "#bde0fe" : "#cdb4db", 0), c, W * 0.45f), 1, 0, 0, W, H);
  } else if (s == "confetti") {
    const char* cs[4] = {"#ef476f", "#ffd23f", "#06d6a0", "#3a86ff"};
    x.cv.fill(box(c, {W / 2 - 1, H / 2 - 1}, 2), solid(hex(cs[x.frame % 4])), 1, 0, 0, W, H);
  }
}

void paintGodray(Ctx& x) {
  C c = col(x.a, "colour", "#fff3b0");
  float W = x.W(), H = x.H();
  for (int y = 0; y < x.h; ++y)
    for (int xx = 0; xx < x.w; ++xx) {
      float u = (xx + 0.5f) / W * 2 - 1, v = (y + 0.5f) / H;
      // Opacity is strongest at the bottom centre and falls to nothing at the sides and the top.
      // Halfway out and halfway down it is about 0.65 * 0.25 * 0.9 = 0.15. The max keeps pow from
      // receiving a negative base, which with a fractional exponent would give NaN.
      float a = std::pow(std::max(0.f, 1 - u * u), 1.5f) * v * v * 0.9f;
      x.cv.blend(xx, y, withA(c, a));
    }
}

void paintShuriken(Ctx& x) {
  // The second shuriken is painted over the first and is not turned, so the two can be told apart
  // where they overlap. Any count other than 2 gives a single one.
  if (x.a.value("count", 1) == 2) {  // a pair, overlapping on the diagonal
    float r = std::min(x.W(), x.H()) * 0.3f;
    shurikenShape(x.cv, {x.W() * 0.36f, x.H() * 0.36f}, r, 15);
    shurikenShape(x.cv, {x.W() * 0.64f, x.H() * 0.64f}, r, 0);
    return;
  }
  shurikenShape(x.cv, {x.W() / 2, x.H() / 2}, std::min(x.W(), x.H()) * 0.46f, 0);
}

void paintPeg(Ctx& x) {
  float W = x.W(), H = x.H();
  styled(x.cv, box({W / 2, H * 0.55f}, {W * 0.22f, H * 0.44f}, 6), Style{hex("#ef476f"), hex("#9d0208"), kInk, 4, 0}, 0, 0, W, H);
  styled(x.cv, circle({W / 2, W / 2}, W * 0.4f), Style{hex("#fff3b0"), hex("#ffb703"), kInk, 4, 0}, 0, 0, W, W);
}

void paintRibbon(Ctx& x) {
  float W = x.W(), H = x.H();
  x.cv.fill(box({W / 2, H / 2}, {W / 2, H * 0.3f}, 0), vgrad(hex("#ff8fa3"), hex("#d62828"), 0, H), 1, 0, 0, W, H);
  x.cv.fill(box({W / 2, H * 0.3f}, {W / 2, 2}, 0), solid(kWhite), 0.5f, 0, 0, W, H);
}

void paintKnot(Ctx& x) {
  styled(x.cv, circle({x.W() / 2, x.H() / 2}, x.W() * 0.34f), Style{hex("#ff8fa3"), hex("#d62828"), kInk, 3, 0}, 0, 0, x.W(), x.H());
}

// Draws either the bubble or just its gloss, as two separate pictures. Both are built from the
// same shape, so the gloss lines up when laid over the bubble at the same place. It is kept 14
// pixels inside the edge and fades out at 0.22 of the height.
void paintChatbox(Ctx& x, bool overlay) {
  float W = x.W(), H = x.H();
  Sdf bubble = unite(box({W / 2, H * 0.42f}, {W / 2 - 12, H * 0.38f}, 40), polygon({{60, H * 0.7f}, {40, H - 6}, {140, H * 0.75f}}));
  if (!overlay)
    styled(x.cv, bubble, Style{kWhite, hex("#e9ecef"), kInk, 7, 0.2f, 0}, 12, 12, W - 12, H - 6);
  else
    x.cv.fill(intersect(grow(bubble, -14), [H](V p) { return p.y - H * 0.22f; }), vgrad(C{1, 1, 1, 0.8f}, C{1, 1, 1, 0}, 14, H * 0.22f), 1, 0, 0, W, H);
}

void paintFinger(Ctx& x) {
  float W = x.W(), H = x.H();
  // In frame 1 the whole hand moves down by 10, so the fingertip's upper edge goes from y = 2 to
  // 12, and a yellow ring is painted first so that the finger lies over it.
  float press = x.frame == 1 ? 10 : 0;
  if (x.frame == 1)
    x.cv.fill(cut(circle({60, 20}, 22), circle({60, 20}, 14)), solid(hex("#ffd23f")), 1, 0, 0, W, H);
  Sdf hand = unite({capsule({60, 24 + press}, {60, 110 + press}, 22), box({92, 150 + press}, {58, 46}, 30), capsule({100, 110 + press}, {100, 130 + press}, 20),
                    capsule({132, 118 + press}, {132, 136 + press}, 18)});
  styled(x.cv, hand, Style{kWhite, hex("#dee2e6"), kInk, 6, 0.2f}, 20, 0, W - 10, H - 4);
}

void paintLoading(Ctx& x) {
  float W = x.W(), H = x.H();
  // Painted from back to front: sky, stars in the upper half, distant hills, then near hills. The
  // bottom corners of both hill shapes lie on the picture's edge, so no sky shows below them.
  x.cv.fill(box({W / 2, H / 2}, {W / 2, H / 2}, 0), vgrad(hex("#3d2b6b"), hex("#ff8a3d"), 0, H), 1, 0, 0, W, H);
  Rng r(seedOf(x.name, 0));
  for (int i = 0; i < 120; ++i) {
    V p{r.range(0, W), r.range(0, H * 0.5f)};
    x.cv.fill(circle(p, r.range(1.5f, 3.5f)), solid(C{1, 1, 1, r.range(0.3f, 0.9f)}), 1, p.x - 5, p.y - 5, p.x + 5, p.y + 5);
  }
  x.cv.fill(polygon({{0, H}, {0, H * 0.72f}, {W * 0.25f, H * 0.6f}, {W * 0.45f, H * 0.7f}, {W * 0.7f, H * 0.55f}, {W, H * 0.68f}, {W, H}}),
            vgrad(hex("#6d597a"), hex("#2b1b3d"), H * 0.55f, H), 1, 0, H * 0.5f, W, H);
  x.cv.fill(polygon({{0, H}, {0, H * 0.85f}, {W * 0.3f, H * 0.78f}, {W * 0.6f, H * 0.86f}, {W, H * 0.8f}, {W, H}}),
            vgrad(hex("#3d2b6b"), hex("#1b1030"), H * 0.78f, H), 1, 0, H * 0.75f, W, H);
}

void paintShare(Ctx& x) {
  const char* skies[5][2] = {{"#8ecae6", "#e0f7ff"}, {"#5e7ce2", "#caf0f8"}, {"#3d0c02", "#ff7b00"}, {"#e76f51", "#f6bd60"}, {"#240046", "#9d4edd"}};
  float W = x.W(), H = x.H();
  // Frames choose one of five skies and repeat after the fifth. The mountains and the ground are
  // darker shades of the sky's upper colour, so adding a sky needs just the two colours and the
  // new count.
  int z = x.frame % 5;
  x.cv.fill(box({W / 2, H / 2}, {W / 2, H / 2}, 0), vgrad(hex(skies[z][0]), hex(skies[z][1]), 0, H), 1, 0, 0, W, H);
  // The frame is part of the seed, so each sky has its own skyline.
  Rng r(seedOf(x.name, x.frame));
  std::vector<V> pts{{0, H}};
  for (int i = 0; i <= 8; ++i) pts.push_back({W * i / 8, H * (i % 2 ? r.range(0.45f, 0.6f) : r.range(0.65f, 0.75f))});
  pts.push_back({W, H});
  x.cv.fill(polygon(pts), vgrad(shade(hex(skies[z][0]), 0.8f), shade(hex(skies[z][0]), 0.45f), H * 0.45f, H), 1, 0, 0, W, H);
  x.cv.fill(box({W / 2, H * 0.93f}, {W / 2, H * 0.07f}, 0), solid(shade(hex(skies[z][0]), 0.35f)), 1, 0, 0, W, H);
}

using Painter = void (*)(Ctx&);
// Maps the manifest's "kind" to a painter. The table is a function static, which C++ initialises
// once even when several threads arrive together, and it is not changed afterwards, so the workers
// can read it without a lock. Lambdas adapt painters that take other arguments; they must capture
// nothing to convert to a plain function pointer. "font" is absent because main handles it.
const std::map<std::string, Painter>& painters() {
  static const std::map<std::string, Painter> m = {
      {"caption", paintCaption},   {"panel", paintPanel},       {"offer", paintOffer},       {"button", paintButton},     {"round", paintRound},
      {"icon", paintIcon},         {"badge", paintBadge},       {"medal", paintMedal},       {"tab", paintTab},
      {"banner", paintBanner},     {"starburst", paintStarburst}, {"spinner", paintSpinner}, {"logo", paintLogo},
      {"sign", paintSign},         {"scroll", paintScroll},     {"bar", paintBar},           {"body", paintBody},
      {"face", paintFace},         {"clothes", paintClothes},   {"mask", paintMask},         {"belt", paintBelt},
      {"ghost", paintGhost},       {"block", paintBlock},       {"crack", paintCrack},       {"debris", paintDebris},
      {"ground", paintGround},     {"landscape", paintLandscape}, {"cloud", paintCloud},     {"tree", paintTree},
      {"crystal", paintCrystal},   {"hedge", paintHedge},       {"petals", paintPetals},     {"grass", paintGrass},
      {"rock", paintRock},         {"pedestal", paintPedestal}, {"stars", paintStars},       {"planet", paintPlanet},
      {"particle", paintParticle}, {"godray", paintGodray},     {"shuriken", paintShuriken}, {"peg", paintPeg},
      {"ribbon", paintRibbon},     {"knot", paintKnot},         {"share", paintShare},       {"loading", paintLoading},
      {"finger", paintFinger},
      {"level_star", [](Ctx& x) { paintLevelStar(x.cv); }},
      {"store_back", [](Ctx& x) { paintStoreBack(x.cv, x.frame); }},
      {"store_arrow", [](Ctx& x) { paintStoreArrow(x.cv, x.frame); }},
      {"level_fill", [](Ctx& x) { paintLevelFill(x.cv, x.frame, x.w, x.h); }},
      {"level_trail", [](Ctx& x) { paintLevelTrail(x.cv, x.a.value("group", "gold"), x.frame, x.w, x.h); }},
      {"godray_mote", [](Ctx& x) { paintGodrayMote(x.cv, x.w, x.h, x.a.value("family", ""), x.a.value("variant", 0)); }},
      {"chatbox", [](Ctx& x) { paintChatbox(x, false); }},
      {"chatbox_overlay", [](Ctx& x) { paintChatbox(x, true); }},
  };
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: tumblecrest_art <sprites.json> <out dir> <font.ttf> [only-name]\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  // Parsing with exceptions turned off returns a discarded value on bad input. A file that cannot
  // be opened reads as empty and so ends in the same message.
  json manifest = json::parse(in, nullptr, false);
  if (manifest.is_discarded()) {
    std::cerr << "art: " << argv[1] << " does not parse\n";
    return 1;
  }
  // A missing font is reported but does not stop the run or affect the exit code. Loading happens
  // here, before any thread exists, because the painters then use the font from all of them.
  if (!loadFont(argv[3])) std::cerr << "art: no font at " << argv[3] << "; pictures without text\n";
  fs::path out = argv[2];
  std::string only = argc > 4 ? argv[4] : "";
  // A global setting of the image writer, so it is set once before the workers start.
  stbi_write_png_compression_level = 3;
  // The names are copied into a vector so that workers can claim them by index. With a name on the
  // command line the list holds that entry alone, or nothing if no key matches.
  std::vector<std::string> names;
  for (auto it = manifest.begin(); it != manifest.end(); ++it)
    if (only.empty() || it.key() == only) names.push_back(it.key());
  json fonts = json::object();
  std::mutex fontsMutex, logMutex;
  // Shared counter that hands each index to exactly one worker. It runs past the end by one per
  // worker as they stop, which does no harm because the value is compared before it is used.
  std::atomic<std::size_t> next{0};
  std::atomic<int> failures{0};
  // Captures the locals of main by reference, so main must join the threads before any of those
  // locals goes away.
  auto work = [&] {
    for (std::size_t i; (i = next++) < names.size();) {
      const std::string& name = names[i];
      // The names came from the manifest itself, so this finds an existing entry. With an unknown
      // key operator[] would insert one, changing the object while other threads read it.
      const json& e = manifest[name];
      // Missing sizes become 1 and the frame count is at least 1, so an incomplete entry still
      // gives a small picture.
      int w = e.value("width", 1), h = e.value("height", 1), frames = std::max(1, e.value("frames", 1));
      // One branch of the conditional is a temporary, so the result is a copy of the art block.
      // Binding it to a const reference keeps it alive until the end of this pass of the loop,
      // which the Ctx below depends on.
      const json& a = e.contains("art") ? e["art"] : json::object();
      std::string kind = a.value("kind", "");
      Canvas strip(w * frames, h);
      json metrics = {{"glyphs", a.value("glyphs", "")}, {"left", json::array()}, {"width", json::array()}};
      for (int f = 0; f < frames; ++f) {
        // A new canvas per frame means that shapes reaching past the edge cannot spill into the
        // neighbouring frame of the strip.
        Canvas cv(w, h);
        Ctx ctx{cv, a, name, f, frames, w, h};
        if (kind == "font") {
          const GlyphExtent g = paintGlyph(cv, a.value("glyphs", ""), a.value("style", "outline"), f);
          // A glyph that reaches the right edge is probably cut off. Spaces are exempt, as are
          // frames beyond the glyph list. This is a warning and does not count as a failure.
          if (g.left + g.width >= w && f < static_cast<int>(a.value("glyphs", "").size()) && a.value("glyphs", "")[f] != ' ') {
            std::lock_guard<std::mutex> lock(logMutex);
            std::cerr << "art: glyph " << f << " of " << name << " touches its frame's right edge\n";
          }
          metrics["left"].push_back(g.left);
          metrics["width"].push_back(g.width);
        } else {
          // A kind without a painter leaves the frame blank, and the picture is still written
          // without a message.
          auto p = painters().find(kind);
          if (p != painters().end()) p->second(ctx);
        }
        // Copies the frame row by row into its column of the strip. With w = 64 and 3 frames, row
        // 1 of frame 2 goes to 1 * 192 + 2 * 64 = 320 in the strip and comes from 64 in the frame.
        for (int y = 0; y < h; ++y)
          std::copy(cv.px.begin() + static_cast<std::ptrdiff_t>(y) * w, cv.px.begin() + static_cast<std::ptrdiff_t>(y + 1) * w,
                    strip.px.begin() + static_cast<std::ptrdiff_t>(y) * strip.w + f * w);
      }
      fs::path file = out / e.value("file", "sprites/" + name + ".png");
      std::error_code ec;
      // Errors from creating the folder are not examined here; if it really is missing, the write
      // below fails and is reported there.
      fs::create_directories(file.parent_path(), ec);
      auto px = strip.rgba();
      // The last argument is the length of a row in bytes, four per pixel. The writer returns zero
      // on failure, after which the worker goes on with the next picture.
      if (!stbi_write_png(file.string().c_str(), strip.w, strip.h, 4, px.data(), strip.w * 4)) {
        std::lock_guard<std::mutex> lock(logMutex);
        std::cerr << "art: cannot write " << file << "\n";
        ++failures;
      }
      if (kind == "font") {
        // Workers finish in any order, so additions to the shared object are locked. The json
        // object keeps its keys sorted, which makes the written file the same whatever that order
        // was.
        std::lock_guard<std::mutex> lock(fontsMutex);
        metrics["separation"] = a.value("style", "") == "style" ? 3 : 2;
        fonts[name] = metrics;
      }
    }
  };
  std::vector<std::thread> pool;
  // hardware_concurrency may return 0 when the count is unknown, and the lower limit of 2 covers
  // that case.
  unsigned n = std::max(2u, std::thread::hardware_concurrency());
  for (unsigned t = 0; t < n; ++t) pool.emplace_back(work);
  // After the joins no worker is left, so fonts and failures can be read below without a lock.
  for (auto& t : pool) t.join();
  // A run for a single picture knows the extents of at most one font, so writing the file then
  // would drop the measurements of all the others.
  if (only.empty()) {
    std::error_code ec;
    fs::create_directories(out / "manifest", ec);
    // Beside the hand-kept fonts.json, loaded after it, so measured extents win.
    std::ofstream fo(out / "manifest" / "fonts_measured.json");
    fo << fonts.dump(1) << "\n";
  }
  // Any picture that could not be written makes the exit code 1, so a build step that calls this
  // tool can notice it.
  return failures ? 1 : 0;
}
