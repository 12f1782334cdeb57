// The GL renderer's pictures: decoded and uploaded on first draw, onto atlas pages or
// textures of their own, and given back when released.
#include <algorithm>
#include <optional>
#include <string>

#include "platform/assets/registry.h"
#include "platform/gfx/cover_fan.h"
#include "platform/gfx/decoder.h"
#include "platform/gfx/gl_renderer_impl.h"
#include "platform/gfx/image.h"

namespace plat::gfx {

using namespace glr;
using gl::FrameUpload;
using gl::kPad;
using gl::makeTexture;

std::vector<Rgba> glr::premultiplied(const Image& img) {
  std::vector<Rgba> out(img.pixels);
  for (auto& p : out) premultiply(p);
  return out;
}

Page& GlRenderer::Impl::newPage() {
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
FrameLoc GlRenderer::Impl::place(int w, int h) {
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
void GlRenderer::Impl::unload(Pic& pic) {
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
void GlRenderer::Impl::load(const assets::Registry& reg, int spr, int halvings) {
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
          cover.wantCore = gl::Coverage::worthACore(lw, lh);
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

}  // namespace plat::gfx
