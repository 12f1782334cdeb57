#include "platform/gfx/gl_renderer.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/assets/registry.h"
#include "platform/gfx/decoder.h"
#include "platform/gfx/gl_textures.h"

namespace plat::gfx {

using gl::FrameLoc;
using gl::FrameUpload;
using gl::kPad;
using gl::makeTexture;
using gl::Pic;
using gl::Tex;

namespace {

const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_colour;
uniform vec2 u_size;
out vec2 v_uv;
out vec4 v_colour;
void main() {
  v_uv = a_uv;
  v_colour = a_colour;
  gl_Position = vec4(a_pos.x / u_size.x * 2.0 - 1.0, 1.0 - a_pos.y / u_size.y * 2.0, 0.0, 1.0);
}
)";

const char* kFragmentShader = R"(#version 330 core
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D u_texture;
out vec4 fragColour;
void main() {
  vec4 t = texture(u_texture, v_uv);
  fragColour = t * vec4(v_colour.rgb * v_colour.a, v_colour.a);
}
)";

// Large opaque rectangles (the sky) need no texture: their colour is the vertex colour's.
const char* kSolidFragmentShader = R"(#version 330 core
in vec2 v_uv;
in vec4 v_colour;
out vec4 fragColour;
void main() {
  fragColour = vec4(v_colour.rgb, 1.0);
}
)";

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

// Target pixels per source pixel of a sprite's quad, along its longer-drawn side: edges are in
// target units, u and v in the picture's pixels.
float quadDensity(const SoftQuad& q, float targetScale) {
  auto len = [&](int a, int b) { return std::hypot(q.x[b] - q.x[a], q.y[b] - q.y[a]); };
  const float du = std::abs(q.u[1] - q.u[0]), dv = std::abs(q.v[3] - q.v[0]);
  float d = 0;
  if (du > 0) d = std::max({d, len(0, 1) / du, len(3, 2) / du});
  if (dv > 0) d = std::max({d, len(0, 3) / dv, len(1, 2) / dv});
  return d * targetScale;
}

// Whether an opaque quad is large enough to be drawn without blending: breaking a batch costs a
// draw, so small pictures stay in the batch they arrive in, blended.
bool worthUnblending(const SoftQuad& q, float targetScale) {
  const float area = std::abs((q.x[0] * q.y[1] - q.x[1] * q.y[0]) + (q.x[1] * q.y[2] - q.x[2] * q.y[1]) +
                              (q.x[2] * q.y[3] - q.x[3] * q.y[2]) + (q.x[3] * q.y[0] - q.x[0] * q.y[3])) /
                     2;
  return area * targetScale * targetScale >= 128 * 128;
}

// Whether a picture's quad lays its texels on the target's pixels one for one, upright, each
// pixel's centre on a texel's centre: the nearest texel is then exactly what filtering gives,
// for a third less of the rasteriser's work (the settings panel's background, composed at the
// window's resolution on every opening, is such a draw). sx, sy: texels per source pixel; ox,
// oy: the frame's place in its texture (texels); the texture's units become its pixels; scaleX,
// scaleY: the target's pixels per unit.
bool pixelForTexel(const SoftQuad& q, float scaleX, float scaleY, const Tex& tex, float sx, float sy, float ox,
                   float oy) {
  if (q.x[0] != q.x[3] || q.x[1] != q.x[2] || q.y[0] != q.y[1] || q.y[2] != q.y[3] || q.u[0] != q.u[3] ||
      q.u[1] != q.u[2] || q.v[0] != q.v[1] || q.v[2] != q.v[3] || tex.w <= 0 || tex.h <= 0)
    return false;
  auto whole = [](float f) { return std::abs(f - std::round(f)) < 1e-3f; };
  const float tx = static_cast<float>(tex.pw) / static_cast<float>(tex.w);
  const float ty = static_cast<float>(tex.ph) / static_cast<float>(tex.h);
  const float px0 = q.x[0] * scaleX, px1 = q.x[1] * scaleX;
  const float py0 = q.y[0] * scaleY, py1 = q.y[2] * scaleY;
  const float tu0 = (q.u[0] * sx + ox) * tx, tu1 = (q.u[1] * sx + ox) * tx;
  const float tv0 = (q.v[0] * sy + oy) * ty, tv1 = (q.v[2] * sy + oy) * ty;
  for (float f : {px0, px1, py0, py1, tu0, tu1, tv0, tv1})
    if (!whole(f)) return false;
  return px1 != px0 && py1 != py0 && std::abs(std::abs(px1 - px0) - std::abs(tu1 - tu0)) < 1e-3f &&
         std::abs(std::abs(py1 - py0) - std::abs(tv1 - tv0)) < 1e-3f;
}

// A plain parallelogram of one colour with its picture upright in it: any point of its picture
// has its place by the one affine map, so the quad can be cut or drawn in pieces.
bool plainParallelogram(const SoftQuad& q) {
  const float u0 = q.u[0], u1 = q.u[1], v0 = q.v[0], v1 = q.v[3];
  if (q.u[3] != u0 || q.u[2] != u1 || q.v[1] != v0 || q.v[2] != v1 || u0 == u1 || v0 == v1) return false;
  if (std::abs(q.x[2] - (q.x[1] + q.x[3] - q.x[0])) > 0.01f || std::abs(q.y[2] - (q.y[1] + q.y[3] - q.y[0])) > 0.01f)
    return false;
  for (int i = 1; i < 4; ++i)
    if (q.colour[i].r != q.colour[0].r || q.colour[i].g != q.colour[0].g || q.colour[i].b != q.colour[0].b ||
        q.colour[i].a != q.colour[0].a)
      return false;
  return true;
}

// Cuts a picture's quad down to the part that samples the source rectangle [ux0, ux1) x
// [vy0, vy1) (source pixels). Only a plain parallelogram is cut; any other is left whole. False
// when nothing of the quad is left.
bool trim(SoftQuad& q, float ux0, float vy0, float ux1, float vy1) {
  if (!plainParallelogram(q)) return true;
  const float u0 = q.u[0], u1 = q.u[1], v0 = q.v[0], v1 = q.v[3];
  const float nu0 = std::clamp(u0, ux0, ux1), nu1 = std::clamp(u1, ux0, ux1);
  const float nv0 = std::clamp(v0, vy0, vy1), nv1 = std::clamp(v1, vy0, vy1);
  if (nu0 == nu1 || nv0 == nv1) return false;
  if (nu0 == u0 && nu1 == u1 && nv0 == v0 && nv1 == v1) return true;
  const float fa = (nu0 - u0) / (u1 - u0), fb = (nu1 - u0) / (u1 - u0);
  const float ga = (nv0 - v0) / (v1 - v0), gb = (nv1 - v0) / (v1 - v0);
  const float px = q.x[0], py = q.y[0], ax = q.x[1] - px, ay = q.y[1] - py, bx = q.x[3] - px, by = q.y[3] - py;
  const float fs[4] = {fa, fb, fb, fa}, gs[4] = {ga, ga, gb, gb};
  const float us[4] = {nu0, nu1, nu1, nu0}, vs[4] = {nv0, nv0, nv1, nv1};
  for (int i = 0; i < 4; ++i) {
    q.x[i] = px + fs[i] * ax + gs[i] * bx;
    q.y[i] = py + fs[i] * ay + gs[i] * by;
    q.u[i] = us[i];
    q.v[i] = vs[i];
  }
  return true;
}

// An atlas page filled shelf by shelf as pictures arrive; no texture while given back.
struct Page {
  Tex tex;
  gl::Shelves room{kPage, kPageH};
};

std::string readText(const std::string& path) {
  std::ifstream in(path);
  if (!in) return {};
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

GLuint compile(GLenum type, const std::string& src, std::string& log) {
  GLuint s = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
    log = buf;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

bool link(const std::string& vs, const std::string& fs, Program& out, std::string& log) {
  GLuint v = compile(GL_VERTEX_SHADER, vs, log);
  if (!v) return false;
  GLuint f = compile(GL_FRAGMENT_SHADER, fs, log);
  if (!f) {
    glDeleteShader(v);
    return false;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glBindAttribLocation(p, 0, "a_pos");
  glBindAttribLocation(p, 1, "a_uv");
  glBindAttribLocation(p, 2, "a_colour");
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
    log = buf;
    glDeleteProgram(p);
    return false;
  }
  out.id = p;
  out.uSize = glGetUniformLocation(p, "u_size");
  out.uTex = glGetUniformLocation(p, "u_texture");
  out.uScale = glGetUniformLocation(p, "u_scale");
  out.uSourceSize = glGetUniformLocation(p, "u_source_size");
  return true;
}

std::vector<Rgba> premultiplied(const Image& img) {
  std::vector<Rgba> out(img.pixels);
  for (auto& p : out) premultiply(p);
  return out;
}

// Reads a framebuffer into a straight-alpha picture, rows top first.
void readFbo(GLuint fbo, int w, int h, Image& out) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  std::vector<Rgba> buf(static_cast<std::size_t>(w) * h);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, buf.data());
  out = Image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Rgba p = buf[static_cast<std::size_t>(h - 1 - y) * w + x];
      if (p.a > 0 && p.a < 255) {
        p.r = static_cast<std::uint8_t>(std::min(255, p.r * 255 / p.a));
        p.g = static_cast<std::uint8_t>(std::min(255, p.g * 255 / p.a));
        p.b = static_cast<std::uint8_t>(std::min(255, p.b * 255 / p.a));
      }
      out.at(x, y) = p;
    }
}

// A picture resampled to another size (box filter when shrinking, nearest when growing).
Image resampled(const Image& src, int w, int h) {
  if (src.width == w && src.height == h) return src;
  Image out(w, h);
  for (int y = 0; y < h; ++y) {
    const int y0 = y * src.height / h, y1 = std::max(y0 + 1, (y + 1) * src.height / h);
    for (int x = 0; x < w; ++x) {
      const int x0 = x * src.width / w, x1 = std::max(x0 + 1, (x + 1) * src.width / w);
      unsigned r = 0, g = 0, b = 0, a = 0, n = 0;
      for (int j = y0; j < y1; ++j)
        for (int i = x0; i < x1; ++i) {
          const Rgba& p = src.at(std::min(i, src.width - 1), std::min(j, src.height - 1));
          r += p.r, g += p.g, b += p.b, a += p.a, ++n;
        }
      out.at(x, y) = Rgba{static_cast<std::uint8_t>(r / n), static_cast<std::uint8_t>(g / n),
                          static_cast<std::uint8_t>(b / n), static_cast<std::uint8_t>(a / n)};
    }
  }
  return out;
}

}  // namespace

struct GlRenderer::Impl {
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
    f.tex = makeTexture(pw, ph, nullptr);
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

  Page& newPage() {
    auto it = std::find_if(pages.begin(), pages.end(), [](const Page& p) { return p.tex.id == 0; });
    Page& p = it != pages.end() ? *it : pages.emplace_back();
    p = Page{};
    p.tex = makeTexture(kPage, kPageH, nullptr);
    p.tex.atlas = true;
    // Every page starts with a white block, so rectangles draw from whichever page is bound
    // and never break a batch of sprites. It stays while the page does.
    std::vector<Rgba> white(16, Rgba{255, 255, 255, 255});
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
    int x = 0, y = 0;
    p.room.place(8, 4, x, y);
    return p;
  }

  // A place for a w x h block on the first page with room for it, else on a new page. A page
  // costs 4 MB: a shelf much taller than the block, on any page, comes before a new one.
  FrameLoc place(int w, int h) {
    int x = 0, y = 0;
    for (bool loose : {false, true})
      for (Page& p : pages)
        if (p.tex.id && p.room.place(w, h, x, y, loose)) return FrameLoc{&p.tex, x, y};
    Page& p = newPage();
    p.room.place(w, h, x, y);
    return FrameLoc{&p.tex, x, y};
  }

  // Gives back a picture's textures and its room on the atlas pages (a page left with nothing
  // but its white block goes, the first one excepted) and forgets where its frames are, so its
  // next draw loads it again. The batch so far must not draw the picture.
  void unload(Pic& pic) {
    for (auto& t : pic.own) {
      if (batchTex == t.get()) batchTex = nullptr;
      glDeleteTextures(1, &t->id);
    }
    for (const FrameLoc& f : pic.frames) {
      if (!f.tex || !f.tex->atlas || f.repeat) continue;
      auto page = std::find_if(pages.begin(), pages.end(), [&](const Page& p) { return &p.tex == f.tex; });
      if (page == pages.end()) continue;
      page->room.give(f.x - kPad, f.y - kPad, f.blockW);
      if (page->room.blocks() <= 1 && page != pages.begin()) {
        if (batchTex == &page->tex) {
          owner.stateChanged();
          batchTex = nullptr;
        }
        glDeleteTextures(1, &page->tex.id);
        *page = Page{};
      }
    }
    pic.own.clear();
    pic.frames.clear();
    pic.fans.clear();
    pic.state = Pic::State::Unloaded;
  }

  // Decodes one picture and uploads its frames at the given level, a frame that repeats an
  // earlier one held once. Decoded here, it goes up a band of rows at a time as the rows are
  // made, so neither the picture nor its level is ever held whole; decoded ahead, it goes up from
  // the strip the decoder made.
  void load(const assets::Registry& reg, int spr, int halvings) {
    Pic& pic = pics[spr];
    const auto* info = reg.spriteInfo(spr);
    std::optional<PictureDecoder::Decoded> ahead;
    if (decoder)
      if (auto got = decoder->take(spr); got && got->halvings <= halvings) ahead = std::move(got);
    bool loaded = false;
    if (info && info->width > 0 && info->height > 0) {
      const int fw = info->width, fh = info->height, n = std::max(1, info->frames);
      const std::string path = info->file.empty() ? std::string() : reg.path(info->file);
      if (ahead && !ahead->strip.empty()) pic.repeats = ahead->repeats;
      // Long strips are animations, whose frames repeat: before their first upload, a decode
      // that keeps no pixels finds which (every later load knows from the one before).
      if (!ahead && pic.repeats.size() != static_cast<std::size_t>(n) && n >= kFramesWorthMatching && !path.empty())
        findRepeatedFrames(path, fw, fh, n, pic.repeats);
      if (pic.repeats.size() != static_cast<std::size_t>(n)) pic.repeats.clear();
      pic.halvings = halvings;
      // Every frame comes out the same size; sx, sy map the picture's pixels onto it.
      const int lw = halvedSide(fw, halvings), lh = halvedSide(fh, halvings);
      pic.sx = static_cast<float>(lw) / fw;
      pic.sy = static_cast<float>(lh) / fh;
      const bool own = std::max(fw, fh) > kAtlasLimit || fw + 2 * kPad > kPage || fh + 2 * kPad > kPageH;
      const FrameUpload::Place place = [this](int w, int h) { return this->place(w, h); };
      // From a strip of the kept frames alone.
      auto fromStrip = [&](const Image& strip) {
        if (own) {
          // Textures of their own are made straight from the strip, no copy.
          const auto kept = distinctFrames(pic.repeats, n);
          const auto places = keptPlaces(pic.repeats, n);
          std::vector<FrameLoc> locs;
          glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
          glPixelStorei(GL_UNPACK_ROW_LENGTH, strip.width);
          for (std::size_t k = 0; k < kept.size(); ++k) {
            const Rgba* px = &strip.pixels[k * lw];
            pic.own.push_back(
                std::make_unique<Tex>(makeTexture(std::min(lw, maxTexture), std::min(lh, maxTexture), px)));
            FrameLoc loc{pic.own.back().get(), 0, 0};
            bool opaque = true;
            for (int y = 0; y < lh && opaque; ++y) opaque = gl::allOpaque(px + static_cast<std::size_t>(y) * strip.width, lw);
            loc.opaque = opaque;
            gl::Coverage cover;
            for (int y = 0; y < lh; ++y) cover.row(px + static_cast<std::size_t>(y) * strip.width, lw, y);
            cover.into(loc);
            locs.push_back(loc);
          }
          std::vector<CoverFan> fans;
          if (info->fan) {
            std::vector<std::uint8_t> alpha(static_cast<std::size_t>(lw) * lh);
            for (std::size_t k = 0; k < kept.size(); ++k) {
              for (int y = 0; y < lh; ++y)
                for (int x = 0; x < lw; ++x)
                  alpha[static_cast<std::size_t>(y) * lw + x] =
                      strip.pixels[static_cast<std::size_t>(y) * strip.width + k * lw + x].a;
              fans.push_back(makeCoverFan(alpha.data(), lw, lh));
            }
          }
          glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
          pic.frames.assign(n, FrameLoc{});
          pic.fans.assign(n, CoverFan{});
          for (int f = 0; f < n; ++f) {
            pic.frames[f] = locs[places[f]];
            pic.frames[f].repeat = kept[places[f]] != f;
            if (!fans.empty()) pic.fans[f] = fans[places[f]];
          }
          return;
        }
        FrameUpload up(pic, n, lw, lh, own, maxTexture, place, pic.repeats, true, info->fan);
        for (int y = 0; y < lh; ++y) up.row(&strip.pixels[static_cast<std::size_t>(y) * strip.width]);
        up.finish();
      };
      if (ahead && !ahead->strip.empty()) {
        Image& strip = ahead->strip;
        if (halvings > ahead->halvings)
          strip = halvedStrip(strip, halvedSide(fw, ahead->halvings), halvedSide(fh, ahead->halvings),
                              static_cast<int>(distinctFrames(pic.repeats, n).size()), halvings - ahead->halvings);
        fromStrip(strip);
        loaded = true;
      } else if (!ahead && !path.empty()) {
        std::optional<FrameUpload> up;
        FrameRepeats found;
        loaded = decodePngRowsHalved(
            path, fw, fh, n, halvings,
            [&](const Rgba* row) {
              if (!up) up.emplace(pic, n, lw, lh, own, maxTexture, place, pic.repeats, false, info->fan);
              up->row(row);
            },
            &found);
        if (loaded && up) up->finish();
        up.reset();
        // What this decode found serves the next load; the frames placed now say what they hold.
        if (loaded) pic.repeats = std::move(found);
        if (!loaded) {
          unload(pic);  // what a damaged file gave before it failed
          // Interlaced files arrive in passes: decoded whole to the level, then uploaded.
          Image strip;
          if (loadPngHalved(path, fw, fh, n, halvings, strip, &pic.repeats)) {
            fromStrip(strip);
            loaded = true;
          }
        }
      }
    }
    if (!loaded) {
      unload(pic);
      pic.state = Pic::State::Missing;
      if (!reportedMissing && info && !info->file.empty()) {
        std::cerr << "gfx: " << info->name << " has no pixels (are the assets built?)\n";
        reportedMissing = true;
      }
      return;
    }
    // Fans are made in the level's pixels and drawn in the picture's.
    for (CoverFan& fan : pic.fans) fan.scale(1 / pic.sx, 1 / pic.sy);
    pic.state = Pic::State::Loaded;
    ++loads;
  }
};

GlRenderer::GlRenderer(const assets::Registry& registry, SDL_Window* window)
    : Renderer(registry), impl_(std::make_unique<Impl>(*this)), window_(window) {
  Impl& m = *impl_;
  std::string log;
  if (!link(kVertexShader, kFragmentShader, m.plain, log)) std::cerr << "gfx: the plain shader fails: " << log << "\n";
  if (!link(kVertexShader, kSolidFragmentShader, m.solid, log)) m.solid = m.plain;

  glGenVertexArrays(1, &m.vao);
  glBindVertexArray(m.vao);
  glGenBuffers(1, &m.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof(Vertex) * 4 * kMaxQuads, nullptr, GL_STREAM_DRAW);
  std::vector<std::uint32_t> idx(static_cast<std::size_t>(kMaxQuads) * 6);
  for (std::uint32_t q = 0; q < static_cast<std::uint32_t>(kMaxQuads); ++q) {
    std::uint32_t b = q * 4;
    std::uint32_t* p = &idx[q * 6];
    p[0] = b, p[1] = b + 1, p[2] = b + 2, p[3] = b, p[4] = b + 2, p[5] = b + 3;
  }
  glGenBuffers(1, &m.ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, idx.size() * 4, idx.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(8));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(16));

  Rgba w{255, 255, 255, 255};
  m.white = makeTexture(1, 1, &w);
  glGenSamplers(1, &m.nearest);
  glSamplerParameteri(m.nearest, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glSamplerParameteri(m.nearest, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glSamplerParameteri(m.nearest, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(m.nearest, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  GLint maxTex = 4096;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
  m.maxTexture = std::max(64, static_cast<int>(maxTex));
  // Pictures are decoded and uploaded one at a time when first drawn; the first page holds
  // the white block that rectangles draw with.
  m.pics.resize(registry.sprites().size());
  m.newPage();
  surfaceMade(kApplicationSurface, applicationSurfaceWidth(), applicationSurfaceHeight());
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
}

GlRenderer::~GlRenderer() {
  Impl& m = *impl_;
  for (auto& p : m.pages) glDeleteTextures(1, &p.tex.id);
  for (auto& pic : m.pics)
    for (auto& t : pic.own) glDeleteTextures(1, &t->id);
  for (auto& [id, t] : m.dynSprites) glDeleteTextures(1, &t.id);
  for (auto& [id, f] : m.fbos) Impl::freeFbo(f);
  Impl::freeFbo(m.screen);
  glDeleteTextures(1, &m.white.id);
  if (m.nearest) glDeleteSamplers(1, &m.nearest);
  for (auto& [id, p] : m.programs) glDeleteProgram(p.id);
  if (m.solid.id && m.solid.id != m.plain.id) glDeleteProgram(m.solid.id);
  if (m.plain.id) glDeleteProgram(m.plain.id);
  glDeleteBuffers(1, &m.vbo);
  glDeleteBuffers(1, &m.ibo);
  glDeleteVertexArrays(1, &m.vao);
}

int GlRenderer::texturePages() const {
  return static_cast<int>(std::count_if(impl_->pages.begin(), impl_->pages.end(), [](const Page& p) { return p.tex.id != 0; }));
}

int GlRenderer::picturesOnGpu() const {
  int n = 0;
  for (const auto& p : impl_->pics) n += p.state == Pic::State::Loaded;
  return n;
}

int GlRenderer::picturesLoaded() const { return impl_->loads; }

long GlRenderer::ownTextureBytes() const {
  long n = 0;
  for (const auto& p : impl_->pics)
    for (const auto& t : p.own) n += 4L * t->pw * t->ph;
  return n;
}

void GlRenderer::texturesReleased(const std::vector<int>& sprites) {
  Impl& m = *impl_;
  stateChanged();  // the batch so far may still sample them
  for (int spr : sprites) {
    if (spr < 0 || spr >= static_cast<int>(m.pics.size())) continue;
    // Its atlas room serves other pictures (its page goes once empty); it comes back when it
    // is next drawn.
    if (m.pics[spr].state == Pic::State::Loaded) m.unload(m.pics[spr]);
  }
}

void GlRenderer::setDecoder(std::unique_ptr<PictureDecoder> decoder) {
  impl_->decoder = std::move(decoder);
  impl_->decoderFrames = 300;
}

void GlRenderer::frameStart() {
  Impl& m = *impl_;
  if (m.decoder && (--m.decoderFrames <= 0 || m.decoder->waiting() == 0)) m.decoder.reset();
  if (!followWindow_ || !window_) return;
  int ww = 0, wh = 0;
  SDL_GL_GetDrawableSize(window_, &ww, &wh);
  if (ww <= 0 || wh <= 0) return;
  // As large as the letterboxed layer shows on the window, so no pixel is drawn twice over.
  setResolutionScale(std::min(static_cast<double>(ww) / guiWidth(), static_cast<double>(wh) / guiHeight()));
}

void GlRenderer::resolutionChanged() {
  Impl& m = *impl_;
  stateChanged();
  // The application surface is remade at the new pixel size; the screen layer at its next pass.
  surfaceMade(kApplicationSurface, applicationSurfaceWidth(), applicationSurfaceHeight());
  Impl::freeFbo(m.screen);
}

std::string GlRenderer::rendererName() const {
  const GLubyte* r = glGetString(GL_RENDERER);
  const GLubyte* v = glGetString(GL_VERSION);
  return std::string(r ? reinterpret_cast<const char*>(r) : "?") + " / " + (v ? reinterpret_cast<const char*>(v) : "?");
}

void GlRenderer::stateChanged() {
  Impl& m = *impl_;
  if (m.verts.empty()) return;
  const Program* prog = &m.plain;
  if (shader_ >= 0 && !m.badPrograms.count(shader_)) {
    auto it = m.programs.find(shader_);
    if (it == m.programs.end()) {
      const auto* info = registry().shaderInfo(shader_);
      Program p;
      std::string log;
      std::string vs = info ? readText(registry().path(info->vertex)) : "";
      std::string fs = info ? readText(registry().path(info->fragment)) : "";
      if (vs.empty()) vs = kVertexShader;
      if (info && !fs.empty() && link(vs, fs, p, log)) {
        it = m.programs.emplace(shader_, p).first;
      } else {
        std::cerr << "gfx: shader " << (info ? info->name : "?") << " unusable, drawing plainly: "
                  << (fs.empty() ? "no fragment source" : log) << "\n";
        m.badPrograms[shader_] = true;
      }
    }
    if (it != m.programs.end()) prog = &it->second;
  }
  if (m.batchSolid && prog == &m.plain) prog = &m.solid;
  glUseProgram(prog->id);
  if (prog->uSize >= 0) glUniform2f(prog->uSize, static_cast<float>(m.targetW), static_cast<float>(m.targetH));
  if (prog->uScale >= 0) glUniform1f(prog->uScale, m.targetScale);
  if (prog->uSourceSize >= 0) {
    const Tex* t = m.batchTex ? m.batchTex : &m.white;
    glUniform2f(prog->uSourceSize, static_cast<float>(t->w), static_cast<float>(t->h));
  }
  if (prog->uTex >= 0) glUniform1i(prog->uTex, 0);
  if (prog != &m.plain && prog != &m.solid) {
    auto* p = const_cast<Program*>(prog);
    for (const auto& [name, v] : uniforms()) {
      auto li = p->locs.find(name);
      if (li == p->locs.end()) li = p->locs.emplace(name, glGetUniformLocation(p->id, name.c_str())).first;
      GLint loc = li->second;
      if (loc < 0) continue;
      switch (v.size()) {
        case 1: glUniform1f(loc, v[0]); break;
        case 2: glUniform2f(loc, v[0], v[1]); break;
        case 3: glUniform3f(loc, v[0], v[1], v[2]); break;
        case 4: glUniform4f(loc, v[0], v[1], v[2], v[3]); break;
        default: break;
      }
    }
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, m.batchTex ? m.batchTex->id : m.white.id);
  glBindSampler(0, m.batchNearest ? m.nearest : 0);
  // An opaque picture covers what is under it whatever the blend: written straight, the
  // rasteriser neither reads the target nor mixes.
  if (m.batchOpaque) glDisable(GL_BLEND);
  if (blend_ == Blend::Additive)
    glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
  else
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  // A fresh store of just the batch's size for each draw: the driver never waits for the
  // previous draw, and a small batch costs a small allocation, not the largest batch's.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.verts.size() * sizeof(Vertex)), m.verts.data(),
               GL_STREAM_DRAW);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m.verts.size() / 4 * 6), GL_UNSIGNED_INT, nullptr);
  if (m.batchOpaque) glEnable(GL_BLEND);
  ++drawCalls_;
  m.verts.clear();
}

void GlRenderer::quad(const Source& src, const SoftQuad& q, const std::array<float, 4>&) {
  Impl& m = *impl_;
  const Tex* tex = nullptr;
  float ox = 0, oy = 0;  // source pixel offset inside the texture
  float sx = 1, sy = 1;  // texels per source pixel
  bool solid = false;
  bool opaqueSource = false;
  SoftQuad trimmed;
  const SoftQuad* qp = &q;
  const CoverFan* fan = nullptr;
  switch (src.kind) {
    case Source::Kind::None:
      solid = true;
      opaqueSource = true;
      tex = (m.batchTex && m.batchTex->atlas) ? m.batchTex : &m.pages.front().tex;
      break;
    case Source::Kind::Surface: {
      if (src.id == m.target) return;  // never sample the framebuffer being drawn into
      auto it = m.fbos.find(src.id);
      if (it == m.fbos.end()) return;
      tex = &it->second.tex;
      opaqueSource = m.copyingFrame;
      break;
    }
    case Source::Kind::Sprite: {
      if (src.id >= kDynamicSpriteBase) {
        auto it = m.dynSprites.find(src.id);
        if (it == m.dynSprites.end()) return;
        tex = &it->second;
      } else {
        if (src.id < 0 || src.id >= static_cast<int>(m.pics.size())) return;
        Pic& pic = m.pics[src.id];
        if (pic.state == Pic::State::Missing) return;
        const float density = quadDensity(q, m.targetScale);
        const int halvings = halvingsFor(density);
        if (pic.state == Pic::State::Loaded && pic.halvings > halvings) {
          // Drawn finer than it was loaded: loaded again at the finer level, its coarser frames
          // gone.
          stateChanged();
          m.unload(pic);
        }
        if (pic.state == Pic::State::Unloaded) m.load(registry(), src.id, halvings);
        if (pic.state != Pic::State::Loaded) return;
        if (src.frame < 0 || src.frame >= static_cast<int>(pic.frames.size()) || !pic.frames[src.frame].tex) return;
        tex = pic.frames[src.frame].tex;
        opaqueSource = pic.frames[src.frame].opaque;
        const auto* info = registry().spriteInfo(src.id);
        if (fillSaving_ && shader_ < 0 && src.frame < static_cast<int>(pic.fans.size()) &&
            pic.fans[src.frame].paysAt(density) && info && plainParallelogram(q) &&
            std::min(q.u[0], q.u[1]) == 0 && std::max(q.u[0], q.u[1]) == static_cast<float>(info->width) &&
            std::min(q.v[0], q.v[3]) == 0 && std::max(q.v[0], q.v[3]) == static_cast<float>(info->height)) {
          // The whole frame, drawn over the pieces that hold what shows of it.
          fan = &pic.fans[src.frame];
        } else if (fillSaving_ && shader_ < 0) {
          // Only the part of the frame with something in it is drawn: a border of see-through
          // pixels adds nothing but fragments. One level texel of margin keeps the filtered edge.
          // A game shader may draw where the picture is clear (it may sample around), so its
          // quads stay whole.
          const FrameLoc& fl = pic.frames[src.frame];
          if (fl.x1 <= fl.x0 || fl.y1 <= fl.y0) return;
          trimmed = q;
          if (!trim(trimmed, (fl.x0 - 1) / pic.sx, (fl.y0 - 1) / pic.sy, (fl.x1 + 1) / pic.sx, (fl.y1 + 1) / pic.sy))
            return;
          qp = &trimmed;
        }
        ox = static_cast<float>(pic.frames[src.frame].x);
        oy = static_cast<float>(pic.frames[src.frame].y);
        sx = pic.sx;
        sy = pic.sy;
      }
      break;
    }
  }
  // Through a game shader only the draw colour's opacity counts, and only for one that keeps it.
  const auto* shd = shader_ >= 0 ? registry().shaderInfo(shader_) : nullptr;
  const bool coversUnder = shader_ < 0 ? opaqueSource : shd && shd->covers;
  const bool covering = coversUnder && fillSaving_ && blend_ == Blend::Normal &&
                        q.colour[0].a >= 1 && q.colour[1].a >= 1 && q.colour[2].a >= 1 && q.colour[3].a >= 1 &&
                        (m.copyingFrame || worthUnblending(q, m.targetScale));
  // The first quad drawn into a surface still clear is written straight too, whatever its
  // opacity: blended over transparent black, a premultiplied picture comes out as it is. The
  // blurred backdrop's steps and the panels composed on opening each start that way.
  const bool intoClear = fillSaving_ && blend_ == Blend::Normal && m.targetFbo && m.targetFbo->clear;
  const bool opaque = covering || intoClear;
  const bool solidBatch = covering && solid;
  // Read unfiltered when it lays texels on pixels one for one and is large enough to be worth a
  // batch of its own; such a small one, and a rectangle (one texel wherever it is), joins either
  // kind of batch.
  const bool exact = !solid && fillSaving_ && shader_ < 0 &&
                     pixelForTexel(*qp, m.targetScale, m.targetScaleY, *tex, sx, sy, ox, oy);
  const bool nearest = solid || (exact && !worthUnblending(*qp, m.targetScale)) ? m.batchNearest : exact;
  const std::size_t quads = fan ? fan->quads.size() : 1;
  if (tex != m.batchTex || opaque != m.batchOpaque || solidBatch != m.batchSolid || nearest != m.batchNearest ||
      m.verts.size() + quads * 4 > static_cast<std::size_t>(kMaxQuads) * 4) {
    stateChanged();
    m.batchTex = tex;
    m.batchOpaque = opaque;
    m.batchSolid = solidBatch;
    m.batchNearest = nearest;
  }
  if (m.targetFbo) m.targetFbo->clear = false;
  auto b = [](float f) { return static_cast<std::uint8_t>(std::clamp(f, 0.f, 1.f) * 255.f + 0.5f); };
  if (fan) {
    // Each corner of a piece placed by the quad's own map from its picture to the target.
    const float u0 = q.u[0], v0 = q.v[0];
    const float ax = (q.x[1] - q.x[0]) / (q.u[1] - u0), ay = (q.y[1] - q.y[0]) / (q.u[1] - u0);
    const float bx = (q.x[3] - q.x[0]) / (q.v[3] - v0), by = (q.y[3] - q.y[0]) / (q.v[3] - v0);
    Vertex v;
    v.r = b(q.colour[0].r), v.g = b(q.colour[0].g), v.b = b(q.colour[0].b), v.a = b(q.colour[0].a);
    for (const auto& piece : fan->quads)
      for (int i = 0; i < 8; i += 2) {
        const float du = piece[i] - u0, dv = piece[i + 1] - v0;
        v.x = q.x[0] + du * ax + dv * bx;
        v.y = q.y[0] + du * ay + dv * by;
        v.u = (piece[i] * sx + ox) / tex->w;
        v.v = (piece[i + 1] * sy + oy) / tex->h;
        if (tex->flipped) v.v = 1.0f - v.v;
        m.verts.push_back(v);
      }
    return;
  }
  for (int i = 0; i < 4; ++i) {
    Vertex v;
    v.x = qp->x[i];
    v.y = qp->y[i];
    if (solid) {
      v.u = 2.0f / tex->w;
      v.v = 2.0f / tex->h;
    } else {
      v.u = (qp->u[i] * sx + ox) / tex->w;
      v.v = (qp->v[i] * sy + oy) / tex->h;
      if (tex->flipped) v.v = 1.0f - v.v;
    }
    v.r = b(q.colour[i].r);
    v.g = b(q.colour[i].g);
    v.b = b(q.colour[i].b);
    v.a = b(q.colour[i].a);
    m.verts.push_back(v);
  }
}

namespace {
int pixels(int units, double scale) { return std::max(1, static_cast<int>(std::lround(units * scale))); }
}  // namespace

void GlRenderer::targetChanged(int target) {
  Impl& m = *impl_;
  stateChanged();
  m.target = target;
  m.targetFbo = nullptr;
  Fbo* f = nullptr;
  if (target == kGuiLayer && m.direct) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m.targetW = guiWidth();
    m.targetH = guiHeight();
    m.targetScale = static_cast<float>(m.windowW) / std::max(1, guiWidth());
    m.targetScaleY = static_cast<float>(m.windowH) / std::max(1, guiHeight());
    glViewport(0, 0, m.windowW, m.windowH);
    return;
  }
  if (target == kGuiLayer) {
    const int pw = pixels(guiWidth(), resolutionScale()), ph = pixels(guiHeight(), resolutionScale());
    if (!m.screen.fbo || m.screen.tex.w != guiWidth() || m.screen.tex.h != guiHeight() || m.screen.tex.pw != pw ||
        m.screen.tex.ph != ph) {
      Impl::freeFbo(m.screen);
      m.screen = m.makeFbo(guiWidth(), guiHeight(), pw, ph);
    }
    f = &m.screen;
  } else {
    auto it = m.fbos.find(target);
    if (it == m.fbos.end()) return;
    f = m.targetFbo = &it->second;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, f->fbo);
  m.targetW = f->tex.w;
  m.targetH = f->tex.h;
  m.targetScale = static_cast<float>(f->tex.pw) / std::max(1, f->tex.w);
  m.targetScaleY = static_cast<float>(f->tex.ph) / std::max(1, f->tex.h);
  glViewport(0, 0, f->tex.pw, f->tex.ph);
}

void GlRenderer::clearTarget(ColourF c) {
  Impl& m = *impl_;
  stateChanged();
  glClearColor(c.r * c.a, c.g * c.a, c.b * c.a, c.a);
  glClear(GL_COLOR_BUFFER_BIT);
  if (m.targetFbo) m.targetFbo->clear = c.a <= 0;
}

void GlRenderer::surfaceMade(int surf, int w, int h) {
  Impl& m = *impl_;
  stateChanged();
  auto it = m.fbos.find(surf);
  if (it != m.fbos.end()) {
    if (m.batchTex == &it->second.tex) m.batchTex = nullptr;
    Impl::freeFbo(it->second);
  }
  // The application surface, and surfaces only ever shown on the screen, are drawn at the
  // window's resolution; the game's other surfaces keep one pixel per unit, since their
  // pictures are read back and saved.
  const bool app = surf == kApplicationSurface;
  const bool screen = app || (surf < static_cast<int>(surfaces_.size()) && surfaces_[surf].screenOnly);
  const double s = app ? resolutionScale() : screen ? std::min(resolutionScale(), surfaces_[surf].maxScale) : 1.0;
  m.fbos[surf] = m.makeFbo(w, h, pixels(w, s), pixels(h, s));
  targetChanged(currentTarget());
}

double GlRenderer::surfaceScale(int surf) const {
  auto it = impl_->fbos.find(surf);
  if (!surfaceExists(surf) || it == impl_->fbos.end()) return 0;
  return static_cast<double>(it->second.tex.pw) / std::max(1, it->second.tex.w);
}

void GlRenderer::surfaceGone(int surf) {
  Impl& m = *impl_;
  auto it = m.fbos.find(surf);
  if (it == m.fbos.end()) return;
  if (m.batchTex == &it->second.tex) m.batchTex = nullptr;
  if (m.targetFbo == &it->second) m.targetFbo = nullptr;
  Impl::freeFbo(it->second);
  m.fbos.erase(it);
}

bool GlRenderer::readSurface(int surf, Image& out) {
  Impl& m = *impl_;
  stateChanged();
  auto it = m.fbos.find(surf);
  if (it == m.fbos.end()) return false;
  const Tex& t = it->second.tex;
  readFbo(it->second.fbo, t.pw, t.ph, out);
  // Read back in the surface's own units, whatever resolution it is drawn at.
  if (t.pw != t.w || t.ph != t.h) out = resampled(out, t.w, t.h);
  return true;
}

void GlRenderer::spriteMade(int spr, const Image& pixels) {
  auto px = premultiplied(pixels);
  impl_->dynSprites[spr] = makeTexture(pixels.width, pixels.height, px.data());
}

bool GlRenderer::spriteFromSurface(int spr, int surf, int x, int y, int w, int h) {
  Impl& m = *impl_;
  stateChanged();
  auto it = m.fbos.find(surf);
  if (it == m.fbos.end()) return false;
  if (w <= 0 || h <= 0) return Renderer::spriteFromSurface(spr, surf, x, y, w, h);
  // Copied on the GPU at the surface's resolution: no read-back, and the pixels stay
  // premultiplied as drawn. The picture keeps the framebuffer's rows (bottom first).
  const Tex& from = it->second.tex;
  const double sx = static_cast<double>(from.pw) / from.w, sy = static_cast<double>(from.ph) / from.h;
  Fbo to = m.makeFbo(w, h, pixels(w, sx), pixels(h, sy));  // starts transparent
  // Only the part of the rectangle inside the surface is copied; the rest stays transparent.
  const int x0 = std::max(x, 0), y0 = std::max(y, 0), x1 = std::min(x + w, from.w), y1 = std::min(y + h, from.h);
  if (x0 < x1 && y0 < y1) {
    auto px = [](int u, double s) { return static_cast<int>(std::lround(u * s)); };
    const double tx = static_cast<double>(to.tex.pw) / w, ty = static_cast<double>(to.tex.ph) / h;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, it->second.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to.fbo);
    glBlitFramebuffer(px(x0, sx), from.ph - px(y1, sy), px(x1, sx), from.ph - px(y0, sy), px(x0 - x, tx),
                      to.tex.ph - px(y1 - y, ty), px(x1 - x, tx), to.tex.ph - px(y0 - y, ty), GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
  }
  glDeleteFramebuffers(1, &to.fbo);
  auto old = m.dynSprites.find(spr);
  if (old != m.dynSprites.end()) {
    if (m.batchTex == &old->second) m.batchTex = nullptr;
    glDeleteTextures(1, &old->second.id);
  }
  m.dynSprites[spr] = to.tex;
  targetChanged(currentTarget());  // the copy moved the bindings
  return true;
}

void GlRenderer::spriteGone(int spr) {
  Impl& m = *impl_;
  auto it = m.dynSprites.find(spr);
  if (it == m.dynSprites.end()) return;
  if (m.batchTex == &it->second) m.batchTex = nullptr;
  glDeleteTextures(1, &it->second.id);
  m.dynSprites.erase(it);
}

void GlRenderer::guiStart() {
  Impl& m = *impl_;
  stateChanged();
  const Fbo& app = m.fbos[kApplicationSurface];
  // When the layer covers the window pixel for pixel it is drawn straight into the window:
  // the frame is copied there (with one opaque quad when the application surface has another
  // pixel size) and nothing is copied again at the end.
  m.direct = false;
  if (fillSaving_ && window_) {
    SDL_GL_GetDrawableSize(window_, &m.windowW, &m.windowH);
    m.direct = m.windowW == pixels(guiWidth(), resolutionScale()) && m.windowH == pixels(guiHeight(), resolutionScale());
  }
  if (m.direct) {
    Impl::freeFbo(m.screen);  // not needed while the window takes the layer
    targetChanged(kGuiLayer);
    GLboolean db = GL_TRUE;
    glGetBooleanv(GL_DOUBLEBUFFER, &db);
    m.doubleBuffered = db == GL_TRUE;
    m.shownInWindow = true;
    m.swapped = false;
    if (app.tex.pw == m.windowW && app.tex.ph == m.windowH) {
      // Pixel for pixel: copied, not drawn.
      glBindFramebuffer(GL_READ_FRAMEBUFFER, app.fbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      glBlitFramebuffer(0, 0, m.windowW, m.windowH, 0, 0, m.windowW, m.windowH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      return;
    }
    const float w = static_cast<float>(guiWidth()), h = static_cast<float>(guiHeight());
    const float aw = static_cast<float>(app.tex.w), ah = static_cast<float>(app.tex.h);
    SoftQuad q;
    const float xs[4] = {0, w, w, 0}, ys[4] = {0, 0, h, h}, us[4] = {0, aw, aw, 0}, vs[4] = {0, 0, ah, ah};
    for (int i = 0; i < 4; ++i) {
      q.x[i] = xs[i], q.y[i] = ys[i], q.u[i] = us[i], q.v[i] = vs[i];
      q.colour[i] = ColourF{1, 1, 1, 1};
    }
    const int saved = shader_;
    shader_ = -1;
    m.copyingFrame = true;
    quad(Source{Source::Kind::Surface, kApplicationSurface, 0}, q, {0, 0, aw, ah});
    stateChanged();
    m.copyingFrame = false;
    shader_ = saved;
    return;
  }
  m.shownInWindow = false;
  targetChanged(kGuiLayer);
  const bool covers = app.tex.pw == m.screen.tex.pw && app.tex.ph == m.screen.tex.ph;
  if (!covers) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // The layer starts as the frame the world passes drew: a copy, no shading, when the sizes match.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, app.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m.screen.fbo);
  glBlitFramebuffer(0, 0, app.tex.pw, app.tex.ph, 0, 0, m.screen.tex.pw, m.screen.tex.ph, GL_COLOR_BUFFER_BIT,
                    covers ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, m.screen.fbo);
}

void GlRenderer::present() {
  Impl& m = *impl_;
  stateChanged();
  if (m.direct) {
    if (presentEnabled_ && window_) {
      SDL_GL_SwapWindow(window_);
      m.swapped = true;
    }
    return;
  }
  if (!presentEnabled_ || !window_ || !m.screen.fbo) return;
  int ww = 0, wh = 0;
  SDL_GL_GetDrawableSize(window_, &ww, &wh);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glViewport(0, 0, ww, wh);
  // Letterboxed: the whole layer, as large as fits, centred.
  const Tex& t = m.screen.tex;
  double s = std::min(static_cast<double>(ww) / t.pw, static_cast<double>(wh) / t.ph);
  int dw = std::min(ww, static_cast<int>(std::lround(t.pw * s))), dh = std::min(wh, static_cast<int>(std::lround(t.ph * s)));
  int dx = (ww - dw) / 2, dy = (wh - dh) / 2;
  // Only the bars need clearing, and only when there are bars.
  if (dw < ww || dh < wh) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m.screen.fbo);
  const bool same = dw == t.pw && dh == t.ph;
  glBlitFramebuffer(0, 0, t.pw, t.ph, dx, dy, dx + dw, dy + dh, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
  SDL_GL_SwapWindow(window_);
  glBindFramebuffer(GL_FRAMEBUFFER, m.screen.fbo);
}

bool GlRenderer::readScreen(Image& out) {
  Impl& m = *impl_;
  stateChanged();
  if (m.shownInWindow) {
    // A double-buffered window's picture is gone once swapped; a single-buffered one (the
    // offscreen driver's) keeps it.
    if (m.swapped && m.doubleBuffered) return false;
    readFbo(0, m.windowW, m.windowH, out);
  } else {
    if (!m.screen.fbo) return false;
    readFbo(m.screen.fbo, m.screen.tex.pw, m.screen.tex.ph, out);
  }
  // What is shown is opaque.
  for (auto& p : out.pixels) p.a = 255;
  return true;
}

bool GlRenderer::saveScreenshot(const std::string& path) {
  Image img;
  return readScreen(img) && savePng(path, img);
}

// ---- window -------------------------------------------------------------------------------

int rasteriserThreadsFor(int width, int height, int cores) {
  const long px = static_cast<long>(std::max(width, 0)) * std::max(height, 0);
  return std::max(1, std::min(cores, std::max(2, static_cast<int>(px / (512 * 1024)) + 1)));
}

void chooseRasteriserThreads(int width, int height) {
  // Mesa's software rasteriser otherwise starts a thread per core and wakes them all for every
  // framebuffer a frame draws into: spread over many cores, a small window spends a good part
  // of its CPU waking and waiting. Read when the driver starts; a value the user set stays.
  const std::string threads =
      std::to_string(rasteriserThreadsFor(width, height, static_cast<int>(std::thread::hardware_concurrency())));
  ::setenv("LP_NUM_THREADS", threads.c_str(), 0);
}

std::unique_ptr<GlWindow> GlWindow::create(const std::string& title, int width, int height, bool hidden) {
  chooseRasteriserThreads(width, height);
  std::unique_ptr<GlWindow> w(new GlWindow());
  if (!(SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      std::cerr << "gfx: no video: " << SDL_GetError() << "\n";
      return nullptr;
    }
    w->ownsVideo_ = true;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // Everything is drawn in order with blending, never depth- or stencil-tested: buffers for
  // them would only take memory the size of the window.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  Uint32 flags = SDL_WINDOW_OPENGL | (hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE);
  w->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!w->window_) {
    std::cerr << "gfx: no window: " << SDL_GetError() << "\n";
    return nullptr;
  }
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) {
    std::cerr << "gfx: no OpenGL 3.3 core context: " << SDL_GetError() << "\n";
    return nullptr;
  }
  SDL_GL_MakeCurrent(w->window_, w->context_);
  SDL_GL_SetSwapInterval(0);
  return w;
}

GlWindow::~GlWindow() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace plat::gfx
