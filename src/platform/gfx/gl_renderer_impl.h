// The GL renderer's own state, shared by the files its work is split across: drawing and
// batching (gl_renderer.cpp), pictures and the atlas (gl_pictures.cpp), surfaces, the window's
// picture and read-backs (gl_targets.cpp). Nothing outside the renderer includes it.
#pragma once

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/decoder.h"
#include "platform/gfx/gl_renderer.h"
#include "platform/gfx/gl_textures.h"

namespace plat::gfx {
namespace glr {

using gl::FrameLoc;
using gl::Pic;
using gl::Tex;

constexpr int kMaxQuads = 16384;  // per batch
// Atlas pages are held whole (4 MB each), so they come a little at a time, and one whose
// pictures have all gone is given back.
constexpr int kPage = 1024;       // atlas page width
constexpr int kPageH = 1024;      // and height
constexpr int kAtlasLimit = 512;  // pictures larger than this on a side get textures of their own
constexpr int kFramesWorthMatching = 8;  // frames from which a strip is taken for an animation

struct Vertex {
  float x, y, u, v;
  std::uint8_t r, g, b, a;
};

struct Fbo {
  GLuint fbo = 0;
  Tex tex;
  bool clear = false;  // nothing drawn since it was cleared to transparent black
};

struct Program {
  GLuint id = 0;
  GLint uSize = -1, uTex = -1, uScale = -1, uSourceSize = -1;
  std::map<std::string, GLint> locs;
};

// An atlas page filled shelf by shelf as pictures arrive; no texture while given back.
struct Page {
  Tex tex;
  gl::Shelves room{kPage, kPageH};
};

// Pixels for a length in units at a scale, at least one.
inline int pixels(int units, double scale) { return std::max(1, static_cast<int>(std::lround(units * scale))); }

// A picture's pixels premultiplied, as textures hold them.
std::vector<Rgba> premultiplied(const Image& img);

}  // namespace glr

struct GlRenderer::Impl {
  using Fbo = glr::Fbo;
  using FrameLoc = gl::FrameLoc;
  using Page = glr::Page;
  using Pic = gl::Pic;
  using Program = glr::Program;
  using Tex = gl::Tex;
  using Vertex = glr::Vertex;

  explicit Impl(GlRenderer& r) : owner(r) {}
  GlRenderer& owner;
  // Deques: batches and frame locations point at their textures while more are added. A page
  // given back keeps its place (without a texture) for the next one.
  std::deque<Page> pages;
  std::vector<Pic> pics;  // per registry picture
  std::map<int, Tex> dynSprites;
  std::map<int, Fbo> fbos;  // surfaces; the application surface is 0
  Fbo screen;
  Tex white;
  GLuint vao = 0, vbo = 0, ibo = 0;
  Program plain, solid;
  std::map<int, Program> programs;
  std::map<int, bool> badPrograms;
  std::vector<Vertex> verts;
  const Tex* batchTex = nullptr;
  bool batchOpaque = false;  // the batch so far is drawn without blending
  bool batchSolid = false;   // and is of rectangles alone (drawn without their texture)
  bool batchNearest = false; // and lays its texels on the pixels one for one (read unfiltered)
  GLuint nearest = 0;        // the sampler that reads the nearest texel
  // This frame's screen-space layer is drawn straight into the window's framebuffer (it covers
  // the window pixel for pixel), not into `screen`; shownInWindow: the last frame's picture is
  // there, swapped: and has been swapped away since.
  bool direct = false, shownInWindow = false, swapped = false;
  int windowW = 0, windowH = 0;
  bool doubleBuffered = true;
  bool copyingFrame = false;  // the quad under way copies the application surface onto the layer
  int target = kApplicationSurface;
  Fbo* targetFbo = nullptr;  // the target's, when it is a surface
  int targetW = 1, targetH = 1;  // layout units
  float targetScale = 1;         // pixels per layout unit
  float targetScaleY = 1;        // and down (the pixel sizes are rounded each way)
  int maxTexture = 4096;
  bool reportedMissing = false;
  std::unique_ptr<PictureDecoder> decoder;
  int decoderFrames = 0;  // frames the decoder has left
  int loads = 0;          // pictures loaded so far

  Fbo makeFbo(int w, int h, int pw, int ph) {
    Fbo f;
    f.tex = gl::makeTexture(pw, ph, nullptr);
    f.tex.w = w;
    f.tex.h = h;
    f.tex.flipped = true;
    glGenFramebuffers(1, &f.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, f.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, f.tex.id, 0);
    glViewport(0, 0, pw, ph);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    f.clear = true;
    return f;
  }
  static void freeFbo(Fbo& f) {
    if (f.fbo) glDeleteFramebuffers(1, &f.fbo);
    if (f.tex.id) glDeleteTextures(1, &f.tex.id);
    f = Fbo{};
  }

  // A fresh atlas page (a given-back one's slot reused), its white block placed.
  Page& newPage();
  // A place for a w x h block on the first page with room for it, else on a new page.
  FrameLoc place(int w, int h);
  // Gives back a picture's textures and its atlas room; its next draw loads it again.
  void unload(Pic& pic);
  // Decodes one picture and uploads its frames at the given level.
  void load(const assets::Registry& reg, int spr, int halvings);
};

}  // namespace plat::gfx
