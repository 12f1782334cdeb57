// The cloud road as a player takes it, through touches only, against the backend peer: the
// settings panel's Cloud save signs in on the desktop, logs in and uploads the profile; a run
// changes the profile; Cloud load brings the saved copy back and the game starts again with it.
#include <set>

#include "peer/backend_game.h"
#include "support/scripted_player.h"

namespace {

using support::PlayerPhase;
using support::ScriptedPlayer;
using plat::files::ValueMap;

class CloudScenarioTest : public peer::BackendGameTest {
 protected:
  // Frames until `done`, noting every caption the loading screen of controller `id` shows.
  template <class F>
  bool watchUntil(Game& g, int id, std::set<int>& captions, F done) {
    return stepUntil(g, [&] {
      if (obj_ctrl* c = g.rt().find<obj_ctrl>(id); c && c->loadingScreen == 1)
        captions.insert(c->loadingScreenTextTop);
      return done();
    });
  }
};

TEST_F(CloudScenarioTest, SaveOnTheTitlePlayARunThenLoadTheSavedCopyBack) {
  nameThePeer();
  Game& g = launch();
  g.start();
  scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
  ScriptedPlayer player([&g] { return g.engine->step(); }, 7);
  ASSERT_TRUE(player.playUntil(PlayerPhase::Title, 3000));  // past the start-up screen
  auto ctrl = [&g]() -> obj_ctrl& { return g.ctrl(); };

  // Settings, then Cloud save: the desktop sign-in, the key login and the upload.
  g.tap(ctrl().uiSettings.X, ctrl().uiSettings.Y);
  ASSERT_EQ(ctrl().settingsMenu, 1);
  ASSERT_FALSE(g.engine->gameService().signedIn());
  g.tap(ctrl().settingsCloudSave.X, ctrl().settingsCloudSave.Y);
  std::set<int> captions;
  ASSERT_TRUE(watchUntil(g, ctrl().id, captions, [&] { return ctrl().loadingScreenTextTop == 104; }));
  EXPECT_TRUE(g.engine->gameService().signedIn());
  EXPECT_EQ(captions, (std::set<int>{100, 104}));
  EXPECT_EQ(logins(), 1u);
  const std::string id = global.OurId;
  ASSERT_FALSE(id.empty());
  ASSERT_EQ(requestsTo("PUT", "entities/key/" + id).size(), 1u);
  const auto stored = backend.record("key", id);
  ASSERT_TRUE(stored.has_value());
  const auto saved = plat::files::mapFromJson(stored->value("GameData", ""));
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(*saved, profile());
  ASSERT_TRUE(stepUntil(g, [&] { return ctrl().loadingScreen == 0; }));
  g.tap(ctrl().settingsButton.X, ctrl().settingsButton.Y);
  ASSERT_EQ(ctrl().settingsMenu, 0);

  // A run, and back to the title: the profile is no longer the saved one.
  player.setPostGameChoice(ScriptedPlayer::PostGameChoice::Home);
  ASSERT_TRUE(player.playUntil(PlayerPhase::Climbing, 3000));
  ASSERT_TRUE(player.playUntil(PlayerPhase::PostGame, 60000));
  ASSERT_TRUE(player.playUntil(PlayerPhase::Title, 3000));
  const ValueMap played = profile();
  ASSERT_NE(played, *saved);

  // Settings, then Cloud load: signed in already, but the room restarted, so it logs in again.
  g.tap(ctrl().uiSettings.X, ctrl().uiSettings.Y);
  ASSERT_EQ(ctrl().settingsMenu, 1);
  const int before = ctrl().id;
  g.tap(ctrl().settingsCloudLoad.X, ctrl().settingsCloudLoad.Y);
  captions.clear();
  ASSERT_TRUE(watchUntil(g, before, captions, [&] { return ctrl().id != before; }));
  EXPECT_EQ(captions, (std::set<int>{99, 103}));
  EXPECT_EQ(logins(), 2u);
  g.step();

  // The game started again from the saved copy; only what every start writes differs.
  const std::set<std::string> startWrites = {ds::kGameLaunches, ds::kGameRuns, ds::kStartingStage,
                                             "belt_0", "clothes_0"};
  const ValueMap now = profile();
  for (const auto& [key, value] : *saved) {
    if (startWrites.count(key)) continue;
    EXPECT_EQ(now.count(key) ? now.at(key) : plat::files::Value{-1.0}, value) << key;
  }
  for (const auto& [key, value] : now) {
    if (startWrites.count(key)) continue;
    EXPECT_TRUE(saved->count(key)) << key << " was not in the saved copy";
  }
}

}  // namespace
