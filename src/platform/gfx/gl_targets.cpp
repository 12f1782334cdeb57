// The GL renderer's targets: surfaces, the screen-space layer and how it reaches the window,
// read-backs, and the window itself.
#include <SDL.h>
#include <stdlib.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <thread>

#include "platform/gfx/gl_renderer_impl.h"
#include "platform/gfx/image.h"

namespace plat::gfx {

using namespace glr;

namespace {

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
