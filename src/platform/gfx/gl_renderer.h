#pragma once
// The real renderer: OpenGL 3.3 core (through libepoxy) on an SDL2 window.
//
// - A picture of the manifest is decoded and uploaded when it is first drawn, one at a time:
//   small ones onto shared atlas pages (a frame of sprites, text and rectangles costs a handful
//   of draw calls: a batch breaks only on a change of texture, shader, uniforms, blend or
//   target), large ones (panels, backgrounds) into textures of their own that releaseTextures
//   gives back until they are drawn again. No picture stays decoded in memory.
// - The application surface is a framebuffer of its own; at the screen-space pass it is
//   copied into the screen layer (the guiWidth × guiHeight picture that is shown). When the
//   layer covers the window pixel for pixel, the layer is the window's own framebuffer (the
//   copy is a blit, or one opaque quad between pixel sizes, and the end of the frame only
//   presents); otherwise it is a picture that the end of the frame puts on the window,
//   letterboxed. Both are drawn at the resolution scale (setFollowWindow: the window's own),
//   while the game keeps its units.
// - Opaque pictures (rectangles, pictures of the manifest without a see-through pixel) drawn
//   large, plainly and at full opacity are written without blending.
// - Textures and framebuffers hold premultiplied alpha. A game shader reads the texture
//   "u_texture" at "v_uv" with the vertex colour "v_colour" (straight alpha) and writes a
//   premultiplied "fragColour" (see assets/shaders/).
#include <memory>

#include "platform/gfx/renderer.h"

struct SDL_Window;

namespace plat::gfx {

class PictureDecoder;

class GlRenderer : public Renderer {
 public:
  // The window must have a current OpenGL 3.3 core (or later) context.
  GlRenderer(const assets::Registry& registry, SDL_Window* window);
  ~GlRenderer() override;

  // The picture that is shown: the screen layer as the last frame left it.
  bool readScreen(Image& out);
  bool saveScreenshot(const std::string& path);
  // Present at the end of each frame (off in tests that only read pictures back). The picture
  // of a frame drawn straight into a double-buffered window can be read back only while it has
  // not been presented.
  void setPresent(bool on) { presentEnabled_ = on; }
  // Off: every quad blended and the layer drawn into a picture of its own that is then copied to
  // the window, as a plain renderer would; on (the default), opaque pictures are written without
  // blending and the layer goes straight into the window when it covers it. The pictures are
  // the same either way (tests compare them).
  void setFillSaving(bool on) { fillSaving_ = on; }
  // Atlas pages in use.
  int texturePages() const;
  // Pictures of the manifest that are on the GPU now, and the bytes of those with textures of
  // their own.
  int picturesOnGpu() const;
  long ownTextureBytes() const;
  // Pictures decoded and uploaded so far (one given back and drawn again counts again).
  int picturesLoaded() const;
  // Draw the application surface and the screen layer at the window's resolution (the
  // letterboxed layer's size on the window), updated at every frame's start. Off: the scale
  // set by setResolutionScale (1 unless set).
  void setFollowWindow(bool on) { followWindow_ = on; }
  // Pictures decoded ahead (the start-up list): a picture the decoder holds is taken from it
  // when first drawn instead of being decoded then. The decoder is let go once it holds
  // nothing more, or a few seconds of frames after it was given, with whatever it still holds.
  void setDecoder(std::unique_ptr<PictureDecoder> decoder);
  std::string rendererName() const;
  double surfaceScale(int surf) const override;

 protected:
  void quad(const Source& src, const SoftQuad& q, const std::array<float, 4>& srcRect) override;
  void targetChanged(int target) override;
  void stateChanged() override;
  void clearTarget(ColourF c) override;
  void surfaceMade(int surf, int w, int h) override;
  void surfaceGone(int surf) override;
  bool readSurface(int surf, Image& out) override;
  void spriteMade(int spr, const Image& pixels) override;
  bool spriteFromSurface(int spr, int surf, int x, int y, int w, int h) override;
  void spriteGone(int spr) override;
  void guiStart() override;
  void present() override;
  void frameStart() override;
  void texturesReleased(const std::vector<int>& sprites) override;
  void resolutionChanged() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  SDL_Window* window_;
  bool presentEnabled_ = true;
  bool followWindow_ = false;
  bool fillSaving_ = true;
};

// Threads for Mesa's software rasteriser in a window of this size: about one per half-million
// pixels, at least two (a frame stays well inside 60 fps), at most the cores. GlWindow::create
// sets it (LP_NUM_THREADS) unless the user has.
int rasteriserThreadsFor(int width, int height, int cores);
// Sets LP_NUM_THREADS to that unless it is set. It changes the environment, so a program calls
// it before it starts threads of its own (GlWindow::create calls it too, for those that don't).
void chooseRasteriserThreads(int width, int height);

// A window with an OpenGL 3.3 core context, for the binary, tests and benchmarks. Set
// SDL_VIDEODRIVER=offscreen before creating one to render without a display (Mesa's EGL).
class GlWindow {
 public:
  // Null on failure (the reason is on stderr).
  static std::unique_ptr<GlWindow> create(const std::string& title, int width, int height, bool hidden);
  ~GlWindow();
  SDL_Window* window() const { return window_; }
  void* context() const { return context_; }

 private:
  GlWindow() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool ownsVideo_ = false;
};

}  // namespace plat::gfx
