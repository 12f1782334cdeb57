#pragma once
// Outfit ids and their pictures, the preset outfits, and drawing a character in an outfit.
//
// Ids: clothing 0..16, mask 0..7 (-1 none: the face shows), belt 0..20. A lookup for any
// other id gives -1; the drawing falls back to the standard clothing and the basic red belt.
#include <array>

#include "platform/files/files.h"

inline constexpr int kClothingCount = 17;
inline constexpr int kMaskCount = 8;
inline constexpr int kBeltCount = 21;

struct OutfitPreset {
  int clothing, mask, belt;
};
inline constexpr std::array<OutfitPreset, 12> kOutfitPresets = {{
    {5, -1, 6}, {6, 4, 5}, {7, -1, 9}, {3, -1, 0}, {3, 2, 0}, {3, 3, 8},
    {13, -1, 9}, {11, -1, 19}, {14, 3, 8}, {13, -1, 7}, {12, -1, 9}, {14, 3, 5},
}};

// Picture indices of the asset registry, or -1.
int scr_return_clothing(int id);
int scr_return_mask(int id);
int scr_return_belt(int id);

// A fresh map with "StartingIndex", "Clothing", "Mask" and "Belt" of preset `index` (-1: a random
// one; above 11 wraps by twelves; a negative index other than -1 takes preset 0).
plat::files::ValueMap scr_return_random_outfit(int index);

// Body, belt, clothing and mask at (x, y) in the current target. The last two values are
// accepted for the callers' sake and not read.
void scr_draw_character(double x, double y, double xscale, double yscale, int mask, double alpha, int clothing,
                        int belt, double unused1 = 0, double unused2 = 0);
// The face of a character drawn at (x, y); angle in degrees counter-clockwise.
void scr_draw_character_face(double x, double y, double frame, double xscale, double yscale, double angle,
                             double alpha);

// Every figure goes through these two, so its face always takes its body's scale: the face
// picture is made for a body at `global.setCharacterScale`.
namespace outfit {

struct Face {
  double frame = 0;
  double angle = 0;   // degrees counter-clockwise
  double alpha = -1;  // below 0: the body's
};

// A character in its outfit at (x, y), scale (sx, sy), and its face when it wears no mask.
void drawFigure(double x, double y, double sx, double sy, int mask, double alpha, int clothing, int belt,
                Face face = {});
// The face for a body (or a picture composed from one at scale 1) drawn at scale (sx, sy).
void drawFace(double x, double y, double frame, double sx, double sy, double angle, double alpha);

}  // namespace outfit
