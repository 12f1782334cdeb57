#pragma once
// The game's drawing interface. One API, two backends: GlRenderer (OpenGL 3.3 core on an SDL2
// window, sprites batched from texture atlases) and Recorder (headless: keeps every call for
// tests and composes surfaces in software so PNG export still works).
//
// Coordinates and conventions
// - Colours are 24-bit numbers with red in the low byte (0xBBGGRR); alpha is 0..1 apart.
// - Angles of drawing are degrees counter-clockwise on screen, about the picture's origin.
// - Three layers: the world pass and the end-of-draw pass draw in room space through the
//   camera view into the application surface (the render target the frame is built in); the
//   screen-space layer (1080 wide, its height set by the game) is drawn over it afterwards. A
//   surface set as target is drawn in its own pixels, without the view. The application
//   surface and the layer may be drawn at another resolution (setResolutionScale); the game
//   still gives every position, size and read-back in their units.
// - Sprites are indices of the asset registry's pictures, or pictures made from surfaces.
//   Frames wrap around (frame k of an n-frame picture is frame k mod n).
// - Any id that does not name a living thing (picture, surface, font, shader, particle
//   system) makes the call do nothing; queries return -1 or 0. Nothing here throws.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/runtime.h"
#include "platform/gfx/image.h"
#include "platform/gfx/particles.h"

namespace plat::assets {
class Registry;
struct SpriteInfo;
}  // namespace plat::assets

namespace plat::gfx {

using Colour = std::uint32_t;
inline constexpr Colour c_white = 0xFFFFFF;
inline constexpr Colour c_black = 0x000000;
inline constexpr Colour c_red = 0x0000FF;
inline constexpr Colour c_yellow = 0x00FFFF;
inline constexpr Colour c_green = 0x00FF00;
inline constexpr Colour c_blue = 0xFF0000;
constexpr Colour makeColour(int r, int g, int b) {
  return static_cast<Colour>((r & 255) | ((g & 255) << 8) | ((b & 255) << 16));
}
constexpr int colourRed(Colour c) { return c & 255; }
constexpr int colourGreen(Colour c) { return (c >> 8) & 255; }
constexpr int colourBlue(Colour c) { return (c >> 16) & 255; }
// Blend of two colours, t = 0 gives a, 1 gives b.
Colour mergeColour(Colour a, Colour b, double t);

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };
enum class Blend { Normal, Additive };
enum class Pass { None, World, EndDraw, Gui };

// The application surface's id; it always exists and is never dropped.
inline constexpr int kApplicationSurface = 0;
// The "target" of a call drawn on the screen-space layer.
inline constexpr int kGuiLayer = -2;

struct View {
  double x = 0, y = 0, w = 1080, h = 1920;
};

// What the recorder keeps of one call.
struct DrawCall {
  enum class Kind {
    Sprite,        // drawSprite / drawSpriteExt / drawSpriteStretched
    SpritePart,    // drawSpritePart*
    SpriteCorners, // drawSpritePos: the picture over four corners
    Rect,          // rectangle, possibly with corner colours (gradients)
    Text,
    Surface,       // drawSurface* (including parts)
    Particle,
    Clear,
  };
  Kind kind = Kind::Sprite;
  Pass pass = Pass::None;
  int target = kApplicationSurface;  // surface id, or kGuiLayer
  int sprite = -1, frame = 0;        // Sprite*, Particle; surface id for Surface
  double x = 0, y = 0, xscale = 1, yscale = 1, angle = 0;
  Colour colour = c_white;
  double alpha = 1;
  double left = 0, top = 0, width = 0, height = 0;  // part of the source; rectangle's size
  std::array<double, 8> corners{};                   // SpriteCorners: x1,y1 .. x4,y4 (TL,TR,BR,BL)
  std::array<Colour, 4> colours{};                   // Rect: TL, TR, BR, BL
  bool outline = false;
  std::string text;
  int font = -1;
  HAlign halign = HAlign::Left;
  VAlign valign = VAlign::Top;
  int shader = -1;
  std::map<std::string, std::vector<float>> uniforms;
  Blend blend = Blend::Normal;
};

struct SurfaceInfo {
  bool exists = false;
  int width = 0, height = 0;
  bool screenOnly = false;  // drawn at the window's resolution (surfaceCreateForScreen)
  double maxScale = 4;      // and at no more pixels per unit than this
};

// A sprite font: glyphs from a picture's frames.
struct Font {
  bool alive = false;
  int sprite = -1;
  std::string glyphs;
  bool proportional = true;
  int separation = 0;
  std::vector<int> left, width;  // per glyph, in picture pixels
  int lineHeight = 0;
};

class Renderer : public FrameHooks {
 public:
  explicit Renderer(const assets::Registry& registry);
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  const assets::Registry& registry() const { return reg_; }
  // Picture index by name (the registry's lookup: -1 and one report for a missing name).
  int sprite(std::string_view name) const;
  int shader(std::string_view name) const;

  // ---- layers and view --------------------------------------------------------------
  void setView(double x, double y, double w, double h) { view_ = View{x, y, w, h}; }
  const View& view() const { return view_; }
  void setGuiSize(int w, int h);
  int guiWidth() const { return guiW_; }
  int guiHeight() const { return guiH_; }
  // The picture the world pass draws into; the game sizes it to the screen-space layer.
  void resizeApplicationSurface(int w, int h);
  int applicationSurfaceWidth() const { return surfaces_[0].width; }
  int applicationSurfaceHeight() const { return surfaces_[0].height; }
  Pass pass() const { return pass_; }
  // Pixels per unit at which the application surface and the screen-space layer are drawn
  // (clamped to 1/16..4). Shaders get it as the uniform "u_scale" (1 on other surfaces), so
  // effects that work in screen pixels (gl_FragCoord) keep their look in the layer's units.
  void setResolutionScale(double scale);
  double resolutionScale() const { return scale_; }

  // ---- draw state ---------------------------------------------------------------------
  void setColour(Colour c) { colour_ = c; }
  Colour colour() const { return colour_; }
  void setAlpha(double a) { alpha_ = a; }
  double alpha() const { return alpha_; }
  void setFont(int font) { font_ = font; }
  int font() const { return font_; }
  void setHAlign(HAlign h) { halign_ = h; }
  void setVAlign(VAlign v) { valign_ = v; }
  HAlign halign() const { return halign_; }
  VAlign valign() const { return valign_; }
  void setBlend(Blend b);
  Blend blend() const { return blend_; }

  // ---- pictures -----------------------------------------------------------------------
  bool spriteExists(int spr) const;
  int spriteWidth(int spr) const;
  int spriteHeight(int spr) const;
  int spriteXOrigin(int spr) const;
  int spriteYOrigin(int spr) const;
  int spriteFrames(int spr) const;

  // Uses the draw alpha and no tint.
  void drawSprite(int spr, double frame, double x, double y);
  void drawSpriteExt(int spr, double frame, double x, double y, double xscale, double yscale, double angle,
                     Colour colour, double alpha);
  // The frame stretched so its box covers (x, y)..(x+w, y+h); the origin is ignored.
  void drawSpriteStretched(int spr, double frame, double x, double y, double w, double h, Colour colour = c_white,
                           double alpha = 1);
  // Part of a frame: the rectangle (left, top, w, h) of the frame's pixels (clipped to the
  // frame) with its top-left corner at (x, y); the origin is ignored.
  void drawSpritePart(int spr, double frame, double left, double top, double w, double h, double x, double y);
  void drawSpritePartExt(int spr, double frame, double left, double top, double w, double h, double x, double y,
                         double xscale, double yscale, Colour colour, double alpha);
  // The frame's corners placed on four points: top-left, top-right, bottom-right, bottom-left.
  void drawSpritePos(int spr, double frame, double x1, double y1, double x2, double y2, double x3, double y3,
                     double x4, double y4, double alpha);

  // A picture made from a rectangle of a surface, with the given origin; -1 when the surface
  // does not exist. Pictures made this way live until spriteDelete.
  int spriteCreateFromSurface(int surf, int x, int y, int w, int h, int xorig, int yorig);
  void spriteDelete(int spr);
  // Gives back the texture memory of a group of the manifest's pictures (a screen's art when
  // the screen closes); a released picture is loaded again when it is next drawn, so this
  // never changes what is seen. Unknown ids are ignored.
  void releaseTextures(const std::vector<int>& sprites);
  // Every picture released so far, in order (kept for tests; clearReleasedTextures empties it).
  const std::vector<int>& releasedTextures() const { return released_; }
  void clearReleasedTextures() { released_.clear(); }
  // What lives now, for leak checks: surfaces besides the application surface, pictures made
  // from surfaces, sprite fonts.
  int liveSurfaces() const;
  int liveMadeSprites() const;
  int liveFonts() const;

  // ---- rectangles ---------------------------------------------------------------------
  void drawRectangle(double x1, double y1, double x2, double y2, Colour colour, double alpha, bool outline = false);
  // Corner colours: top-left, top-right, bottom-right, bottom-left.
  void drawRectangleColour(double x1, double y1, double x2, double y2, Colour tl, Colour tr, Colour br, Colour bl,
                           double alpha, bool outline = false);
  // A vertical gradient from the top edge's colour to the bottom edge's.
  void drawRectangleGradient(double x1, double y1, double x2, double y2, Colour top, Colour bottom, double alpha) {
    drawRectangleColour(x1, y1, x2, y2, top, top, bottom, bottom, alpha);
  }
  // Fills the current target.
  void drawClear(Colour c, double alpha = 1);

  // ---- sprite fonts and text ----------------------------------------------------------
  // A font from the picture's frames, in the order of the glyph string; proportional glyphs
  // take their visible width (from the manifest's font entry, else measured from the pixels,
  // else the frame's width) and are set apart by sep pixels. -1 for a missing picture.
  int fontAddSprite(int spr, std::string_view glyphs, bool proportional, int sep);
  void fontDelete(int font);
  bool fontExists(int font) const;
  const Font* fontInfo(int font) const;
  // Text in the current font, colour, alpha and alignment; '\n' breaks lines. Characters the
  // font lacks are skipped.
  void drawText(double x, double y, std::string_view text);
  void drawTextTransformed(double x, double y, std::string_view text, double xscale, double yscale, double angle);
  void drawTextExt(double x, double y, std::string_view text, double xscale, double yscale, double angle,
                   Colour colour, double alpha);
  // Unscaled size of a text in the current (or given) font: the widest line; lines × line height.
  double stringWidth(std::string_view text) const { return stringWidth(text, font_); }
  double stringHeight(std::string_view text) const { return stringHeight(text, font_); }
  double stringWidth(std::string_view text, int font) const;
  double stringHeight(std::string_view text, int font) const;

  // ---- surfaces -----------------------------------------------------------------------
  // A new surface starts transparent black.
  int surfaceCreate(int w, int h);
  // A surface whose pixels are only ever shown on the screen (a blurred backdrop, a
  // transition's picture): drawn at the application surface's resolution when it is made, so a
  // small window pays for few pixels. Everything else about it is the same as surfaceCreate's
  // (its size, positions and read-backs are in units); the pixel size stays as it was made.
  // maxScale caps its pixels per unit: a picture that is blurred anyway (a quarter gives a
  // sixteenth of the pixels) is drawn coarser than the window and stretched back when shown,
  // filtered. The cap is the same at every window size, so such a picture looks the same on
  // every window at least that fine.
  int surfaceCreateForScreen(int w, int h, double maxScale = 4);
  // Pixels per unit a surface is drawn at (the application surface: the resolution scale;
  // one made for the screen: that scale when it was made, capped); 0 for none. The recorder
  // answers what the real renderer would, though it composes every surface in units.
  virtual double surfaceScale(int surf) const;
  bool surfaceExists(int surf) const;
  void surfaceFree(int surf);
  int surfaceWidth(int surf) const;
  int surfaceHeight(int surf) const;
  // Targets nest: set pushes, reset pops back to the previous one (the pass's layer at the
  // bottom). Setting a surface that does not exist returns false and changes nothing.
  bool surfaceSetTarget(int surf);
  void surfaceResetTarget();
  int currentTarget() const;
  void drawSurface(int surf, double x, double y) { drawSurfaceExt(surf, x, y, 1, 1, 0, c_white, alpha_); }
  void drawSurfaceExt(int surf, double x, double y, double xscale, double yscale, double angle, Colour colour,
                      double alpha);
  void drawSurfaceStretched(int surf, double x, double y, double w, double h, Colour colour = c_white,
                            double alpha = 1);
  void drawSurfacePart(int surf, double left, double top, double w, double h, double x, double y) {
    drawSurfacePartExt(surf, left, top, w, h, x, y, 1, 1, c_white, alpha_);
  }
  void drawSurfacePartExt(int surf, double left, double top, double w, double h, double x, double y, double xscale,
                          double yscale, Colour colour, double alpha);
  // The surface's pixels (the application surface as drawn so far); false if it is gone.
  bool surfaceRead(int surf, Image& out);
  // Saved owner-only unless told otherwise (the game saves these in its data folder).
  bool surfaceSavePng(int surf, const std::string& path, files::Access access = files::Access::Owner);
  // The platform dropped every surface (a lost graphics context): they stop existing and the
  // game must make them again. The application surface survives.
  void dropSurfaces();
  void dropSurface(int surf);

  // ---- shaders ------------------------------------------------------------------------
  // Registry shader index; -1 resets to the plain drawing.
  void shaderSet(int shd);
  void shaderReset() { shaderSet(-1); }
  int currentShader() const { return shader_; }
  // Uniforms of the current shader; names the shader lacks are ignored.
  void shaderSetUniform(const std::string& name, float a);
  void shaderSetUniform(const std::string& name, float a, float b);
  void shaderSetUniform(const std::string& name, float a, float b, float c);
  void shaderSetUniform(const std::string& name, float a, float b, float c, float d);

  // ---- particles ----------------------------------------------------------------------
  // Systems update themselves once per frame and, when drawn automatically, draw in the world
  // pass at their depth (between the instances); "by hand" systems are drawn by partDraw.
  Particles& particles() { return particles_; }
  void partDraw(int sys);

  // ---- frames -------------------------------------------------------------------------
  void beginFrame() override;
  void beginWorldDraw() override;
  void beginEndDraw() override;
  void beginGuiDraw() override;
  void endFrame() override;
  void instanceGone(Instance& inst) override;
  // Draw calls the backend issued in the last finished frame (a batch each).
  int drawCallsLastFrame() const { return drawCallsLast_; }

  // ---- recording ----------------------------------------------------------------------
  // Every call since the start of the frame (kept until the next frame begins).
  const std::vector<DrawCall>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }
  void setRecording(bool on) { recording_ = on; }
  bool recording() const { return recording_; }

 protected:
  // What a quad samples.
  struct Source {
    enum class Kind { None, Sprite, Surface } kind = Kind::None;
    int id = -1;     // sprite index or surface id
    int frame = 0;   // sprite frame
  };
  // A quad in target pixels; u, v in the source's pixels (frame-local for sprites);
  // srcRect clamps sampling to a rectangle of the source.
  virtual void quad(const Source& src, const SoftQuad& q, const std::array<float, 4>& srcRect) = 0;
  virtual void targetChanged(int target) = 0;  // surface id or kGuiLayer
  virtual void stateChanged() = 0;             // shader, uniforms or blend will change
  virtual void clearTarget(ColourF c) = 0;
  virtual void surfaceMade(int surf, int w, int h) = 0;
  virtual void surfaceGone(int surf) = 0;
  virtual bool readSurface(int surf, Image& out) = 0;
  virtual void spriteMade(int spr, const Image& pixels) = 0;  // a picture made from a surface
  // A picture made from a rectangle of a surface as it is now; false when it cannot be read.
  // By default the pixels are read back and handed to spriteMade.
  virtual bool spriteFromSurface(int spr, int surf, int x, int y, int w, int h);
  virtual void spriteGone(int spr) = 0;
  virtual void texturesReleased(const std::vector<int>&) {}
  virtual void resolutionChanged() {}
  virtual void frameStart() {}
  virtual void guiStart() {}
  virtual void present() {}

  static ColourF toColourF(Colour c, double alpha);
  const assets::SpriteInfo* staticSprite(int spr) const;

  // Dynamic pictures start here so registry indices stay stable.
  static constexpr int kDynamicSpriteBase = 1 << 20;
  struct DynSprite {
    bool alive = false;
    int width = 0, height = 0, xorig = 0, yorig = 0;
  };
  std::vector<DynSprite> dynSprites_;
  std::vector<SurfaceInfo> surfaces_;
  int drawCalls_ = 0;  // the backend counts its batches here
  const std::map<std::string, std::vector<float>>& uniforms() const { return uniforms_; }
  Blend blend_ = Blend::Normal;
  int shader_ = -1;

 private:
  int makeSurface(int w, int h, bool screenOnly, double maxScale);
  void record(DrawCall c);
  DrawCall base(DrawCall::Kind k) const;
  // Maps a point of the current layer's space into target pixels.
  void toTarget(double x, double y, float& ox, float& oy) const;
  void spriteQuad(int spr, int frame, double l, double t, double w, double h, double px[4], double py[4],
                  Colour colour, double alpha);
  void setUniform(const std::string& name, std::vector<float> v);
  int wrapFrame(int spr, double frame) const;
  void drawTextImpl(double x, double y, std::string_view text, double xs, double ys, double angle, Colour colour,
                    double alpha, bool recordIt);
  void drawParticleSystem(int sys);
  void syncParticleLayers();

  const assets::Registry& reg_;
  View view_;
  int guiW_ = 1080, guiH_ = 1920;
  Pass pass_ = Pass::None;
  std::vector<int> targetStack_;
  Colour colour_ = c_white;
  double alpha_ = 1;
  int font_ = -1;
  HAlign halign_ = HAlign::Left;
  VAlign valign_ = VAlign::Top;
  std::map<std::string, std::vector<float>> uniforms_;
  std::vector<Font> fonts_;
  Particles particles_;
  std::vector<DrawCall> calls_;
  bool recording_ = false;
  int drawCallsLast_ = 0;
  double scale_ = 1;
  std::vector<int> released_;
  bool inParticleDraw_ = false;
  class ParticleLayer;
  std::map<int, int> particleLayers_;  // system -> instance id
  friend class ParticleLayer;
};

}  // namespace plat::gfx
