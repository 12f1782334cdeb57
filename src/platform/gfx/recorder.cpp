#include "platform/gfx/recorder.h"

#include <algorithm>

#include "platform/assets/registry.h"

namespace plat::gfx {

namespace {
// Decoded pictures kept for later rasterising; older ones are dropped past this.
constexpr long kStripBudget = 32L << 20;
// A surface drawn into many times without anyone looking is rasterised now and then, so its
// list of draws stays short.
constexpr std::size_t kMaxPendingOps = 4096;
}  // namespace

// One recorded draw (or a clear) into a surface.
struct Recorder::Op {
  bool clear = false;
  ColourF clearColour;
  SoftQuad q;
  std::array<float, 4> srcRect{};
  BlendMode blend = BlendMode::Normal;
  bool fill = false;  // a stand-in paints the corner colours alone
  Source::Kind srcKind = Source::Kind::None;
  int sprite = -1, frame = 0;        // a picture of the manifest
  std::shared_ptr<const Recorder::Layer> layer;  // a surface or made picture as it was
  float srcX = 0, srcY = 0;          // where a made picture sits in its layer
};

// Pixels as a base (a layer below, or nothing: transparent) with draws on top. A layer that
// anyone else holds is never changed: new draws go into a new layer over it.
struct Recorder::Layer {
  int width = 0, height = 0;
  std::shared_ptr<const Layer> below;
  std::vector<Op> ops;
  // Once worked out, the pixels replace the base and the draws.
  mutable std::shared_ptr<const Image> cache;
};

// A picture made from a surface: a rectangle of the surface as it was.
struct Recorder::Made {
  std::shared_ptr<const Layer> layer;
  int x = 0, y = 0, w = 0, h = 0;
};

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
    layers_.erase(surf);
    return;
  }
  auto l = std::make_shared<Layer>();
  l->width = w;
  l->height = h;
  layers_[surf] = std::move(l);
}

std::shared_ptr<Recorder::Layer>* Recorder::targetLayer() {
  if (target_ == kGuiLayer) return softwareFrames_ && gui_ ? &gui_ : nullptr;
  if (target_ == kApplicationSurface) {
    if (!softwareFrames_) return nullptr;
    auto& l = layers_[kApplicationSurface];
    if (!l || l->width != surfaces_[0].width || l->height != surfaces_[0].height) {
      l = std::make_shared<Layer>();
      l->width = surfaces_[0].width;
      l->height = surfaces_[0].height;
    }
    return &l;
  }
  auto it = layers_.find(target_);
  return it == layers_.end() ? nullptr : &it->second;
}

std::shared_ptr<Recorder::Layer>& Recorder::writable(std::shared_ptr<Layer>& layer) {
  if (layer.use_count() > 1 || layer->cache) {
    auto next = std::make_shared<Layer>();
    next->width = layer->width;
    next->height = layer->height;
    next->below = layer;
    layer = std::move(next);
  } else if (layer->ops.size() >= kMaxPendingOps) {
    pixels(layer);
    return writable(layer);
  }
  return layer;
}

const Image& Recorder::pixels(const std::shared_ptr<const Layer>& top) {
  if (top->cache) return *top->cache;
  // The layers down to the first one already worked out, replayed upward into one picture.
  std::vector<const Layer*> chain;
  const Layer* l = top.get();
  for (; l && !l->cache; l = l->below.get()) chain.push_back(l);
  Image img = l ? *l->cache : Image(top->width, top->height);
  if (img.width != top->width || img.height != top->height) img = img.crop(0, 0, top->width, top->height);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const Op& op : (*it)->ops) {
      if (op.clear) {
        auto b = [](float f) { return static_cast<std::uint8_t>(std::clamp(f, 0.f, 1.f) * 255.f + 0.5f); };
        img.fill(Rgba{b(op.clearColour.r), b(op.clearColour.g), b(op.clearColour.b), b(op.clearColour.a)});
        continue;
      }
      ++rasterised_;
      const Image* src = nullptr;
      const auto& r = op.srcRect;
      if (op.fill || op.srcKind == Source::Kind::None) {
        rasterQuad(img, nullptr, op.q, op.blend);
        continue;
      }
      if (op.layer) {
        src = &pixels(op.layer);
        SoftQuad s = op.q;
        for (int i = 0; i < 4; ++i) s.u[i] += op.srcX, s.v[i] += op.srcY;
        // A made picture samples only its own rectangle of the layer.
        rasterQuad(img, src, s, op.blend, 0, 0, 1 << 30, 1 << 30, r[0] + op.srcX, r[1] + op.srcY, r[2] + op.srcX,
                   r[3] + op.srcY);
        continue;
      }
      src = strip(op.sprite);
      if (!src) continue;
      // Frames sit side by side; move the sample rectangle to this frame.
      const float off = static_cast<float>(op.frame * spriteWidth(op.sprite));
      SoftQuad s = op.q;
      for (int i = 0; i < 4; ++i) s.u[i] += off;
      rasterQuad(img, src, s, op.blend, 0, 0, 1 << 30, 1 << 30, r[0] + off, r[1], r[2] + off, r[3]);
    }
  top->cache = std::make_shared<const Image>(std::move(img));
  // The pixels stand for everything below: let the rest go.
  auto* mut = const_cast<Layer*>(top.get());
  mut->below.reset();
  mut->ops.clear();
  mut->ops.shrink_to_fit();
  return *top->cache;
}

const Image& Recorder::guiImage() {
  if (!gui_) {
    guiImage_ = Image();
    return guiImage_;
  }
  guiImage_ = pixels(gui_);
  return guiImage_;
}

void Recorder::guiStart() {
  if (!softwareFrames_) {
    gui_.reset();
    return;
  }
  // The screen shows the application surface under the screen-space layer.
  gui_ = std::make_shared<Layer>();
  gui_->width = guiWidth();
  gui_->height = guiHeight();
  Op bg;
  bg.clear = true;
  bg.clearColour = ColourF{0, 0, 0, 1};
  gui_->ops.push_back(bg);
  auto it = layers_.find(kApplicationSurface);
  if (it != layers_.end() && it->second) {
    const auto& app = it->second;
    Op op;
    float w = static_cast<float>(gui_->width), h = static_cast<float>(gui_->height);
    float aw = static_cast<float>(app->width), ah = static_cast<float>(app->height);
    float xs[4] = {0, w, w, 0}, ys[4] = {0, 0, h, h}, us[4] = {0, aw, aw, 0}, vs[4] = {0, 0, ah, ah};
    for (int i = 0; i < 4; ++i) {
      op.q.x[i] = xs[i], op.q.y[i] = ys[i], op.q.u[i] = us[i], op.q.v[i] = vs[i];
      op.q.colour[i] = ColourF{};
    }
    op.srcRect = {0, 0, aw, ah};
    op.srcKind = Source::Kind::Surface;
    op.layer = app;
    gui_->ops.push_back(std::move(op));
  }
}

const Image* Recorder::strip(int spr) {
  for (auto it = strips_.begin(); it != strips_.end(); ++it)
    if (it->first == spr) {
      strips_.splice(strips_.begin(), strips_, it);
      return &strips_.front().second;
    }
  if (missing_.count(spr)) return nullptr;
  const auto* info = staticSprite(spr);
  Image img;
  if (!info || info->file.empty() || !loadPng(registry().path(info->file), img)) {
    missing_[spr] = true;
    return nullptr;
  }
  stripBytes_ += static_cast<long>(img.pixels.size()) * 4;
  strips_.emplace_front(spr, std::move(img));
  // Older pictures go past the budget; the one just decoded always stays.
  while (stripBytes_ > kStripBudget && strips_.size() > 1) {
    stripBytes_ -= static_cast<long>(strips_.back().second.pixels.size()) * 4;
    strips_.pop_back();
  }
  return &strips_.front().second;
}

void Recorder::texturesReleased(const std::vector<int>& sprites) {
  for (int spr : sprites)
    for (auto it = strips_.begin(); it != strips_.end(); ++it)
      if (it->first == spr) {
        stripBytes_ -= static_cast<long>(it->second.pixels.size()) * 4;
        strips_.erase(it);
        break;
      }
}

namespace {
float uniformOr(const std::map<std::string, std::vector<float>>& u, const std::string& name, float fallback) {
  auto it = u.find(name);
  return it == u.end() || it->second.empty() ? fallback : it->second[0];
}
}  // namespace

void Recorder::quad(const Source& src, const SoftQuad& q, const std::array<float, 4>& r) {
  std::shared_ptr<Layer>* target = targetLayer();
  if (!target || !*target) return;
  Op op;
  op.q = q;
  op.srcRect = r;
  op.blend = blend_ == Blend::Additive ? BlendMode::Additive : BlendMode::Normal;
  op.srcKind = src.kind;
  if (src.kind == Source::Kind::Surface) {
    if (src.id == target_) return;  // a surface cannot be drawn into itself
    std::shared_ptr<Layer>* from = nullptr;
    if (src.id == kApplicationSurface) {
      auto it = layers_.find(kApplicationSurface);
      if (it != layers_.end()) from = &it->second;
    } else if (auto it = layers_.find(src.id); it != layers_.end()) {
      from = &it->second;
    }
    if (!from || !*from) return;
    op.layer = *from;
  } else if (src.kind == Source::Kind::Sprite) {
    if (src.id >= kDynamicSpriteBase) {
      auto it = made_.find(src.id);
      if (it == made_.end()) return;
      op.layer = it->second->layer;
      op.srcX = static_cast<float>(it->second->x);
      op.srcY = static_cast<float>(it->second->y);
    } else {
      op.sprite = src.id;
      op.frame = src.frame;
    }
  }
  // No shaders run here: their stand-ins keep the picture telling the truth.
  if (shader_ >= 0)
    if (const auto* info = registry().shaderInfo(shader_)) {
      const auto& h = info->headless;
      float tr = 1, tg = 1, tb = 1;
      if (h.tint >= 0) tr = colourRed(h.tint) / 255.f, tg = colourGreen(h.tint) / 255.f, tb = colourBlue(h.tint) / 255.f;
      if (h.tintUniforms.size() == 3) {
        tr *= uniformOr(uniforms(), h.tintUniforms[0], 1);
        tg *= uniformOr(uniforms(), h.tintUniforms[1], 1);
        tb *= uniformOr(uniforms(), h.tintUniforms[2], 1);
      }
      float a = static_cast<float>(h.alpha);
      if (!h.alphaUniform.empty()) a *= std::clamp(uniformOr(uniforms(), h.alphaUniform, 1), 0.f, 1.f);
      for (auto& c : op.q.colour) {
        if (h.fill >= 0) {
          c.r = colourRed(h.fill) / 255.f, c.g = colourGreen(h.fill) / 255.f, c.b = colourBlue(h.fill) / 255.f;
          op.fill = true;
        }
        c.r *= tr, c.g *= tg, c.b *= tb, c.a *= a;
      }
    }
  // The sources this draw samples stay as they are now: take them before changing the target.
  writable(*target)->ops.push_back(std::move(op));
}

void Recorder::clearTarget(ColourF c) {
  std::shared_ptr<Layer>* target = targetLayer();
  if (!target || !*target) return;
  // A clear covers everything before it: a fresh layer, the old one is let go.
  auto l = std::make_shared<Layer>();
  l->width = (*target)->width;
  l->height = (*target)->height;
  Op op;
  op.clear = true;
  op.clearColour = c;
  l->ops.push_back(op);
  *target = std::move(l);
}

bool Recorder::readSurface(int surf, Image& out) {
  auto it = layers_.find(surf);
  if (it != layers_.end() && it->second) {
    out = pixels(it->second);
    return true;
  }
  if (surf == kApplicationSurface) {
    out = Image(surfaces_[0].width, surfaces_[0].height);
    return true;
  }
  return false;
}

bool Recorder::spriteFromSurface(int spr, int surf, int x, int y, int w, int h) {
  auto it = layers_.find(surf);
  auto made = std::make_shared<Made>();
  made->x = x, made->y = y, made->w = w, made->h = h;
  if (it != layers_.end() && it->second) {
    made->layer = it->second;
  } else if (surf == kApplicationSurface) {
    auto blank = std::make_shared<Layer>();
    blank->width = surfaces_[0].width;
    blank->height = surfaces_[0].height;
    made->layer = std::move(blank);
  } else {
    return false;
  }
  made_[spr] = std::move(made);
  return true;
}

void Recorder::spriteMade(int spr, const Image& pixels) {
  auto l = std::make_shared<Layer>();
  l->width = pixels.width;
  l->height = pixels.height;
  l->cache = std::make_shared<const Image>(pixels);
  auto made = std::make_shared<Made>();
  made->layer = std::move(l);
  made->w = pixels.width;
  made->h = pixels.height;
  made_[spr] = std::move(made);
}

}  // namespace plat::gfx
