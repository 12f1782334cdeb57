/*
 * Checks the per-frame input state by feeding it events and reading back what one frame would see.
 * Events go in between frames, beginFrame() turns them into held, pressed and released answers,
 * and the next beginFrame() ends those edges, so the order of events, beginFrame() and reads is
 * what each case is about. The later tests drive the same state from a text script, from SDL
 * events and from a runtime hook. Keys, wheel and capture are read through the same object, so a
 * fresh one is built per test.
 */
#include "platform/input/input.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/input/sdl_input.h"
#include "platform/platform.h"

using plat::input::Input;
using plat::input::Key;
using plat::input::ScriptedInput;
using plat::input::SdlInput;

namespace {

// Bundles the three answers for one touch so a single EXPECT_EQ checks them together; a stray
// extra edge then fails the test just as a missing one does.
struct Seen {
  bool held, pressed, released;
  bool operator==(const Seen&) const = default;
};
Seen seen(const Input& in, int t) { return {in.held(t), in.pressed(t), in.released(t)}; }
// Has to sit in the same namespace as Seen, because gtest finds it by argument-dependent lookup;
// without it a failure would print raw bytes.
std::ostream& operator<<(std::ostream& o, const Seen& s) {
  return o << "{held " << s.held << ", pressed " << s.pressed << ", released " << s.released
           << "}";
}

// A tap shorter than a frame must not be lost. Both edges show at once while held is already
// false, and the position is that of the release (110, 210), not of the press (100, 200).
TEST(Input, PressAndReleaseInOneFrameAreBothSeenAndNothingStaysHeld) {
  Input in;
  in.press(0, 100, 200);
  in.release(0, 110, 210);
  in.beginFrame();
  EXPECT_EQ(seen(in, 0), (Seen{false, true, true}));
  EXPECT_EQ(in.guiX(0), 110);
  EXPECT_EQ(in.guiY(0), 210);
  in.beginFrame();
  EXPECT_EQ(seen(in, 0), (Seen{false, false, false}));

  // The same for keys.
  in.keyDown(Key::Backspace);
  in.keyUp(Key::Backspace);
  in.beginFrame();
  EXPECT_TRUE(in.keyPressed(Key::Backspace));
  EXPECT_TRUE(in.keyReleased(Key::Backspace));
  EXPECT_FALSE(in.keyHeld(Key::Backspace));
}

// Capture masks the answers and does not consume them: clearing it within the same frame brings
// back the held state and the press edge. rawKeyPressed() looks past the mask.
TEST(Input, CapturedReadsIdleWhileTheStateGoesOnUnderneath) {
  Input in;
  in.press(0, 10, 20);
  in.keyDown(Key::Backspace);
  in.scrollUp();
  in.beginFrame();
  in.setCaptured(true);
  EXPECT_EQ(seen(in, 0), (Seen{false, false, false}));
  EXPECT_FALSE(in.keyPressed(Key::Backspace));
  EXPECT_FALSE(in.keyHeld(Key::Backspace));
  EXPECT_FALSE(in.wheelUp());
  EXPECT_TRUE(in.rawKeyPressed(Key::Backspace));
  in.setCaptured(false);
  EXPECT_EQ(seen(in, 0), (Seen{true, true, false}));
  // Released while captured: afterwards the touch is simply up.
  in.release(0, 10, 20);
  // The release edge belongs to this frame. The next beginFrame(), run under capture, ends it, so
  // lifting the capture shows neither held nor released.
  in.beginFrame();
  in.setCaptured(true);
  in.beginFrame();
  in.setCaptured(false);
  EXPECT_EQ(seen(in, 0), (Seen{false, false, false}));
}

TEST(Input, HeldAcrossFramesUntilReleased) {
  Input in;
  in.press(0, 1, 2);
  in.keyDown(Key::Space);
  in.beginFrame();
  EXPECT_EQ(seen(in, 0), (Seen{true, true, false}));
  EXPECT_TRUE(in.keyPressed(Key::Space));
  // Quiet frames keep held true, but the pressed edge must last for one frame only.
  for (int f = 0; f < 3; ++f) {
    in.beginFrame();
    EXPECT_EQ(seen(in, 0), (Seen{true, false, false}));
    EXPECT_TRUE(in.keyHeld(Key::Space));
    EXPECT_FALSE(in.keyPressed(Key::Space));
  }
  // A move changes the position without making an edge, so a drag still reads as plain held.
  in.move(0, 50, 60);
  in.beginFrame();
  EXPECT_EQ(seen(in, 0), (Seen{true, false, false}));
  EXPECT_EQ(in.guiX(0), 50);
  in.release(0, 70, 80);
  in.keyUp(Key::Space);
  in.beginFrame();
  EXPECT_EQ(seen(in, 0), (Seen{false, false, true}));
  EXPECT_TRUE(in.keyReleased(Key::Space));
  EXPECT_FALSE(in.keyHeld(Key::Space));
  // A release then a new press within one frame: both edges, and down afterwards.
  in.press(0, 1, 1);
  in.beginFrame();
  // The touch is already down from the frame before, so all three answers are true. Held follows
  // the last event, which is why the opposite order in the first test ends with held false.
  in.release(0, 1, 1);
  in.press(0, 2, 2);
  in.beginFrame();
  EXPECT_EQ(seen(in, 0), (Seen{true, true, true}));
}

TEST(Input, TwoTouchesAreIndependent) {
  Input in;
  in.press(0, 100, 100);
  in.press(1, 900, 1500);
  in.beginFrame();
  EXPECT_EQ(seen(in, 0), (Seen{true, true, false}));
  EXPECT_EQ(seen(in, 1), (Seen{true, true, false}));
  EXPECT_EQ(in.guiX(1), 900);
  // Lifting touch 1 must leave both the state and the position of touch 0 alone.
  in.release(1, 905, 1505);
  in.beginFrame();
  EXPECT_EQ(seen(in, 0), (Seen{true, false, false}));
  EXPECT_EQ(seen(in, 1), (Seen{false, false, true}));
  EXPECT_EQ(in.guiX(0), 100);
  // Touch indices beyond the two are ignored, not out-of-bounds.
  in.press(2, 1, 1);
  // The index is checked at both ends, and reading a position at a bad index gives 0.
  in.press(-1, 1, 1);
  in.beginFrame();
  EXPECT_EQ(seen(in, 2), (Seen{false, false, false}));
  EXPECT_EQ(in.guiX(-1), 0);
}

TEST(Input, RoomPositionFollowsTheView) {
  Input in;
  // Window and GUI have the same size here, so window mapping changes nothing and only the view
  // can shift the room position.
  in.setScreenMapping(1080, 1920, 1080, 1920);
  in.press(0, 540, 960);
  in.beginFrame();
  EXPECT_DOUBLE_EQ(in.roomX(0), 540);
  EXPECT_DOUBLE_EQ(in.roomY(0), 960);
  // A view zoomed to half size and scrolled up the room.
  in.setView(100, 200000, 540, 960);
  // Room position is the view origin plus the GUI position scaled by view size over GUI size: 540
  // * 540 / 1080 = 270 across and 960 * 960 / 1920 = 480 down. No beginFrame() runs after
  // setView(), so the result must come from the view as it is when read.
  EXPECT_DOUBLE_EQ(in.roomX(0), 100 + 270);
  EXPECT_DOUBLE_EQ(in.roomY(0), 200000 + 480);
  EXPECT_DOUBLE_EQ(in.guiX(0), 540);  // the screen position does not move with the camera
  in.setView(0, 150000, 1080, 1920);
  EXPECT_DOUBLE_EQ(in.roomY(0), 150960);
}

// The picture is scaled by the smaller of the two window-to-GUI ratios and centred. For 1000x1000
// that is 1000 / 1920, giving a width of 562.5 and bars of (1000 - 562.5) / 2 = 218.75, so the
// right edge is at 781.25. For 540x2000 the scale is 0.5, the height 960 and the bars 520, so the
// bottom edge is at 1480.
TEST(Input, WindowPointsMapThroughTheLetterbox) {
  Input in;
  struct Case {
    double winW, winH, wx, wy, gx, gy;
  };
  // A wide window: bars left and right. A tall one: bars above and below. An exact fit.
  for (const Case c : {Case{1000, 1000, 500, 500, 540, 960}, Case{1000, 1000, 218.75, 0, 0, 0},
                       Case{1000, 1000, 781.25, 1000, 1080, 1920},
                       Case{540, 2000, 0, 520, 0, 0}, Case{540, 2000, 540, 1480, 1080, 1920},
                       Case{540, 960, 270, 480, 540, 960}}) {
    in.setScreenMapping(c.winW, c.winH, 1080, 1920);
    // Ratios such as 1000 / 1920 have no exact binary form, hence the tolerance.
    EXPECT_NEAR(in.windowToGuiX(c.wx), c.gx, 1e-9) << c.winW << "x" << c.winH;
    EXPECT_NEAR(in.windowToGuiY(c.wy), c.gy, 1e-9) << c.winW << "x" << c.winH;
  }
}

TEST(Input, ReleaseAllLiftsWhatIsDown) {
  Input in;
  in.press(1, 10, 20);
  in.keyDown(Key::A);
  in.beginFrame();
  in.move(1, 30, 40);
  // Lifts the touch where the move just left it, so x reads 30 and not 10. Touch 0 was never down
  // and must get no release edge.
  in.releaseAll();
  in.beginFrame();
  EXPECT_EQ(seen(in, 1), (Seen{false, false, true}));
  EXPECT_EQ(in.guiX(1), 30);
  EXPECT_TRUE(in.keyReleased(Key::A));
  EXPECT_EQ(seen(in, 0), (Seen{false, false, false}));
}

// The leading number is the frame, and the first beginFrame() plays frame 0. Lines need not be in
// frame order (the one for frame 1 comes last), key names ignore case, and blank lines and text
// after # are skipped.
TEST(ScriptedInput, PlaysEventsOnTheirFrames) {
  ScriptedInput in;
  ASSERT_TRUE(in.loadText(R"(# a tap on the title, then a hold with a second finger
0 down 0 540 1500   # Play
0 up   0 540 1500

2 key backspace down
3 key BACKSPACE up
2 down 1 100 100
4 move 1 120 130
5 up 1 120 130
3 wheel up
1 key 7 down
)")) << in.error();
  std::vector<std::string> log;
  for (int f = 0; f < 7; ++f) {
    in.beginFrame();
    std::string s;
    if (in.pressed(0)) s += "p0 ";
    if (in.released(0)) s += "r0 ";
    if (in.held(0)) s += "h0 ";
    if (in.pressed(1)) s += "p1 ";
    if (in.released(1)) s += "r1 ";
    if (in.held(1)) s += "h1(" + std::to_string(int(in.guiX(1))) + ") ";
    if (in.keyPressed(Key::Backspace)) s += "kb ";
    if (in.keyReleased(Key::Backspace)) s += "kb-up ";
    if (in.keyPressed(plat::input::digitKey(7))) s += "k7 ";
    if (in.wheelUp()) s += "wheel ";
    log.push_back(s);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"p0 r0 ", "k7 ", "p1 h1(100) kb ", "h1(100) kb-up wheel ",
                                           "h1(120) ", "r1 ", ""}));
  // Key 7 is never released in the script, so finished() depends on events left to play and not on
  // what is still held.
  EXPECT_TRUE(in.finished());
  EXPECT_EQ(in.framesPlayed(), 7);
}

TEST(ScriptedInput, MalformedScriptIsRefusedAndTheOldOneKept) {
  ScriptedInput in;
  ASSERT_TRUE(in.loadText("1 down 0 10 10\n"));
  for (const char* bad : {"x down 0 1 2", "-1 down 0 1 2", "0 down 2 1 1", "0 down 0 1",
                          "0 down 0 1 2 3", "0 down 0 a 2", "0 down 0 nan 2", "0 key f1 down",
                          "0 key a sideways", "0 wheel left", "0 jump", "0",
                          "0 up 01 1 1"}) {
    EXPECT_FALSE(in.loadText(std::string("# ok\n") + bad)) << bad;
    EXPECT_NE(in.error().find("line 2"), std::string::npos) << in.error();
  }
  // Two frames reach frame 1 of the first script. The press there proves that the refused loads
  // neither replaced it nor moved its position.
  in.beginFrame();
  in.beginFrame();
  EXPECT_TRUE(in.pressed(0));
  EXPECT_FALSE(in.loadFile("/nonexistent/script.txt"));

  // A token is quoted short and escaped, whatever its size or bytes.
  for (const std::string& bad : {"0 key " + std::string(5u << 20, 'q') + " down",
                                 std::string("0 key \x1b[2J\x1b]0;title\x07 down"),
                                 std::string(1u << 20, '9') + "x down 0 1 1"}) {
    EXPECT_FALSE(in.loadText(bad));
    EXPECT_LT(in.error().size(), 120u);
    // The loop variable is unsigned because bytes from 0x80 up would be negative as a signed char
    // and fail the comparison.
    for (unsigned char c : in.error()) EXPECT_GE(c, 0x20) << in.error();
  }
  // A folder is not an empty script.
  EXPECT_FALSE(in.loadFile(std::filesystem::temp_directory_path().string()));
  // On Linux a folder can be opened as a stream and then yields no text, so the refusal has to
  // come from the file type and not from a failed open.
  EXPECT_NE(in.error().find("not a regular file"), std::string::npos) << in.error();
}

// Coordinates are window pixels. The zeroed event keeps unset fields defined, and which = 0 stands
// for a real mouse, as opposed to SDL_TOUCH_MOUSEID.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.which = which;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// Finger coordinates are fractions of the window from 0 to 1, unlike the pixels of a mouse event.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

TEST(SdlInput, MouseIsTouchZeroAndFingersTakeFreeSlots) {
  SdlInput in;
  // The window is half the GUI size, so pixel 270 maps to 540. A finger at 0.25 is 0.25 * 540 =
  // 135 pixels and maps to 270.
  in.setScreenMapping(540, 960, 1080, 1920);
  in.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 270, 480));
  in.handleEvent(mouseButton(SDL_MOUSEBUTTONUP, 270, 480));
  // Mouse events that SDL synthesises from touches are not a second touch.
  in.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID));
  in.beginFrame();
  // Had the synthesised press counted, touch 0 would still be held here.
  EXPECT_EQ(seen(in, 0), (Seen{false, true, true}));
  EXPECT_DOUBLE_EQ(in.guiX(0), 540);
  EXPECT_DOUBLE_EQ(in.guiY(0), 960);

  in.handleEvent(finger(SDL_FINGERDOWN, 77, 0.25f, 0.5f));
  in.handleEvent(finger(SDL_FINGERDOWN, 88, 0.75f, 0.5f));
  in.handleEvent(finger(SDL_FINGERDOWN, 99, 0.5f, 0.5f));  // a third finger is dropped
  in.beginFrame();
  EXPECT_EQ(seen(in, 0), (Seen{true, true, false}));
  EXPECT_EQ(seen(in, 1), (Seen{true, true, false}));
  EXPECT_DOUBLE_EQ(in.guiX(0), 270);
  EXPECT_DOUBLE_EQ(in.guiX(1), 810);
  // The slot is freed as soon as the finger lifts, not at the next beginFrame(), so the new finger
  // gets it in the same frame and touch 0 shows both edges while held.
  in.handleEvent(finger(SDL_FINGERUP, 77, 0.25f, 0.5f));
  in.handleEvent(finger(SDL_FINGERDOWN, 55, 0.5f, 0.25f));  // takes the freed slot 0
  in.beginFrame();
  EXPECT_EQ(seen(in, 0), (Seen{true, true, true}));
  EXPECT_DOUBLE_EQ(in.guiY(0), 480);
  EXPECT_EQ(seen(in, 1), (Seen{true, false, false}));

  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  // The Android back button arrives as this key code and is read as Backspace.
  key.key.keysym.sym = SDLK_AC_BACK;
  in.handleEvent(key);
  key.key.keysym.sym = SDLK_q;
  in.handleEvent(key);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -1;
  in.handleEvent(wheel);
  in.beginFrame();
  EXPECT_TRUE(in.keyPressed(Key::Backspace));
  EXPECT_TRUE(in.keyPressed(Key::Q));
  EXPECT_TRUE(in.wheelDown());
  EXPECT_FALSE(in.wheelUp());
}

}  // namespace

namespace {

// Counts its own updates from 0, so the recorded numbers line up with the script's frame numbers.
// The null check covers updates run with no input installed.
struct Reader : plat::Instance {
  std::vector<int> pressedFrames;
  int frame = 0;
  void onUpdate() override {
    if (plat::sys().input && plat::sys().input->pressed(0)) pressedFrames.push_back(frame);
    ++frame;
  }
};

// Input plugs into the frame as a hook, so handlers see a frame's events during that frame.
TEST(ScriptedInput, LatchesAtTheStartOfEachRuntimeFrame) {
  plat::Runtime rt;
  ScriptedInput in;
  ASSERT_TRUE(in.loadText("0 down 0 1 1\n0 up 0 1 1\n3 down 0 1 1\n"));
  plat::Platform p;
  p.input = &in;
  plat::install(p);
  rt.addHooks(&in);
  auto* r = rt.create<Reader>(0, 0);
  for (int f = 0; f < 5; ++f) rt.frame();
  // The down and up on frame 0 still count as one press, and the press on frame 3 is held on frame
  // 4 without being recorded again.
  EXPECT_EQ(r->pressedFrames, (std::vector<int>{0, 3}));
  // The installed platform points at the local input object, so it is replaced before that object
  // goes out of scope.
  plat::install(plat::Platform{});
}

}  // namespace

namespace {

TEST(InputKeys, LastKeyStaysUntilClearedAndFollowsTheLatestPress) {
  Input in;
  EXPECT_FALSE(in.lastKey());
  in.keyDown(Key::X);
  in.keyDown(Key::Q);  // two presses in one frame: the later one is the last key
  in.beginFrame();
  ASSERT_TRUE(in.lastKey());
  EXPECT_EQ(*in.lastKey(), Key::Q);
  in.keyUp(Key::X);
  in.keyUp(Key::Q);
  in.beginFrame();
  in.beginFrame();
  ASSERT_TRUE(in.lastKey());  // a release and quiet frames leave it
  EXPECT_EQ(*in.lastKey(), Key::Q);
  in.clearLastKey();
  EXPECT_FALSE(in.lastKey());
  // A new frame must not bring the cleared key back; only another press sets it.
  in.beginFrame();
  EXPECT_FALSE(in.lastKey());
  in.keyDown(Key::Enter);
  in.beginFrame();
  EXPECT_EQ(in.lastKey(), Key::Enter);
}

// Up and down are counted apart and do not cancel out: three up and one down read as 3 and 1, not
// as a net 2.
TEST(InputKeys, WheelCountsEveryNotchOfTheFrame) {
  Input in;
  in.scrollUp();
  in.scrollUp();
  in.scrollUp();
  in.scrollDown();
  in.beginFrame();
  EXPECT_EQ(in.wheelUpSteps(), 3);
  EXPECT_EQ(in.wheelDownSteps(), 1);
  EXPECT_TRUE(in.wheelUp());
  EXPECT_TRUE(in.wheelDown());
  in.beginFrame();
  EXPECT_EQ(in.wheelUpSteps(), 0);
  EXPECT_FALSE(in.wheelUp());
}

// A filter that returns true swallows the press whole: no edge, no held state and no change to the
// last key.
TEST(InputKeys, AFilterTakesKeysBeforeTheGameSeesThem) {
  Input in;
  in.setKeyFilter([](Key k) { return k == Key::Num5; });
  in.keyDown(Key::Num5);
  in.keyDown(Key::Num6);
  in.beginFrame();
  EXPECT_FALSE(in.keyPressed(Key::Num5));
  EXPECT_TRUE(in.keyPressed(Key::Num6));
  EXPECT_EQ(in.lastKey(), Key::Num6);
  in.keyUp(Key::Num5);  // its release finds nothing held
  in.beginFrame();
  EXPECT_FALSE(in.keyReleased(Key::Num5));
}

TEST(InputKeys, EnterAndEscapeHaveNamesInScriptsAndFromSdl) {
  EXPECT_EQ(plat::input::keyFromName("ENTER"), Key::Enter);
  EXPECT_EQ(plat::input::keyFromName("escape"), Key::Escape);
  EXPECT_EQ(plat::input::keyName(Key::Enter), "enter");
  EXPECT_EQ(plat::input::keyName(Key::Escape), "escape");
  EXPECT_EQ(plat::input::keyName(Key::Num9), "9");
  ScriptedInput s;
  ASSERT_TRUE(s.loadText("0 key enter down\n1 key escape down\n"));
  s.beginFrame();
  EXPECT_TRUE(s.keyPressed(Key::Enter));
  s.beginFrame();
  EXPECT_TRUE(s.keyPressed(Key::Escape));

  SdlInput sdl;
  // Return and keypad Enter land on the same Key::Enter, so each round also sends the key up,
  // leaving it free for the next press.
  for (auto [code, key] : {std::pair{SDLK_RETURN, Key::Enter}, std::pair{SDLK_KP_ENTER, Key::Enter},
                           std::pair{SDLK_ESCAPE, Key::Escape}}) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = code;
    sdl.handleEvent(e);
    sdl.beginFrame();
    EXPECT_TRUE(sdl.keyPressed(key)) << code;
    e.type = SDL_KEYUP;
    sdl.handleEvent(e);
    sdl.beginFrame();
  }
}

}  // namespace
