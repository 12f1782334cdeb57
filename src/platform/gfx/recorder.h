#pragma once
// The headless renderer: keeps every call (see Renderer::calls) and composes surfaces in
// software, so pictures the game saves (PNG export, pictures made from surfaces) come out
// right without a GPU. Shaders are recorded but not run. The application surface and the
// screen-space layer are composed only when software frames are switched on (off by default:
// headless runs and tests of game rules do not pay for pixels they never look at).
#include <map>

#include "platform/gfx/renderer.h"

namespace plat::gfx {

class Recorder : public Renderer {
 public:
  explicit Recorder(const assets::Registry& registry);
  ~Recorder() override;

  void setSoftwareFrames(bool on) { softwareFrames_ = on; }
  bool softwareFrames() const { return softwareFrames_; }
  // The screen-space layer as composed (empty unless software frames are on).
  const Image& guiImage() const { return gui_; }
  // Calls of one kind since the frame began.
  std::vector<DrawCall> callsOf(DrawCall::Kind kind) const;

 protected:
  void quad(const Source& src, const SoftQuad& q, const std::array<float, 4>& srcRect) override;
  void targetChanged(int target) override { target_ = target; }
  void stateChanged() override {}
  void clearTarget(ColourF c) override;
  void surfaceMade(int surf, int w, int h) override;
  void surfaceGone(int surf) override { images_.erase(surf); }
  bool readSurface(int surf, Image& out) override;
  void spriteMade(int spr, const Image& pixels) override { strips_[spr] = pixels; }
  void spriteGone(int spr) override { strips_.erase(spr); }
  void guiStart() override;

 private:
  Image* targetImage();
  const Image* spriteStrip(int spr);

  bool softwareFrames_ = false;
  int target_ = kApplicationSurface;
  std::map<int, Image> images_;  // surfaces, the application surface is id 0
  Image gui_;
  std::map<int, Image> strips_;  // sprite pixels, loaded when first drawn into a surface
  std::map<int, bool> missing_;
};

}  // namespace plat::gfx
