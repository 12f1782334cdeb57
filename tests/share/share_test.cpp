// The share picture and the share result in a headless game: the start (and a refused second
// one), the composer's frame and what it draws, the saved picture, the count, the texts, the
// result as both pollers see it, a picture that cannot be written, and a share through touches
// after a scripted run.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <filesystem>
#include <vector>

#include "controller/fixture.h"
#include "controller/share_picture.h"
#include "controller/title.h"
#include "profile/outfits.h"
#include "platform/gfx/image.h"
#include "platform/gfx/recorder.h"
#include "platform/platform.h"
#include "platform/services/analytics.h"
#include "support/analytics_print.h"
#include "platform/services/message_box.h"
#include "platform/services/share_sheet.h"
#include "platform/settings/settings.h"
#include "services/share_ctrl.h"
#include "support/scripted_player.h"

namespace {

using plat::gfx::DrawCall;
using plat::services::AnalyticsEvent;

double shares() { return DsMap().check(ds::achievementProgressKey("shareninja"), 0); }

class ShareTest : public GameTest {
 protected:
  void TearDown() override {
    if (game_) {
      game_->rt().removeHooks(&sheet);
      game_->rt().removeHooks(&box);
    }
    GameTest::TearDown();
  }
  // A started game on the title with fake sheet, analytics and message box.
  Game& started() {
    Game& g = launch();
    g.start();
    scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
    g.ctrl().loadingScreen = 0;
    g.ctrl().alarm[10] = -1;
    g.step(2);
    events.start("UA-test");
    plat::sys().analytics = &events;
    plat::sys().share = &sheet;
    plat::sys().messages = &box;
    g.rt().addHooks(&sheet);
    g.rt().addHooks(&box);
    g.engine->settings().shareWebAddress = "https://tumblecrest.example";
    return g;
  }
  obj_share_ctrl& shareCtrl() { return *game().rt().first<obj_share_ctrl>(); }
  // The calls drawn into the share picture in the last frame (its surface is the one the
  // background went on).
  std::vector<DrawCall> pictureCalls() {
    const auto& calls = game().engine->recorder()->calls();
    const int bg = game().engine->gfx().sprite("spr_share_pictures");
    int target = -100;
    for (const auto& k : calls)
      if (k.kind == DrawCall::Kind::Sprite && k.sprite == bg) target = k.target;
    std::vector<DrawCall> out;
    for (const auto& k : calls)
      if (k.target == target) out.push_back(k);
    return out;
  }
  // Steps from a start to the frame in which the picture is composed.
  void toComposition(Game& g) {
    for (int i = 0; i < 10 && g.ctrl().shareLaunch == 1; ++i) g.step();
  }

  plat::services::FakeShareSheet sheet;
  plat::services::FakeAnalytics events;
  plat::services::FakeMessageBox box;
};

}  // namespace

TEST_F(ShareTest, OneStartForBothButtonsAndNoSecondWhileOneIsUnderWay) {
  Game& g = started();
  obj_ctrl& c = g.ctrl();
  ASSERT_TRUE(scr_share_launch(c, "PreScreen"));
  EXPECT_EQ(c.shareWaiting, 1);
  EXPECT_EQ(c.shareLaunch, 1);
  EXPECT_EQ(shareCtrl().alarm[0], 5);
  const double w = g.engine->gfx().guiWidth(), h = g.engine->gfx().guiHeight();
  EXPECT_EQ(sheet.popoverRegion().x, 0);
  EXPECT_EQ(sheet.popoverRegion().y, 0);
  EXPECT_EQ(sheet.popoverRegion().width, std::round(w / 2));
  EXPECT_EQ(sheet.popoverRegion().height, std::round(h / 2));
  EXPECT_EQ(events.events, (std::vector<AnalyticsEvent>{{"PreScreen", "Share", "", 0, false}}));

  // A second tap, from either button, before the share has ended: nothing more happens.
  g.step();
  EXPECT_FALSE(scr_share_launch(c, "PreScreen"));
  EXPECT_FALSE(scr_share_launch(c, "EndScreen"));
  EXPECT_EQ(shareCtrl().alarm[0], 4);
  EXPECT_EQ(events.events.size(), 1u);

  // Composed in the third frame after the tap (the alarm at 2), launched once, and the buttons
  // released by the alarm two frames later.
  g.step();
  EXPECT_EQ(c.shareLaunch, 1);
  EXPECT_EQ(sheet.launches, 0);
  g.step();
  EXPECT_EQ(shareCtrl().alarm[0], 2);
  EXPECT_EQ(c.shareLaunch, 0);
  EXPECT_EQ(sheet.launches, 1);
  EXPECT_EQ(sheet.launchedAt.width, std::round(w / 2));
  EXPECT_EQ(c.shareWaiting, 1);
  g.step(2);
  EXPECT_EQ(c.shareWaiting, 0);
  EXPECT_TRUE(scr_share_launch(c, "EndScreen"));
  EXPECT_EQ(events.events.back(), (AnalyticsEvent{"EndScreen", "Share", "", 0, false}));
}

TEST_F(ShareTest, TheBackgroundIsTheZoneAfterARunAndAnyFrameOtherwise) {
  Game& g = started();
  obj_ctrl& c = g.ctrl();
  const int bg = g.engine->gfx().sprite("spr_share_pictures");
  auto frameDrawn = [&](int state, int zone) {
    c.gameState = state;
    c.stageNumberOn = zone;
    scr_share_launch(c, "EndScreen");
    toComposition(g);
    c.gameState = 3;
    c.stageNumberOn = 0;
    c.shareWaiting = 0;
    for (const auto& k : pictureCalls())
      if (k.kind == DrawCall::Kind::Sprite && k.sprite == bg) return k.frame;
    return -1;
  };
  for (int zone : {0, 2, 4}) EXPECT_EQ(frameDrawn(4, zone), zone) << "zone " << zone;
  // Any other state or zone takes a frame at random among all five.
  std::vector<int> seen(5, 0);
  for (int i = 0; i < 4; ++i) {
    const int f = frameDrawn(i % 2 ? 3 : 4, i % 2 ? 0 : 7);
    ASSERT_GE(f, 0);
    ASSERT_LT(f, 5);
    ++seen[f];
  }
  EXPECT_GE(std::count_if(seen.begin(), seen.end(), [](int n) { return n > 0; }), 2);
}

TEST_F(ShareTest, ThePictureHoldsItsElementsInOrderAndIsSavedAtTheBackgroundsSize) {
  struct Case {
    const char* name;
    double score;  // -1: no best yet
    int mask;
  } cases[] = {{"best and mask", 412.7, 3}, {"no best, no mask", -1, -1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TempDir dir;
    dir_ = dir.path;
    Game& g = started();
    obj_ctrl& c = g.ctrl();
    c.levelDisplayUI = 7;
    {
      DsMap map;
      if (k.score >= 0) map.set(ds::kScore, k.score);
      else map.erase(ds::kScore);
      map.set(ds::kMaskWearing, k.mask);
      map.set(ds::kClothesWearing, 4);
      map.set(ds::kBeltWearing, 9);
      map.save();
    }
    plat::gfx::Renderer& r = g.engine->gfx();
    const int surfacesBefore = r.liveSurfaces();
    scr_share_launch(c, "PreScreen");
    toComposition(g);

    const auto calls = pictureCalls();
    auto index = [&](auto pred) {
      for (std::size_t i = 0; i < calls.size(); ++i)
        if (pred(calls[i])) return static_cast<int>(i);
      return -1;
    };
    auto sprite = [&](const char* name) {
      return [&r, name](const DrawCall& d) { return d.kind == DrawCall::Kind::Sprite && d.sprite == r.sprite(name); };
    };
    const int bg = index(sprite("spr_share_pictures"));
    const int star = index(sprite("spr_level_star"));
    const int level = index([](const DrawCall& d) { return d.kind == DrawCall::Kind::Text && d.text == "7"; });
    const int body = index(sprite("spr_character"));
    const int face = index(sprite("spr_face"));
    const int maskAt = index([](const DrawCall& d) { return d.kind == DrawCall::Kind::Sprite && d.sprite == scr_return_mask(3); });
    const int plate = index([](const DrawCall& d) { return d.kind == DrawCall::Kind::Surface; });
    ASSERT_EQ(calls[0].kind, DrawCall::Kind::Clear);  // on a transparent picture
    ASSERT_EQ(bg, 1);
    ASSERT_GT(star, bg);
    ASSERT_GT(level, star);
    ASSERT_GT(body, level);
    EXPECT_EQ(calls[star].x, 85);  // the star's corner in the picture's corner
    EXPECT_EQ(calls[star].y, 85);
    EXPECT_EQ(calls[body].x, 540);
    EXPECT_EQ(calls[body].y, 540);
    EXPECT_EQ(calls[body].xscale, 0.6);
    EXPECT_EQ(face >= 0, k.mask == -1);
    EXPECT_EQ(maskAt >= 0, k.mask == 3);
    if (k.score >= 0) {
      ASSERT_GT(plate, body);
      const int probe = scr_highscore_plate_compose(k.score);
      const double pw = r.surfaceWidth(probe), ph = r.surfaceHeight(probe);
      r.surfaceFree(probe);
      EXPECT_NEAR(calls[plate].x + pw / 2, 540, 0.5);
      EXPECT_NEAR(calls[plate].y + ph / 2, 0.825 * 1080, 0.5);
      EXPECT_EQ(sheet.text, "Bet you can't beat my high-score of 412ft in Tumblecrest! https://tumblecrest.example");
    } else {
      EXPECT_EQ(plate, -1);
      EXPECT_EQ(sheet.text, "Check out this awesome new game Tumblecrest! https://tumblecrest.example");
    }
    // The saved picture decodes at the background's size; the composer's surfaces are gone.
    EXPECT_EQ(sheet.picture, kSharePictureFile);
    plat::gfx::Image png;
    ASSERT_TRUE(plat::gfx::loadPng((dir.path / kSharePictureFile).string(), png));
    EXPECT_EQ(png.width, 1080);
    EXPECT_EQ(png.height, 1080);
    EXPECT_GT(png.get(540, 100).a, 0);
    EXPECT_EQ(r.liveSurfaces(), surfacesBefore);
    g.rt().removeHooks(&sheet);
    g.rt().removeHooks(&box);
    game_.reset();
  }
}

TEST_F(ShareTest, EveryShareCountsAndBothPollersReportItsEnd) {
  Game& g = started();
  obj_ctrl& c = g.ctrl();
  const AnalyticsEvent start{"PreScreen", "Share", "", 0, false};
  struct Case {
    bool completed;
    int code;
    const char* sheetText;
    const char* name;  // the label both pollers send; "" for a cancel
  } cases[] = {
      {true, 0, "", "Facebook"},  {true, 1, "", "Twitter"},    {true, 3, "x", "Messages"},
      {true, 4, "", "Mail"},      {true, 10, "", "Flickr"},    {true, 11, "", "Vimeo"},
      {true, 2, "AirDrop", "AirDrop"}, {true, 99, "", "unknown activity"}, {false, -1, "", ""},
  };
  double count = shares();
  bool first = true;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    events.events.clear();
    ASSERT_TRUE(scr_share_launch(c, "PreScreen"));
    // Composing is slow in software: the first share and the cancel are composed and counted,
    // the others stand on a picture file of their own.
    if (first || !k.completed) {
      toComposition(g);
      EXPECT_EQ(shares(), ++count);  // counted whether or not it goes out
    } else {
      c.shareLaunch = 0;
      std::ofstream(dir_ / kSharePictureFile) << "picture";
    }
    first = false;
    ASSERT_TRUE(std::filesystem::exists(dir_ / kSharePictureFile));
    sheet.finish(k.completed, k.code, k.sheetText);
    g.step();
    // The count's own achievement events are not the share's.
    std::erase_if(events.events, [](const AnalyticsEvent& e) { return e.category == "AchievementUnlocked"; });
    std::vector<AnalyticsEvent> want{start};
    if (k.completed) {
      want.push_back({"Share", "Completed_With", k.name, 1, true});
      want.push_back({"Share", "Complete", k.name, 1, true});
    } else {
      want.push_back({"Share", "Canceled", "", 0, false});
      want.push_back({"Share", "Cancel", "", 0, false});
    }
    EXPECT_EQ(events.events, want);
    EXPECT_FALSE(std::filesystem::exists(dir_ / kSharePictureFile));
    EXPECT_EQ(c.shareWaiting, 0);
    g.step(3);
  }
  // A report with no picture file left deletes nothing and still reports.
  events.events.clear();
  sheet.finish(false, -1, "");
  g.step();
  EXPECT_EQ(events.events.size(), 2u);
  EXPECT_EQ(scr_share_activity_name(2, ""), "unknown activity");
}

TEST_F(ShareTest, APictureThatCannotBeWrittenLeavesTheTextToGoAlone) {
  Game& g = started();
  std::filesystem::create_directory(dir_ / kSharePictureFile);
  const double before = shares();
  scr_share_launch(g.ctrl(), "PreScreen");
  toComposition(g);
  EXPECT_EQ(sheet.launches, 1);
  EXPECT_EQ(sheet.picture, "");
  EXPECT_NE(sheet.text.find("Tumblecrest!"), std::string::npos);
  ASSERT_EQ(box.texts.size(), 1u);
  EXPECT_NE(box.texts[0].find("could not be saved"), std::string::npos);
  EXPECT_EQ(shares(), before + 1);
  // The result check leaves a folder of that name alone... and reports the end.
  sheet.finish(true, 4, "");
  g.step();
  EXPECT_EQ(events.events.back(), (AnalyticsEvent{"Share", "Complete", "Mail", 1, true}));
}

// Through touches only: a scripted run ends; Share on the post-game screen goes through the
// desktop sheet, which keeps the picture and says where.
TEST_F(GameTest, AShareAfterARunThroughTheDesktopSheet) {
  Game& g = launch();
  g.start();
  scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
  g.engine->analytics().start("UA-test");
  support::ScriptedPlayer player([&g] { return g.engine->step(); }, 7);
  ASSERT_TRUE(player.playUntil(support::PlayerPhase::Climbing, 3000));
  ASSERT_TRUE(player.playUntil(support::PlayerPhase::PostGame, 40000));
  obj_ctrl& c = g.ctrl();
  for (int i = 0; i < 600 && c.postGameUIAlpha < 1; ++i) g.step();
  ASSERT_EQ(c.postGameUIAlpha, 1);
  const double before = shares();

  g.tap(c.postGameShare.X, c.postGameShare.Y);
  EXPECT_EQ(c.shareWaiting, 1);
  for (int i = 0; i < 10 && c.shareWaiting == 1; ++i) g.step();
  g.step();
  EXPECT_EQ(c.shareWaiting, 0);
  EXPECT_EQ(shares(), before + 1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / kSharePictureFile));

  const auto shared = dir_ / plat::services::DesktopShareSheet::kFolder / "share-0001.png";
  plat::gfx::Image png;
  ASSERT_TRUE(plat::gfx::loadPng(shared.string(), png));
  EXPECT_EQ(png.width, 1080);
  EXPECT_EQ(png.height, 1080);
  std::ifstream txt(dir_ / plat::services::DesktopShareSheet::kFolder / "share-0001.txt");
  std::string text((std::istreambuf_iterator<char>(txt)), {});
  EXPECT_EQ(text.rfind("Bet you can't beat my high-score of ", 0), 0u) << text;

  bool said = false;
  for (const auto& m : g.engine->messages().shown()) said = said || m.text.find(shared.string()) != std::string::npos;
  EXPECT_TRUE(said);
  const auto ev = g.engine->analytics().events();
  std::vector<AnalyticsEvent> tail(ev.end() - std::min<std::size_t>(ev.size(), 3), ev.end());
  EXPECT_EQ(tail, (std::vector<AnalyticsEvent>{{"EndScreen", "Share", "", 0, false},
                                               {"Share", "Completed_With", "Saved to folder", 1, true},
                                               {"Share", "Complete", "Saved to folder", 1, true}}));

  // The button takes a press again.
  g.tap(c.postGameShare.X, c.postGameShare.Y);
  EXPECT_EQ(c.shareWaiting, 1);
}
