#pragma once
// A picture drawn over the parts of it that show. A starburst is rays round a glow with clear
// space between them: drawn as one quad, every clear pixel is still shaded and blended. A fan of
// pieces about the picture's middle that covers every pixel that is not fully transparent (with
// the reach of bilinear filtering round it) draws the same picture over a fraction of the
// pixels, at the price of more triangles and edges. Made once per picture from its alpha,
// without any graphics library; the OpenGL renderer draws the pictures the manifest marks with
// "fan": true this way wherever they are drawn large enough for the fan to pay.
#include <array>
#include <cstdint>
#include <vector>

namespace plat::gfx {

struct CoverFan {
  // Quads in the frame's pixels, each drawn as the triangles (0, 1, 2) and (0, 2, 3); corners
  // as u, v pairs. The pieces meet edge to edge and never overlap, so no pixel is drawn twice,
  // and they stay inside the frame.
  std::vector<std::array<float, 8>> quads;
  bool empty() const { return quads.empty(); }
  // What drawing by the fan costs and saves, in the frame's pixels: the area of the quad it
  // stands in for (the frame cut to what shows), the triangles and the length of their edges.
  double quadArea = 0;
  int triangles = 0;
  double edgeLength = 0;
  // Whether drawing the frame by the fan costs the rasteriser less than by its quad, drawn at
  // this many target pixels per frame pixel. Each triangle costs a setup and the blocks its
  // edges cut through are shaded whole (on both sides of an edge pieces share), so a fan
  // drawn small costs more than the clear pixels it leaves out.
  bool paysAt(double density) const;
  // The area the pieces cover, in pixels squared.
  double area() const;
  // The same pieces (and figures) in other units: u times su, v times sv.
  void scale(float su, float sv);
};

// The fan of a w x h frame from its alpha (w bytes a row, rows top first). Empty when the frame
// has nothing in it or when a fan would cover nearly as much as the frame itself.
CoverFan makeCoverFan(const std::uint8_t* alpha, int w, int h);

}  // namespace plat::gfx
