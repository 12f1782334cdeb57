#pragma once
// The one press-squash-release behaviour every screen button shares.
//
// A press that begins inside the box clicks and squashes the button while the finger stays
// on it; lifting the finger inside acts, lifting it outside cancels. Only touch 0 drives
// buttons. Boxes are open: a point on an edge is outside.
namespace ui {

// Where a button's centre and box live: room coordinates (title scene, store grid) or the
// screen-space layer.
enum class Space { Room, Screen };

struct Button {
  double X = 0, Y = 0;                  // centre of the picture
  double L = 0, T = 0, R = 0, B = 0;    // hit box
  double ScaleX = 1, ScaleY = 1;        // drawn scale, 1 at rest
  int Started = 0;                      // the current press began inside
  int Clicked = 0;                      // ... and the touch is inside now

  // Centre at (x, y), box of w by h around it, at rest.
  void place(double x, double y, double w, double h);
  // Centre at (x, y) and an explicit box, at rest.
  void placeBox(double x, double y, double left, double top, double right, double bottom);
  // Moves the centre and a box of w by h around it, keeping the press state and scales.
  void move(double x, double y, double w, double h);
};

// Squash rates: while held the picture moves toward (0.85, 0.75), at rest back to (1, 1).
inline constexpr double kPressedScaleX = 0.85, kPressedScaleY = 0.75;
inline constexpr double kPressRateX = 0.10, kPressRateY = 0.45;
inline constexpr double kReleaseRateX = 0.20, kReleaseRateY = 0.55;
inline constexpr int kClickPriority = 10;
inline constexpr const char* kClickSound = "snd_ui";

// Step 1: eases the scales by the Clicked flag as it stood before this frame's touch.
void ease(Button& b);
// Steps 2-4: press (only when pressAllowed), hold, release. True on the frame the button acts.
// A press that does not start the button clears whatever press it still held.
bool touch(Button& b, Space space, bool pressAllowed = true);
// The whole step: ease, then touch.
bool step(Button& b, Space space, bool pressAllowed = true);

// Whether touch 0's position lies strictly inside the box, in the button's space.
bool inside(const Button& b, Space space);
// The click of a press.
void click();

// Draws a picture at the button's centre with its scales times base, at the draw colour.
void draw(const Button& b, int sprite, double frame, double alpha, double baseScale = 1);

}  // namespace ui
