#include "platform/gfx/gl_renderer.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "platform/assets/registry.h"

namespace plat::gfx {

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

constexpr int kPad = 2;           // pixels of extruded border round each atlas frame
constexpr int kMaxQuads = 16384;  // per batch

struct Vertex {
  float x, y, u, v;
  std::uint8_t r, g, b, a;
};

struct Tex {
  GLuint id = 0;
  int w = 0, h = 0;
  bool flipped = false;  // framebuffer textures: row 0 is the bottom
  bool atlas = false;    // has the white block at (0, 0)
};

struct Fbo {
  GLuint fbo = 0;
  Tex tex;
};

struct Program {
  GLuint id = 0;
  GLint uSize = -1, uTex = -1;
  std::map<std::string, GLint> locs;
};

struct FrameLoc {
  int page = 0;
  int x = 0, y = 0;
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
  return true;
}

Tex makeTexture(int w, int h, const void* pixels) {
  Tex t;
  t.w = w;
  t.h = h;
  glGenTextures(1, &t.id);
  glBindTexture(GL_TEXTURE_2D, t.id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  return t;
}

std::vector<Rgba> premultiplied(const Image& img) {
  std::vector<Rgba> out(img.pixels.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const Rgba& p = img.pixels[i];
    out[i] = Rgba{static_cast<std::uint8_t>((p.r * p.a + 127) / 255), static_cast<std::uint8_t>((p.g * p.a + 127) / 255),
                  static_cast<std::uint8_t>((p.b * p.a + 127) / 255), p.a};
  }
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

}  // namespace

struct GlRenderer::Impl {
  std::vector<Tex> pages;
  std::vector<std::vector<FrameLoc>> frames;  // per registry picture, per frame
  std::map<int, Tex> dynSprites;
  std::map<int, Fbo> fbos;  // surfaces; the application surface is 0
  Fbo screen;
  Tex white;
  GLuint vao = 0, vbo = 0, ibo = 0;
  Program plain;
  std::map<int, Program> programs;
  std::map<int, bool> badPrograms;
  std::vector<Vertex> verts;
  const Tex* batchTex = nullptr;
  int target = kApplicationSurface;
  int targetW = 1, targetH = 1;

  Fbo makeFbo(int w, int h) {
    Fbo f;
    f.tex = makeTexture(w, h, nullptr);
    f.tex.flipped = true;
    glGenFramebuffers(1, &f.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, f.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, f.tex.id, 0);
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    return f;
  }
  static void freeFbo(Fbo& f) {
    if (f.fbo) glDeleteFramebuffers(1, &f.fbo);
    if (f.tex.id) glDeleteTextures(1, &f.tex.id);
    f = Fbo{};
  }
};

GlRenderer::GlRenderer(const assets::Registry& registry, SDL_Window* window)
    : Renderer(registry), impl_(std::make_unique<Impl>()), window_(window) {
  Impl& m = *impl_;
  std::string log;
  if (!link(kVertexShader, kFragmentShader, m.plain, log)) std::cerr << "gfx: the plain shader fails: " << log << "\n";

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

  // Decode every picture (in parallel), then pack the frames into atlas pages.
  const auto& sprites = registry.sprites();
  std::vector<Image> strips(sprites.size());
  {
    unsigned n = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < n; ++t)
      pool.emplace_back([&, t] {
        for (std::size_t i = t; i < sprites.size(); i += n)
          if (!sprites[i].file.empty()) loadPng(registry.path(sprites[i].file), strips[i]);
      });
    for (auto& th : pool) th.join();
  }
  GLint maxTex = 4096;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
  const int page = std::min(4096, static_cast<int>(maxTex));
  struct Item {
    int spr, frame, w, h;
  };
  std::vector<Item> items;
  m.frames.assign(sprites.size(), {});
  int missing = 0;
  for (std::size_t i = 0; i < sprites.size(); ++i) {
    const auto& s = sprites[i];
    m.frames[i].assign(s.frames, FrameLoc{-1, 0, 0});
    if (strips[i].empty()) {
      ++missing;
      continue;
    }
    for (int f = 0; f < s.frames; ++f) items.push_back({static_cast<int>(i), f, s.width, s.height});
  }
  if (missing) std::cerr << "gfx: " << missing << " pictures have no pixels (are the assets built?)\n";
  // Small pictures (blocks, particles, glyphs, faces, icons: what a busy frame draws over and
  // over) are packed first so they share the first page; then the large ones. Tallest first
  // within each group keeps the shelves tight.
  auto small = [](const Item& i) { return std::max(i.w, i.h) <= 512; };
  std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    if (small(a) != small(b)) return small(a);
    return a.h > b.h;
  });
  // Shelf packing; every page starts with a white block, so rectangles draw from whichever
  // page is bound and never break a batch of sprites.
  struct PageBuild {
    Image img;
    int shelfX = 0, shelfY = 0, shelfH = 0, used = 0;
    bool own = false;
  };
  std::vector<PageBuild> builds;
  auto newPage = [&](int w, int h, bool own) {
    PageBuild p;
    p.img = Image(w, h);
    p.own = own;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) p.img.at(x, y) = Rgba{255, 255, 255, 255};
    p.shelfX = own ? 0 : 8;
    p.shelfH = own ? 0 : 4;
    p.used = own ? h : 4;
    builds.push_back(std::move(p));
    return static_cast<int>(builds.size()) - 1;
  };
  auto blit = [&](PageBuild& p, const Image& strip, int srcX, int fw, int fh, int dx, int dy) {
    for (int y = -kPad; y < fh + kPad; ++y)
      for (int x = -kPad; x < fw + kPad; ++x) {
        int sx = std::clamp(x, 0, fw - 1), sy = std::clamp(y, 0, fh - 1);
        if (p.img.inside(dx + x, dy + y)) p.img.at(dx + x, dy + y) = strip.get(srcX + sx, sy);
      }
  };
  int current = -1;
  for (const auto& it : items) {
    const Image& strip = strips[it.spr];
    int pw = it.w + 2 * kPad, ph = it.h + 2 * kPad;
    if (pw > page || ph > page) {
      // Too large for a page: a texture of its own (never larger than the GPU allows).
      int w = std::min(pw, page), h = std::min(ph, page);
      int pg = newPage(w, h, true);
      blit(builds[pg], strip, it.frame * it.w, std::min(it.w, w - 2 * kPad), std::min(it.h, h - 2 * kPad), kPad, kPad);
      m.frames[it.spr][it.frame] = FrameLoc{pg, kPad, kPad};
      continue;
    }
    if (current < 0) current = newPage(page, page, false);
    PageBuild* p = &builds[current];
    if (p->shelfX + pw > page) {
      p->shelfY += p->shelfH;
      p->shelfX = 0;
      p->shelfH = 0;
    }
    if (p->shelfY + ph > page) {
      current = newPage(page, page, false);
      p = &builds[current];
      p->shelfY = 4;
      p->shelfX = 0;
      p->shelfH = 0;
    }
    blit(*p, strip, it.frame * it.w, it.w, it.h, p->shelfX + kPad, p->shelfY + kPad);
    m.frames[it.spr][it.frame] = FrameLoc{current, p->shelfX + kPad, p->shelfY + kPad};
    p->shelfX += pw;
    p->shelfH = std::max(p->shelfH, ph);
    p->used = std::max(p->used, p->shelfY + p->shelfH);
  }
  if (builds.empty()) newPage(16, 16, false);
  for (auto& b : builds) {
    // Pages are only as tall as their shelves.
    int h = b.own ? b.img.height : std::max(8, b.used);
    Image trimmed = b.img.height == h ? std::move(b.img) : b.img.crop(0, 0, b.img.width, h);
    auto px = premultiplied(trimmed);
    Tex t = makeTexture(trimmed.width, trimmed.height, px.data());
    t.atlas = true;
    m.pages.push_back(t);
  }
  surfaceMade(kApplicationSurface, applicationSurfaceWidth(), applicationSurfaceHeight());
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
}

GlRenderer::~GlRenderer() {
  Impl& m = *impl_;
  for (auto& t : m.pages) glDeleteTextures(1, &t.id);
  for (auto& [id, t] : m.dynSprites) glDeleteTextures(1, &t.id);
  for (auto& [id, f] : m.fbos) Impl::freeFbo(f);
  Impl::freeFbo(m.screen);
  glDeleteTextures(1, &m.white.id);
  for (auto& [id, p] : m.programs) glDeleteProgram(p.id);
  if (m.plain.id) glDeleteProgram(m.plain.id);
  glDeleteBuffers(1, &m.vbo);
  glDeleteBuffers(1, &m.ibo);
  glDeleteVertexArrays(1, &m.vao);
}

int GlRenderer::texturePages() const { return static_cast<int>(impl_->pages.size()); }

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
  glUseProgram(prog->id);
  if (prog->uSize >= 0) glUniform2f(prog->uSize, static_cast<float>(m.targetW), static_cast<float>(m.targetH));
  if (prog->uTex >= 0) glUniform1i(prog->uTex, 0);
  if (prog != &m.plain) {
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
  if (blend_ == Blend::Additive)
    glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
  else
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof(Vertex) * 4 * kMaxQuads, nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m.verts.size() * sizeof(Vertex)), m.verts.data());
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m.verts.size() / 4 * 6), GL_UNSIGNED_INT, nullptr);
  ++drawCalls_;
  m.verts.clear();
}

void GlRenderer::quad(const Source& src, const SoftQuad& q, const std::array<float, 4>&) {
  Impl& m = *impl_;
  const Tex* tex = nullptr;
  float ox = 0, oy = 0;  // source pixel offset inside the texture
  bool solid = false;
  switch (src.kind) {
    case Source::Kind::None:
      solid = true;
      tex = (m.batchTex && m.batchTex->atlas) ? m.batchTex : &m.pages[0];
      break;
    case Source::Kind::Surface: {
      if (src.id == m.target) return;  // never sample the framebuffer being drawn into
      auto it = m.fbos.find(src.id);
      if (it == m.fbos.end()) return;
      tex = &it->second.tex;
      break;
    }
    case Source::Kind::Sprite: {
      if (src.id >= kDynamicSpriteBase) {
        auto it = m.dynSprites.find(src.id);
        if (it == m.dynSprites.end()) return;
        tex = &it->second;
      } else {
        if (src.id < 0 || src.id >= static_cast<int>(m.frames.size())) return;
        const auto& fr = m.frames[src.id];
        if (src.frame < 0 || src.frame >= static_cast<int>(fr.size()) || fr[src.frame].page < 0) return;
        tex = &m.pages[fr[src.frame].page];
        ox = static_cast<float>(fr[src.frame].x);
        oy = static_cast<float>(fr[src.frame].y);
      }
      break;
    }
  }
  if (tex != m.batchTex || m.verts.size() >= static_cast<std::size_t>(kMaxQuads) * 4) {
    stateChanged();
    m.batchTex = tex;
  }
  for (int i = 0; i < 4; ++i) {
    Vertex v;
    v.x = q.x[i];
    v.y = q.y[i];
    if (solid) {
      v.u = 2.0f / tex->w;
      v.v = 2.0f / tex->h;
    } else {
      v.u = (q.u[i] + ox) / tex->w;
      v.v = (q.v[i] + oy) / tex->h;
      if (tex->flipped) v.v = 1.0f - v.v;
    }
    auto b = [](float f) { return static_cast<std::uint8_t>(std::clamp(f, 0.f, 1.f) * 255.f + 0.5f); };
    v.r = b(q.colour[i].r);
    v.g = b(q.colour[i].g);
    v.b = b(q.colour[i].b);
    v.a = b(q.colour[i].a);
    m.verts.push_back(v);
  }
}

void GlRenderer::targetChanged(int target) {
  Impl& m = *impl_;
  stateChanged();
  m.target = target;
  if (target == kGuiLayer) {
    if (!m.screen.fbo || m.screen.tex.w != guiWidth() || m.screen.tex.h != guiHeight()) {
      Impl::freeFbo(m.screen);
      m.screen = m.makeFbo(guiWidth(), guiHeight());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m.screen.fbo);
    m.targetW = m.screen.tex.w;
    m.targetH = m.screen.tex.h;
  } else {
    auto it = m.fbos.find(target);
    if (it == m.fbos.end()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, it->second.fbo);
    m.targetW = it->second.tex.w;
    m.targetH = it->second.tex.h;
  }
  glViewport(0, 0, m.targetW, m.targetH);
}

void GlRenderer::clearTarget(ColourF c) {
  stateChanged();
  glClearColor(c.r * c.a, c.g * c.a, c.b * c.a, c.a);
  glClear(GL_COLOR_BUFFER_BIT);
}

void GlRenderer::surfaceMade(int surf, int w, int h) {
  Impl& m = *impl_;
  stateChanged();
  auto it = m.fbos.find(surf);
  if (it != m.fbos.end()) Impl::freeFbo(it->second);
  m.fbos[surf] = m.makeFbo(w, h);
  targetChanged(currentTarget());
}

void GlRenderer::surfaceGone(int surf) {
  Impl& m = *impl_;
  auto it = m.fbos.find(surf);
  if (it == m.fbos.end()) return;
  if (m.batchTex == &it->second.tex) m.batchTex = nullptr;
  Impl::freeFbo(it->second);
  m.fbos.erase(it);
}

bool GlRenderer::readSurface(int surf, Image& out) {
  Impl& m = *impl_;
  stateChanged();
  auto it = m.fbos.find(surf);
  if (it == m.fbos.end()) return false;
  readFbo(it->second.fbo, it->second.tex.w, it->second.tex.h, out);
  return true;
}

void GlRenderer::spriteMade(int spr, const Image& pixels) {
  auto px = premultiplied(pixels);
  impl_->dynSprites[spr] = makeTexture(pixels.width, pixels.height, px.data());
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
  targetChanged(kGuiLayer);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const Fbo& app = m.fbos[kApplicationSurface];
  glBindFramebuffer(GL_READ_FRAMEBUFFER, app.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m.screen.fbo);
  glBlitFramebuffer(0, 0, app.tex.w, app.tex.h, 0, 0, m.screen.tex.w, m.screen.tex.h, GL_COLOR_BUFFER_BIT,
                    GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, m.screen.fbo);
}

void GlRenderer::present() {
  Impl& m = *impl_;
  stateChanged();
  if (!presentEnabled_ || !window_ || !m.screen.fbo) return;
  int ww = 0, wh = 0;
  SDL_GL_GetDrawableSize(window_, &ww, &wh);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glViewport(0, 0, ww, wh);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // Letterboxed: the whole layer, as large as fits, centred.
  double s = std::min(static_cast<double>(ww) / m.screen.tex.w, static_cast<double>(wh) / m.screen.tex.h);
  int dw = static_cast<int>(m.screen.tex.w * s), dh = static_cast<int>(m.screen.tex.h * s);
  int dx = (ww - dw) / 2, dy = (wh - dh) / 2;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m.screen.fbo);
  glBlitFramebuffer(0, 0, m.screen.tex.w, m.screen.tex.h, dx, dy, dx + dw, dy + dh, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  SDL_GL_SwapWindow(window_);
  glBindFramebuffer(GL_FRAMEBUFFER, m.screen.fbo);
}

bool GlRenderer::readScreen(Image& out) {
  Impl& m = *impl_;
  stateChanged();
  if (!m.screen.fbo) return false;
  readFbo(m.screen.fbo, m.screen.tex.w, m.screen.tex.h, out);
  // What is shown is opaque.
  for (auto& p : out.pixels) p.a = 255;
  return true;
}

bool GlRenderer::saveScreenshot(const std::string& path) {
  Image img;
  return readScreen(img) && savePng(path, img);
}

// ---- window -------------------------------------------------------------------------------

std::unique_ptr<GlWindow> GlWindow::create(const std::string& title, int width, int height, bool hidden) {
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
