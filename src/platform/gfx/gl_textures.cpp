/*
 * Packs blocks into the shelves of a page and streams a picture's frames into GL textures. A
 * FrameUpload gives each kept frame a block or a texture when constructed. It then takes rows from
 * the top, gathers them in a band that flush() sends to the textures, and records opacity and
 * coverage on the way. finish() must follow the last row: it sends what is left in the band and
 * writes those findings into the Pic. The GL calls work on the current context and leave the 2D
 * texture binding changed.
 */
#include "platform/gfx/gl_textures.h"

#include <algorithm>

namespace plat::gfx::gl {

Tex makeTexture(int w, int h, const void* pixels) {
  Tex t;
  t.w = t.pw = w;
  t.h = t.ph = h;
  glGenTextures(1, &t.id);
  glBindTexture(GL_TEXTURE_2D, t.id);
  // Only level 0 gets storage, so the minifying filter must be one that reads no mipmaps; under
  // GL's default filter the texture would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  return t;
}

// The page starts as one free shelf of its full height. w_ is declared before shelves_, so
// freeShelf can already read it here.
Shelves::Shelves(int w, int h) : w_(w), shelves_{freeShelf(0, h)} {}

bool Shelves::place(int w, int h, int& x, int& y, bool loose) {
  if (w <= 0 || h <= 0 || w > w_) return false;
  auto spanFor = [w](Shelf& s) {
    return std::find_if(s.room.begin(), s.room.end(), [w](const Span& r) { return r.x1 - r.x0 >= w; });
  };
  // For h = 40 a shelf in use may be up to 40 + 10 + 8 = 58 high, unless loose. The lowest that
  // fits wins, and the upper one on a tie.
  Shelf* best = nullptr;
  // A shelf in use, not much taller than the block (any taller one, loose), with room along it.
  for (Shelf& s : shelves_)
    if (s.blocks > 0 && s.h >= h && (loose || s.h <= h + h / 4 + 8) && spanFor(s) != s.room.end() &&
        (!best || s.h < best->h))
      best = &s;
  if (!best) {
    // The shortest free stretch the block fits in, cut to the block's height.
    std::size_t at = shelves_.size();
    for (std::size_t i = 0; i < shelves_.size(); ++i)
      if (shelves_[i].blocks == 0 && shelves_[i].h >= h && (at == shelves_.size() || shelves_[i].h < shelves_[at].h)) at = i;
    if (at == shelves_.size()) return false;
    if (shelves_[at].h > h) {
      // A free shelf 100 high at y = 20, cut for h = 30, stays at y = 20 with height 30 and leaves
      // a free one at y = 50, 70 high. Inserting it right after keeps the shelves in order down
      // the page.
      const Shelf rest = freeShelf(shelves_[at].y + h, shelves_[at].h - h);
      shelves_[at].h = h;
      shelves_.insert(shelves_.begin() + static_cast<std::ptrdiff_t>(at) + 1, rest);
    }
    // Taken only now, because the insert above may move the shelves in memory.
    best = &shelves_[at];
  }
  // Found for certain: a shelf in use was chosen for having such a span, and a free one has a
  // single span of the whole width, which w does not exceed.
  auto span = spanFor(*best);
  x = span->x0;
  y = best->y;
  span->x0 += w;
  // A used-up span is dropped, so no empty stretches gather in the list.
  if (span->x0 == span->x1) best->room.erase(span);
  ++best->blocks;
  ++blocks_;
  return true;
}

// x, y and w must be those of the placed block. The shelf is found by its exact top, and an
// unknown y or a shelf already free changes nothing.
void Shelves::give(int x, int y, int w) {
  auto it = std::find_if(shelves_.begin(), shelves_.end(), [y](const Shelf& s) { return s.y == y; });
  if (it == shelves_.end() || it->blocks == 0 || w <= 0) return;
  --blocks_;
  if (--it->blocks > 0) {
    // Back into the stretches along the shelf, joined with those either side.
    auto& room = it->room;
    // With room {60, 100}, giving back x = 30, w = 30 inserts {30, 60} before it, and the two join
    // as {30, 100}. Keeping the spans sorted means only the direct neighbours need checking.
    auto next = std::find_if(room.begin(), room.end(), [x](const Span& r) { return r.x0 >= x; });
    next = room.insert(next, Span{x, x + w});
    if (auto after = next + 1; after != room.end() && after->x0 == next->x1) {
      next->x1 = after->x1;
      room.erase(after);
    }
    if (next != room.begin())
      if (auto before = next - 1; before->x1 == next->x0) {
        before->x1 = next->x1;
        room.erase(next);
      }
    return;
  }
  *it = freeShelf(it->y, it->h);
  // Joined with the free shelves either side.
  if (auto next = it + 1; next != shelves_.end() && next->blocks == 0) {
    // No two free shelves are left touching, so one neighbour on each side is enough. erase
    // returns the shelf after the erased one, and stepping back gives this shelf again.
    it->h += next->h;
    it = shelves_.erase(next) - 1;
  }
  if (it != shelves_.begin())
    if (auto prev = it - 1; prev->blocks == 0) {
      prev->h += it->h;
      shelves_.erase(it);
    }
}

bool allOpaque(const Rgba* pixels, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (pixels[i].a != 255) return false;
  return true;
}

// The run is recorded before the transparent-row exit below, so a clear row still leaves an empty
// run that breaks any core across it.
void Coverage::row(const Rgba* pixels, int w, int y) {
  if (wantCore && y >= 0) {
    if (runs.size() <= static_cast<std::size_t>(y)) runs.resize(static_cast<std::size_t>(y) + 1, {0, 0});
    std::pair<int, int>& best = runs[static_cast<std::size_t>(y)];
    best = {0, 0};
    for (int x = 0; x < w;) {
      if (pixels[x].a != 255) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < w && pixels[x].a == 255) ++x;
      // Strictly longer, so the leftmost of equal runs is kept.
      if (x - start > best.second - best.first) best = {start, x};
    }
  }
  int l = 0, r = w;
  while (l < w && pixels[l].a == 0) ++l;
  // A clear row leaves the bounds alone; if every row is clear, x1 stays 0 below x0, which reads
  // as no visible pixels.
  if (l == w) return;
  while (r > l && pixels[r - 1].a == 0) --r;
  x0 = std::min(x0, l), x1 = std::max(x1, r);
  y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
}

void Coverage::into(FrameLoc& f) const {
  f.x0 = x0, f.y0 = y0, f.x1 = x1, f.y1 = y1;
  const CoreRect c = opaqueCore(runs);
  f.cx0 = c.x0, f.cy0 = c.y0, f.cx1 = c.x1, f.cy1 = c.y1;
}

// For each top row the band grows downward, narrowing to what all its runs share. Runs {0, 10},
// {2, 10}, {2, 6} give areas 10, 16 and 12 from the top row, so columns 2 to 10 of the first two
// rows win before the margin is taken off.
CoreRect opaqueCore(const std::vector<std::pair<int, int>>& runs) {
  const int h = static_cast<int>(runs.size());
  int bestArea = 0;
  CoreRect best;
  for (int top = 0; top < h; ++top) {
    int l = runs[static_cast<std::size_t>(top)].first, r = runs[static_cast<std::size_t>(top)].second;
    // Each row further down can only narrow the band; stop once it cannot beat the best.
    for (int bottom = top; bottom < h && (r - l) * (h - top) > bestArea; ++bottom) {
      l = std::max(l, runs[static_cast<std::size_t>(bottom)].first);
      r = std::min(r, runs[static_cast<std::size_t>(bottom)].second);
      if (r <= l) break;
      const int area = (r - l) * (bottom + 1 - top);
      if (area > bestArea) bestArea = area, best = {l, top, r, bottom + 1};
    }
  }
  // A texel of margin: a bilinear read inside reaches half a texel out.
  best = {best.x0 + 1, best.y0 + 1, best.x1 - 1, best.y1 - 1};
  // A 514 x 258 rectangle shrinks to 512 x 256 and just passes. With no runs at all, the zero
  // rectangle turns inside out and is rejected here too.
  if (best.x1 <= best.x0 || best.y1 <= best.y0 ||
      static_cast<long>(best.x1 - best.x0) * (best.y1 - best.y0) < kCoreMinArea)
    return {};
  return best;
}

// The Pic is held by reference and must outlive the upload. Frames with textures of their own have
// no border, so their block is exactly the frame.
FrameUpload::FrameUpload(Pic& pic, int frames, int w, int h, bool own, int maxTexture, const Place& place,
                         const FrameRepeats& repeats, bool keptRows, bool fans)
    : n_(frames), lw_(w), lh_(h), pad_(own ? 0 : kPad), pw_(w + 2 * pad_), ph_(h + 2 * pad_),
      kept_(distinctFrames(repeats, frames)), place_(keptPlaces(repeats, frames)), pic_(pic),
      seeThrough_(kept_.size(), 0), cover_(kept_.size()) {
  for (Coverage& c : cover_) c.wantCore = Coverage::worthACore(w, h);
  pic.fans.assign(n_, CoverFan{});
  if (fans) alpha_.assign(kept_.size(), std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h));
  // If frames 0 and 2 of three are kept, they start at columns 0 and 2 of a full row, but at 0 and
  // 1 when the rows hold only kept frames.
  for (std::size_t k = 0; k < kept_.size(); ++k) column_.push_back(keptRows ? static_cast<int>(k) : kept_[k]);
  for (std::size_t k = 0; k < kept_.size(); ++k) {
    if (own) {
      const int tw = std::min(lw_, maxTexture), th = std::min(lh_, maxTexture);
      pic.own.push_back(std::make_unique<Tex>(makeTexture(tw, th, nullptr)));
      // The Tex lives behind a unique_ptr, so this pointer stays valid as the vector grows.
      blocks_.push_back(FrameLoc{pic.own.back().get(), 0, 0});
    } else {
      blocks_.push_back(place(pw_, ph_));
    }
  }
  pic.frames.assign(n_, FrameLoc{});
  // With repeats {0, 1, 0}, frame 2 takes the block of frame 0 and is marked as a repeat. The
  // location skips the border; blockW includes it.
  for (int f = 0; f < n_; ++f) {
    const FrameLoc& b = blocks_[place_[f]];
    pic.frames[f] = FrameLoc{b.tex, b.x + pad_, b.y + pad_};
    pic.frames[f].blockW = pw_;
    pic.frames[f].repeat = kept_[place_[f]] != f;
  }
  const std::size_t wide = static_cast<std::size_t>(pw_) * kept_.size();
  // Four kept frames 1024 wide with borders make 4096 pixels a row, so 64 rows fit a band. A band
  // holds at least one row and no more than the block's height.
  bandCap_ = static_cast<int>(std::clamp<std::size_t>(kBandPixels / std::max<std::size_t>(wide, 1), 1,
                                                      static_cast<std::size_t>(ph_)));
  band_.resize(wide * bandCap_);
}

void FrameUpload::row(const Rgba* pixels) {
  // Surplus rows are dropped, as they would be written past the block.
  if (rowsIn_ >= lh_) return;
  const int m = static_cast<int>(kept_.size());
  // The first and last rows are repeated into the border above and below.
  const int copies = 1 + (rowsIn_ == 0 ? pad_ : 0) + (rowsIn_ == lh_ - 1 ? pad_ : 0);
  for (int k = 0; k < m; ++k) {
    const Rgba* in = pixels + static_cast<std::size_t>(column_[k]) * lw_;
    if (!seeThrough_[k] && !allOpaque(in, lw_)) seeThrough_[k] = 1;
    cover_[k].row(in, lw_, rowsIn_);
    if (!alpha_.empty())
      for (int x = 0; x < lw_; ++x) alpha_[k][static_cast<std::size_t>(rowsIn_) * lw_ + x] = in[x].a;
  }
  ++rowsIn_;
  for (int c = 0; c < copies; ++c) {
    Rgba* out = &band_[static_cast<std::size_t>(bandRows_) * pw_ * m];
    for (int k = 0; k < m; ++k, out += pw_) {
      const Rgba* in = pixels + static_cast<std::size_t>(column_[k]) * lw_;
      for (int x = 0; x < pad_; ++x) out[x] = in[0], out[pw_ - 1 - x] = in[lw_ - 1];
      std::copy(in, in + lw_, out + pad_);
    }
    // A flush may fall between copies of one row; the next copy is read from the caller's pixels
    // again, not from the band.
    if (++bandRows_ == bandCap_) flush();
  }
}

void FrameUpload::finish() {
  flush();
  std::vector<CoverFan> fans;  // per kept frame
  if (rowsIn_ == lh_ && !alpha_.empty())
    for (const auto& alpha : alpha_) fans.push_back(makeCoverFan(alpha.data(), lw_, lh_));
  // Only a frame whose every row arrived is known to be opaque.
  for (int f = 0; f < n_ && f < static_cast<int>(pic_.frames.size()); ++f) {
    const int k = place_[f];
    // After a short upload the frame is not marked opaque and its bounds and core keep their
    // defaults, so nothing is claimed about rows that never came.
    pic_.frames[f].opaque = rowsIn_ == lh_ && !seeThrough_[k];
    if (rowsIn_ == lh_) cover_[k].into(pic_.frames[f]);
    if (!fans.empty()) pic_.fans[f] = fans[k];
  }
  alpha_.clear();
}

void FrameUpload::flush() {
  if (bandRows_ == 0) return;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The band holds all kept frames side by side, so GL must step a whole band row to reach the
  // next row of one frame.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, pw_ * static_cast<int>(kept_.size()));
  for (std::size_t k = 0; k < kept_.size(); ++k) {
    const FrameLoc& b = blocks_[k];
    // A texture of its own may be smaller than the frame: what lies past it is left out.
    const int w = std::min(pw_, b.tex->pw - b.x), rows = std::min(bandRows_, b.tex->ph - b.y - bandTop_);
    if (w <= 0 || rows <= 0) continue;
    glBindTexture(GL_TEXTURE_2D, b.tex->id);
    glTexSubImage2D(GL_TEXTURE_2D, 0, b.x, b.y + bandTop_, w, rows, GL_RGBA, GL_UNSIGNED_BYTE,
                    &band_[k * pw_]);
  }
  // Reset because makeTexture does not set it, and its pixels would otherwise be read with this
  // stride.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // Advances by the full band even where rows were clipped, keeping later bands at their proper
  // height.
  bandTop_ += bandRows_;
  bandRows_ = 0;
}

}  // namespace plat::gfx::gl
