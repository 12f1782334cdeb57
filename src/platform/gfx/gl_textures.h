#pragma once
// The OpenGL renderer's textures: a texture, where a frame lies in one, a picture of the
// manifest on the GPU, and the upload that puts a picture's frames in place as its rows arrive.
// Only the OpenGL renderer uses these.
#include <epoxy/gl.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gfx/cover_fan.h"
#include "platform/gfx/image.h"

namespace plat::gfx::gl {

constexpr int kPad = 2;  // pixels of extruded border round each atlas frame

struct Tex {
  GLuint id = 0;
  int w = 0, h = 0;      // the units its texture coordinates are given in (a target's layout size)
  int pw = 0, ph = 0;    // its pixels
  bool flipped = false;  // framebuffer textures: row 0 is the bottom
  bool atlas = false;    // has the white block at (0, 0)
};

struct FrameLoc {
  const Tex* tex = nullptr;
  int x = 0, y = 0;
  bool opaque = false;  // every pixel of the frame is fully opaque
  bool repeat = false;  // the texels are an earlier frame's (image.h), so its room is that frame's
  // The frame's pixels that are not fully transparent lie in [x0, x1) x [y0, y1) of the level
  // (all of it until known; x1 <= x0: none).
  int x0 = 0, y0 = 0, x1 = 1 << 30, y1 = 1 << 30;
  // A rectangle of the level, [cx0, cx1) x [cy0, cy1), where bilinear filtering reads only fully
  // opaque texels: drawn opaque, that part of the frame covers what is under it and needs no
  // blending (none: cx1 <= cx0).
  int cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  int blockW = 0;  // on an atlas page: the width of the block it was given, its border included
};

// The least area of an opaque core worth cutting out of its frame, in the target's pixels. Cut
// out, a core costs two draws and eight pieces round it; under Mesa's software rasteriser a
// landscape's (about 1080 x 250 pixels in a 1080 x 1920 window) saves a tenth of the picture's
// cost, and one a quarter that size (the same at 540 x 960, or a block at 1080 x 1920) no more
// than the draws cost. A level has at least a texel for each pixel it is drawn over, so a frame
// of fewer texels than this is not looked at for a core.
constexpr long kCoreMinArea = 512 * 256;

// Where the pixels that are not fully transparent lie in a frame, row by row.
struct Coverage {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = 0, y1 = 0;
  // Each row's longest run of fully opaque pixels, [first, second), for the opaque core, when
  // the frame is large enough to have one worth cutting out (wantCore).
  bool wantCore = false;
  std::vector<std::pair<int, int>> runs;
  static bool worthACore(int w, int h) { return static_cast<long>(w) * h >= kCoreMinArea; }
  void row(const Rgba* pixels, int w, int y);
  void into(FrameLoc& f) const;
};


// The largest rectangle [x0, x1) x [y0, y1) of rows whose runs of opaque pixels all contain it,
// shrunk by a texel on every side so that filtering inside it never reaches past the opaque
// pixels. runs[y] is row y's longest run; the rows are the frame's, top first. Empty (x1 <= x0)
// when what is left holds fewer than kCoreMinArea texels.
struct CoreRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
CoreRect opaqueCore(const std::vector<std::pair<int, int>>& runs);

// True when none of the n pixels is see-through at all.
bool allOpaque(const Rgba* pixels, std::size_t n);

// A picture of the manifest on the GPU: nothing until it is first drawn, then its frames on
// atlas pages (small pictures) or in textures of their own (large ones), until released. A
// picture is kept at the coarsest level (1, 1/2, 1/4 or 1/8 of its pixels a side) that still
// gives at least one texel per pixel where it has been drawn: the face's frames, drawn at a
// fifth of their size, take a sixteenth of the memory, and so does every picture on a window
// half the game's size. Drawn larger later, it is loaded again at the finer level. A frame that
// repeats an earlier one is drawn from that frame's texels.
struct Pic {
  enum class State { Unloaded, Loaded, Missing } state = State::Unloaded;
  int halvings = 0;      // the level it was loaded at: its pixels halved this many times a side
  float sx = 1, sy = 1;  // texels per picture pixel along each side (the level, to whole texels)
  std::vector<FrameLoc> frames;
  std::vector<std::unique_ptr<Tex>> own;  // one per kept frame
  FrameRepeats repeats;  // as far as known, kept while unloaded (the file stays the same)
  // Per frame, for a picture the manifest marks as a fan: the pieces it is drawn over, in the
  // picture's pixels (empty: drawn as a quad).
  std::vector<CoverFan> fans;
};

// The room on an atlas page, shelf by shelf: a block goes on the lowest-fitting shelf of about
// its height that has a free stretch along it wide enough, else on a free stretch of rows, which
// is cut to the block's height. The room a block gives back along its shelf serves the next
// block that fits there; a shelf whose blocks have all been given back is free again, whatever
// height it was, and joins the free shelves beside it, so the rows of pictures that left serve
// others. Asked to be `loose`, a block takes a shelf of any greater height rather than none: a
// few rows left unused there cost less than a new page.
class Shelves {
 public:
  Shelves(int w, int h);
  // Where a w x h block goes (its top left), or false when the page has no room for it.
  bool place(int w, int h, int& x, int& y, bool loose = false);
  // The w-wide block placed at (x, y) is given back.
  void give(int x, int y, int w);
  int blocks() const { return blocks_; }

 private:
  struct Span {
    int x0, x1;
  };
  struct Shelf {
    int y = 0, h = 0, blocks = 0;  // blocks 0: free (its whole width one span)
    std::vector<Span> room;        // free stretches along it, left to right
  };
  Shelf freeShelf(int y, int h) const { return Shelf{y, h, 0, {Span{0, w_}}}; }
  int w_;
  int blocks_ = 0;
  std::vector<Shelf> shelves_;  // top to bottom, together the page's whole height
};

// A w x h texture, filtered and clamped, of the given pixels (rows as GL_UNPACK_ROW_LENGTH says)
// or, without them, transparent.
Tex makeTexture(int w, int h, const void* pixels);

// A picture's frames uploaded as its rows arrive (the level's rows, top first, frames side by
// side), a band of rows at a time, so the picture is never held whole: the frames get their
// places first, then each band goes to every frame. Only the frames `repeats` keeps get places
// and texels; the rows hold every frame, or only the kept ones when `keptRows`. Atlas frames
// have their border pixels repeated outward, so filtering never reads a neighbour; a picture of
// its own gets a texture a frame, exactly the frame (its edges clamp), never larger than allowed.
class FrameUpload {
 public:
  // A place on an atlas page for a block of w x h.
  using Place = std::function<FrameLoc(int w, int h)>;
  // fans: each kept frame's fan is made from its alpha as the rows pass (in the level's pixels).
  FrameUpload(Pic& pic, int frames, int w, int h, bool own, int maxTexture, const Place& place,
              const FrameRepeats& repeats = {}, bool keptRows = false, bool fans = false);
  void row(const Rgba* pixels);
  void finish();

 private:
  void flush();

  static constexpr std::size_t kBandPixels = 1u << 18;  // 1 MB of rows at a time
  int n_, lw_, lh_, pad_, pw_, ph_;
  std::vector<int> kept_;         // the frames kept, in order
  std::vector<int> column_;       // where each kept frame starts in a row, in frames
  std::vector<int> place_;        // each frame's place among the kept
  std::vector<FrameLoc> blocks_;  // where each kept frame's block (its border included) starts
  std::vector<Rgba> band_;
  int bandRows_ = 0, bandCap_ = 1;
  Pic& pic_;
  std::vector<char> seeThrough_;  // per kept frame: some pixel is not fully opaque
  std::vector<Coverage> cover_;
  std::vector<std::vector<std::uint8_t>> alpha_;  // per kept frame, while fans are to be made
  int rowsIn_ = 0;   // level rows received
  int bandTop_ = 0;  // the block row the band starts at
};

}  // namespace plat::gfx::gl
