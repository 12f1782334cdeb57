// Every screen of the game laid out as a player at 540 x 960 needs it: texts inside the screen
// and their panels, every live control visible, each face on its head. One row per screen state,
// each brought up headless as the game brings it up; a failure names the screen and the element.
#include <cctype>
#include <functional>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "controller/belt_up.h"
#include "controller/fps_test.h"
#include "controller/lessons.h"
#include "controller/reward_popup.h"
#include "controller/settings.h"
#include "controller/share_picture.h"
#include "controller/special_popups.h"
#include "controller/transition.h"
#include "platform/assets/registry.h"
#include "platform/services/message_box.h"
#include "platform/platform.h"
#include "profile/achievements.h"
#include "profile/achievements_menu.h"
#include "profile/progression.h"
#include "store_test_helpers.h"
#include "support/layout.h"
#include "support/tutorial_play.h"
#include "support/whole_game.h"
#include "tutorial/obj_character_tutorial.h"
#include "world/character.h"

namespace {

using store_test::StoreTest;

class LayoutTest : public StoreTest {
 public:
  using GameTest::game;
  using GameTest::launch;
  using StoreTest::inStore;
  using StoreTest::returning;
  // A run under way in `zone`, from a returning player's title.
  obj_ctrl& playing(int zone = 0, double diamonds = 500) {
    Game& g = returning(diamonds);
    obj_ctrl& c = g.ctrl();
    c.gameState = 0;
    c.cameraState = 0;
    c.stageNumberOn = c.stageNumberOnDisplay = zone;
    g.step();
    return c;
  }
  // The run ended in `zone`: the post-game screen slides in.
  obj_ctrl& postGame(int zone, double diamonds) {
    obj_ctrl& c = playing(zone, diamonds);
    c.maxHeight = c.maxHeightDisplay = 312;
    if (obj_character* ch = game().rt().first<obj_character>()) game().rt().destroy(ch);
    c.gameState = 4;
    return c;
  }
  void waitPostGame(obj_ctrl& c) {
    for (int i = 0; i < 1000 && c.postGameUIAlpha < 1; ++i) game().step();
    ASSERT_EQ(c.postGameUIAlpha, 1) << "waited for the post-game screen";
    game().step(60);  // the retry offer, when there is one, has slid up
  }
  static int fatalFailures() {
    const ::testing::TestResult* r = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int n = 0;
    for (int i = 0; i < r->total_part_count(); ++i) n += r->GetTestPartResult(i).fatally_failed();
    return n;
  }
  // Steps, looking at the pictures each frame composes (a character made into a picture is
  // drawn in one frame and shown for many).
  void stepComposing(int n) {
    layout::Rules rules;
    rules.composedOnly = true;
    for (int i = 0; i < n; ++i) {
      game().step();
      for (const std::string& b : layout::check(layout::read(game().engine->gfx()), rules)) composed_.insert(b);
    }
  }
  std::set<std::string> composed_;
  std::vector<std::string> look(const std::string& screen, layout::Rules rules = {}) {
    return layout::checkScreen(screen, game().engine->gfx(), rules);
  }
};

// The checker itself, on frames made by hand from the manifest's pictures: each break it must
// find, and the same pictures laid out right.
TEST_F(LayoutTest, TheCheckerFindsEachKindOfBreak) {
  Game& g = launch();
  plat::gfx::Renderer& r = g.engine->gfx();
  using plat::gfx::DrawCall;
  const int outline = r.sprite("spr_font_outline");
  const auto* glyphs = r.registry().fontForSprite(outline);
  ASSERT_NE(glyphs, nullptr);
  const int font = r.fontAddSprite(outline, glyphs->glyphs, true, glyphs->separation);
  auto picture = [&](const char* name, double x, double y, double scale = 1) {
    DrawCall d;
    d.kind = DrawCall::Kind::Sprite;
    d.target = plat::gfx::kGuiLayer;
    d.sprite = r.sprite(name);
    d.x = x, d.y = y, d.xscale = d.yscale = scale;
    d.width = r.spriteWidth(d.sprite), d.height = r.spriteHeight(d.sprite);
    return d;
  };
  auto text = [&](const std::string& t, double x, double y, double height) {
    DrawCall d;
    d.kind = DrawCall::Kind::Text;
    d.target = plat::gfx::kGuiLayer;
    d.font = font;
    d.text = t;
    d.x = x, d.y = y, d.width = 20.0 * t.size(), d.height = height;
    return d;
  };
  // A character at scale s with its face, as the outfit's drawing places it for a face scale f.
  auto character = [&](double s, double f) {
    const double a = -58 * std::numbers::pi / 180, off = 75 + 74 * (f - 1);
    return std::vector<DrawCall>{picture("spr_character", 540, 1000, s),
                                 picture("spr_face", 540 + off * std::cos(a), 1000 - off * std::sin(a), 0.22 * f)};
  };
  const double s = 0.6;
  const struct {
    const char* what;
    std::vector<DrawCall> calls;
    bool modal;
    const char* broken;  // the start of the one break wanted, or empty
  } cases[] = {
      {"caption in its box", {picture("spr_chatbox", 300, 300), picture("spr_tutorial_text_1", 300, 300)}, false, ""},
      {"caption out of its box",
       {picture("spr_chatbox", 300, 300), picture("spr_tutorial_text_1", 400, 300)},
       false,
       "crosses its panel spr_chatbox"},
      {"caption off the screen", {picture("spr_tutorial_text_1", 900, 300)}, false, "off the screen"},
      {"letters too small", {picture("spr_tutorial_text_1", 300, 300, 0.3)}, false, "letters"},
      {"a glyph the font lacks", {text("A~B", 300, 300, 60)}, false, "characters not drawn (~)"},
      {"button clear", {picture("spr_play", 540, 960), picture("spr_store_popup_wood", 540, 200)}, false, ""},
      {"button under a panel",
       {picture("spr_play", 540, 960), picture("spr_store_popup_wood", 540, 960)},
       false,
       "control covered by spr_store_popup_wood"},
      {"the panel of a modal screen over the one behind",
       {picture("spr_play", 540, 960), picture("spr_store_popup_wood", 540, 960)},
       true,
       ""},
      {"face on its head", character(s, s / 0.22), false, ""},
      {"face for another scale", character(s, 1), false, "face off its head"},
      {"head under a medal",
       [&] {
         auto c = character(s, s / 0.22);
         c.push_back(picture("spr_store_locked_climb_king", 540, 850));
         return c;
       }(),
       false,
       "head covered by spr_store_locked_climb_king"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    layout::Rules rules;
    rules.modal = k.modal;
    const auto found = layout::check(layout::read(r, k.calls), rules);
    if (*k.broken == '\0') {
      EXPECT_TRUE(found.empty()) << found.front();
    } else {
      ASSERT_EQ(found.size(), 1u) << (found.empty() ? "nothing found" : found.back());
      EXPECT_EQ(found[0].rfind(k.broken, 0), 0u) << found[0];
    }
  }
  r.fontDelete(font);
}

struct Row {
  const char* screen;
  // Only what the screen draws on top of the one behind it must stay visible: a modal or
  // full-screen screen (the one behind takes no touch), or the achievement popup passing over the top corners for
  // its three seconds where its own place puts it.
  bool onTop;
  std::function<void(LayoutTest&)> open;
};

const Row kRows[] = {
    {"title, first launch", false,
     [](LayoutTest& t) {
       Game& g = t.launch();
       g.start();
       for (int i = 0; i < 1500 && g.ctrl().loadingScreen != 0; ++i) g.step();
       landOnTitle(g);
       g.step(30);
     }},
    {"title", false, [](LayoutTest& t) { t.returning().step(30); }},
    {"store prompt to buy", true,
     [](LayoutTest& t) {
       Game& g = t.inStore();
       g.step(30);
       store_test::tapCell(g, 1);
       ASSERT_EQ(g.ctrl().storeConfirmID, 1) << "the prompt opened";
       g.step(30);
     }},
    {"settings over the title", true,
     [](LayoutTest& t) {
       obj_ctrl& c = t.returning().ctrl();
       c.settingsMenu = 1;
       scr_init_settings(c);
       t.game().step(40);
     }},
    {"settings as the pause menu", true,
     [](LayoutTest& t) {
       obj_ctrl& c = t.playing();
       t.game().step(30);
       scr_launch_settings();
       t.game().step(40);
       ASSERT_EQ(c.settingsMenu, 1);
     }},
    {"achievements menu", true,
     [](LayoutTest& t) {
       obj_ctrl& c = t.returning().ctrl();
       scr_achievement_init(c);
       c.achievementMenu = 1;
       t.game().step(10);
     }},
    {"achievement popup", true,
     [](LayoutTest& t) {
       obj_ctrl& c = t.returning().ctrl();
       scr_ds_replace_file(ds::kGameFile, ds::achievementProgressKey("shareninja"), 1);
       scr_ds_replace_file(ds::kGameFile, ds::achievementStageKey("shareninja"), 1);
       scr_achievement_increment("shareninja", 1);
       for (int i = 0; i < 200 && c.achievementPopupPart < 2; ++i) t.game().step();
       ASSERT_EQ(c.achievementPopupPart, 2) << "waited for the popup's stamp";
     }},
    {"post-game", false, [](LayoutTest& t) { t.waitPostGame(t.postGame(0, 0)); }},
    {"post-game with the retry offer", false,
     [](LayoutTest& t) {
       obj_ctrl& c = t.postGame(1, 120);
       t.waitPostGame(c);
       ASSERT_EQ(c.postGameRetry, 1);
     }},
    {"post-game with the level-up banner", false,
     [](LayoutTest& t) {
       obj_ctrl& c = t.postGame(1, 120);
       c.preRunLevelDisplay = 4;
       c.levelDisplay = c.levelDisplayUI = 5;
       c.xpMaxDisplay = scr_return_level_xp(5);
       c.displayLevelUp = 1;
       for (int i = 0; i < 400 && c.displayLevelUpPart < 3; ++i) t.game().step();
       ASSERT_EQ(c.displayLevelUpPart, 3) << "waited for the banner";
       t.game().step(20);
     }},
    {"belt-up ceremony", false,
     [](LayoutTest& t) {
       obj_ctrl& c = t.playing();
       c.beltUpDisplay = 1;
       c.gameState = 1;
       c.beltUpTransition = 0;
       t.stepComposing(300);
     }},
    {"transition", true,
     [](LayoutTest& t) {
       obj_ctrl& c = t.playing(1);
       scr_transition_start(c, 2);
       t.stepComposing(120);
       ASSERT_EQ(c.transitionScreen, 1);
     }},
    {"lesson 2 (second wind)", true,
     [](LayoutTest& t) {
       obj_ctrl& c = t.playing();
       c.gameState = 4;
       scr_lesson_second_wind_start(c);
       t.stepComposing(120);
       ASSERT_EQ(c.fullScreenTutorialSecondAnimation, 1);
     }},
    {"lesson 3 (rainbow roll)", true,
     [](LayoutTest& t) {
       obj_ctrl& c = t.playing();
       c.gameState = 4;
       scr_lesson_rainbow_start(c);
       t.stepComposing(120);
       ASSERT_EQ(c.fullScreenTutorialThirdAnimation, 1);
     }},
    {"loading screen", true,
     [](LayoutTest& t) {
       Game& g = t.launch();
       g.start();
       g.step();
       // A character with no mask, so its face shows: its picture made again for that outfit.
       obj_ctrl& c = g.ctrl();
       c.loadingScreenCharacterMask = -1;
       if (c.loadingScreenCharacterSprite >= 0) g.engine->gfx().spriteDelete(c.loadingScreenCharacterSprite);
       c.loadingScreenCharacterSprite = -1;
       t.stepComposing(90);
       ASSERT_EQ(g.ctrl().loadingScreen, 1);
     }},
    {"rate popup", true,
     [](LayoutTest& t) {
       scr_special_popup_open(t.returning().ctrl(), kPopupRate);
       t.game().step(30);
     }},
    {"watch-an-ad popup", true,
     [](LayoutTest& t) {
       scr_special_popup_open(t.returning().ctrl(), kPopupWatchAd);
       t.game().step(30);
     }},
    {"consent popup", true,
     [](LayoutTest& t) {
       scr_special_popup_open(t.returning().ctrl(), kPopupConsent);
       t.game().step(30);
     }},
    {"reward popup", true,
     [](LayoutTest& t) {
       Game& g = t.returning();
       scr_purchase_confirmation_popup_init(g.ctrl(), g.engine->gfx().sprite("spr_belt_3"), -1, 1);
       g.step(30);
     }},
    {"double-shuriken popup", true,
     [](LayoutTest& t) {
       t.playing();
       scr_double_shurikens_init(1, 60);
       t.game().step(40);
     }},
};

TEST_F(LayoutTest, EveryScreenKeepsItsTextsControlsAndFacesInPlace) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.screen);
    freshDir();
    const int before = fatalFailures();
    row.open(*this);
    if (fatalFailures() > before) continue;  // the screen never showed; that is the failure
    for (const std::string& broken : composed_) ADD_FAILURE() << row.screen << ", composing: " << broken;
    composed_.clear();
    layout::Rules rules;
    rules.modal = row.onTop;
    for (const std::string& broken : look(row.screen, rules)) ADD_FAILURE() << broken;
  }
}

// Every page of every tab, the belts' locked pages among them.
TEST_F(LayoutTest, EveryStorePage) {
  Game& g = inStore();
  obj_ctrl& c = g.ctrl();
  const char* tabs[] = {"clothes", "masks", "belts"};
  for (int w = 0; w < 3; ++w) {
    store_test::pressTab(g, w);
    for (int p = 0;; ++p) {
      g.step(60);
      const std::string screen = std::string("store, ") + tabs[w] + " page " + std::to_string(p + 1);
      for (const std::string& broken : look(screen)) ADD_FAILURE() << broken;
      if (p >= c.storePages[static_cast<std::size_t>(w)]) break;
      store_test::tapButton(g, c.storeArrowRight);
    }
  }
}

// Each message the game can show, in the message box over the title.
TEST_F(LayoutTest, EveryMessageInTheMessageBox) {
  const std::string messages[] = {
      ds::kCorruptionMessage,
      kFpsNotice,
      "The purchase could not be saved. Your shurikens were not spent.",
      "The share picture could not be saved, so only the text is shared.",
      "The picture was saved to \"/tmp/play-dbg/shared/share-0001.png\".",
      // A data directory's path is one long word.
      "The picture was saved to \"/home/a-player-with-a-long-name/.local/share/tumblecrest/shared/share-0001.png\".",
      "There is no leaderboard yet: no score has been posted on this computer.",
      "Leaderboard main:\n1. Player  412",
  };
  for (const std::string& m : messages) {
    SCOPED_TRACE(m);
    freshDir();
    Game& g = returning();
    ASSERT_NE(plat::sys().messages, nullptr);
    plat::sys().messages->show(m);
    g.step(2);
    for (const std::string& broken : look("message box")) ADD_FAILURE() << broken;
  }
}

// The share picture as it is composed, with and without a mask: the character's face on its head.
TEST_F(LayoutTest, SharePicture) {
  for (int mask : {-1, 3}) {
    SCOPED_TRACE(mask);
    freshDir();
    Game& g = returning();
    scr_ds_replace_file(ds::kGameFile, ds::kMaskWearing, mask);
    ASSERT_TRUE(scr_share_launch(g.ctrl(), "PreScreen"));
    int faces = 0;
    for (int i = 0; i < 10 && g.ctrl().shareLaunch == 1; ++i) {
      stepComposing(1);
      for (const auto& d : g.engine->gfx().calls())
        faces += d.kind == plat::gfx::DrawCall::Kind::Sprite && d.sprite == g.engine->gfx().sprite("spr_face") &&
                 d.target != plat::gfx::kApplicationSurface && d.target != plat::gfx::kGuiLayer;
    }
    EXPECT_EQ(faces > 0, mask == -1) << "the face is drawn when no mask hides it";
    for (const std::string& broken : composed_) ADD_FAILURE() << "share picture: " << broken;
    composed_.clear();
  }
}

// The guide's speech, every caption at every place it is spoken, and lesson 1 on the way, in
// the tutorial played through as a new player plays it, on both looks of the first zone's ground
// (the blossom ground sets the whole tutorial 50 px lower).
TEST(LayoutTutorial, EveryCaptionWhereTheGuideSpeaksAndTheFirstLesson) {
  for (int look : {0, 1}) {
    SCOPED_TRACE(look ? "blossom ground" : "grassy ground");
    TempDir temp;
    support::WholeGame g;
    g.dataDir = temp.path;
    ASSERT_TRUE(g.launch());
    // Each room start swaps the look: relaunch till the title stands on the one asked for.
    for (int i = 0; i < 3 && g.ctrl()->stageStarting != look; ++i) {
      ASSERT_TRUE(g.player->playUntil(support::PlayerPhase::Title, 4000));
      ASSERT_TRUE(g.launch());
    }
    ASSERT_EQ(g.ctrl()->stageStarting, look);
    std::map<int, int> spoken;   // text -> frames it was seen in full
    std::set<std::string> seen;  // each break once
    bool lessonLooked = false;
    const support::TutorialPlay t = support::playTutorial(g, 30000, [&] {
      obj_ctrl* c = g.ctrl();
      if (!c) return;
      std::vector<std::string> broken;
      if (c->fullScreenTutorialAnimation == 1 && c->fullScreenTutorialPart == 6 && !lessonLooked) {
        lessonLooked = true;
        broken = layout::checkScreen("lesson 1 (how to jump)", g.engine->gfx());
      }
      for (obj_character_tutorial* guide : plat::rt().all<obj_character_tutorial>()) {
        if (guide->isCopy() || guide->alphaBox < 1 || guide->totalStringDisplay == 0) continue;
        ++spoken[guide->totalStringDisplay];
        const auto more = layout::checkScreen("tutorial caption " + std::to_string(guide->totalStringDisplay) +
                                                  " (guide in part " + std::to_string(guide->tutorialPart) + ")",
                                              g.engine->gfx());
        broken.insert(broken.end(), more.begin(), more.end());
      }
      // Each break once, wherever the camera has it.
      for (const std::string& b : broken) {
        std::string key;
        for (char ch : b)
          if (!std::isdigit(static_cast<unsigned char>(ch))) key += ch;
        if (seen.insert(key).second) ADD_FAILURE() << b;
      }
    });
    EXPECT_EQ(t.stoppedAt, "");
    EXPECT_TRUE(lessonLooked) << "lesson 1 reached its part 6";
    for (int text = 1; text <= 6; ++text) EXPECT_GT(spoken[text], 0) << "caption " << text << " was spoken";
  }
}

}  // namespace
