#include "platform/gfx/gl_renderer.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/assets/registry.h"
#include "platform/gfx/decoder.h"
#include "platform/gfx/gl_renderer_impl.h"
#include "platform/gfx/gl_textures.h"

namespace plat::gfx {

using namespace glr;
using gl::makeTexture;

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

// A quad's area in the target's pixels.
float targetArea(const SoftQuad& q, float targetScale) {
  const float area = std::abs((q.x[0] * q.y[1] - q.x[1] * q.y[0]) + (q.x[1] * q.y[2] - q.x[2] * q.y[1]) +
                              (q.x[2] * q.y[3] - q.x[3] * q.y[2]) + (q.x[3] * q.y[0] - q.x[0] * q.y[3])) /
                     2;
  return area * targetScale * targetScale;
}

// Whether an opaque quad is large enough to be drawn without blending: breaking a batch costs a
// draw, so small pictures stay in the batch they arrive in, blended.
bool worthUnblending(const SoftQuad& q, float targetScale) { return targetArea(q, targetScale) >= 128 * 128; }

// Whether a picture's opaque core is large enough to be drawn apart from the rest of it.
bool worthCutting(const SoftQuad& core, float targetScale) { return targetArea(core, targetScale) >= gl::kCoreMinArea; }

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

}  // namespace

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
  const FrameLoc* core = nullptr;  // a sprite's frame, for its opaque core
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
        // Only a picture with a fan that pays at this size is looked up further: every other
        // quad of the frame passes here.
        const bool fanned = fillSaving_ && shader_ < 0 && src.frame < static_cast<int>(pic.fans.size()) &&
                            pic.fans[src.frame].paysAt(density) && plainParallelogram(q) && [&] {
                              const auto* info = registry().spriteInfo(src.id);
                              return info && std::min(q.u[0], q.u[1]) == 0 &&
                                     std::max(q.u[0], q.u[1]) == static_cast<float>(info->width) &&
                                     std::min(q.v[0], q.v[3]) == 0 &&
                                     std::max(q.v[0], q.v[3]) == static_cast<float>(info->height);
                            }();
        if (fanned) {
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
        core = &pic.frames[src.frame];
      }
      break;
    }
  }
  // Adds a quad (piece: where it is drawn and what of the picture; q: the quad asked for, whose
  // colours it takes) to the batch, breaking the batch where its kind differs.
  auto emit = [&](const SoftQuad& piece, bool covering, bool solidPiece, const CoverFan* fanned) {
    const SoftQuad* const qp = &piece;
    const bool solid = solidPiece;
    const CoverFan* const fan = fanned;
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
  };
  const bool drawnOpaque =
      fillSaving_ && blend_ == Blend::Normal && q.colour[0].a >= 1 && q.colour[1].a >= 1 && q.colour[2].a >= 1 &&
      q.colour[3].a >= 1;
  // A picture that is opaque only in part, drawn large and plainly: its opaque core is written
  // without blending and the rest round it blended, as a grid of pieces that meet edge to edge
  // (corner to corner too, so no piece's edge ends part way along another's). Into a surface
  // still clear it is written straight whole, which costs less.
  const bool intoClearSurface = m.targetFbo && m.targetFbo->clear;
  if (core && core->cx1 > core->cx0 && !fan && !opaqueSource && drawnOpaque && shader_ < 0 && !intoClearSurface &&
      plainParallelogram(*qp)) {
    // Cut lines in the picture's pixels: the quad's own edges and the core's, inside them.
    float us[4] = {std::min(qp->u[0], qp->u[1]), 0, 0, std::max(qp->u[0], qp->u[1])};
    float vs[4] = {std::min(qp->v[0], qp->v[3]), 0, 0, std::max(qp->v[0], qp->v[3])};
    us[1] = std::clamp(core->cx0 / sx, us[0], us[3]), us[2] = std::clamp(core->cx1 / sx, us[1], us[3]);
    vs[1] = std::clamp(core->cy0 / sy, vs[0], vs[3]), vs[2] = std::clamp(core->cy1 / sy, vs[1], vs[3]);
    SoftQuad middle = *qp;
    if (us[2] > us[1] && vs[2] > vs[1] && trim(middle, us[1], vs[1], us[2], vs[2]) &&
        worthCutting(middle, m.targetScale)) {
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
          if (i == 1 && j == 1) continue;
          SoftQuad piece = *qp;
          if (trim(piece, us[i], vs[j], us[i + 1], vs[j + 1])) emit(piece, false, false, nullptr);
        }
      emit(middle, true, false, nullptr);
      return;
    }
  }
  // Through a game shader only the draw colour's opacity counts, and only for one that keeps it.
  const auto* shd = shader_ >= 0 ? registry().shaderInfo(shader_) : nullptr;
  const bool coversUnder = shader_ < 0 ? opaqueSource : shd && shd->covers;
  const bool covering = coversUnder && drawnOpaque && (m.copyingFrame || worthUnblending(q, m.targetScale));
  emit(*qp, covering, solid, fan);
}

}  // namespace plat::gfx
