/*
 * Works out where recorded draw calls land and reports what breaks the layout rules. read() turns
 * the calls into elements in drawing order, taking sizes and origins from the renderer and art
 * kinds from the manifest, which is parsed once per asset root and kept. Boxes from the world pass
 * go through the camera's view, so they share units with the screen-space layer, while pictures
 * drawn into other surfaces keep that surface's units. check() leans on the order of the elements:
 * a higher index lies on top, so it looks forward for covers and backward for the panel or
 * character underneath.
 */
#include "support/layout.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/assets/registry.h"

namespace layout {

namespace {

using plat::gfx::DrawCall;

// What the manifest's painters make of a picture: the "kind" of its art and, for a caption, the
// size of its letters and its lines (the painter centres them in the picture).
struct Art {
  // Empty for a picture without art in the manifest, which roleOf() turns into a plain Picture and
  // solidKind() into see-through.
  std::string kind;
  double size = 0;
  int lines = 1;
  bool outlined = true;
};

// Art by picture name. An unknown name gets one shared empty Art, so of() can hand out a reference
// in either case.
struct Kinds {
  std::map<std::string, Art> byName;
  const Art& of(const std::string& name) const {
    static const Art none;
    auto it = byName.find(name);
    return it == byName.end() ? none : it->second;
  }
};

// Returns the table for this asset root, filled on first use. Map nodes do not move, so the
// reference stays good when another root is added later.
const Kinds& kinds(const plat::assets::Registry& reg) {
  static std::map<std::string, Kinds> cache;
  auto [it, fresh] = cache.try_emplace(reg.root());
  if (fresh) {
    std::ifstream in(reg.root() + "/manifest/sprites.json");
    // Exceptions are off: a missing or malformed manifest gives a value that is not an object, and
    // the empty table is then kept for the rest of the process.
    const nlohmann::json m = nlohmann::json::parse(in, nullptr, false);
    if (m.is_object())
      for (const auto& [name, entry] : m.items()) {
        if (!entry.is_object() || !entry.contains("art") || !entry["art"].is_object()) continue;
        const nlohmann::json& a = entry["art"];
        Art art;
        art.kind = a.value("kind", "");
        const double h = entry.value("height", 0.0);
        // A caption without a size of its own gets 0.6 of its picture's height, so a height of 100
        // gives letters of 60.
        art.size = a.contains("size") && a["size"].is_number() ? a["size"].get<double>() : h * 0.6;
        const std::string text = a.value("text", "");
        // Line breaks plus one: "A\nB" counts as 2, and an empty text as 1.
        art.lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        art.outlined = a.value("plain", 0) == 0;
        it->second.byName[name] = art;
      }
  }
  return it->second;
}

bool among(const std::string& kind, std::initializer_list<const char*> set) {
  for (const char* k : set)
    if (kind == k) return true;
  return false;
}

// The two names are tested before the kind, so the face and the character keep their roles
// whatever art the manifest gives them.
Role roleOf(const std::string& name, const std::string& kind) {
  if (name == "spr_face") return Role::Face;
  if (name == "spr_character") return Role::Character;
  if (kind == "caption") return Role::Caption;
  if (among(kind, {"panel", "chatbox"})) return Role::Panel;
  if (among(kind, {"button", "round", "tab", "store_arrow", "store_back"})) return Role::Control;
  return Role::Picture;
}

// Pictures with a solid body: what covers a control drawn under them.
bool solidKind(const std::string& kind) {
  // A kind not listed, captions and the empty kind included, counts as see-through and so never
  // hides anything.
  return among(kind, {"panel", "chatbox", "button", "round", "tab", "store_arrow", "store_back", "banner", "sign",
                      "scroll", "medal", "badge", "loading", "share", "body", "logo"});
}

// The box of (x0..x1, y0..y1) around (x, y), scaled and turned by `angle` degrees (positive
// counter-clockwise on the screen, as the renderer turns pictures).
Box placed(double x, double y, double x0, double y0, double x1, double y1, double xs, double ys, double angle) {
  // The y axis points down, hence the minus on px * s below: at 90 degrees the offset (10, 0)
  // lands at (x, y - 10), above the origin. The result is upright, so at a slant it is larger than
  // the picture itself.
  const double a = angle * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
  // Starts inside out so that the first corner sets all four edges; taking min and max over the
  // corners also copes with negative scales, which swap left and right or top and bottom.
  Box b{1e300, 1e300, -1e300, -1e300};
  for (double px : {x0 * xs, x1 * xs})
    for (double py : {y0 * ys, y1 * ys}) {
      const double rx = x + px * c + py * s, ry = y - px * s + py * c;
      b.x0 = std::min(b.x0, rx), b.x1 = std::max(b.x1, rx);
      b.y0 = std::min(b.y0, ry), b.y1 = std::max(b.y1, ry);
    }
  return b;
}

std::string describe(const Element& e) {
  std::ostringstream o;
  o << (e.role == Role::Text ? "text \"" + e.name + "\"" : e.name) << " at (" << std::lround(e.box.x0) << ", "
    << std::lround(e.box.y0) << ")-(" << std::lround(e.box.x1) << ", " << std::lround(e.box.y1) << ")";
  return o.str();
}

}  // namespace

// Boxes that do not touch give a result with negative width or height. area() counts that as 0,
// which is why callers test the area and not the edges.
Box Box::meet(const Box& o) const {
  return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

// With margin 6 inside a box starting at 0, an edge at 5.6 passes and one at 5.4 fails, because of
// the half unit for rounding. A negative margin widens the box, as the face check uses it.
bool Box::holds(const Box& o, double margin) const {
  constexpr double kRounding = 0.5;
  return o.x0 >= x0 + margin - kRounding && o.y0 >= y0 + margin - kRounding && o.x1 <= x1 - margin + kRounding &&
         o.y1 <= y1 - margin + kRounding;
}

Frame read(const plat::gfx::Renderer& g) { return read(g, g.calls()); }

Frame read(const plat::gfx::Renderer& g, const std::vector<DrawCall>& calls) {
  const plat::assets::Registry& reg = g.registry();
  const Kinds& k = kinds(reg);
  Frame f;
  f.screen = {0, 0, static_cast<double>(g.guiWidth()), static_cast<double>(g.guiHeight())};
  const plat::gfx::View& v = g.view();
  const int body = g.sprite("spr_character");
  // The head: the round top of the body picture, as offsets from its origin. A character
  // composed into a picture of its own keeps the body's origin as the picture's.
  const double bx = body >= 0 ? g.spriteXOrigin(body) : 0, by = body >= 0 ? g.spriteYOrigin(body) : 0;
  // A square of 300 by 300 in the body picture, moved so that it is relative to the draw position.
  // With an origin of (220, 400) it would run from (-150, -375) to (150, -75).
  const Box headOffsets{70 - bx, 25 - by, 370 - bx, 325 - by};

  for (const DrawCall& c : calls) {
    Element e;
    e.target = c.target;
    e.alpha = c.alpha;
    // A call into any other surface is neither world nor on screen; check() looks at such elements
    // when composedOnly is set.
    e.world = c.target == plat::gfx::kApplicationSurface;
    e.onScreen = e.world || c.target == plat::gfx::kGuiLayer;
    std::string kind;
    switch (c.kind) {
      case DrawCall::Kind::Sprite:
      case DrawCall::Kind::SpritePart:
      case DrawCall::Kind::SpriteCorners: {
        const plat::assets::SpriteInfo* info = reg.spriteInfo(c.sprite);
        // With no manifest entry there is no kind to go by, so the picture is taken for a composed
        // character, which lets a face drawn over it find a head.
        const bool made = !info;  // a picture made from a surface at run time
        e.name = made ? "a picture made at run time" : info->name;
        // The two branches differ in kind, so this yields a temporary copy, and binding it to the
        // reference keeps it alive to the end of the case.
        const Art& art = made ? Art{} : k.of(info->name);
        kind = art.kind;
        e.role = made ? Role::Character : roleOf(e.name, kind);
        const double sw = g.spriteWidth(c.sprite), sh = g.spriteHeight(c.sprite);
        // The four corners are final x, y pairs, so neither scale, angle nor origin is applied to
        // them.
        if (c.kind == DrawCall::Kind::SpriteCorners) {
          Box b{1e300, 1e300, -1e300, -1e300};
          for (int i = 0; i < 4; ++i) {
            b.x0 = std::min(b.x0, c.corners[2 * i]), b.x1 = std::max(b.x1, c.corners[2 * i]);
            b.y0 = std::min(b.y0, c.corners[2 * i + 1]), b.y1 = std::max(b.y1, c.corners[2 * i + 1]);
          }
          e.box = b;
        } else if (c.kind == DrawCall::Kind::SpritePart) {
          // A part is placed by its top left corner: the origin and the angle play no role.
          e.box = placed(c.x, c.y, 0, 0, c.width, c.height, c.xscale, c.yscale, 0);
        } else if (c.width != sw || c.height != sh) {  // stretched: the origin is ignored
          // The width and height are already the drawn size, so scaling again would count it
          // twice.
          e.box = placed(c.x, c.y, 0, 0, c.width, c.height, 1, 1, 0);
        } else {
          const double ox = g.spriteXOrigin(c.sprite), oy = g.spriteYOrigin(c.sprite);
          // The picture spans from minus its origin to its size less the origin: 100 wide with
          // origin 50, drawn at x = 200 and scale 2, it covers 100 to 300.
          e.box = placed(c.x, c.y, -ox, -oy, sw - ox, sh - oy, c.xscale, c.yscale, c.angle);
          if (e.role == Role::Caption) {
            // Only the letters need room: they are centred in the picture, at most its width
            // less a little, over their lines' height and outline.
            const double outline = art.outlined ? std::min(std::max(3.0, art.size * 0.12), art.size * 0.16) : 0;
            // Capitals take 0.72 of the size and each further line adds 1.08. Two outlined lines
            // of size 50 have an outline of 6 and need 50 * 1.8 + 12 = 102; in a picture 150 high
            // they start 24 down.
            const double tall = art.size * (0.72 + 1.08 * (art.lines - 1)) + 2 * outline;
            // Letters taller than the picture are held to its full height instead of giving a box
            // that sticks out of it.
            const double top = std::max(0.0, (sh - tall) / 2);
            e.box = placed(c.x, c.y, 4 - ox, top - oy, sw - 4 - ox, sh - top - oy, c.xscale, c.yscale, c.angle);
            // The absolute value keeps the height positive for a caption drawn with a negative
            // scale.
            e.letters = art.size * 0.72 * std::fabs(c.yscale);
          }
          if (e.role == Role::Character)
            e.head = placed(c.x, c.y, headOffsets.x0, headOffsets.y0, headOffsets.x1, headOffsets.y1, c.xscale,
                            c.yscale, c.angle);
        }
        // The head is set just for a whole picture drawn at its own size. A part, a stretched or a
        // cornered draw has none, so it is demoted here and the search for a face's character
        // passes over it.
        if (e.role == Role::Character && e.head.area() == 0) e.role = Role::Picture;
        // A picture made at run time has an empty kind and so is never opaque, though it may be a
        // character.
        e.opaque = solidKind(kind) && c.alpha >= 0.9 && c.blend == plat::gfx::Blend::Normal;
        break;
      }
      case DrawCall::Kind::Surface: {
        // A picture composed at run time (a panel made once, a blurred backdrop); the
        // application surface is the world itself, not a picture over it.
        if (c.sprite == plat::gfx::kApplicationSurface) continue;
        // A surface has no kind to tell what is in it, so it always serves as a panel: texts on it
        // are held to its edges, and it can mark the start of a modal screen.
        e.role = Role::Panel;
        e.name = "a surface drawn";
        e.box = placed(c.x, c.y, 0, 0, c.width, c.height, c.xscale, c.yscale, c.angle);
        e.opaque = c.alpha >= 0.9 && c.blend == plat::gfx::Blend::Normal;
        break;
      }
      // Rectangles keep the default role of Picture, so they can cover things but are never taken
      // for a text's panel.
      case DrawCall::Kind::Rect:
        e.name = "a rectangle";
        e.box = {c.x, c.y, c.x + c.width, c.y + c.height};
        e.opaque = !c.outline && c.alpha >= 0.9;
        break;
      case DrawCall::Kind::Text: {
        // Nothing readable is drawn, so no element is made and no rule applies.
        if (c.text.empty() || c.alpha < 0.05) continue;
        e.role = Role::Text;
        e.name = c.text;
        const double w = c.width, h = c.height;
        // The offset from the anchor to the left edge: a text 80 wide starts at 0, -40 or -80 for
        // left, centre and right. The next line does the same for the top.
        const double x0 = c.halign == plat::gfx::HAlign::Left ? 0 : c.halign == plat::gfx::HAlign::Center ? -w / 2 : -w;
        const double y0 = c.valign == plat::gfx::VAlign::Top ? 0 : c.valign == plat::gfx::VAlign::Middle ? -h / 2 : -h;
        e.box = placed(c.x, c.y, x0, y0, x0 + w, y0 + h, 1, 1, c.angle);
        const int lines = 1 + static_cast<int>(std::count(c.text.begin(), c.text.end(), '\n'));
        e.letters = 0.7 * h / lines;
        // Collects every character without a glyph once, in order of appearance. Spaces and line
        // breaks need no glyph and are passed over.
        if (const plat::gfx::Font* font = g.fontInfo(c.font))
          for (char ch : c.text)
            if (ch != ' ' && ch != '\n' && font->glyphs.find(ch) == std::string::npos &&
                e.missing.find(ch) == std::string::npos)
              e.missing += ch;
        break;
      }
      default: continue;
    }
    // An empty view would divide by zero, so without one the boxes stay in room units.
    if (e.world && v.w > 0 && v.h > 0) {
      auto map = [&](Box& b) {
        // A view 960 wide starting at 480, shown on a screen 1920 wide, doubles sizes: room x 960
        // lands at (960 - 480) * 2 = 960.
        const double sx = f.screen.w() / v.w, sy = f.screen.h() / v.h;
        b = {(b.x0 - v.x) * sx, (b.y0 - v.y) * sy, (b.x1 - v.x) * sx, (b.y1 - v.y) * sy};
      };
      map(e.box);
      if (e.head.area() > 0) map(e.head);
      // The height of letters follows the vertical scale alone.
      e.letters *= f.screen.h() / v.h;
    }
    // Appending in call order is what lets check() read an index as depth.
    f.elements.push_back(std::move(e));
  }
  return f;
}

// Gathers every break instead of stopping at the first, so one run shows them all. An empty result
// means no rule was broken.
std::vector<std::string> check(const Frame& f, const Rules& rules) {
  std::vector<std::string> out;
  const auto& el = f.elements;
  // Where the modal screen begins: its last panel.
  std::size_t liveFrom = 0;
  // An opaque element over more than 90 % of the screen, such as a dimming fill, begins the modal
  // screen too. If nothing qualifies, liveFrom stays 0 and everything counts as live.
  if (rules.modal)
    for (std::size_t i = 0; i < el.size(); ++i)
      if (el[i].onScreen && el[i].alpha > 0.5 &&
          (el[i].role == Role::Panel || (el[i].opaque && el[i].box.meet(f.screen).area() > 0.9 * f.screen.area())))
        liveFrom = i;

  for (std::size_t i = 0; i < el.size(); ++i) {
    const Element& e = el[i];
    // Keeps the elements drawn into surfaces when composedOnly is set, and those on the screen
    // otherwise; the two sets never mix in one call.
    if (rules.composedOnly != !e.onScreen) continue;
    if (!rules.composedOnly && (e.role == Role::Text || e.role == Role::Caption) && e.alpha >= 0.05) {
      // A world text the camera has only part of is scenery moving past, not a layout.
      const bool seen = e.box.meet(f.screen).area() > 0;
      if (seen && !f.screen.holds(e.box)) out.push_back("off the screen: " + describe(e));
      if (!e.missing.empty()) out.push_back("characters not drawn (" + e.missing + "): " + describe(e));
      // Converts to pixels in the player's window: letters of 16 units on a screen 1080 wide, seen
      // at 540 pixels, are 8 high and just pass the default limit.
      const double px = e.letters * rules.playerWidth / f.screen.w();
      if (seen && e.letters > 0 && px < rules.smallestLetters)
        out.push_back("letters " + std::to_string(std::lround(px * 10) / 10.0).substr(0, 4) + " px high at " +
                      std::to_string(std::lround(rules.playerWidth)) + " px wide: " + describe(e));
      // Looks at what is drawn later, for live texts at half alpha or more. Each cover is measured
      // by itself, and the first one over the limit ends the search, so a text is reported once.
      for (std::size_t j = i + 1; j < el.size() && seen && e.alpha >= 0.5 && i >= liveFrom; ++j) {
        const Element& o = el[j];
        if (o.onScreen && o.opaque && e.box.meet(o.box).area() > rules.covered * e.box.area()) {
          out.push_back("text covered by " + describe(o) + ": " + describe(e));
          break;
        }
      }
      // Its panel: the last one drawn under it that holds its centre.
      const double cx = (e.box.x0 + e.box.x1) / 2, cy = (e.box.y0 + e.box.y1) / 2;
      // Counts down from i - 1 to 0 with an unsigned index; the test comes before the decrement,
      // so i = 0 runs no pass.
      for (std::size_t j = i; j-- > 0;) {
        const Element& p = el[j];
        if (p.role != Role::Panel || !p.onScreen || p.alpha < 0.05) continue;
        if (cx < p.box.x0 || cx > p.box.x1 || cy < p.box.y0 || cy > p.box.y1) continue;
        if (!p.box.holds(e.box, rules.margin)) out.push_back("crosses its panel " + describe(p) + ": " + describe(e));
        // The nearest panel alone decides; panels further down are not consulted.
        break;
      }
    }
    // Unlike the text search, this one goes on after a hit, so a control under two pictures gives
    // two lines.
    if (!rules.composedOnly && e.role == Role::Control && e.alpha > 0.5 && i >= liveFrom && e.box.area() > 0) {
      for (std::size_t j = i + 1; j < el.size(); ++j) {
        const Element& o = el[j];
        if (!o.onScreen || !o.opaque || o.role == Role::Text) continue;
        // A control's own label or icon drawn onto it is part of it.
        if (e.box.holds(o.box)) continue;
        if (e.box.meet(o.box).area() > rules.covered * e.box.area())
          out.push_back("control covered by " + describe(o) + ": " + describe(e));
      }
    }
    // This rule holds with and without composedOnly, as faces are also drawn into surfaces. A
    // world face outside the camera is passed over.
    if (e.role == Role::Face && (!e.world || e.box.meet(f.screen).area() > 0)) {
      std::size_t w = i;
      // Walks back to the nearest character on the same target. The decrement runs even when the
      // test fails, so an unsuccessful search leaves w wrapped round to the largest value, which
      // the next test looks for.
      while (w-- > 0 && !(el[w].role == Role::Character && el[w].target == e.target)) {
      }
      if (w == static_cast<std::size_t>(-1)) {
        out.push_back("face with no character under it: " + describe(e));
        continue;
      }
      const Element& who = el[w];
      const Box& head = who.head;
      const std::string where = "head at (" + std::to_string(std::lround(head.x0)) + ", " +
                                std::to_string(std::lround(head.y0)) + ")-(" + std::to_string(std::lround(head.x1)) +
                                ", " + std::to_string(std::lround(head.y1)) + ")";
      // On the head: within it, about its middle and near its width (a face drawn for another
      // scale lands small on the chest).
      const double dx = (e.box.x0 + e.box.x1 - head.x0 - head.x1) / 2, dy = (e.box.y0 + e.box.y1 - head.y0 - head.y1) / 2;
      const double slack = 0.1 * std::max(head.w(), head.h());
      // For a head of 200 by 200 the face may stick out by 20, its centre may be 50 from the
      // head's, and it must be at least 100 wide.
      if (!head.holds(e.box, -slack) || std::hypot(dx, dy) > 0.25 * head.w() || e.box.w() < 0.5 * head.w())
        out.push_back("face off its head (" + where + "): " + describe(e));
      // Nothing solid drawn after it hides the head: the share of the round head's points under
      // each later picture.
      for (std::size_t j = i + 1; j < el.size(); ++j) {
        const Element& o = el[j];
        if (o.target != e.target || !o.opaque || o.role == Role::Face || head.meet(o.box).area() <= 0) continue;
        // Samples the round head on a 24 by 24 grid, since the corners of its box are not head.
        // About 450 points fall in the circle, so at the default 0.05 a picture may hide some 22
        // of them.
        int in = 0, hidden = 0;
        for (int gy = 0; gy < 24; ++gy)
          for (int gx = 0; gx < 24; ++gx) {
            // Centres of the grid cells, scaled to run from -1 to 1, so that the circle test below
            // is against radius 1.
            const double u = (gx + 0.5) / 24 * 2 - 1, v = (gy + 0.5) / 24 * 2 - 1;
            if (u * u + v * v > 1) continue;
            ++in;
            const double px = head.x0 + (u + 1) / 2 * head.w(), py = head.y0 + (v + 1) / 2 * head.h();
            hidden += px >= o.box.x0 && px <= o.box.x1 && py >= o.box.y0 && py <= o.box.y1;
          }
        if (in > 0 && hidden > rules.headCovered * in)
          out.push_back("head covered by " + describe(o) + " (" + where + "): " + describe(e));
      }
    }
  }
  return out;
}

// The renderer must still hold the recorded calls of the frame in question, as read() takes them
// from it.
std::vector<std::string> checkScreen(const std::string& screen, const plat::gfx::Renderer& g, const Rules& rules) {
  std::vector<std::string> out = check(read(g), rules);
  for (auto& line : out) line = screen + ": " + line;
  return out;
}

}  // namespace layout
