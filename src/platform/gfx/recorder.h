#pragma once
// The headless renderer: keeps every call (see Renderer::calls) and composes surfaces in
// software, so pictures the game saves (PNG export, pictures made from surfaces) come out
// right without a GPU.
//
// Nothing is rasterised while the game draws: each surface keeps the draws made into it, and
// its pixels are worked out only when someone asks for them (a surface read, a PNG, a
// screenshot, a test reading pixels). A draw that samples another surface or a made picture
// keeps that source as it was at the time, so later changes to it do not leak back.
//
// Shaders do not run. Each shader's manifest entry may name a stand-in (a flat fill for the
// lava, a tint and an opacity for the ghost, see assets::ShaderStandIn) so a headless picture
// still shows the state of the game; without one the quad is drawn plainly.
//
// The application surface and the screen-space layer are recorded only while software frames
// are switched on (off by default: headless runs and tests of game rules do not pay for pixels
// they never look at).
#include <list>
#include <map>
#include <memory>

#include "platform/gfx/renderer.h"

namespace plat::gfx {

class Recorder : public Renderer {
 public:
  explicit Recorder(const assets::Registry& registry);
  ~Recorder() override;

  void setSoftwareFrames(bool on) { softwareFrames_ = on; }
  bool softwareFrames() const { return softwareFrames_; }
  // The screen-space layer as composed (empty unless software frames are on).
  const Image& guiImage();
  // Calls of one kind since the frame began.
  std::vector<DrawCall> callsOf(DrawCall::Kind kind) const;
  // Quads rasterised so far, over the recorder's life (draws that nobody looked at cost none).
  long quadsRasterised() const { return rasterised_; }

  struct Layer;  // a surface's pixels as a base and the draws made on top of it
  struct Op;     // one draw or clear recorded into a layer

 protected:
  void quad(const Source& src, const SoftQuad& q, const std::array<float, 4>& srcRect) override;
  void targetChanged(int target) override { target_ = target; }
  void stateChanged() override {}
  void clearTarget(ColourF c) override;
  void surfaceMade(int surf, int w, int h) override;
  void surfaceGone(int surf) override { layers_.erase(surf); }
  bool readSurface(int surf, Image& out) override;
  bool spriteFromSurface(int spr, int surf, int x, int y, int w, int h) override;
  void spriteMade(int spr, const Image& pixels) override;
  void spriteGone(int spr) override { made_.erase(spr); }
  void texturesReleased(const std::vector<int>& sprites) override;
  void guiStart() override;

 private:
  struct Made;
  std::shared_ptr<Layer>* targetLayer();
  std::shared_ptr<Layer>& writable(std::shared_ptr<Layer>& layer);
  const Image& pixels(const std::shared_ptr<const Layer>& layer);
  const Image* strip(int spr);

  bool softwareFrames_ = false;
  int target_ = kApplicationSurface;
  std::map<int, std::shared_ptr<Layer>> layers_;  // surfaces; the application surface is 0
  std::shared_ptr<Layer> gui_;
  Image guiImage_;
  std::map<int, std::shared_ptr<const Made>> made_;
  // Decoded pictures of the manifest, the most recently used first, held up to a budget.
  std::list<std::pair<int, Image>> strips_;
  std::map<int, bool> missing_;
  long stripBytes_ = 0;
  long rasterised_ = 0;
};

}  // namespace plat::gfx
