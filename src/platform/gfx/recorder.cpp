#include "platform/gfx/recorder.h"

#include <algorithm>

#include "platform/assets/registry.h"

namespace plat::gfx {

Recorder::Recorder(const assets::Registry& registry) : Renderer(registry) { setRecording(true); }
Recorder::~Recorder() = default;

std::vector<DrawCall> Recorder::callsOf(DrawCall::Kind kind) const {
  std::vector<DrawCall> out;
  for (const auto& c : calls())
    if (c.kind == kind) out.push_back(c);
  return out;
}

void Recorder::surfaceMade(int surf, int w, int h) {
  if (surf == kApplicationSurface && !softwareFrames_) {
    images_.erase(surf);
    return;
  }
  images_[surf] = Image(w, h);
}

Image* Recorder::targetImage() {
  if (target_ == kGuiLayer) return softwareFrames_ ? &gui_ : nullptr;
  if (target_ == kApplicationSurface) {
    if (!softwareFrames_) return nullptr;
    auto& img = images_[kApplicationSurface];
    if (img.width != surfaces_[0].width || img.height != surfaces_[0].height)
      img = Image(surfaces_[0].width, surfaces_[0].height);
    return &img;
  }
  auto it = images_.find(target_);
  return it == images_.end() ? nullptr : &it->second;
}

void Recorder::guiStart() {
  if (!softwareFrames_) return;
  // The screen shows the application surface under the screen-space layer.
  Image* app = nullptr;
  auto it = images_.find(kApplicationSurface);
  if (it != images_.end()) app = &it->second;
  gui_ = Image(guiWidth(), guiHeight(), Rgba{0, 0, 0, 255});
  if (app && !app->empty()) {
    SoftQuad q;
    float w = static_cast<float>(gui_.width), h = static_cast<float>(gui_.height);
    float aw = static_cast<float>(app->width), ah = static_cast<float>(app->height);
    float xs[4] = {0, w, w, 0}, ys[4] = {0, 0, h, h}, us[4] = {0, aw, aw, 0}, vs[4] = {0, 0, ah, ah};
    for (int i = 0; i < 4; ++i) q.x[i] = xs[i], q.y[i] = ys[i], q.u[i] = us[i], q.v[i] = vs[i];
    rasterQuad(gui_, app, q, BlendMode::Normal);
  }
}

const Image* Recorder::spriteStrip(int spr) {
  auto it = strips_.find(spr);
  if (it != strips_.end()) return &it->second;
  if (missing_.count(spr)) return nullptr;
  const auto* info = staticSprite(spr);
  Image img;
  if (!info || info->file.empty() || !loadPng(registry().path(info->file), img)) {
    missing_[spr] = true;
    return nullptr;
  }
  return &(strips_[spr] = std::move(img));
}

void Recorder::quad(const Source& src, const SoftQuad& q, const std::array<float, 4>& r) {
  Image* dst = targetImage();
  if (!dst) return;
  BlendMode mode = blend_ == Blend::Additive ? BlendMode::Additive : BlendMode::Normal;
  if (src.kind == Source::Kind::None) {
    rasterQuad(*dst, nullptr, q, mode);
    return;
  }
  if (src.kind == Source::Kind::Surface) {
    if (src.id == target_) return;  // a surface cannot be drawn into itself
    const Image* img = nullptr;
    auto it = images_.find(src.id);
    if (it != images_.end()) img = &it->second;
    if (!img) return;
    rasterQuad(*dst, img, q, mode, 0, 0, 1 << 30, 1 << 30, r[0], r[1], r[2], r[3]);
    return;
  }
  const Image* strip = spriteStrip(src.id);
  if (!strip) return;
  // Frames sit side by side; move the sample rectangle to this frame.
  float off = 0;
  if (src.id < kDynamicSpriteBase) off = static_cast<float>(src.frame * spriteWidth(src.id));
  SoftQuad s = q;
  for (int i = 0; i < 4; ++i) s.u[i] += off;
  rasterQuad(*dst, strip, s, mode, 0, 0, 1 << 30, 1 << 30, r[0] + off, r[1], r[2] + off, r[3]);
}

void Recorder::clearTarget(ColourF c) {
  Image* dst = targetImage();
  if (!dst) return;
  auto b = [](float f) { return static_cast<std::uint8_t>(std::clamp(f, 0.f, 1.f) * 255.f + 0.5f); };
  dst->fill(Rgba{b(c.r), b(c.g), b(c.b), b(c.a)});
}

bool Recorder::readSurface(int surf, Image& out) {
  auto it = images_.find(surf);
  if (it != images_.end()) {
    out = it->second;
    return true;
  }
  if (surf == kApplicationSurface) {
    out = Image(surfaces_[0].width, surfaces_[0].height);
    return true;
  }
  return false;
}

}  // namespace plat::gfx
