/*
 * Turns requests to draw sprites, text, rectangles, surfaces and particles into four-cornered
 * quads, which reach the backend through the virtual quad(). A draw usually takes a snapshot of
 * the state with base(), records it, works out its corners in double precision, maps them with
 * toTarget() and then hands over the quad with its sample rectangle. Sprites, surfaces and fonts
 * are named by their index in a growing list, and freeing one just marks its slot dead. Changes to
 * blend, shader, target or pass call stateChanged() first, while the old values still hold, so a
 * backend can finish pending work under them. A frame opens with beginFrame() and closes with
 * endFrame(); the begin calls between them pick the pass and empty the target stack.
 */
#include "platform/gfx/renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/assets/registry.h"

namespace plat::gfx {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

// Mixes each channel on its own and rounds to the nearest step: from 200 to 100 at t 0.25 gives
// 175. A t outside 0 to 1 is clamped, so the result stays between the two colours.
Colour mergeColour(Colour a, Colour b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return makeColour(mix(colourRed(a), colourRed(b)), mix(colourGreen(a), colourGreen(b)),
                    mix(colourBlue(a), colourBlue(b)));
}

// Draws one automatically drawn particle system at its depth, among the instances.
class Renderer::ParticleLayer : public Instance {
 public:
  // Set to null once the renderer lets go of this layer. The runtime may still hold the instance
  // then, and onDraw does nothing.
  Renderer* owner = nullptr;
  int system = -1;
  void onDraw() override {
    if (owner) owner->drawParticleSystem(system);
  }
};

Renderer::Renderer(const assets::Registry& registry) : reg_(registry) {
  // The application surface takes slot 0 before any other surface can be made; the code below
  // reads surfaces_[0] without checking. surfaceMade() is not called here, since a derived backend
  // does not exist yet during this constructor.
  surfaces_.push_back(SurfaceInfo{true, 1080, 1920});
  particles_.spriteFrames = [this](int s) { return spriteFrames(s); };
}

Renderer::~Renderer() {
  // The layers live in the runtime and can outlast the renderer, so their back pointers are cut
  // here; otherwise the next onDraw would call into a destroyed object.
  if (Runtime::hasCurrent()) {
    for (auto& [sys, id] : particleLayers_)
      if (auto* inst = dynamic_cast<ParticleLayer*>(Runtime::current().find(id))) inst->owner = nullptr;
  }
}

int Renderer::sprite(std::string_view name) const { return reg_.sprite(name); }
int Renderer::shader(std::string_view name) const { return reg_.shader(name); }

void Renderer::setGuiSize(int w, int h) {
  // At least one unit each way, so a zero or negative size cannot give an empty screen-space
  // layer.
  guiW_ = std::max(1, w);
  guiH_ = std::max(1, h);
}

void Renderer::resizeApplicationSurface(int w, int h) {
  w = std::max(1, w);
  h = std::max(1, h);
  // An unchanged size must stop here: surfaceMade() lets a backend start the surface afresh, as
  // the Recorder does, which would lose its picture.
  if (surfaces_[0].width == w && surfaces_[0].height == h) return;
  surfaces_[0].width = w;
  surfaces_[0].height = h;
  surfaceMade(kApplicationSurface, w, h);
}

void Renderer::setResolutionScale(double scale) {
  // A NaN would pass through the clamp below unchanged, so anything not finite is ignored and the
  // old scale stays.
  if (!std::isfinite(scale)) return;
  scale = std::clamp(scale, 1.0 / 16, 4.0);
  if (scale == scale_) return;
  // Called before scale_ changes, so work still pending is finished at the old scale;
  // resolutionChanged() follows once the new one can be read.
  stateChanged();
  scale_ = scale;
  resolutionChanged();
}

// Passes on just the ids the registry knows, and calls the backend only if some remain. Repeated
// ids are kept as given, both in released_ and in the list handed on.
void Renderer::releaseTextures(const std::vector<int>& sprites) {
  std::vector<int> known;
  for (int s : sprites)
    if (staticSprite(s)) known.push_back(s);
  if (known.empty()) return;
  released_.insert(released_.end(), known.begin(), known.end());
  texturesReleased(known);
}

int Renderer::liveSurfaces() const {
  // Counting starts after slot 0, so the application surface is left out.
  return static_cast<int>(std::count_if(surfaces_.begin() + 1, surfaces_.end(), [](const SurfaceInfo& s) { return s.exists; }));
}
int Renderer::liveMadeSprites() const {
  return static_cast<int>(std::count_if(dynSprites_.begin(), dynSprites_.end(), [](const DynSprite& s) { return s.alive; }));
}
int Renderer::liveFonts() const {
  return static_cast<int>(std::count_if(fonts_.begin(), fonts_.end(), [](const Font& f) { return f.alive; }));
}

void Renderer::setBlend(Blend b) {
  // Particles set the blend once per particle; leaving early on an equal value keeps a run of like
  // particles from raising stateChanged() each time.
  if (b == blend_) return;
  stateChanged();
  blend_ = b;
}

// ---- pictures -------------------------------------------------------------------------

const assets::SpriteInfo* Renderer::staticSprite(int spr) const { return reg_.spriteInfo(spr); }

// Ids from kDynamicSpriteBase upward index dynSprites_, where a deleted picture keeps its slot
// with alive off. Lower ids, negative ones included, are looked up in the registry.
bool Renderer::spriteExists(int spr) const {
  if (spr >= kDynamicSpriteBase) {
    int i = spr - kDynamicSpriteBase;
    return i < static_cast<int>(dynSprites_.size()) && dynSprites_[i].alive;
  }
  return staticSprite(spr) != nullptr;
}

// Builds one getter per size or origin field, choosing between made and manifest pictures as
// spriteExists() does. An unknown or deleted picture gives -1, so callers check spriteExists()
// before they calculate with the result.
#define SPRITE_FIELD(fn, field, dynField)                                                  \
  int Renderer::fn(int spr) const {                                                       \
    if (spr >= kDynamicSpriteBase) {                                                      \
      int i = spr - kDynamicSpriteBase;                                                   \
      return i < static_cast<int>(dynSprites_.size()) && dynSprites_[i].alive ? dynSprites_[i].dynField : -1; \
    }                                                                                     \
    auto* s = staticSprite(spr);                                                          \
    return s ? s->field : -1;                                                             \
  }
SPRITE_FIELD(spriteWidth, width, width)
SPRITE_FIELD(spriteHeight, height, height)
SPRITE_FIELD(spriteXOrigin, xorig, xorig)
SPRITE_FIELD(spriteYOrigin, yorig, yorig)
#undef SPRITE_FIELD

int Renderer::spriteFrames(int spr) const {
  // A made picture is always a single frame.
  if (spr >= kDynamicSpriteBase) return spriteExists(spr) ? 1 : -1;
  auto* s = staticSprite(spr);
  return s ? s->frames : -1;
}

int Renderer::wrapFrame(int spr, double frame) const {
  int n = std::max(1, spriteFrames(spr));
  if (!std::isfinite(frame)) return 0;
  long f = static_cast<long>(std::floor(frame)) % n;
  // The remainder of a negative number is negative or zero in C++, so it is lifted back into
  // range.
  if (f < 0) f += n;
  return static_cast<int>(f);
}

ColourF Renderer::toColourF(Colour c, double alpha) {
  return ColourF{colourRed(c) / 255.f, colourGreen(c) / 255.f, colourBlue(c) / 255.f,
                 static_cast<float>(std::clamp(alpha, 0.0, 1.0))};
}

// A target set by the caller wins over the pass. With an empty stack the Gui pass draws to the
// screen-space layer, and other passes draw to the application surface.
int Renderer::currentTarget() const {
  if (!targetStack_.empty()) return targetStack_.back();
  return pass_ == Pass::Gui ? kGuiLayer : kApplicationSurface;
}

void Renderer::toTarget(double x, double y, float& ox, float& oy) const {
  // On a pushed target or in the Gui pass, coordinates are already in the target's own units. The
  // view is left out even when the pushed target is the application surface itself.
  if (!targetStack_.empty() || pass_ == Pass::Gui) {
    ox = static_cast<float>(x);
    oy = static_cast<float>(y);
    return;
  }
  // The view rectangle is stretched over the application surface. With a surface 1080 wide and a
  // view at x 100 that is 540 wide, the factor is 2, so world x 370 lands on 540. A view with no
  // width or height falls back to a factor of 1 instead of dividing by zero.
  double sx = view_.w != 0 ? surfaces_[0].width / view_.w : 1;
  double sy = view_.h != 0 ? surfaces_[0].height / view_.h : 1;
  ox = static_cast<float>((x - view_.x) * sx);
  oy = static_cast<float>((y - view_.y) * sy);
}

// Copies the state as it is now, so a later change of blend, font or shader does not alter a call
// already recorded.
DrawCall Renderer::base(DrawCall::Kind k) const {
  DrawCall c;
  c.kind = k;
  c.pass = pass_;
  c.target = currentTarget();
  c.shader = shader_;
  // The uniform map is copied only while a shader is set, which spares plain draws the cost.
  if (shader_ >= 0) c.uniforms = uniforms_;
  c.blend = blend_;
  c.font = font_;
  c.halign = halign_;
  c.valign = valign_;
  return c;
}

void Renderer::record(DrawCall c) {
  if (recording_) calls_.push_back(std::move(c));
}

void Renderer::spriteQuad(int spr, int frame, double l, double t, double w, double h, double px[4], double py[4],
                          Colour colour, double alpha) {
  SoftQuad q;
  // Corners run top left, top right, bottom right, bottom left. The texture coordinates below use
  // the same order, and changing one without the other would twist or mirror the picture.
  for (int i = 0; i < 4; ++i) toTarget(px[i], py[i], q.x[i], q.y[i]);
  float u0 = static_cast<float>(l), v0 = static_cast<float>(t), u1 = static_cast<float>(l + w),
        v1 = static_cast<float>(t + h);
  q.u[0] = u0, q.v[0] = v0;
  q.u[1] = u1, q.v[1] = v0;
  q.u[2] = u1, q.v[2] = v1;
  q.u[3] = u0, q.v[3] = v1;
  ColourF c = toColourF(colour, alpha);
  for (auto& k : q.colour) k = c;
  Source src;
  // A negative id leaves the default source, the same one that plain rectangles pass.
  if (spr >= 0) {
    src.kind = Source::Kind::Sprite;
    src.id = spr;
    src.frame = frame;
  }
  // The sample rectangle goes along separately from the corner coordinates, in picture pixels
  // within one frame; the backend applies the frame offset.
  quad(src, q, {u0, v0, u1, v1});
}

namespace {
// Corners of a box (local, before scaling) placed by scale and counter-clockwise rotation.
void placeBox(double x, double y, double lx0, double ly0, double lx1, double ly1, double xs, double ys, double angle,
              double px[4], double py[4]) {
  // Since y grows downward, the sine terms have the opposite signs to the textbook rotation. A
  // corner at (10, 0) turned by 90 degrees lands at (x, y - 10), which is straight up on the
  // screen. Scaling comes before turning, so xs and ys act along the box's own axes.
  double a = angle * kPi / 180, ca = std::cos(a), sa = std::sin(a);
  double lx[4] = {lx0, lx1, lx1, lx0}, ly[4] = {ly0, ly0, ly1, ly1};
  for (int i = 0; i < 4; ++i) {
    double ux = lx[i] * xs, uy = ly[i] * ys;
    px[i] = x + ux * ca + uy * sa;
    py[i] = y - ux * sa + uy * ca;
  }
}
}  // namespace

// Uses the current alpha but plain white, so the current draw colour does not tint sprites.
void Renderer::drawSprite(int spr, double frame, double x, double y) {
  drawSpriteExt(spr, frame, x, y, 1, 1, 0, c_white, alpha_);
}

void Renderer::drawSpriteExt(int spr, double frame, double x, double y, double xs, double ys, double angle,
                             Colour colour, double alpha) {
  if (!spriteExists(spr)) return;
  int f = wrapFrame(spr, frame);
  DrawCall c = base(DrawCall::Kind::Sprite);
  c.sprite = spr;
  c.frame = f;
  c.x = x, c.y = y, c.xscale = xs, c.yscale = ys, c.angle = angle, c.colour = colour, c.alpha = alpha;
  int w = spriteWidth(spr), h = spriteHeight(spr);
  c.width = w, c.height = h;
  record(std::move(c));
  double px[4], py[4];
  double ox = spriteXOrigin(spr), oy = spriteYOrigin(spr);
  // The box is laid out around the origin, so scale and rotation leave that point fixed at (x, y).
  // A 64 by 64 picture with its origin at (32, 32) spans -32 to 32 both ways.
  placeBox(x, y, -ox, -oy, w - ox, h - oy, xs, ys, angle, px, py);
  spriteQuad(spr, f, 0, 0, w, h, px, py, colour, alpha);
}

// Places the top-left corner at (x, y) and ignores the sprite's origin, unlike drawSpriteExt().
// The recorded scale is the wanted size over the picture's size, or 0 for a picture without width
// or height.
void Renderer::drawSpriteStretched(int spr, double frame, double x, double y, double w, double h, Colour colour,
                                   double alpha) {
  if (!spriteExists(spr)) return;
  int f = wrapFrame(spr, frame);
  int sw = spriteWidth(spr), sh = spriteHeight(spr);
  DrawCall c = base(DrawCall::Kind::Sprite);
  c.sprite = spr;
  c.frame = f;
  c.x = x, c.y = y, c.xscale = sw ? w / sw : 0, c.yscale = sh ? h / sh : 0, c.colour = colour, c.alpha = alpha;
  c.width = w, c.height = h;
  record(std::move(c));
  double px[4] = {x, x + w, x + w, x}, py[4] = {y, y, y + h, y + h};
  spriteQuad(spr, f, 0, 0, sw, sh, px, py, colour, alpha);
}

void Renderer::drawSpritePart(int spr, double frame, double left, double top, double w, double h, double x,
                              double y) {
  drawSpritePartExt(spr, frame, left, top, w, h, x, y, 1, 1, c_white, alpha_);
}

void Renderer::drawSpritePartExt(int spr, double frame, double left, double top, double w, double h, double x,
                                 double y, double xs, double ys, Colour colour, double alpha) {
  if (!spriteExists(spr)) return;
  int f = wrapFrame(spr, frame);
  double sw = spriteWidth(spr), sh = spriteHeight(spr);
  // Both edges of the requested part are clamped to the picture, so nothing outside the frame,
  // such as the next frame in the strip, is sampled.
  double l = std::clamp(left, 0.0, sw), t = std::clamp(top, 0.0, sh);
  double r = std::clamp(left + w, 0.0, sw), b = std::clamp(top + h, 0.0, sh);
  DrawCall c = base(DrawCall::Kind::SpritePart);
  c.sprite = spr;
  c.frame = f;
  c.x = x, c.y = y, c.xscale = xs, c.yscale = ys, c.colour = colour, c.alpha = alpha;
  c.left = l, c.top = t, c.width = std::max(0.0, r - l), c.height = std::max(0.0, b - t);
  record(std::move(c));
  // A part wholly outside the picture is still recorded, with a zero width or height, but makes no
  // quad.
  if (r <= l || b <= t) return;
  // What was clipped off the left or top moves the destination by the same amount, so the visible
  // rest stays in place. With left -10, w 30, xs 2 and x 100, columns 0 to 20 are drawn from x 120
  // rather than 100.
  double dx = x + (l - left) * xs, dy = y + (t - top) * ys;
  double px[4] = {dx, dx + (r - l) * xs, dx + (r - l) * xs, dx}, py[4] = {dy, dy, dy + (b - t) * ys, dy + (b - t) * ys};
  spriteQuad(spr, f, l, t, r - l, b - t, px, py, colour, alpha);
}

void Renderer::drawSpritePos(int spr, double frame, double x1, double y1, double x2, double y2, double x3, double y3,
                             double x4, double y4, double alpha) {
  if (!spriteExists(spr)) return;
  int f = wrapFrame(spr, frame);
  DrawCall c = base(DrawCall::Kind::SpriteCorners);
  c.sprite = spr;
  c.frame = f;
  c.alpha = alpha;
  c.corners = {x1, y1, x2, y2, x3, y3, x4, y4};
  c.x = x1, c.y = y1;
  record(std::move(c));
  // The caller's four points take the picture's corners in the order top left, top right, bottom
  // right, bottom left.
  double px[4] = {x1, x2, x3, x4}, py[4] = {y1, y2, y3, y4};
  spriteQuad(spr, f, 0, 0, spriteWidth(spr), spriteHeight(spr), px, py, c_white, alpha);
}

int Renderer::spriteCreateFromSurface(int surf, int x, int y, int w, int h, int xorig, int yorig) {
  if (!surfaceExists(surf) || w <= 0 || h <= 0) return -1;
  stateChanged();
  // The backend stores the picture under its id, so the id is worked out before the slot exists.
  // The slot is pushed only on success; after a failure the next attempt gets the same id.
  const int id = kDynamicSpriteBase + static_cast<int>(dynSprites_.size());
  if (!spriteFromSurface(id, surf, x, y, w, h)) return -1;
  dynSprites_.push_back(DynSprite{true, w, h, xorig, yorig});
  return id;
}

// The plain way: read the whole surface, crop it and hand over the pixels. A backend that can keep
// the surface's content without reading it overrides this, as the Recorder does.
bool Renderer::spriteFromSurface(int spr, int surf, int x, int y, int w, int h) {
  Image whole;
  if (!readSurface(surf, whole)) return false;
  spriteMade(spr, whole.crop(x, y, w, h));
  return true;
}

void Renderer::spriteDelete(int spr) {
  if (spr < kDynamicSpriteBase || !spriteExists(spr)) return;
  stateChanged();
  // The slot is kept, so later pictures get new ids and a stale id goes on reading as gone.
  dynSprites_[spr - kDynamicSpriteBase].alive = false;
  spriteGone(spr);
}

// ---- rectangles ---------------------------------------------------------------------------

void Renderer::drawRectangle(double x1, double y1, double x2, double y2, Colour colour, double alpha, bool outline) {
  drawRectangleColour(x1, y1, x2, y2, colour, colour, colour, colour, alpha, outline);
}

void Renderer::drawRectangleColour(double x1, double y1, double x2, double y2, Colour tl, Colour tr, Colour br,
                                   Colour bl, double alpha, bool outline) {
  // Swapping the edges swaps the colours with them, so each colour stays at the point it was given
  // for. With x1 10 and x2 0, the colour given for x 10 becomes the right-hand one.
  if (x1 > x2) std::swap(x1, x2), std::swap(tl, tr), std::swap(bl, br);
  if (y1 > y2) std::swap(y1, y2), std::swap(tl, bl), std::swap(tr, br);
  DrawCall c = base(DrawCall::Kind::Rect);
  c.x = x1, c.y = y1, c.width = x2 - x1, c.height = y2 - y1;
  c.colour = tl;
  c.colours = {tl, tr, br, bl};
  c.alpha = alpha;
  c.outline = outline;
  record(std::move(c));
  auto fill = [&](double ax, double ay, double bx, double by, Colour ctl, Colour ctr, Colour cbr, Colour cbl) {
    SoftQuad q;
    double px[4] = {ax, bx, bx, ax}, py[4] = {ay, ay, by, by};
    for (int i = 0; i < 4; ++i) {
      toTarget(px[i], py[i], q.x[i], q.y[i]);
      q.u[i] = q.v[i] = 0;
    }
    q.colour[0] = toColourF(ctl, alpha);
    q.colour[1] = toColourF(ctr, alpha);
    q.colour[2] = toColourF(cbr, alpha);
    q.colour[3] = toColourF(cbl, alpha);
    // The default source means no picture, so the corner colours alone paint the quad and the zero
    // texture coordinates do not matter.
    quad(Source{}, q, {0, 0, 1, 1});
  };
  if (!outline) {
    fill(x1, y1, x2, y2, tl, tr, br, bl);
    return;
  }
  // The outline is four filled strips, one unit thick and lying inside the rectangle: for y from 0
  // to 10 the bottom strip covers 9 to 10. Each strip takes the two corner colours at its ends, so
  // a gradient runs along the edge and not across it.
  fill(x1, y1, x2, y1 + 1, tl, tr, tr, tl);
  fill(x1, y2 - 1, x2, y2, bl, br, br, bl);
  fill(x1, y1, x1 + 1, y2, tl, tl, bl, bl);
  fill(x2 - 1, y1, x2, y2, tr, tr, br, br);
}

void Renderer::drawClear(Colour colour, double alpha) {
  DrawCall c = base(DrawCall::Kind::Clear);
  c.colour = colour;
  c.alpha = alpha;
  record(std::move(c));
  // Clears whatever target the backend currently has, not just the application surface.
  clearTarget(toColourF(colour, alpha));
}

// ---- fonts --------------------------------------------------------------------------------

namespace {
// Finds the inked columns of each frame in the sprite's strip, where frames sit side by side. Ink
// in columns 3 to 6 gives left 3 and width 4, and a blank frame keeps 0 for both. Returns false,
// leaving the lists untouched, when the sprite has no file or it cannot be loaded.
bool measureFromFile(const assets::Registry& reg, int spr, std::vector<int>& left, std::vector<int>& width) {
  auto* s = reg.spriteInfo(spr);
  if (!s || s->file.empty()) return false;
  Image strip;
  if (!loadPng(reg.path(s->file), strip)) return false;
  left.assign(s->frames, 0);
  width.assign(s->frames, 0);
  for (int f = 0; f < s->frames; ++f) {
    int lo = -1, hi = -1;
    for (int x = 0; x < s->width; ++x) {
      bool any = false;
      // A column counts as inked at its first pixel with alpha above 8; fainter pixels do not
      // widen a glyph.
      for (int y = 0; y < s->height && !any; ++y) any = strip.get(f * s->width + x, y).a > 8;
      if (any) {
        if (lo < 0) lo = x;
        hi = x;
      }
    }
    if (lo >= 0) left[f] = lo, width[f] = hi - lo + 1;
  }
  return true;
}
}  // namespace

int Renderer::fontAddSprite(int spr, std::string_view glyphs, bool proportional, int sep) {
  if (!spriteExists(spr)) return -1;
  Font f;
  f.alive = true;
  f.sprite = spr;
  f.glyphs = std::string(glyphs);
  f.proportional = proportional;
  f.separation = sep;
  f.lineHeight = spriteHeight(spr);
  // Glyphs are counted in bytes and byte i belongs to frame i, so a character encoded in several
  // bytes would take several frames.
  int n = static_cast<int>(f.glyphs.size());
  int fw = spriteWidth(spr);
  f.left.assign(n, 0);
  f.width.assign(n, fw);
  if (proportional) {
    std::vector<int> l, w;
    bool have = false;
    // Widths from the registry come first. The picture file is decoded only when the registry has
    // none.
    if (const auto* info = reg_.fontForSprite(spr)) {
      l = info->left;
      w = info->width;
      have = !w.empty();
    }
    if (!have) have = measureFromFile(reg_, spr, l, w);
    for (int i = 0; i < n; ++i) {
      // Glyphs past the end of the measured list keep the full frame width set above.
      if (have && i < static_cast<int>(w.size())) {
        f.left[i] = i < static_cast<int>(l.size()) ? l[i] : 0;
        f.width[i] = w[i];
      }
      // A blank glyph (the space) still moves the pen.
      if (f.width[i] <= 0) f.left[i] = 0, f.width[i] = std::max(1, fw / 3);
    }
  }
  fonts_.push_back(std::move(f));
  // The id is the font's place in the list; fontDelete() leaves the slot there, so ids do not
  // shift.
  return static_cast<int>(fonts_.size()) - 1;
}

void Renderer::fontDelete(int font) {
  if (fontExists(font)) fonts_[font].alive = false;
}
bool Renderer::fontExists(int font) const {
  return font >= 0 && font < static_cast<int>(fonts_.size()) && fonts_[font].alive;
}
// Null for an unknown or deleted font, which makes the measuring functions return 0 and
// drawTextImpl() draw no glyphs.
const Font* Renderer::fontInfo(int font) const { return fontExists(font) ? &fonts_[font] : nullptr; }

namespace {
std::vector<std::string_view> splitLines(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // The loop runs one step past the last character to close the final line. An empty text is
  // therefore one empty line, and "a\n" is two lines. The pieces point into s, which must outlive
  // them.
  for (std::size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == '\n') {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  return out;
}

// Separation counts between glyphs, not after the last: three glyphs of width 10 with separation 2
// measure 34. Characters the font lacks add neither width nor separation, just as they are skipped
// when drawing; the two must agree or aligned text would drift.
double lineWidth(const Font& f, std::string_view line) {
  double w = 0;
  int n = 0;
  for (char ch : line) {
    auto p = f.glyphs.find(ch);
    if (p == std::string::npos) continue;
    w += f.width[p];
    ++n;
  }
  return n > 0 ? w + f.separation * (n - 1) : 0;
}
}  // namespace

double Renderer::stringWidth(std::string_view text, int font) const {
  const Font* f = fontInfo(font);
  if (!f) return 0;
  double w = 0;
  for (auto line : splitLines(text)) w = std::max(w, lineWidth(*f, line));
  return w;
}

double Renderer::stringHeight(std::string_view text, int font) const {
  const Font* f = fontInfo(font);
  if (!f) return 0;
  // Empty text still has the height of one line, and a trailing newline adds another.
  return static_cast<double>(splitLines(text).size()) * f->lineHeight;
}

void Renderer::drawText(double x, double y, std::string_view text) {
  drawTextImpl(x, y, text, 1, 1, 0, colour_, alpha_, true);
}
void Renderer::drawTextTransformed(double x, double y, std::string_view text, double xs, double ys, double angle) {
  drawTextImpl(x, y, text, xs, ys, angle, colour_, alpha_, true);
}
void Renderer::drawTextExt(double x, double y, std::string_view text, double xs, double ys, double angle,
                           Colour colour, double alpha) {
  drawTextImpl(x, y, text, xs, ys, angle, colour, alpha, true);
}

// Lays the text out in unscaled units around (0, 0) and lets placeBox() scale and turn each glyph
// about (x, y), so the whole block turns as one.
void Renderer::drawTextImpl(double x, double y, std::string_view text, double xs, double ys, double angle,
                            Colour colour, double alpha, bool recordIt) {
  DrawCall c = base(DrawCall::Kind::Text);
  c.text = std::string(text);
  c.x = x, c.y = y, c.xscale = xs, c.yscale = ys, c.angle = angle, c.colour = colour, c.alpha = alpha;
  c.width = stringWidth(text) * std::fabs(xs);
  c.height = stringHeight(text) * std::fabs(ys);
  if (recordIt) record(std::move(c));
  const Font* f = fontInfo(font_);
  // Without a usable font the call has already been recorded, but there is nothing to draw.
  if (!f) return;
  auto lines = splitLines(text);
  double total = static_cast<double>(lines.size()) * f->lineHeight;
  // Shifts the whole block: three lines of height 20 make 60, so Middle starts at -30 and Bottom
  // at -60.
  double top = valign_ == VAlign::Top ? 0 : valign_ == VAlign::Middle ? -total / 2 : -total;
  int fh = spriteHeight(f->sprite);
  for (std::size_t li = 0; li < lines.size(); ++li) {
    double lw = lineWidth(*f, lines[li]);
    double pen = halign_ == HAlign::Left ? 0 : halign_ == HAlign::Center ? -lw / 2 : -lw;
    double ly = top + static_cast<double>(li) * f->lineHeight;
    for (char ch : lines[li]) {
      auto p = f->glyphs.find(ch);
      if (p == std::string::npos) continue;
      double gl = f->left[p], gw = f->width[p];
      double px[4], py[4];
      // The box is only as wide as the glyph's ink, and sampling starts at its left offset, so the
      // blank margins of a proportional glyph take no room.
      placeBox(x, y, pen, ly, pen + gw, ly + fh, xs, ys, angle, px, py);
      // The remainder keeps the frame valid when the font lists more glyphs than the sprite has
      // frames.
      spriteQuad(f->sprite, static_cast<int>(p) % std::max(1, spriteFrames(f->sprite)), gl, 0, gw, fh, px, py,
                 colour, alpha);
      pen += gw + f->separation;
    }
  }
}

// ---- surfaces -----------------------------------------------------------------------------

int Renderer::surfaceCreate(int w, int h) { return makeSurface(w, h, false, 4); }
int Renderer::surfaceCreateForScreen(int w, int h, double maxScale) { return makeSurface(w, h, true, maxScale); }

// Sizes are held to 1 to 8192, which also lets later code divide by them. A maxScale that is not
// finite counts as 4, the upper limit of the clamp below.
int Renderer::makeSurface(int w, int h, bool screenOnly, double maxScale) {
  w = std::clamp(w, 1, 8192);
  h = std::clamp(h, 1, 8192);
  if (!std::isfinite(maxScale)) maxScale = 4;
  // Ids are never reused, so a stale id of a freed or dropped surface stays "gone".
  surfaces_.push_back(SurfaceInfo{true, w, h, screenOnly, std::clamp(maxScale, 1.0 / 16, 4.0)});
  // The entry is stored before the backend hears of it, so the id already answers surfaceExists()
  // inside surfaceMade().
  int id = static_cast<int>(surfaces_.size()) - 1;
  surfaceMade(id, w, h);
  return id;
}

bool Renderer::surfaceExists(int s) const {
  return s >= 0 && s < static_cast<int>(surfaces_.size()) && surfaces_[s].exists;
}

void Renderer::surfaceFree(int s) {
  // The application surface cannot be freed, and freeing an unknown or already freed id does
  // nothing.
  if (s == kApplicationSurface || !surfaceExists(s)) return;
  stateChanged();
  // Must be asked before the stack is edited, since afterwards the surface can no longer be the
  // current target.
  bool wasTarget = currentTarget() == s;
  surfaces_[s].exists = false;
  // Every entry goes, not just the top one, so no later reset can return to the freed surface.
  targetStack_.erase(std::remove(targetStack_.begin(), targetStack_.end(), s), targetStack_.end());
  surfaceGone(s);
  if (wasTarget) targetChanged(currentTarget());
}

void Renderer::dropSurface(int s) { surfaceFree(s); }

void Renderer::dropSurfaces() {
  // Starts at 1 to keep the application surface.
  for (int s = 1; s < static_cast<int>(surfaces_.size()); ++s)
    if (surfaces_[s].exists) surfaceFree(s);
}

double Renderer::surfaceScale(int s) const {
  if (!surfaceExists(s)) return 0;
  if (s == kApplicationSurface) return scale_;
  // Surfaces made for the screen follow the resolution scale up to their own limit: at scale 2
  // with a limit of 1.5 they get 1.5. Others stay at 1, and an unknown id gives 0.
  return surfaces_[s].screenOnly ? std::min(scale_, surfaces_[s].maxScale) : 1.0;
}

int Renderer::surfaceWidth(int s) const { return surfaceExists(s) ? surfaces_[s].width : -1; }
int Renderer::surfaceHeight(int s) const { return surfaceExists(s) ? surfaces_[s].height : -1; }

bool Renderer::surfaceSetTarget(int s) {
  // On false nothing was pushed, so the caller must not pair it with surfaceResetTarget(), which
  // would pop someone else's target.
  if (!surfaceExists(s)) return false;
  stateChanged();
  targetStack_.push_back(s);
  targetChanged(s);
  return true;
}

void Renderer::surfaceResetTarget() {
  if (targetStack_.empty()) return;
  stateChanged();
  targetStack_.pop_back();
  // Goes back to the target beneath, or to the pass's own when the stack is now empty.
  targetChanged(currentTarget());
}

void Renderer::drawSurfaceExt(int s, double x, double y, double xs, double ys, double angle, Colour colour,
                              double alpha) {
  if (!surfaceExists(s)) return;
  // Without rotation the whole surface is just a part that covers all of it, so the clipping
  // version draws it.
  if (angle == 0) {
    drawSurfacePartExt(s, 0, 0, surfaces_[s].width, surfaces_[s].height, x, y, xs, ys, colour, alpha);
    return;
  }
  double sw = surfaces_[s].width, sh = surfaces_[s].height;
  DrawCall c = base(DrawCall::Kind::Surface);
  c.sprite = s;
  c.x = x, c.y = y, c.xscale = xs, c.yscale = ys, c.angle = angle, c.colour = colour, c.alpha = alpha;
  c.width = sw, c.height = sh;
  record(std::move(c));
  double px[4], py[4];
  // A surface has no origin, so it turns about its top-left corner at (x, y).
  placeBox(x, y, 0, 0, sw, sh, xs, ys, angle, px, py);
  SoftQuad q;
  for (int i = 0; i < 4; ++i) toTarget(px[i], py[i], q.x[i], q.y[i]);
  float w = static_cast<float>(sw), h = static_cast<float>(sh);
  q.u[0] = 0, q.v[0] = 0, q.u[1] = w, q.v[1] = 0, q.u[2] = w, q.v[2] = h, q.u[3] = 0, q.v[3] = h;
  ColourF cf = toColourF(colour, alpha);
  for (auto& k : q.colour) k = cf;
  quad(Source{Source::Kind::Surface, s, 0}, q, {0, 0, w, h});
}

void Renderer::drawSurfaceStretched(int s, double x, double y, double w, double h, Colour colour, double alpha) {
  if (!surfaceExists(s)) return;
  drawSurfacePartExt(s, 0, 0, surfaces_[s].width, surfaces_[s].height, x, y, w / surfaces_[s].width,
                     h / surfaces_[s].height, colour, alpha);
}

void Renderer::drawSurfacePartExt(int s, double left, double top, double w, double h, double x, double y, double xs,
                                  double ys, Colour colour, double alpha) {
  if (!surfaceExists(s)) return;
  double sw = surfaces_[s].width, sh = surfaces_[s].height;
  // Clips as drawSpritePartExt() does: on a surface 100 wide, left 80 with w 40 leaves columns 80
  // to 100. The call is recorded even if nothing is left.
  double l = std::clamp(left, 0.0, sw), t = std::clamp(top, 0.0, sh);
  double r = std::clamp(left + w, 0.0, sw), b = std::clamp(top + h, 0.0, sh);
  DrawCall c = base(DrawCall::Kind::Surface);
  c.sprite = s;
  c.x = x, c.y = y, c.xscale = xs, c.yscale = ys, c.colour = colour, c.alpha = alpha;
  c.left = l, c.top = t, c.width = std::max(0.0, r - l), c.height = std::max(0.0, b - t);
  record(std::move(c));
  if (r <= l || b <= t) return;
  // Moves the destination by what was clipped from the left and top, so the rest does not slide.
  double dx = x + (l - left) * xs, dy = y + (t - top) * ys;
  SoftQuad q;
  double px[4] = {dx, dx + (r - l) * xs, dx + (r - l) * xs, dx}, py[4] = {dy, dy, dy + (b - t) * ys, dy + (b - t) * ys};
  for (int i = 0; i < 4; ++i) toTarget(px[i], py[i], q.x[i], q.y[i]);
  float u0 = static_cast<float>(l), v0 = static_cast<float>(t), u1 = static_cast<float>(r), v1 = static_cast<float>(b);
  q.u[0] = u0, q.v[0] = v0, q.u[1] = u1, q.v[1] = v0, q.u[2] = u1, q.v[2] = v1, q.u[3] = u0, q.v[3] = v1;
  ColourF cf = toColourF(colour, alpha);
  for (auto& k : q.colour) k = cf;
  quad(Source{Source::Kind::Surface, s, 0}, q, {u0, v0, u1, v1});
}

bool Renderer::surfaceRead(int s, Image& out) {
  if (!surfaceExists(s)) return false;
  return readSurface(s, out);
}

bool Renderer::surfaceSavePng(int s, const std::string& path, files::Access access) {
  Image img;
  if (!surfaceRead(s, img)) return false;
  return savePng(path, img, access);
}

// ---- shaders ------------------------------------------------------------------------------

void Renderer::shaderSet(int shd) {
  stateChanged();
  // An id the registry does not know, such as -1, turns shading off.
  shader_ = reg_.shaderInfo(shd) ? shd : -1;
  // Uniforms belong to the shader just left, so values must be set after shaderSet(), not before.
  uniforms_.clear();
}

void Renderer::setUniform(const std::string& name, std::vector<float> v) {
  if (shader_ < 0) return;
  const auto* info = reg_.shaderInfo(shader_);
  // A shader that lists its uniforms accepts only those names; an empty list lets any name
  // through.
  if (info && !info->uniforms.empty() && !info->uniforms.count(name)) return;
  stateChanged();
  uniforms_[name] = std::move(v);
}
void Renderer::shaderSetUniform(const std::string& n, float a) { setUniform(n, {a}); }
void Renderer::shaderSetUniform(const std::string& n, float a, float b) { setUniform(n, {a, b}); }
void Renderer::shaderSetUniform(const std::string& n, float a, float b, float c) { setUniform(n, {a, b, c}); }
void Renderer::shaderSetUniform(const std::string& n, float a, float b, float c, float d) {
  setUniform(n, {a, b, c, d});
}

// ---- particles ----------------------------------------------------------------------------

void Renderer::partDraw(int sys) { drawParticleSystem(sys); }

void Renderer::drawParticleSystem(int sys) {
  if (!particles_.systemExists(sys)) return;
  Blend saved = blend_;
  // A system's particles mostly share one picture: its size and origin are looked up once a run.
  struct Metrics {
    int spr = -1, frames = 1, w = 0, h = 0;
    double ox = 0, oy = 0;
    bool exists = false;
  } m;
  particles_.systemDraw(sys, [&](int spr, int frame, double x, double y, double xs, double ys, double ang,
                                 std::uint32_t col, double a, bool additive) {
    // The metrics start at sprite -1 with exists off, so particles without a sprite are skipped
    // without a lookup.
    if (spr != m.spr) {
      m.spr = spr;
      m.exists = spriteExists(spr);
      if (m.exists) {
        m.frames = std::max(1, spriteFrames(spr));
        m.w = spriteWidth(spr), m.h = spriteHeight(spr);
        m.ox = spriteXOrigin(spr), m.oy = spriteYOrigin(spr);
      }
    }
    if (!m.exists) return;
    setBlend(additive ? Blend::Additive : Blend::Normal);
    int f = frame % m.frames;
    // The particle's frame is wrapped here with the remembered count, which avoids the lookup
    // wrapFrame() would make for each particle.
    if (f < 0) f += m.frames;
    // The record is built only when it will be kept, because base() may copy the uniform map for
    // every particle.
    if (recording_) {
      DrawCall c = base(DrawCall::Kind::Particle);
      c.sprite = spr;
      c.frame = f;
      c.x = x, c.y = y, c.xscale = xs, c.yscale = ys, c.angle = ang, c.colour = col, c.alpha = a;
      record(std::move(c));
    }
    double px[4], py[4];
    placeBox(x, y, -m.ox, -m.oy, m.w - m.ox, m.h - m.oy, xs, ys, ang, px, py);
    spriteQuad(spr, f, 0, 0, m.w, m.h, px, py, col, a);
  });
  // Each particle sets its own blend, so the caller's is put back at the end.
  setBlend(saved);
}

// Brings the runtime's layer instances into line with the particle systems: drops layers whose
// system is gone or no longer drawn automatically, refreshes depths, then makes the layers still
// lacking. Calling it again with nothing changed creates and destroys nothing.
void Renderer::syncParticleLayers() {
  if (!Runtime::hasCurrent()) return;
  Runtime& rt = Runtime::current();
  std::vector<ParticleLayer*> stale;
  for (auto it = particleLayers_.begin(); it != particleLayers_.end();) {
    const ParticleSystem* ps = particles_.system(it->first);
    // Null if the instance has gone or the id names something other than a particle layer; the
    // entry is then dropped, and a new layer is made below if the system still wants one.
    auto* inst = dynamic_cast<ParticleLayer*>(rt.find(it->second));
    if (!inst || !ps || !ps->autoDraw) {
      if (inst) stale.push_back(inst);
      it = particleLayers_.erase(it);
    } else {
      inst->depth = ps->depth;
      ++it;
    }
  }
  // Destroying reaches instanceGone, which edits the table: only after the walk.
  for (auto* inst : stale) {
    // Cut first, so the layer cannot draw its system again while it is being destroyed.
    inst->owner = nullptr;
    rt.destroy(inst);
  }
  for (int sys : particles_.systems()) {
    const ParticleSystem* ps = particles_.system(sys);
    if (!ps->autoDraw || particleLayers_.count(sys)) continue;
    auto* inst = rt.create<ParticleLayer>(0, 0, ps->depth, [&](ParticleLayer& l) {
      l.owner = this;
      l.system = sys;
    });
    // From here instanceGone() can find the entry by the instance's id, and count() above stops a
    // second layer for the same system.
    particleLayers_[sys] = inst->id;
  }
}

// Forgets the layer when its instance goes away for any reason. If the system still draws
// automatically, the next syncParticleLayers() makes a new one.
void Renderer::instanceGone(Instance& inst) {
  for (auto it = particleLayers_.begin(); it != particleLayers_.end(); ++it)
    if (it->second == inst.id) {
      particleLayers_.erase(it);
      return;
    }
}

// ---- frame --------------------------------------------------------------------------------

void Renderer::beginFrame() {
  // The last frame's calls can be read up to this point.
  calls_.clear();
  syncParticleLayers();
  frameStart();
}

void Renderer::beginWorldDraw() {
  stateChanged();
  pass_ = Pass::World;
  targetStack_.clear();
  // The backend must be back on the application surface before the clear below, or the clear would
  // hit whatever target was left from before.
  targetChanged(kApplicationSurface);
  // Each frame starts from a clear picture, as a window's display does, so nothing that moved
  // leaves a trail where no background covers it.
  clearTarget(toColourF(c_black, 1));
  // Automatic systems advance here, so they take one step for each call of beginWorldDraw(),
  // before any particle of this frame is drawn.
  for (int sys : particles_.systems())
    if (particles_.system(sys)->autoUpdate) particles_.systemUpdate(sys);
  // Without a runtime there are no instances to sort among: draw the automatic systems first.
  if (!Runtime::hasCurrent())
    for (int sys : particles_.systems())
      if (particles_.system(sys)->autoDraw) drawParticleSystem(sys);
}

void Renderer::beginEndDraw() {
  stateChanged();
  pass_ = Pass::EndDraw;
  targetStack_.clear();
  targetChanged(kApplicationSurface);
}

void Renderer::beginGuiDraw() {
  stateChanged();
  pass_ = Pass::Gui;
  targetStack_.clear();
  // The layer is prepared before it becomes the target: the Recorder builds it here from the
  // application surface as it stands, so the world must be drawn by now.
  guiStart();
  targetChanged(kGuiLayer);
}

void Renderer::endFrame() {
  stateChanged();
  targetStack_.clear();
  present();
  // Taken after present(), so whatever that call adds to the count still belongs to this frame.
  drawCallsLast_ = drawCalls_;
  drawCalls_ = 0;
  pass_ = Pass::None;
}

}  // namespace plat::gfx
