// The debug keys: each key's effect in debug mode, with and without a player's character where
// it acts on one; nothing at all without debug mode; key W's window-size dialogs.
#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include "controller/debug_keys.h"
#include "controller/kinds_used.h"
#include "controller/lessons.h"
#include "fixture.h"
#include "platform/device/device.h"
#include "platform/platform.h"
#include "world/blocks.h"
#include "platform/services/number_dialog.h"
#include "profile/achievements.h"
#include "world/character.h"
#include "world/diamond_shuriken.h"
#include "world/objective_belt.h"
#include "world/objective_tape.h"

namespace {

using plat::input::Key;

// Room coordinates, so it compares directly with the x and y of an instance.
struct Pointer {
  double x = 0, y = 0;
};

// A tutorial guide that stays (the stand-in of the guide would hand the run on and go).
void makeGuide(Game& g, double x, double y) {
  // Alarm 0 is switched off at creation, so the guide is still in the room when the key under test
  // is pressed.
  g.rt().create<obj_character_tutorial>(x, y, 0)->alarm[0] = -1;
}

// A started game in debug mode (or not), the pointer resting at the screen's centre.
class DebugKeysTest : public GameTest {
 protected:
  // Can be called many times in one test: each call replaces the running game with one on a new,
  // empty directory, so no profile value or movement file carries over from the case before.
  Game& started(bool debug) {
    dirs_.push_back(std::make_unique<TempDir>());
    // The old game goes before the new one is built. Assigning alone would construct the second
    // while the first still existed, and both would use the same global state.
    game_.reset();
    game_ = std::make_unique<Game>(dirs_.back()->path, GameOptions{.debug = debug});
    Game& g = *game_;
    // The stream belongs to the fixture and outlives each game, so text printed by an earlier case
    // has to be cleared or a search could find it.
    out.str("");
    g.rt().printStream = &out;
    g.start();
    g.ctrl().loadingScreen = 0;
    g.ctrl().alarm[10] = -1;
    g.engine->input().move(0, 540, 700);
    g.step(2);
    return g;
  }
  // A press and release of the key; the pointer's room position in the frame it acted.
  Pointer press(Game& g, Key k) {
    // No step follows the release, so a caller reads the state straight after the single frame
    // that saw the key down.
    plat::input::Input& in = g.engine->input();
    in.keyDown(k);
    g.step();
    const Pointer p{in.roomX(0), in.roomY(0)};
    in.keyUp(k);
    return p;
  }
  std::ostringstream out;
  std::vector<std::unique_ptr<TempDir>> dirs_;
};

// The default should differ from the expected result: with -1 for the level, a missing entry
// cannot pass for level 1.
double profileValue(const std::string& key, double def) { return scr_ds_check_file(ds::kGameFile, key, def); }

// Twelve significant digits keep large values whole. At the stream's usual six, 9999999 would come
// out as 1e+07 and not match the expected text.
std::string num(double v) {
  std::ostringstream s;
  s.precision(12);
  s << v;
  return s.str();
}

// As the debug output writes a number.
std::string plain(double v) {
  // The precision stays at the default six digits, so 1.7777777777777777 becomes 1.77778. Using
  // num() here would make the searches in the printed text fail.
  std::ostringstream s;
  s << v;
  return s.str();
}

// Both limits are strict. Height has the wider, adjustable one: 60 by default, 1 for the belt and
// 200 for the pickups.
bool near(const plat::Instance& i, const Pointer& p, double dy = 60) {
  return std::abs(i.x - p.x) < 1 && std::abs(i.y - p.y) < dy;
}

// One row of the table that both key tests run through. The state is reduced to a string so that
// every key can be compared in the same way.
struct KeyCase {
  Key key;
  const char* what;
  // Also selects the rows for the test without a character. Those rows must observe "none" then,
  // except key D, which has a file to report on as well.
  bool onCharacter;                                   // acts on the player's character
  // May be empty, so callers test it before calling.
  std::function<void(Game&)> prepare;                 // before the press
  // Called before and after the press, so it must only read. It gets the pointer position that
  // belongs to the moment of observation.
  std::function<std::string(Game&, const Pointer&)> observe;
  std::string acted;                                  // observed after the press in debug mode
};

std::vector<KeyCase> keyCases() {
  // Looks the character up at each call, since every case has a new game. The lambdas below copy
  // it with [=] because this local is gone by the time they run.
  auto player = [] { return scr_player_character(); };
  return {
      {Key::A, "to the guide", true,
       [](Game& g) {
         makeGuide(g, 300, 150000);
         g.ctrl().gameState = 0;  // free to fall from there
       },
       [=](Game&, const Pointer&) {
         // The character may already have fallen a little in the frame of the press, so y is
         // rounded to the nearest hundred: 150012 still reads as 150000.
         auto* ch = player();
         return ch ? num(std::round(ch->x)) + "," + num(std::round(ch->y / 100) * 100) : std::string("none");
       },
       "300,150000"},
      {Key::B, "zone goal at the pointer", false, {},
       [](Game& g, const Pointer& p) {
         // The belt must be within 1 of the pointer both ways, and its callingY must equal the
         // pointer's y, which gives the 0 in "1 0".
         for (auto* b : g.rt().all<obj_objective_belt>())
           if (near(*b, p, 1)) return num(b->function) + " " + num(b->callingY - p.y);
         return std::string("none");
       },
       "1 0"},
      {Key::D, "recorder on, old file gone", true,
       [](Game& g) { g.engine->files().appendText(kMovementFile, "old\n"); },
       [=](Game& g, const Pointer&) {
         // The recorder may already have started a new file, so the test is whether the text still
         // begins with the old line, not whether the file is gone.
         auto* ch = player();
         const auto text = g.engine->files().readText(kMovementFile);
         return (ch ? num(ch->recordMovement) : std::string("-")) +
                (text && text->rfind("old\n", 0) == 0 ? " old file" : " no old file");
       },
       "1 no old file"},
      {Key::E, "achievements +1000", false, {},
       [](Game&, const Pointer&) {
         // Adds up the progress of the whole table, with missing entries as 0. The expected 6000
         // is what six entries raised by 1000 each come to.
         double sum = 0;
         for (const auto& a : achievement_table()) sum += profileValue(ds::achievementProgressKey(a.id), 0);
         return num(sum);
       },
       "6000"},
      {Key::G, "level 1", false, [](Game&) { scr_ds_replace_file(ds::kGameFile, ds::kLevel, 6); },
       [](Game&, const Pointer&) { return num(profileValue(ds::kLevel, -1)); }, "1"},
      {Key::H, "many jumps and health", true, {},
       [=](Game&, const Pointer&) {
         auto* ch = player();
         return ch ? num(ch->maxJumps) + " " + num(ch->maxHp) + " " + num(ch->hp) : std::string("none");
       },
       "9999999 9999999 9999999"},
      {Key::I, "lesson 3 starts", false, {},
       [](Game& g, const Pointer&) { return num(g.ctrl().fullScreenTutorialThirdAnimation); }, "1"},
      {Key::J, "jetpack", true, {},
       [=](Game&, const Pointer&) { return player() ? num(player()->jetpack) : std::string("none"); }, "1"},
      {Key::K, "pointer printed", false, {},
       [](Game& g, const Pointer& p) {
         // The printed height counts up from the room's bottom: in a room 1000 high, a pointer at
         // y 300 prints 700.
         const std::string want =
             "Mouse Position:  " + plain(p.x) + " " + plain(g.rt().room.height - p.y) + " ";
         auto* s = dynamic_cast<std::ostringstream*>(g.rt().printStream);
         return s && s->str().find(want) != std::string::npos ? std::string("printed") : std::string("quiet");
       },
       "printed"},
      {Key::L, "lava faster", false, [](Game& g) { g.ctrl().lavaSpeed = 0.5; },
       [](Game& g, const Pointer&) { return num(g.ctrl().lavaSpeed); }, "10.5"},
      {Key::M, "lesson 1 starts from its first part", false, [](Game& g) { g.ctrl().fullScreenTutorialPart = 7; },
       [](Game& g, const Pointer&) {
         return num(g.ctrl().fullScreenTutorialAnimation) + " " + num(g.ctrl().fullScreenTutorialPart);
       },
       "1 0"},
      {Key::Q, "ten pickups at the pointer", false, {},
       [](Game& g, const Pointer& p) {
         // Counts all pickups in reach, so both a missing one and an extra one change the result.
         int n = 0;
         for (auto* s : g.rt().all<obj_diamond_shuriken>()) n += near(*s, p, 200) ? 1 : 0;
         return num(n);
       },
       "10"},
      {Key::R, "a tape at the pointer's height", false, {},
       [](Game& g, const Pointer& p) {
         // Only the height is compared; a peg at any x will do.
         for (auto* peg : g.rt().all<obj_objective_peg>())
           if (std::abs(peg->y - p.y) < 60) return std::string("tape");
         return std::string("none");
       },
       "tape"},
      {Key::S, "lesson 1 moves on to part 12", false, [](Game& g) { scr_lesson_jump_restart(g.ctrl()); },
       [](Game& g, const Pointer&) { return num(g.ctrl().fullScreenTutorialPart); }, "12"},
      {Key::T, "tutorial done", false, {},
       [](Game&, const Pointer&) { return num(profileValue(ds::kTutorialComplete, 0)); }, "1"},
      {Key::U, "the consent popup opens", false, {},
       [](Game& g, const Pointer&) { return num(g.ctrl().specialPopup) + " " + num(g.ctrl().specialPopupIndex); },
       "1 3"},
      {Key::V, "a block at the pointer", false, {},
       [](Game& g, const Pointer& p) {
         // Exactly one block must be near: a key that acted twice would give 2.
         int n = 0;
         for (auto* b : g.rt().all<obj_square>()) n += near(*b, p) ? 1 : 0;
         return num(n);
       },
       "1"},
      {Key::X, "5 XP", false, [](Game&) { scr_ds_replace_file(ds::kGameFile, ds::kXp, 1); },
       [](Game&, const Pointer&) { return num(profileValue(ds::kXp, -1)); }, "6"},
      {Key::Z, "15 health lost", true, [=](Game&) { if (player()) player()->hp = 100; },
       [=](Game&, const Pointer&) { return player() ? num(player()->hp) : std::string("none"); }, "85"},
  };
}

}  // namespace

// Every key gets a fresh game in each mode. With debug mode the result must be the row's expected
// text; without it, the text observed before the press.
TEST_F(DebugKeysTest, EachKeyActsOnceInDebugModeAndNotAtAllWithoutIt) {
  for (const KeyCase& k : keyCases()) {
    for (bool debug : {true, false}) {
      Game& g = started(debug);
      if (k.prepare) k.prepare(g);
      const Pointer before{g.engine->input().roomX(0), g.engine->input().roomY(0)};
      const std::string was = k.observe(g, before);
      const Pointer p = press(g, k.key);
      EXPECT_EQ(k.observe(g, p), debug ? k.acted : was)
          << k.what << (debug ? " in debug mode" : " without debug mode");
      // Held or pressed again later, the same press does not act a second time.
      if (debug && k.key == Key::L) {
        // The speed started at 0.5 and one press adds 10, so a second action in these frames would
        // show as 20.5.
        g.step(3);
        EXPECT_EQ(g.ctrl().lavaSpeed, 10.5);
      }
    }
  }
}

// Checks that a missing character is tolerated and that nothing else happens on the way: for key D
// the old movement file must survive too.
TEST_F(DebugKeysTest, KeysForThePlayersCharacterDoNothingWithoutOne) {
  for (const KeyCase& k : keyCases()) {
    if (!k.onCharacter) continue;
    Game& g = started(true);
    if (k.prepare) k.prepare(g);
    g.rt().destroy(scr_player_character());
    // The step lets the removal finish; the assertion below makes sure no character has taken its
    // place.
    g.step();
    ASSERT_EQ(scr_player_character(), nullptr);
    const Pointer p = press(g, k.key);
    g.step();
    EXPECT_EQ(k.observe(g, p), k.key == Key::D ? "- old file" : "none") << k.what;
  }
}

// Guards against setting only the instance's coordinates: the physics body must be at the guide as
// well. The 50 allows for the fall since the press, while instance and body must agree to 1e-6.
TEST_F(DebugKeysTest, MovingTheCharacterMovesItsBody) {
  Game& g = started(true);
  makeGuide(g, 250, 160000);
  g.ctrl().gameState = 0;
  press(g, Key::A);
  obj_character* ch = scr_player_character();
  ASSERT_NE(ch, nullptr);
  // A frame of falling later, body and instance are there together.
  const auto at = g.engine->physics().position(ch->id);
  EXPECT_NEAR(at.x, 250, 1);
  EXPECT_NEAR(at.y, 160000, 50);
  EXPECT_NEAR(ch->y, at.y, 1e-6);
}

TEST_F(DebugKeysTest, RecorderTogglesOffAgainAndRestartsItsCount) {
  Game& g = started(true);
  press(g, Key::D);
  obj_character* ch = scr_player_character();
  ASSERT_NE(ch, nullptr);
  // Lets the frame count rise above zero, so that the zero after the second press proves a reset.
  g.step(5);
  EXPECT_GT(ch->movementFrame, 0);
  press(g, Key::D);
  EXPECT_EQ(ch->recordMovement, 0);
  EXPECT_EQ(ch->movementFrame, 0);
  EXPECT_TRUE(g.engine->files().exists(kMovementFile));  // switching off keeps what was written
}

// Key W with a scripted dialog.
class WindowKeyTest : public DebugKeysTest {
 protected:
  // The runtime holds a pointer to the dialog, a member of this fixture, so it is unhooked while
  // both still exist.
  void TearDown() override {
    if (game_) game_->rt().removeHooks(&dialog);
    DebugKeysTest::TearDown();
  }
  Game& withDialog(plat::device::OsType os) {
    dirs_.push_back(std::make_unique<TempDir>());
    game_.reset();
    game_ = std::make_unique<Game>(dirs_.back()->path, GameOptions{.os = os, .debug = true});
    Game& g = *game_;
    g.rt().printStream = &out;
    // Set before the start; the cases rely on this limit, with 1600 by 2000 accepted and a width
    // of 1601 refused.
    g.engine->device().setDisplaySize(1600, 2000);
    g.start();
    // The fake is put in as the number dialog service and also hooked into the runtime; TearDown
    // takes the hook back.
    plat::sys().numberDialog = &dialog;
    g.rt().addHooks(&dialog);
    g.step(2);
    return g;
  }
  // Shared by all games of a test, so its list of questions keeps growing and the cases look at
  // the last two entries only.
  plat::services::FakeNumberDialog dialog;
};

TEST_F(WindowKeyTest, GoodSizesResizeAndLayOutAgainAnythingElseChangesNothing) {
  struct Case {
    const char* what;
    plat::device::OsType os;
    // No value stands for a cancelled dialog, which is a different case from the empty string.
    std::optional<std::string> width, height;
    bool resized;
    // Used only when the row resizes; refused rows are compared with the values from before the
    // press.
    double aspect, guiH, viewH;
  };
  using plat::device::OsType;
  // Aspect is height over width: 1600 / 720 is about 2.22, and 1080 times that gives a layer 2400
  // high. The 800 by 1000 phone row expects 1000, not 1080 x 1.25 = 1350. The desktop row stays at
  // 1920 whatever the window's shape.
  const Case cases[] = {
      {"phone, wide", OsType::Android, "800", "1000", true, 1.25, 1000, 1000},
      {"phone, tall", OsType::Android, "720", "1600", true, 1600.0 / 720, 1080 * 1600.0 / 720, 1080 * 1600.0 / 720},
      {"desktop keeps its layer", OsType::Windows, "800", "1000", true, 1.7777777777777777, 1920, 1920},
      {"largest", OsType::Android, "1600", "2000", true, 1.25, 2000, 2000},
      {"width cancelled", OsType::Android, std::nullopt, "1000", false, 0, 0, 0},
      {"height cancelled", OsType::Android, "800", std::nullopt, false, 0, 0, 0},
      {"zero", OsType::Android, "0", "1000", false, 0, 0, 0},
      {"negative", OsType::Android, "800", "-1000", false, 0, 0, 0},
      {"fraction", OsType::Android, "800.5", "1000", false, 0, 0, 0},
      {"wider than the display", OsType::Android, "1601", "1000", false, 0, 0, 0},
      {"huge", OsType::Android, "800", "99999999999", false, 0, 0, 0},
      {"empty", OsType::Android, "", "1000", false, 0, 0, 0},
  };
  for (const Case& k : cases) {
    Game& g = withDialog(k.os);
    plat::gfx::Renderer& r = g.engine->gfx();
    const double aspectBefore = global.aspectRatio;
    const int guiHBefore = r.guiHeight();
    out.str("");
    // Both answers are queued before the press, width first, in the order the dialogs ask.
    dialog.answer(k.width);
    dialog.answer(k.height);
    press(g, Key::W);
    g.step(2);
    ASSERT_GE(dialog.asked.size(), 2u) << k.what;
    // Holds for the cancelled and invalid widths too: the height is still asked for before
    // anything is refused.
    EXPECT_EQ(dialog.asked[dialog.asked.size() - 2].caption, "Window Width");
    EXPECT_EQ(dialog.asked.back().caption, "Window Height");
    EXPECT_EQ(dialog.asked.back().defaultValue, 960);
    obj_ctrl& c = g.ctrl();
    if (k.resized) {
      // Parsing is done only in this branch, because std::stoi would throw on the empty string of
      // a refused row.
      EXPECT_EQ(g.engine->device().windowWidth(), std::stoi(*k.width)) << k.what;
      EXPECT_EQ(g.engine->device().windowHeight(), std::stoi(*k.height)) << k.what;
      EXPECT_NEAR(global.aspectRatio, k.aspect, 1e-9) << k.what;
      EXPECT_EQ(r.guiWidth(), 1080) << k.what;
      EXPECT_EQ(r.guiHeight(), std::lround(k.guiH)) << k.what;
      EXPECT_EQ(r.applicationSurfaceHeight(), r.guiHeight()) << k.what;
      EXPECT_NEAR(c.viewH, k.viewH, 1e-6) << k.what;
      // The new aspect ratio is also printed, followed by a space and a line end, as in "1.25 \n".
      EXPECT_NE(out.str().find(plain(global.aspectRatio) + " \n"), std::string::npos) << k.what;
    } else {
      // The window must keep its starting size of 540 by 960; one good number out of two must not
      // be applied by itself.
      EXPECT_EQ(g.engine->device().windowWidth(), 540) << k.what;
      EXPECT_EQ(g.engine->device().windowHeight(), 960) << k.what;
      EXPECT_EQ(global.aspectRatio, aspectBefore) << k.what;
      EXPECT_EQ(r.guiHeight(), guiHBefore) << k.what;
    }
  }
}

TEST_F(WindowKeyTest, WithoutDebugModeNoDialogOpens) {
  dirs_.push_back(std::make_unique<TempDir>());
  game_ = std::make_unique<Game>(dirs_.back()->path);
  Game& g = *game_;
  g.start();
  // The fake is installed even though no question is expected, so that one asked by mistake would
  // be recorded and fail the test.
  plat::sys().numberDialog = &dialog;
  g.rt().addHooks(&dialog);
  press(g, Key::W);
  g.step();
  EXPECT_TRUE(dialog.asked.empty());
}
