/*
 * Plays three full-screen lessons, each a small state machine whose part number is advanced by an
 * update and whose picture is drawn by a separate GUI function. Lesson 1 runs in game states 5 and
 * 6 and steers a live demonstrator through artificial presses, timed by one frame counter that its
 * parts share. Lessons 2 and 3 run in state 4 and move a character picture that is composed once
 * on a canvas and then reused. All three slide in from the left and out to the right, and a
 * lesson's flag going to 0 ends both its update and its drawing. The backdrop must exist for
 * anything to be drawn.
 */
#include "controller/lessons.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "controller/backdrop.h"
#include "controller/obj_ctrl.h"
#include "controller/screen_helpers.h"
#include "platform/gfx/renderer.h"
#include "platform/platform.h"
#include "profile/outfits.h"
#include "tutorial/howto_figures.h"
#include "world/walls.h"

namespace {

using screen::gfx;
using screen::guiH;
using screen::guiW;
constexpr double kPi = std::numbers::pi;

double roomW() { return plat::rt().room.width; }
double roomH() { return plat::rt().room.height; }

// ---- shared steps

// The slide in: 10 % closer to 0 each frame; true once there.
bool slideIn(double& o) {
  // Multiplying never reaches 0, so the last 0.05 px are snapped. Starting at -1080, this takes 95
  // frames.
  o *= 0.9;
  if (std::abs(o) < 0.05) {
    o = 0;
    return true;
  }
  return false;
}

// The slide out: 10 % of the way to W each frame; true once there.
bool slideOut(double& o) {
  // No snap at this end: the caller closes the lesson as soon as the result is true, and the
  // offset is set again before the next showing.
  o += (guiW() - o) * 0.1;
  return std::abs(guiW() - o) < 0.05;
}

// Captions fade by 0.05 a frame.
void fadeIn(double& a) { a = std::min(a + 0.05, 1.0); }
void fadeOut(double& a) { a = std::max(a - 0.05, 0.0); }

// Lesson 1's highlights rise 0.005 a frame while below their bound and fall as much while
// above 0.
constexpr double kFlashStep = 0.005, kFlashBound = 0.1575, kFlashBoundRight = 0.15;
void raise(double& a, double bound = kFlashBound) {
  // The test comes before the step, so the value can end above the bound: 0.1575 is passed at the
  // 32nd step with 0.16. The slack stops a bound of 0.15 at 30 steps even when the float sum falls
  // a hair short.
  if (a < bound - 1e-9) a += kFlashStep;
}
void lower(double& a) {
  if (a > 0) a -= kFlashStep;
  // Clears both a rounding residue and a last step that went below 0, so a highlight ends exactly
  // dark.
  if (a < 1e-9) a = 0;
}

// Null when there is no such figure, so the callers below test the result before they use it.
obj_character_full_tutorial* demonstrator() { return plat::rt().first<obj_character_full_tutorial>(); }
obj_character_full_dummy* dummy() { return plat::rt().first<obj_character_full_dummy>(); }

void destroyAll() {
  for (auto* d : plat::rt().all<obj_character_full_tutorial>()) plat::rt().destroy(d);
  for (auto* d : plat::rt().all<obj_character_full_dummy>()) plat::rt().destroy(d);
}

// ---- lesson 1

// A press: the finger down and, for the demonstrator, a press held in the given direction.
void press(obj_ctrl& c, int dir) {
  // The picture goes down even when the demonstrator is missing. The direction is 0 for the taps,
  // 1 for the hold on the left and -1 for the hold on the right.
  c.fullScreenTutorialHandIndex = 1;
  if (auto* d = demonstrator()) {
    d->artificialMousePressedGoing = 1;
    d->dirLaunch = dir;
  }
}
void release() {
  // Ends the demonstrator's press but leaves the finger's picture down; the parts set
  // fullScreenTutorialHandIndex back to 0 themselves, often a frame or two later.
  if (auto* d = demonstrator()) d->artificialMousePressed = 0;
}

// The finger eases 20 % of the way to its target; true once within 0.05 (px and degrees).
bool fingerTo(obj_ctrl& c, double x, double y, double rot) {
  // No snap is needed, since the next part eases on from wherever the finger is. A way of 500 px
  // takes 42 frames.
  c.fullScreenTutorialHandX += (x - c.fullScreenTutorialHandX) * 0.2;
  c.fullScreenTutorialHandY += (y - c.fullScreenTutorialHandY) * 0.2;
  c.fullScreenTutorialHandRot += (rot - c.fullScreenTutorialHandRot) * 0.2;
  return std::abs(x - c.fullScreenTutorialHandX) < 0.05 && std::abs(y - c.fullScreenTutorialHandY) < 0.05 &&
         std::abs(rot - c.fullScreenTutorialHandRot) < 0.05;
}
// Passing the current angle as its own target keeps the finger's turn and makes the angle test
// pass at once.
bool fingerToMiddle(obj_ctrl& c) { return fingerTo(c, roomW() * 0.5, guiH() * 0.4, c.fullScreenTutorialHandRot); }

void lowerBoth(obj_ctrl& c) {
  lower(c.fullScreenTutorialAlphaFlashLeft);
  lower(c.fullScreenTutorialAlphaFlashRight);
}
void raiseBoth(obj_ctrl& c) {
  raise(c.fullScreenTutorialAlphaFlashLeft);
  raise(c.fullScreenTutorialAlphaFlashRight);
}

void makeFigures(obj_ctrl& c) {
  // A lost demonstrator may leave its dummy behind: the pair is made anew, never a second dummy.
  destroyAll();
  // Both figures start at one height, the demonstrator in the middle of the room and the dummy at
  // three quarters of its width. The slide offset is not touched, so a pair remade after the slide
  // in gets through part 1 in a single frame.
  const double y = c.groundHeightBottom - 80;
  plat::rt().create<obj_character_full_tutorial>(roomW() / 2, y, -5);
  plat::rt().create<obj_character_full_dummy>(roomW() * 0.75, y, -5);
  c.fullScreenTutorialPart = 1;
}

// The double tap of parts 5 and 7: two quick taps, then `next` with the counter at 0.
void doubleTap(obj_ctrl& c, int next) {
  int& k = c.fullScreenTutorialAnimIndex;
  fadeIn(c.fullScreenTutorialAlphaDouble);
  // The presses start 25 frames apart. The first is let go at 15 and the second at 45, and the
  // whole part lasts 47 frames.
  if (k == 0 || k == 25) press(c, 0);
  // The second tap shines brighter than the first: 15 steps up give 0.075, nine steps down leave
  // 0.03, and 15 more reach 0.105. What is left at the end is lowered by part 6 or part 8.
  if ((k >= 0 && k <= 14) || (k >= 25 && k <= 39)) raiseBoth(c);
  if (k == 15 || k == 45) release();
  if (k == 16) c.fullScreenTutorialHandIndex = 0;
  if (k >= 16 && k <= 24) lowerBoth(c);
  if (k == 46) {
    c.fullScreenTutorialHandIndex = 0;
    c.fullScreenTutorialPart = next;
    // The early return skips the count below, so the next part really begins at 0 and does not
    // miss its press.
    k = 0;
    return;
  }
  ++k;
}

void lessonJumpPart(obj_ctrl& c) {
  int& k = c.fullScreenTutorialAnimIndex;
  switch (c.fullScreenTutorialPart) {
    case 1:
      if (slideIn(c.fullScreenTutorialXOffset)) c.fullScreenTutorialPart = 2;
      break;
    case 2:
      if (fingerToMiddle(c)) c.fullScreenTutorialPart = 3;
      break;
    case 3:  // tap anywhere, twice
      fadeIn(c.fullScreenTutorialAlphaAnywhere);
      // One counter times the whole part: taps at 0 and 120, let go 15 frames later, and the end
      // after 160 frames. Each tap lifts the highlights to 0.075, and they need 15 frames to go
      // dark again.
      if (k == 0 || k == 120) press(c, 0);
      if ((k >= 0 && k <= 14) || (k >= 120 && k <= 134)) raiseBoth(c);
      if (k == 15 || k == 135) release();
      if (k >= 16 && k <= 119) {
        if (k == 16) c.fullScreenTutorialHandIndex = 0;
        lowerBoth(c);
      }
      if (k >= 135) {
        c.fullScreenTutorialHandIndex = 0;
        lowerBoth(c);
      }
      if (++k >= 160) {
        c.fullScreenTutorialPart = 4;
        k = 0;
      }
      break;
    case 4: {
      fadeOut(c.fullScreenTutorialAlphaAnywhere);
      // Moves the finger as well as testing it, so it has to run every frame, whatever the other
      // conditions say.
      const bool there = fingerToMiddle(c);
      ++k;
      // The count holds the part for at least 61 frames, which keeps a pause between the lessons'
      // taps even when the finger is already in place.
      if (there && c.fullScreenTutorialAlphaAnywhere <= 0 && k > 60) {
        c.fullScreenTutorialPart = 5;
        k = 0;
      }
      break;
    }
    case 5:
      doubleTap(c, 6);
      break;
    case 6: {
      const bool there = fingerToMiddle(c);
      ++k;
      lowerBoth(c);
      if (there && k > 60) {
        c.fullScreenTutorialPart = 7;
        k = 0;
      }
      break;
    }
    case 7:
      doubleTap(c, 8);
      break;
    case 8:
      lowerBoth(c);
      fadeOut(c.fullScreenTutorialAlphaDouble);
      // The finger's call stands first in the test because it does the moving; behind the
      // caption's test it would wait for the fade. The counter is not touched here, so part 9
      // starts at the 0 that doubleTap left.
      if (fingerTo(c, roomW() * 0.25, guiH() * 0.6, -45) && c.fullScreenTutorialAlphaDouble <= 0)
        c.fullScreenTutorialPart = 9;
      break;
    case 9:  // hold the left half
      fadeIn(c.fullScreenTutorialAlphaLeft);
      if (k == 0) press(c, 1);
      // The highlight is at its top after 32 frames and stays there for the rest of the hold.
      if (k <= 130) raise(c.fullScreenTutorialAlphaFlashLeft);
      if (k == 131) release();
      if (k == 133) {
        c.fullScreenTutorialHandIndex = 0;
        c.fullScreenTutorialPart = 10;
        k = 0;
        // Leaves before the count so that it stays 0 through part 10, and part 11 gives its press
        // on its first frame.
        break;
      }
      ++k;
      break;
    case 10:
      lower(c.fullScreenTutorialAlphaFlashLeft);
      fadeOut(c.fullScreenTutorialAlphaLeft);
      if (fingerTo(c, roomW() * 0.75, guiH() * 0.6, 0)) c.fullScreenTutorialPart = 11;
      break;
    case 11:  // hold the right half
      fadeIn(c.fullScreenTutorialAlphaRight);
      if (k == 0) press(c, -1);
      if (k <= 129) raise(c.fullScreenTutorialAlphaFlashRight, kFlashBoundRight);
      if (k == 130) release();
      if (k == 132) {
        c.fullScreenTutorialHandIndex = 0;
        c.fullScreenTutorialPart = 12;
        k = 0;
      }
      // Also runs on the frame that changes the part, so part 12 starts at 1 here and at 0 after a
      // skip, a difference of one frame.
      ++k;
      break;
    case 12:
      ++k;
      lowerBoth(c);
      fadeOut(c.fullScreenTutorialAlphaRight);
      if (k > 60) {
        c.fullScreenTutorialPart = 13;
        // Only the dummy goes now. The demonstrator stays for the slide out, because the drawing
        // shows the slabs, the finger and the figure only while it exists.
        for (auto* d : plat::rt().all<obj_character_full_dummy>()) plat::rt().destroy(d);
      }
      break;
    case 13:
      if (slideOut(c.fullScreenTutorialXOffset)) {
        // Everything is released only once the screen is out of view. The flag then stops the
        // lesson, and state 5 hands over the run.
        destroyAll();
        c.fullScreenTutorialAnimation = 0;
        c.gameState = 5;
      }
      break;
    default:
      break;
  }
}

// ---- lessons 2 and 3: the composed character

// Builds the lesson character's picture on a new 1200 x 900 canvas (kept for the ghost): the
// outfit of clothing 8 and belt 9 without a mask, its face at the given angle. A stale picture
// is deleted first. The canvas holds no more pixels than the window shows (and never more than
// one a unit): it is only ever drawn shrunk, and a full-size canvas plus its copy cost a
// small window some 8 MB.
void buildCharacter(int& surface, int& sprite, double angle) {
  plat::gfx::Renderer* g = gfx();
  if (!g) return;
  if (sprite != -1) g->spriteDelete(sprite);
  // Cleared before anything can fail, so that an early return leaves no handle to a deleted
  // picture.
  sprite = -1;
  if (surface != -1) g->surfaceFree(surface);
  surface = g->surfaceCreateForScreen(1200, 900, 1);
  // On failure both handles are -1, and characterReady tries again at the next drawing.
  if (!g->surfaceSetTarget(surface)) {
    g->surfaceFree(surface);
    surface = -1;
    return;
  }
  // Alpha 0 leaves everything around the figure transparent.
  g->drawClear(plat::gfx::c_black, 0);
  outfit::drawFigure(600, 450, 1, 1, -1, 1, 8, 9, {0, angle, 0.85});
  g->surfaceResetTarget();
  // Copied after the target is released. The origin 600, 450 is the point the figure was drawn at,
  // so turning the picture turns the character about that point.
  sprite = g->spriteCreateFromSurface(surface, 0, 0, 1200, 900, 600, 450);
}

void freeCharacter(int& surface, int& sprite) {
  if (plat::gfx::Renderer* g = gfx()) {
    if (sprite != -1) g->spriteDelete(sprite);
    if (surface != -1) g->surfaceFree(surface);
  }
  // Both are reset even without a renderer, so a second call finds nothing to free.
  surface = sprite = -1;
}

// The last part of lessons 2 and 3: the slide out, then the character released and the lesson
// closed.
void slideOutAndClose(double& o, int& surface, int& sprite, int& flag) {
  if (!slideOut(o)) return;
  freeCharacter(surface, sprite);
  flag = 0;
}

// True when the character picture can be drawn; otherwise (not made yet, or its canvas dropped
// by the platform) it is rebuilt now and shows from the next frame.
bool characterReady(int& surface, int& sprite, double angle) {
  plat::gfx::Renderer* g = gfx();
  // Both are needed: lesson 2 draws the canvas as the ghost and the copied picture as the
  // character. The renderer is not tested here, so callers must have done so.
  if (g->surfaceExists(surface) && sprite != -1) return true;
  // A canvas the platform has dropped is forgotten first, so that buildCharacter does not free it
  // again.
  if (!g->surfaceExists(surface)) surface = -1;
  buildCharacter(surface, sprite, angle);
  return false;
}

// The ground along the bottom edge and the caption at the top, both slid by o.
void drawGround(const char* ground, double o) {
  plat::gfx::Renderer* g = gfx();
  g->drawSprite(g->sprite(ground), 0, guiW() / 2 + o, guiH());
}
constexpr double kCaptionY = 220;
void drawCaption(const char* caption, double o) {
  plat::gfx::Renderer* g = gfx();
  g->drawSprite(g->sprite(caption), 0, guiW() / 2 + o, kCaptionY);
}

void lessonSecondWindUpdate(obj_ctrl& c) {
  // The ghost's shader clock makes one round in about 28 frames. It waits for part 1 because part
  // 0 sets it to 0.
  if (c.fullScreenTutorialSecondPart >= 1) {
    c.fullScreenTutorialSecondTicker += kPi / 14;
    if (c.fullScreenTutorialSecondTicker >= 2 * kPi) c.fullScreenTutorialSecondTicker = 0;
  }
  switch (c.fullScreenTutorialSecondPart) {
    case 0:
      c.fullScreenTutorialSecondXOffset = -guiW();
      // Every value of the scene is set here, which is why the drawing skips part 0 and why a
      // restart needs no more than the part number.
      c.fullScreenTutorialSecondTicker = 0;
      c.fullScreenTutorialSecondTicker2 = 0;
      c.fullScreenTutorialSecondCharacterX = 279;
      c.fullScreenTutorialSecondCharacterY = guiH() - 436;
      c.fullScreenTutorialSecondCharacterXSpeed = 0;
      c.fullScreenTutorialSecondCharacterYSpeed = -50;
      c.fullScreenTutorialSecondCharacterRot = 0;
      c.fullScreenTutorialSecondCharacterGhostX = 425;
      c.fullScreenTutorialSecondCharacterGhostY = guiH() - 1500;
      c.fullScreenTutorialSecondAlphaGhost = 0.5;
      c.fullScreenTutorialSecondAlpha = 0.55;
      c.fullScreenTutorialSecondIntensity = 1;
      c.fullScreenTutorialSecondPart = 1;
      break;
    case 1:
      if (slideIn(c.fullScreenTutorialSecondXOffset)) c.fullScreenTutorialSecondPart = 2;
      break;
    case 2:
    case 5:
      // A pause of 101 frames, used before the leap and again before the slide out; the counter
      // goes back to 0 for the second use.
      if (++c.fullScreenTutorialSecondTicker2 > 100) {
        c.fullScreenTutorialSecondPart += 1;
        c.fullScreenTutorialSecondTicker2 = 0;
      }
      break;
    case 3:  // the leap
      c.fullScreenTutorialSecondCharacterRot -= 1.2;
      c.fullScreenTutorialSecondCharacterYSpeed += 1.45;
      // Speed is raised before the move, so the way covered in n frames is n * (n + 1) / 2. The
      // 146 px to the ghost are passed on frame 17 at x = 432, with the character turned by -20.4
      // degrees and about 628 px higher.
      c.fullScreenTutorialSecondCharacterXSpeed += 1;
      c.fullScreenTutorialSecondCharacterX += c.fullScreenTutorialSecondCharacterXSpeed;
      c.fullScreenTutorialSecondCharacterY += c.fullScreenTutorialSecondCharacterYSpeed;
      if (c.fullScreenTutorialSecondCharacterX >= c.fullScreenTutorialSecondCharacterGhostX)
        c.fullScreenTutorialSecondPart = 4;
      break;
    case 4:  // the ghost's strength goes into the character
      c.fullScreenTutorialSecondAlphaGhost -= 0.0075;
      c.fullScreenTutorialSecondAlpha += 0.005;
      c.fullScreenTutorialSecondIntensity += 0.05;
      // From 0.5 the ghost is gone after 67 frames; by then the character's alpha has gone from
      // 0.55 to 0.885 and the intensity from 1 to 4.35.
      if (c.fullScreenTutorialSecondAlphaGhost <= 0) c.fullScreenTutorialSecondPart = 5;
      break;
    default:
      slideOutAndClose(c.fullScreenTutorialSecondXOffset, c.fullScreenTutorialSecondCharacterSurface,
                       c.fullScreenTutorialSecondCharacterSprite, c.fullScreenTutorialSecondAnimation);
      break;
  }
}

void lessonRainbowUpdate(obj_ctrl& c) {
  switch (c.fullScreenTutorialThirdPart) {
    case 0:
      c.fullScreenTutorialThirdXOffset = -guiW();
      c.fullScreenTutorialThirdHand1X = guiW() * 0.15;
      c.fullScreenTutorialThirdHand2X = guiW() * 0.85;
      c.fullScreenTutorialThirdHand1Y = c.fullScreenTutorialThirdHand2Y = guiH() + 150;
      c.fullScreenTutorialThirdHand1Index = c.fullScreenTutorialThirdHand2Index = 0;
      c.fullScreenTutorialThirdLeftAlpha = c.fullScreenTutorialThirdRightAlpha = 0;
      c.fullScreenTutorialThirdCharacterX = guiW() / 2;
      c.fullScreenTutorialThirdCharacterY = guiH() - 436;
      c.fullScreenTutorialThirdCharacterYSpeed = 60;
      c.fullScreenTutorialThirdCharacterRot = 0;
      c.fullScreenTutorialThirdCharacterRainbowX = 0;
      c.fullScreenTutorialThirdShaderActive = 0;
      c.fullScreenTutorialThirdPart = 1;
      break;
    case 1:
      if (slideIn(c.fullScreenTutorialThirdXOffset)) c.fullScreenTutorialThirdPart = 2;
      break;
    case 2: {  // both fingers rise
      const double to = guiH() * 0.5;
      c.fullScreenTutorialThirdHand1Y += (to - c.fullScreenTutorialThirdHand1Y) * 0.1;
      c.fullScreenTutorialThirdHand2Y += (to - c.fullScreenTutorialThirdHand2Y) * 0.1;
      // Both fingers cover 10 % of their way each frame and must have arrived before either
      // presses.
      if (std::abs(to - c.fullScreenTutorialThirdHand1Y) < 0.05 && std::abs(to - c.fullScreenTutorialThirdHand2Y) < 0.05)
        c.fullScreenTutorialThirdPart = 3;
      break;
    }
    case 3:  // both press
      c.fullScreenTutorialThirdHand1Index = c.fullScreenTutorialThirdHand2Index = 1;
      // Eight steps of 0.125 make exactly 1, and then the rainbow shader comes on together with
      // the roll.
      c.fullScreenTutorialThirdLeftAlpha += 0.125;
      c.fullScreenTutorialThirdRightAlpha += 0.125;
      if (c.fullScreenTutorialThirdLeftAlpha >= 1 && c.fullScreenTutorialThirdRightAlpha >= 1) {
        c.fullScreenTutorialThirdLeftAlpha = c.fullScreenTutorialThirdRightAlpha = 1;
        c.fullScreenTutorialThirdShaderActive = 1;
        c.fullScreenTutorialThirdPart = 4;
      }
      break;
    case 4:  // the roll
      c.fullScreenTutorialThirdCharacterRainbowX += kPi / 3;
      c.fullScreenTutorialThirdCharacterY -= c.fullScreenTutorialThirdCharacterYSpeed;
      c.fullScreenTutorialThirdCharacterRot += 20;
      // At 20 degrees a frame this takes 110 frames, just over six turns. At 60 px a frame the
      // character rises 6600 px meanwhile.
      if (c.fullScreenTutorialThirdCharacterRot >= 2200) {
        c.fullScreenTutorialThirdCharacterRot = 0;
        c.fullScreenTutorialThirdPart = 5;
      }
      break;
    default:
      slideOutAndClose(c.fullScreenTutorialThirdXOffset, c.fullScreenTutorialThirdCharacterSurface,
                       c.fullScreenTutorialThirdCharacterSprite, c.fullScreenTutorialThirdAnimation);
      break;
  }
}

void lessonSecondWindDraw(obj_ctrl& c) {
  plat::gfx::Renderer* g = gfx();
  const double o = c.fullScreenTutorialSecondXOffset;
  scr_draw_backdrop(c, o);
  drawGround("spr_grassy_ground", o);
  int& surface = c.fullScreenTutorialSecondCharacterSurface;
  int& sprite = c.fullScreenTutorialSecondCharacterSprite;
  // On a frame where the picture is only being rebuilt, the ground and the caption are still
  // drawn, without the figures.
  if (characterReady(surface, sprite, c.fullScreenTutorialSecondCharacterRot)) {
    g->shaderSet(g->shader("shd_ghost"));
    g->shaderSetUniform("Time", static_cast<float>(c.fullScreenTutorialSecondTicker));
    g->shaderSetUniform("Intensity", static_cast<float>(c.fullScreenTutorialSecondIntensity));
    g->shaderSetUniform("Alpha", static_cast<float>(c.fullScreenTutorialSecondAlphaGhost));
    g->drawSurfaceExt(surface, c.fullScreenTutorialSecondCharacterGhostX + o, c.fullScreenTutorialSecondCharacterGhostY,
                      0.6, 0.6, 0, plat::gfx::c_white, 1);
    // Ended before the character is drawn, or it would take the ghost's look too.
    g->shaderReset();
    g->drawSpriteExt(sprite, 0, c.fullScreenTutorialSecondCharacterX + o, c.fullScreenTutorialSecondCharacterY, 0.6,
                     0.6, c.fullScreenTutorialSecondCharacterRot, plat::gfx::c_white, c.fullScreenTutorialSecondAlpha);
  }
  drawCaption("spr_second_wind_text", o);
}

void lessonRainbowDraw(obj_ctrl& c) {
  plat::gfx::Renderer* g = gfx();
  const double o = c.fullScreenTutorialThirdXOffset;
  const double W = guiW(), H = guiH();
  scr_draw_backdrop(c, o);
  // Each half lights up as its finger presses, as lesson 1's holds do.
  const double strength = kFlashBound;
  // The left half stops one pixel short of the middle, where the right half begins, so the two do
  // not overlap. At full press the white has an alpha of 0.1575.
  if (c.fullScreenTutorialThirdLeftAlpha > 0)
    g->drawRectangle(o, 0, W / 2 - 1 + o, H, plat::gfx::c_white, c.fullScreenTutorialThirdLeftAlpha * strength);
  if (c.fullScreenTutorialThirdRightAlpha > 0)
    g->drawRectangle(W / 2 + o, 0, W + o, H, plat::gfx::c_white, c.fullScreenTutorialThirdRightAlpha * strength);
  drawGround("spr_gem_ground", o);
  const int finger = g->sprite("spr_tutorial_finger");
  g->drawSpriteExt(finger, c.fullScreenTutorialThirdHand1Index, c.fullScreenTutorialThirdHand1X + o,
                   c.fullScreenTutorialThirdHand1Y, 1, 1, 0, plat::gfx::c_white, 1);
  g->drawSpriteExt(finger, c.fullScreenTutorialThirdHand2Index, c.fullScreenTutorialThirdHand2X + o,
                   c.fullScreenTutorialThirdHand2Y, 1, 1, -45, plat::gfx::c_white, 1);
  int& surface = c.fullScreenTutorialThirdCharacterSurface;
  int& sprite = c.fullScreenTutorialThirdCharacterSprite;
  if (characterReady(surface, sprite, c.fullScreenTutorialThirdCharacterRot)) {
    const bool rainbow = c.fullScreenTutorialThirdShaderActive == 1;
    if (rainbow) {
      // The update adds pi / 3 a frame, so the phase moves about 0.16 a frame and the colours
      // repeat roughly every 38 frames. Each channel is a quarter cycle after the one before and
      // stays between 0 and 1.
      const double p = c.fullScreenTutorialThirdCharacterRainbowX * kPi / 20;
      g->shaderSet(g->shader("shd_rainbow"));
      g->shaderSetUniform("rr", static_cast<float>(0.5 + 0.5 * std::sin(p)));
      g->shaderSetUniform("gg", static_cast<float>(0.5 + 0.5 * std::sin(p + kPi / 2)));
      g->shaderSetUniform("bb", static_cast<float>(0.5 + 0.5 * std::sin(p + kPi)));
    }
    g->drawSpriteExt(sprite, 0, c.fullScreenTutorialThirdCharacterX + o, c.fullScreenTutorialThirdCharacterY, 0.7, 0.7,
                     c.fullScreenTutorialThirdCharacterRot, plat::gfx::c_white, 1);
    if (rainbow) g->shaderReset();
  }
  drawCaption("spr_rainbow_flip_text", o);
}

}  // namespace

// Leaves the character canvases and pictures alone; their handles are still needed by
// scr_lessons_free or by the next drawing.
void scr_lessons_init(obj_ctrl& c) {
  const double W = guiW(), H = guiH();
  c.fullScreenTutorialAnimation = 0;
  c.fullScreenTutorialPart = 0;
  c.fullScreenTutorialAnimIndex = 0;
  c.fullScreenTutorialXOffset = -W;
  c.fullScreenTutorialHandX = roomW() * 0.75;
  // Starts below the screen, so the finger comes up into view in part 2.
  c.fullScreenTutorialHandY = H + 500;
  c.fullScreenTutorialHandIndex = 0;
  c.fullScreenTutorialHandRot = 0;
  c.fullScreenTutorialAlphaFlashLeft = c.fullScreenTutorialAlphaFlashRight = 0;
  c.fullScreenTutorialAlphaAnywhere = c.fullScreenTutorialAlphaDouble = 0;
  c.fullScreenTutorialAlphaLeft = c.fullScreenTutorialAlphaRight = 0;
  c.fullScreenTutorialSecondAnimation = 0;
  c.fullScreenTutorialThirdAnimation = 0;
  c.fullScreenTutorialThirdPart = 0;
}

// Handles of -1 are passed over, so this may be called whether or not lessons 2 and 3 were ever
// shown.
void scr_lessons_free(obj_ctrl& c) {
  freeCharacter(c.fullScreenTutorialSecondCharacterSurface, c.fullScreenTutorialSecondCharacterSprite);
  freeCharacter(c.fullScreenTutorialThirdCharacterSurface, c.fullScreenTutorialThirdCharacterSprite);
}

// Raises the flag and nothing else, so it counts on the part, counter and offset from
// scr_lessons_init. After a finished lesson the part is 13; scr_lesson_jump_restart is the way to
// play it again.
void scr_lesson_jump_request(obj_ctrl& c) { c.fullScreenTutorialAnimation = 1; }

void scr_lesson_jump_restart(obj_ctrl& c) {
  c.fullScreenTutorialAnimation = 1;
  c.fullScreenTutorialPart = 0;
  c.fullScreenTutorialAnimIndex = 0;
  c.fullScreenTutorialXOffset = -guiW();
}

void scr_lesson_jump_skip(obj_ctrl& c) {
  if (c.fullScreenTutorialAnimation != 1) return;
  // Goes through the usual ending, so the figures are removed, the screen slides out and state 5
  // is set in one place. It does nothing when the lesson is not running.
  c.fullScreenTutorialPart = 12;
  c.fullScreenTutorialAnimIndex = 0;
}

void scr_lesson_jump_update(obj_ctrl& c) {
  if (c.gameState != 5 && c.gameState != 6) return;
  if (c.fullScreenTutorialAnimation != 1) return;
  const int part = c.fullScreenTutorialPart;
  // From part 12 on a missing demonstrator is not replaced, since that would throw an ending
  // lesson back to part 1. On the frame the pair is made, part 1 already runs.
  if (part == 0 || (part >= 1 && part <= 11 && !demonstrator())) makeFigures(c);
  lessonJumpPart(c);
}

void scr_lesson_jump_draw_gui(obj_ctrl& c) {
  plat::gfx::Renderer* g = gfx();
  if (!g || c.fullScreenTutorialAnimation != 1 || !scr_backdrop_exists(c)) return;
  const double o = c.fullScreenTutorialXOffset;
  const double W = guiW();
  scr_draw_backdrop(c, o);
  g->drawRectangle(o, 0, W / 2 - 1 + o, guiH(), plat::gfx::c_white, c.fullScreenTutorialAlphaFlashLeft);
  g->drawRectangle(W / 2 + o, 0, W + o, guiH(), plat::gfx::c_white, c.fullScreenTutorialAlphaFlashRight);
  if (obj_character_full_tutorial* d = demonstrator()) {
    // The room's bottom lies on the screen's bottom.
    const double dy = roomH() - g->surfaceHeight(c.mainGaussianBack);
    for (auto* slab : plat::rt().all<obj_world_wall>())
      g->drawSpriteExt(slab->sprite_index, 0, slab->x + o, slab->y - dy, 1, 1, 0, plat::gfx::c_white, slab->image_alpha);
    // The finger is placed in screen units already, so it gets the slide offset but not dy.
    g->drawSpriteExt(g->sprite("spr_tutorial_finger"), c.fullScreenTutorialHandIndex, c.fullScreenTutorialHandX + o,
                     c.fullScreenTutorialHandY, 1, 1, c.fullScreenTutorialHandRot, plat::gfx::c_white, 1);
    scr_draw_howto_figure(*d, d->x + o, d->y - dy);
    if (obj_character_full_dummy* p = dummy()) scr_draw_howto_figure(*p, p->x + o, p->y - dy);
  }
  const int heading = g->sprite("spr_tutorial_text_large_how_to");
  constexpr double kHeadingY = 200, kCaptionsY = 330;
  g->drawSprite(heading, 0, W / 2 + o, kHeadingY);
  const struct {
    const char* name;
    double alpha;
  } captions[] = {{"spr_tutorial_text_large_tap_anywhere", c.fullScreenTutorialAlphaAnywhere},
                  {"spr_tutorial_text_large_tap_left", c.fullScreenTutorialAlphaLeft},
                  {"spr_tutorial_text_large_tap_right", c.fullScreenTutorialAlphaRight},
                  {"spr_tutorial_text_large_tap_double", c.fullScreenTutorialAlphaDouble}};
  // The captions share one place and are all drawn; their alphas decide which can be seen.
  for (const auto& k : captions)
    g->drawSpriteExt(g->sprite(k.name), 0, W / 2 + o, kCaptionsY, 1, 1, 0, plat::gfx::c_white, k.alpha);
}

void scr_lesson_second_wind_start(obj_ctrl& c) {
  c.fullScreenTutorialSecondAnimation = 1;
  // Part 0 makes the next update in state 4 set the scene up, including after an earlier showing.
  c.fullScreenTutorialSecondPart = 0;
}

void scr_lesson_rainbow_start(obj_ctrl& c) {
  c.fullScreenTutorialThirdAnimation = 1;
  c.fullScreenTutorialThirdPart = 0;
}

void scr_lessons_post_game_update(obj_ctrl& c) {
  // Outside state 4 a lesson keeps its part and its positions and goes on from there when the
  // state returns.
  if (c.gameState != 4) return;
  if (c.fullScreenTutorialSecondAnimation == 1) lessonSecondWindUpdate(c);
  if (c.fullScreenTutorialThirdAnimation == 1) lessonRainbowUpdate(c);
}

void scr_lessons_post_game_draw_gui(obj_ctrl& c) {
  plat::gfx::Renderer* g = gfx();
  if (!g || !scr_backdrop_exists(c)) return;
  // Part 0 has no positions yet, so nothing is drawn until the first update has run. If both
  // lessons are on, the rainbow lesson covers the other.
  if (c.fullScreenTutorialSecondAnimation == 1 && c.fullScreenTutorialSecondPart >= 1) lessonSecondWindDraw(c);
  if (c.fullScreenTutorialThirdAnimation == 1 && c.fullScreenTutorialThirdPart >= 1) lessonRainbowDraw(c);
}
