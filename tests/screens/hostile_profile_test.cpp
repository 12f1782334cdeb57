// A profile whose numbers no integer holds (a cloud copy from a hostile service, a protected
// save from another build): the game plays its title, store, achievements, share text and a run
// over it with each number taken within its key's range, and changes none of them itself.
#include <algorithm>

#include "controller/share_picture.h"
#include "platform/gfx/recorder.h"
#include "profile/achievements_menu.h"
#include "screen_helpers.h"
#include "services/cloud_save.h"
#include "world/character.h"

namespace {

using plat::files::ValueMap;

// Every number of the key table at `v`, with the tutorial done and the file trusted.
ValueMap hostileProfile(double v) {
  ValueMap m;
  for (const char* key :
       {ds::kLevel, ds::kXp, ds::kDiamond, ds::kScore, ds::kTime, ds::kStartingStage, ds::kGameRuns,
        ds::kGameLaunches, ds::kLoggedIn, ds::kHasRated, ds::kNewStoreDisplay,
        ds::kDoubleShurikens, ds::kDoubleShurikensStart, ds::kDoubleShurikensEnd,
        ds::kSixHoursEnd, ds::kOneDayEnd, ds::kThreeDaysEnd, ds::kClothesWearing,
        ds::kMaskWearing, ds::kBeltWearing, ds::kAchievementPostNumber})
    m[key] = v;
  for (const char* id : ds::kAchievementIds) {
    m[ds::achievementProgressKey(id)] = v;
    m[ds::achievementStageKey(id)] = v;
  }
  m[ds::kTutorialComplete] = 1.0;
  m[ds::kGameVerified] = 1.0;
  return m;
}

std::vector<std::string> texts(Game& g) {
  std::vector<std::string> out;
  for (const auto& d : g.engine->recorder()->callsOf(plat::gfx::DrawCall::Kind::Text))
    out.push_back(d.text);
  return out;
}

bool shows(Game& g, const std::string& text) {
  const auto t = texts(g);
  return std::find(t.begin(), t.end(), text) != t.end();
}

class HostileProfileTest : public GameTest {};

TEST_F(HostileProfileTest, NumbersNoIntegerHoldsAreTakenWithinEachKeysRange) {
  for (double v : {1e308, -1e300, 3e9}) {
    SCOPED_TRACE(v);
    launch().start();
    // The cloud road: the record check takes the copy, the apply step writes it.
    const ValueMap copy = hostileProfile(v);
    const auto text = plat::files::mapToJson(copy);
    ASSERT_TRUE(text);
    auto profileIn = scr_cloud_record_profile(nlohmann::json{{"GameData", *text}});
    ASSERT_TRUE(profileIn);
    game().ctrl().loadingScreenMap = std::move(*profileIn);
    ValueMap into;
    ASSERT_TRUE(scr_cloud_successful_friend_load(game().ctrl(), into));

    Game& g = title(launch());
    landOnTitle(g);
    g.step();
    obj_ctrl& c = g.ctrl();
    const std::string balance = v > 0 ? std::to_string(ds::kCountMax) : "0";
    EXPECT_TRUE(shows(g, balance)) << "the title's balance";
    EXPECT_EQ(c.levelDisplay, v > 0 ? ds::kLevelMax : 1);
    const obj_character* ch = g.rt().first<obj_character>();
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->beltID, -1);
    EXPECT_EQ(ch->maskID, -1);
    EXPECT_EQ(ch->clothingID, -1);
    EXPECT_EQ(scr_share_text(scr_ds_check_file(ds::kGameFile, ds::kScore, -1), ""),
              v > 0 ? "Bet you can't beat my high-score of " + std::to_string(ds::kCountMax) +
                          "ft in Tumblecrest! "
                    : "Check out this awesome new game Tumblecrest! ");
    scr_share_compose(c);

    // The store, opened by its button.
    const GuiPoint store = toGui(g, c.storeButton.X, c.storeButton.Y);
    g.tap(store.x, store.y);
    EXPECT_EQ(c.gameState, 2);
    g.step(120);

    // The achievements menu, over the next title.
    Game& again = title(launch());
    landOnTitle(again);
    again.ctrl().achievementMenu = 1;
    scr_achievement_init(again.ctrl());
    again.step(3);
    for (const std::string& t : texts(again))
      if (t.find('/') != std::string::npos) EXPECT_EQ(t.find('-'), std::string::npos) << t;

    // A run left to the lava, to the post-game screen.
    Game& run = title(launch());
    run.ctrl().alarm[8] = 1;
    run.step();
    EXPECT_EQ(run.ctrl().gameState, 0);
    for (int i = 0; i < 6000 && run.ctrl().gameState != 4; ++i) run.step();
    ASSERT_EQ(run.ctrl().gameState, 4) << "waited for the run's end";
    run.step(60);

    // Only the game's own actions write the profile: what it was given for the outfit stays.
    DsMap map;
    for (const char* key : {ds::kBeltWearing, ds::kMaskWearing, ds::kClothesWearing})
      EXPECT_EQ(map.check(key, 0), v) << key;
    game_.reset();
  }
}

}  // namespace
