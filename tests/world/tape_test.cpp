// The new-best tape: its layout from the pictures' widths, the joints, the drawing before and
// after the joints exist, the breaks (by height, by a pulled link, never by itself), the fades,
// the pegs' celebration and caption, the squash pulse, and members that go early.
#include <cmath>
#include <numbers>

#include "gl_fixture.h"
#include "world/diamond_shuriken.h"
#include "world/objective_tape.h"

namespace {

using Kind = plat::gfx::DrawCall::Kind;

// Each test builds a tape above the player and steers it through the player's height. The stored
// pointers serve to inspect members while they exist; tests that outlive the tape count instances
// or keep ids instead.
class TapeTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // The glyph list holds capitals but no small letters, which fits the caption being drawn as
    // NEW HIGHSCORE! although it is passed in mixed case.
    global.outlineFont = gfx().fontAddSprite(assets().sprite("spr_font_outline"),
                                             "7984352610 ABEFCIJHLDNOPMGKXZQRUWYVTS:!-", true, 2);
    ground();
    me = player(540);
    // A start 1000 px below the tape keeps the character far from the height that breaks it, until
    // a test moves it.
    tapeY = me->y - 1000;
  }
  double P() { return assets().spriteInfo(assets().sprite("spr_objective_peg"))->width; }
  double S() { return assets().spriteInfo(assets().sprite("spr_objective_ribbon"))->width; }
  void build(const std::string& caption = "New Highscore!") {
    // Taken before the tape exists, so that tests can tell the pegs' particle systems from those
    // already there.
    baseSystems = gfx().particles().systems().size();
    scr_objective_ribbon_create(-P() / 2, tapeY, caption, 7);
    // The tests rely on these lists being in creation order, which runs from left to right:
    // segs[0] hangs next to the left peg and pegs[1] is the right one.
    segs = rt().all<obj_objective_ribbon>();
    pegs = rt().all<obj_objective_peg>();
    // A failed ASSERT in a helper leaves only the helper; the calling test goes on, with left and
    // right not yet set.
    ASSERT_EQ(segs.size(), 13u);
    ASSERT_EQ(pegs.size(), 2u);
    left = pegs[0];
    right = pegs[1];
  }
  // Puts the player's character at room y `py`, held there with no speed.
  void holdPlayer(double py) {
    // This holds for one frame only, since the physics goes on running; loops have to call it
    // again before each frame.
    phys().setPosition(me->id, me->x, py);
    phys().setSpeed(me->id, 0, 0);
  }
  void clearTape() {
    for (auto* m : rt().all<obj_objective_tape_member>()) rt().destroy(m);
    frame();
  }
  // The calls come in segment order, so index k here belongs to segs[k].
  std::vector<plat::gfx::DrawCall> corners() const { return calls(Kind::SpriteCorners); }
  std::vector<plat::gfx::DrawCall> knots() {
    std::vector<plat::gfx::DrawCall> out;
    for (const auto& c : calls(Kind::Sprite))
      if (c.sprite == assets().sprite("spr_objective_ribbon_knot")) out.push_back(c);
    return out;
  }
  std::vector<plat::gfx::DrawCall> captions() const { return calls(Kind::Text); }
  int plays(const std::string& name) { return audio().playsAsked(name); }
  // Reads through the stored pointers, so it belongs in the part of a test where the members still
  // exist. The total is 15 once the whole tape has been set off.
  int allGone() const {
    int n = 0;
    for (auto* s : segs) n += s->gone;
    for (auto* p : pegs) n += p->gone;
    return n;
  }

  obj_character* me = nullptr;
  double tapeY = 0;
  std::size_t baseSystems = 0;  // particle systems before the tape
  std::vector<obj_objective_ribbon*> segs;
  std::vector<obj_objective_peg*> pegs;
  obj_objective_peg *left = nullptr, *right = nullptr;
};

TEST_F(TapeTest, MembersStandWhereThePicturesWidthsPutThem) {
  build();
  const double x = -P() / 2;
  EXPECT_EQ(left->x, x);
  EXPECT_EQ(left->y, tapeY);
  for (int k = 1; k <= 13; ++k) {
    const auto* s = segs[k - 1];
    // k counts from 1: the first segment stands P - 150 from the left peg and each further one
    // adds S - 150, so the thirteenth has 12 such steps.
    EXPECT_DOUBLE_EQ(s->x, x + (P() - 150) + (k - 1) * (S() - 150)) << k;
    EXPECT_EQ(s->y, tapeY);
    EXPECT_EQ(s->depth, -5);
    // The links form a chain from left to right: each segment names the member before it, and the
    // last one also names the right peg. That makes 13 + 1 = 14 joints.
    EXPECT_EQ(s->otherId, k == 1 ? left->id : segs[k - 2]->id) << k;
    EXPECT_EQ(s->otherId2, k == 13 ? right->id : -1) << k;
  }
  EXPECT_DOUBLE_EQ(right->x, x + (P() - 150) + 12 * (S() - 150) + S() / 2);
  EXPECT_EQ(left->depth, -500);
  // The ribbon's width lays the tape across the room, the right peg mirroring the left.
  EXPECT_NEAR(right->x, W() - left->x, 6);
  EXPECT_GT(right->x - P() / 2, W() - 10) << "the right peg stands beyond the right edge";

  // The expected order is left peg, 13 segments, right peg. Both ends and one segment from the
  // middle are compared, as each member carries its own copy of the list.
  std::vector<int> ids{left->id};
  for (auto* s : segs) ids.push_back(s->id);
  ids.push_back(right->id);
  for (const obj_objective_tape_member* m : {static_cast<obj_objective_tape_member*>(left),
                                              static_cast<obj_objective_tape_member*>(segs[5]),
                                              static_cast<obj_objective_tape_member*>(right)}) {
    EXPECT_EQ(m->indice, ids);
    EXPECT_EQ(m->indices, 15);
    EXPECT_EQ(m->function, 7);
    EXPECT_EQ(m->gone, 0);
  }
  for (auto* p : pegs) EXPECT_EQ(p->textDisplay, "New Highscore!");
  // The pegs are fixed bodies and the segments are not, so the tape can hang and give between two
  // firm ends.
  EXPECT_TRUE(phys().isStatic(left->id));
  EXPECT_FALSE(phys().isStatic(segs[0]->id));
}

TEST_F(TapeTest, JointsComeTwoFramesLaterAtTheSegmentsEndsAndStayShort) {
  build();
  // After one frame the fields still hold -1, the value that stands for no joint; the second frame
  // makes the 14 joints together.
  frame();
  for (auto* s : segs) EXPECT_EQ(s->ropeJoint1, -1);
  frame();
  EXPECT_EQ(phys().jointCount(), 14);
  for (auto* s : segs) {
    ASSERT_TRUE(phys().jointExists(s->ropeJoint1));
    EXPECT_NEAR(phys().jointLength(s->ropeJoint1), 0, 0.1) << "both anchors at one point";
  }
  EXPECT_TRUE(phys().jointExists(segs[12]->ropeJoint2));
  EXPECT_EQ(segs[11]->ropeJoint2, -1);

  // Turned a quarter about its centre, a segment's end swings S/2 up: the anchor was on its end.
  phys().setPaused(true);
  auto* s = segs[6];
  phys().setRotation(s->id, 90);
  // The end moves from S/2 beside the centre to S/2 above or below it, a distance of S/2 times the
  // root of 2. For S = 200 that is about 141 px; an anchor elsewhere on the segment would give
  // another length.
  EXPECT_NEAR(phys().jointLength(s->ropeJoint1), std::hypot(S() / 2, S() / 2), 0.5);
  phys().setRotation(segs[12]->id, 90);
  EXPECT_NEAR(phys().jointLength(segs[12]->ropeJoint2), std::hypot(S() / 2, S() / 2), 0.5);
  // The angles are put back before the world runs again, otherwise the stretched joints would pull
  // on the tape.
  phys().setRotation(s->id, 0);
  phys().setRotation(segs[12]->id, 0);
  phys().setPaused(false);

  // A steady pull that holds: the link lets its neighbours part by no more than 5 px.
  holdPlayer(tapeY + 1000);
  for (int f = 0; f < 30; ++f) {
    phys().applyForceAtCentre(s->id, 0, 300);
    // Keeps the character well below the tape, so that a break here could come from the pull
    // alone.
    holdPlayer(tapeY + 1000);
    frame();
  }
  EXPECT_EQ(allGone(), 0);
  for (auto* t : segs) EXPECT_LE(phys().jointLength(t->ropeJoint1), obj_objective_ribbon::kRopeLength + 0.1);
  EXPECT_GT(phys().jointLength(s->ropeJoint1), 3) << "the pulled link is taut";
}

TEST_F(TapeTest, SegmentsDrawOverTheirOwnBoxesThenAsOneBand) {
  build();
  frame();
  // Before the joints: each segment over its own 128 x 30 box, the knot at its right edge.
  auto c = corners();
  ASSERT_EQ(c.size(), 13u);
  for (int k = 0; k < 13; ++k) {
    const double sx = segs[k]->x, sy = segs[k]->y;
    // The eight numbers are x, y pairs running clockwise from the top left: top left, top right,
    // bottom right, bottom left.
    const std::array<double, 8> own{sx - 64, sy - 15, sx + 64, sy - 15, sx + 64, sy + 15, sx - 64, sy + 15};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(c[k].corners[i], own[i], 0.05) << k << " " << i;
  }
  auto kn = knots();
  ASSERT_EQ(kn.size(), 13u);
  EXPECT_NEAR(kn[0].xscale, 0.5665, 1e-3);
  EXPECT_NEAR(kn[0].x, segs[0]->x + 64, 0.05);

  // Two more frames take the tape past the second one, in which the joints are made, so the
  // drawing now follows the chain.
  frame();
  frame();
  c = corners();
  ASSERT_EQ(c.size(), 13u);
  // Shared edges: each segment starts on the one before's right corners.
  for (int k = 1; k < 13; ++k) {
    // Indexes 0 and 1 are the top left corner and 2 and 3 the top right; 6 and 7 are the bottom
    // left and 4 and 5 the bottom right. Equal pairs mean there is no gap between neighbours.
    EXPECT_NEAR(c[k].corners[0], c[k - 1].corners[2], 1e-6) << k;
    EXPECT_NEAR(c[k].corners[1], c[k - 1].corners[3], 1e-6) << k;
    EXPECT_NEAR(c[k].corners[6], c[k - 1].corners[4], 1e-6) << k;
    EXPECT_NEAR(c[k].corners[7], c[k - 1].corners[5], 1e-6) << k;
  }
  // The ends on the pegs, 10 px above and below their centres.
  EXPECT_NEAR(c[0].corners[0], left->x, 0.05);
  EXPECT_NEAR(c[0].corners[1], left->y - 10, 0.05);
  EXPECT_NEAR(c[0].corners[7], left->y + 10, 0.05);
  EXPECT_NEAR(c[12].corners[2], right->x, 0.05);
  EXPECT_NEAR(c[12].corners[3], right->y - 10, 0.05);
  EXPECT_NEAR(c[12].corners[5], right->y + 10, 0.05);
  kn = knots();
  // The last knot sits on the right peg instead of a segment's edge and has a larger scale than
  // the others.
  EXPECT_NEAR(kn[12].xscale, 0.711, 1e-3);
  EXPECT_NEAR(kn[12].x, right->x, 0.05);
  EXPECT_NEAR(kn[5].xscale, 0.5665, 1e-3);
  EXPECT_DOUBLE_EQ(c[3].alpha, 1);
}

TEST_F(TapeTest, BreaksByHeightOnlyPastItsLimit) {
  build();
  // Below the tape, nothing pulling: it hangs for good.
  for (int f = 0; f < 600; ++f) {
    // Held in place every frame, so that 600 frames pass without either cause of a break: the
    // character stays below and nothing pulls.
    holdPlayer(tapeY + 400);
    frame();
  }
  EXPECT_EQ(allGone(), 0);
  for (auto* s : segs) EXPECT_NE(s->ropeJoint1, -1);
  EXPECT_EQ(phys().jointCount(), 14);

  // The limit is strict: at exactly 150 px above the tape it holds, and half a pixel more breaks
  // it.
  holdPlayer(tapeY - 150);
  frame();
  EXPECT_EQ(phys().jointCount(), 14) << "150 px above is not yet enough";
  holdPlayer(tapeY - 150.5);
  frame();
  EXPECT_EQ(phys().jointCount(), 0) << "every link in the same frame";
  for (auto* s : segs) EXPECT_EQ(s->ropeJoint1, -1);
  EXPECT_EQ(allGone(), 0) << "the members read it the frame after";
  frame();
  EXPECT_EQ(allGone(), 15);
}

TEST_F(TapeTest, APulledLinkBreaksTheWholeTape) {
  struct Case {
    double force;  // newtons on the seventh segment every frame
    bool breaks;
  };
  for (const Case k : {Case{300, false}, Case{5000, true}}) {
    build();
    int f = 0;
    // Stops at the first frame in which any member is marked, so the check for all or none below
    // sees the moment of the break and not a later state.
    for (; f < 60 && allGone() == 0; ++f) {
      phys().applyForceAtCentre(segs[6]->id, 0, k.force);
      holdPlayer(tapeY + 1000);
      frame();
    }
    EXPECT_EQ(allGone() == 15, k.breaks) << k.force;
    EXPECT_EQ(allGone() % 15, 0) << "all or none";
    // build expects exactly 13 segments and 2 pegs, so what the first case left hanging has to go
    // before the second.
    clearTape();
  }
}

TEST_F(TapeTest, FadesAfterTheBreakWithTheTriggeringSegmentWaiting) {
  build();
  frames(2);
  holdPlayer(tapeY - 400);
  frame();  // every link breaks
  frame();  // the first segment finds none left and sets the tape off
  auto* trigger = segs[0];
  EXPECT_EQ(trigger->alarm[2], obj_objective_ribbon::kBreakWait);
  EXPECT_DOUBLE_EQ(trigger->image_alpha, 1);
  // One fade step is 0.025. The 0.975 left takes 39 more frames, which is the figure expected for
  // segments 2 and 13 below.
  EXPECT_DOUBLE_EQ(segs[1]->image_alpha, 0.975) << "the others fade at once";
  for (int k = 1; k < 13; ++k) EXPECT_EQ(segs[k]->alarm[2], -1);
  EXPECT_EQ(right->alarm[1], obj_objective_peg::kCelebrationFrames);
  EXPECT_EQ(left->alarm[1], -1) << "made before the segments, the left peg sees it next frame";

  // Frames after this one until each member has gone.
  struct Track {
    const char* name;
    int id;
    int expected;
    int seen = -1;
  };
  // The right peg lasts the 140 frames of its celebration and the left one starts a frame later,
  // hence 141. The first segment waits 120 frames before its own fade, 159 in all, which fits in
  // the 200 frames run below.
  Track tracks[] = {{"segment 2", segs[1]->id, 39},
                    {"segment 13", segs[12]->id, 39},
                    {"right peg", right->id, 140},
                    {"left peg", left->id, 141},
                    {"first segment", trigger->id, 120 + 39}};
  for (int f = 1; f <= 200; ++f) {
    frame();
    // Ids are tracked rather than pointers, and seen keeps the first frame in which each member
    // was missing.
    for (Track& t : tracks)
      if (t.seen == -1 && !rt().exists(t.id)) t.seen = f;
  }
  for (const Track& t : tracks) EXPECT_EQ(t.seen, t.expected) << t.name;
  EXPECT_EQ(rt().count<obj_objective_tape_member>(), 0);
  EXPECT_EQ(gfx().particles().systems().size(), baseSystems) << "the pegs took their particles";
}

TEST_F(TapeTest, PegsCelebrateFromBothEdgesAndOnlyTheLeftCaptionsOnlyTheRightSounds) {
  build();
  frames(2);
  EXPECT_EQ(gfx().particles().systems().size(), baseSystems + 2) << "one system per peg, one frame after creation";
  holdPlayer(tapeY - 400);
  // The first of these frames breaks the links, the second sets the tape off; the left peg,
  // updated before the segments, needs the third.
  frames(2);
  frame();  // the pegs' first frame after the break
  EXPECT_EQ(plays("snd_new_highscore"), 1);
  for (auto* p : pegs) {
    const auto* sys = gfx().particles().system(p->partSystem);
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys->particles.size(), 30u);
    EXPECT_EQ(sys->depth, -4);
    for (const auto& q : sys->particles) {
      // The two ranges mirror each other about the vertical: 180 - 130 = 50 and 180 - 160 = 20, so
      // both pegs throw up and inward.
      if (p == right) {
        EXPECT_GE(q.dir, 130);
        EXPECT_LE(q.dir, 160);
        EXPECT_LT(q.x, W() + 10) << "toward the middle";
        EXPECT_GT(q.x, W() - 150);
      } else {
        EXPECT_GE(q.dir, 20);
        EXPECT_LE(q.dir, 50);
        EXPECT_GT(q.x, -10);
        EXPECT_LT(q.x, 150);
      }
    }
  }
  auto t = captions();
  ASSERT_EQ(t.size(), 1u) << "the left peg's caption only";
  EXPECT_EQ(t[0].text, "NEW HIGHSCORE!");
  EXPECT_EQ(t[0].colour, 0x00FFFFu);
  EXPECT_EQ(t[0].font, global.outlineFont);
  EXPECT_EQ(t[0].halign, plat::gfx::HAlign::Center);
  EXPECT_DOUBLE_EQ(t[0].x, W() / 2);
  EXPECT_DOUBLE_EQ(t[0].y, left->y - 200);
  EXPECT_DOUBLE_EQ(t[0].alpha, 1);
  EXPECT_GT(t[0].xscale, t[0].yscale) << "the pulse widens it first";

  frames(69);
  t = captions();
  ASSERT_EQ(t.size(), 1u);
  // The caption fades evenly over 140 frames: after 69 of them 71 are left, an alpha of about
  // 0.51.
  EXPECT_NEAR(t[0].alpha, 71 / 140.0, 1e-9);
  EXPECT_EQ(plays("snd_new_highscore"), 1) << "once";
}

TEST_F(TapeTest, CaptionFitsTheRoomLessFortyPixels) {
  for (const std::string& text : {std::string("New Highscore!"), std::string(60, 'W') + "!"}) {
    build(text);
    frames(2);
    holdPlayer(tapeY - 400);
    double widest = 0;
    // The squash pulse lasts 32 steps, so 40 frames cover its widest moment, where the limit
    // matters most.
    for (int f = 0; f < 40; ++f) {
      frame();
      for (const auto& c : captions()) {
        const double w = gfx().stringWidth(c.text, global.outlineFont) * c.xscale;
        widest = std::max(widest, w);
        EXPECT_LE(w, W() - 40 + 1e-6) << text;
      }
    }
    // Guards against an empty check: if no caption were drawn, the loop would compare nothing and
    // widest would stay 0.
    EXPECT_GT(widest, 100) << text;
    // Longer than the 159 frames the slowest member needs, so the next build starts with no tape
    // in the room.
    frames(200);
    EXPECT_EQ(rt().count<obj_objective_tape_member>(), 0);
  }
  // The long caption was narrowed to the room's width less 15 px before any pulse.
  build(std::string(60, 'W') + "!");
  frame();
  // The scale is the allowed width divided by the text's own. In a room 1080 px wide, a caption of
  // 3000 px would get 1065 / 3000 = 0.355.
  EXPECT_NEAR(left->scaleSetter * gfx().stringWidth(std::string(60, 'W') + "!", global.outlineFont), W() - 15, 1e-6);
  clearTape();
  build("Ok");
  frame();
  EXPECT_EQ(pegs[0]->scaleSetter, 1) << "a short caption is never enlarged";
}

TEST_F(TapeTest, SquashPulseWobblesTwiceOnOppositeAxes) {
  SquishState s;
  scr_squish_animation_init(s, 0.2);
  scr_squish_animation_step(s);
  EXPECT_EQ(s.colAnimX, 0) << "idle until started";
  s.colAnim = 1;
  int steps = 0, signChanges = 0;
  double lastX = 0;
  while (s.colAnim == 1 && steps < 100) {
    scr_squish_animation_step(s);
    ++steps;
    EXPECT_NEAR(s.colAnimY, -s.colAnimX, 1e-12);
    // Values near zero are skipped and lastX keeps the last clear one, so a crossing that lands on
    // zero is counted once and not missed.
    if (s.colAnim == 1 && lastX != 0 && (s.colAnimX > 0) != (lastX > 0) && std::abs(s.colAnimX) > 1e-9) ++signChanges;
    if (std::abs(s.colAnimX) > 1e-9) lastX = s.colAnimX;
    if (steps == 1) {
      // The first step shrinks the size by a tenth, from 0.2 to 0.18, and moves the angle on by a
      // sixteenth of a turn: 0.383 * 0.18 is about 0.069.
      EXPECT_NEAR(s.colSize, 0.18, 1e-12);
      EXPECT_NEAR(s.colAnimX, std::sin(std::numbers::pi / 8) * 0.18, 1e-12);
    }
  }
  // 32 steps of pi / 8 make 4 pi, two full sine waves; the sign changes inside them fall at pi, 2
  // pi and 3 pi.
  EXPECT_EQ(steps, 32);
  EXPECT_EQ(signChanges, 3) << "two wobbles";
  EXPECT_EQ(s.colAnimSin, 0);
  // The starting size is restored, so a second pulse would begin as strong as the first.
  EXPECT_EQ(s.colSize, 0.2);
}

TEST_F(TapeTest, MembersThatGoEarlyAreLeftAlone) {
  build();
  frames(2);
  // A segment in the middle goes: its links go with its body.
  auto* lost = segs[5];
  // Saved now because the field itself turns to -1 once the segment notices that its joint has
  // gone.
  const int nextLink = segs[6]->ropeJoint1;
  rt().destroy(lost);
  // The lost segment's own flag is subtracted, which leaves the other 14 members: 12 segments and
  // 2 pegs.
  EXPECT_EQ(allGone() - lost->gone, 14) << "its destroy handler breaks the tape";
  holdPlayer(tapeY + 1000);
  frame();
  EXPECT_FALSE(phys().jointExists(nextLink));
  EXPECT_EQ(segs[6]->ropeJoint1, -1) << "a joint gone with its partner reads as broken";
  // The next segment no longer draws toward the one that went.
  bool drewOwnLeft = false;
  // With its link gone, the segment's left edge must lie at its own box, 64 px left of its centre,
  // and no longer on a neighbour's corners.
  for (const auto& c : corners())
    if (std::abs(c.corners[0] - (segs[6]->x - 64)) < 0.5) drewOwnLeft = true;
  EXPECT_TRUE(drewOwnLeft);
  frames(200);
  EXPECT_EQ(rt().count<obj_objective_tape_member>(), 0);
  EXPECT_EQ(phys().jointCount(), 0);
}

TEST_F(TapeTest, TapeWithoutACharacterHangsAndARoomEndFreesThePegsParticles) {
  build();
  frames(2);
  rt().destroy(me);
  // With no character there is no height to compare, and the tape must neither break nor fail over
  // the missing one.
  for (int f = 0; f < 300; ++f) frame();
  EXPECT_EQ(allGone(), 0);
  EXPECT_EQ(rt().count<obj_objective_tape_member>(), 15);
  EXPECT_EQ(gfx().particles().systems().size(), 2u) << "the pegs' own";
  rt().roomRestart();
  // The restart is followed by a frame before the check, so that it has taken effect.
  frame();
  EXPECT_TRUE(gfx().particles().systems().empty());
}

using TapeShot = GlWorld<TapeTest>;

TEST_F(TapeShot, RealRendererDrawsAHangingTapeWithPickupsBobbing) {
  const double top = groundEdge() - 1920 + 300;
  setView(top);
  rt().create<Backdrop>(0, 0, 1000000);
  for (double bx : {160.0, 920.0}) {
    auto* b = block(bx, groundEdge() - 125);
    b->stickyMode = 1;
  }
  build();
  // One pickup hangs below the tape and two above it, spread across the shaft so that none covers
  // the points sampled on the band.
  const std::pair<double, double> spots[] = {{270, tapeY - 380}, {780, tapeY - 200}, {430, tapeY + 420}};
  for (const auto& [px, py] : spots) rt().create<obj_diamond_shuriken>(px, py, -2);
  frames(40);
  ASSERT_EQ(rt().count<obj_diamond_shuriken>(), 3) << "waiting below the climber's height";
  ASSERT_EQ(allGone(), 0);

  plat::gfx::Image img;
  ASSERT_TRUE(gl().readScreen(img));
  auto px = [&](double rx, double ry) {
    // Room and screen share x, while y is taken relative to the top of the view: a room point at
    // top + 60 is read from row 60.
    const auto p = img.get(static_cast<int>(rx), static_cast<int>(ry - top));
    return p.r + p.g + p.b;
  };
  const auto sky = px(60, top + 60);
  EXPECT_NE(px(540, tapeY), sky) << "the band crosses the shaft";
  EXPECT_NE(px(W() - 20, tapeY), sky) << "out to the right edge";
  for (const auto* s : rt().all<obj_diamond_shuriken>()) EXPECT_NE(px(s->x, s->y), sky);
  ASSERT_TRUE(gl().saveScreenshot(picturePath("tape-and-pickups.png")));
}

}  // namespace
