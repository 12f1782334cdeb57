// The cloud road against the backend peer: the record on the wire, a save then a load that
// replaces the profile, both actions pending at one login, a missing player id, a profile that
// cannot be read, a failed login and one refused while another is out, handlers of a
// controller that is gone, peer faults ending the loading screen with its failure caption, and
// the two operations the game never calls.
#include <atomic>
#include <memory>
#include <regex>

#include "peer/backend_game.h"
#include "services/backend_ctrl.h"
#include "services/cloud_save.h"
#include "support/deep_json.h"

namespace {

using nlohmann::json;
using plat::files::ValueMap;

class CloudTest : public peer::BackendGameTest {
 protected:
  // A debug-mode game ("testPlayer", no sign-in needed) on its title, logged in to the peer.
  Game& loggedIn(json extraNet = json::object()) {
    nameThePeer(extraNet);
    Game& g = launch({.debug = true});
    g.start();
    scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
    g.step(2);
    scr_flox_key_login(g.ctrl(), global.OurId);
    EXPECT_TRUE(stepUntil(g, [&] { return global.floxLoggedIn == 1; }));
    return g;
  }
  // A debug-mode game over a data directory of its own, naming the peer, not logged in.
  Game& debugGameIn(const TempDir& dir) {
    dir_ = dir.path;
    nameThePeer();
    Game& g = launch({.debug = true});
    g.start();
    g.step(2);
    return g;
  }
  // Frames until a result has armed the close and the screen has closed.
  void untilClosed(Game& g) {
    obj_ctrl& c = g.ctrl();
    ASSERT_TRUE(stepUntil(g, [&] { return c.alarm[7] > 0 || c.loadingScreenGone == 1; }));
    for (int i = 0; i < 400 && g.rt().first<obj_ctrl>() && g.ctrl().loadingScreen == 1; ++i)
      g.step();
  }
  static json record(const std::string& gameData) {
    return {{"GameData", gameData}, {"publicAccess", ""}, {"ownerId", "player-testPlayer"},
            {"createdAt", "2026-01-01T00:00:00Z"}, {"updatedAt", "2026-01-01T00:00:00Z"}};
  }
};

TEST_F(CloudTest, SaveSendsTheWholeProfileAndALoadBringsItBack) {
  Game& g = loggedIn();
  {
    DsMap map;
    map.set(ds::kLevel, 6);
    map.set(ds::kDiamond, 40);
    map.set(ds::kScore, 321);
    map.set("AchievementPost_0", "ach \"bb1\"");
    map.save();
  }
  const ValueMap saved = profile();
  scr_cloud_save_now(g.ctrl());
  EXPECT_EQ(g.ctrl().loadingScreenTextTop, 100);
  ASSERT_TRUE(stepUntil(g, [&] { return g.ctrl().loadingScreenTextTop == 104; }));

  // The record: the player's own id, private, owned by the backend player, dates in whole
  // seconds, and the profile as one JSON text inside it.
  const auto puts = requestsTo("PUT", "entities/key/testPlayer");
  ASSERT_EQ(puts.size(), 1u);
  const json body = json::parse(puts[0].body);
  EXPECT_EQ(body.value("id", ""), "testPlayer");
  EXPECT_EQ(body.value("publicAccess", "-"), "");
  EXPECT_EQ(body.value("ownerId", ""), "player-testPlayer");
  EXPECT_FALSE(body.contains("type"));
  const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
  EXPECT_TRUE(std::regex_match(body.value("createdAt", ""), iso)) << body.dump();
  EXPECT_TRUE(std::regex_match(body.value("updatedAt", ""), iso)) << body.dump();
  ASSERT_TRUE(body["GameData"].is_string());
  EXPECT_EQ(plat::files::mapFromJson(body["GameData"].get<std::string>()), saved);
  untilClosed(g);

  // The profile changes; the load in the same game asks with the save's ETag, is told nothing
  // changed, and brings back the saved copy, which the game restarts with.
  scr_ds_replace_file(ds::kGameFile, ds::kDiamond, 999);
  scr_cloud_load_now(g.ctrl());
  EXPECT_EQ(g.ctrl().loadingScreenTextTop, 99);
  ASSERT_TRUE(stepUntil(g, [&] { return g.ctrl().loadingScreenTextTop == 103; }));
  const auto gets = requestsTo("GET", "entities/key/testPlayer");
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_EQ(gets[0].headers.count("if-none-match"), 1u);
  EXPECT_EQ(gets[0].headers.at("if-none-match"), "\"v1\"");
  const int before = g.ctrl().id;
  untilClosed(g);
  g.step(2);
  ASSERT_NE(g.rt().first<obj_ctrl>(), nullptr);
  EXPECT_NE(g.ctrl().id, before);  // the game started again
  const ValueMap now = profile();
  for (const char* key : {ds::kLevel, ds::kDiamond, ds::kScore, "AchievementPost_0"})
    EXPECT_EQ(now.at(key), saved.at(key)) << key;
}

TEST_F(CloudTest, BothActionsPendingAtTheLoginRunLoadThenSaveAndTheLastResultDecides) {
  struct Case {
    const char* name;
    const char* slow;  // the request whose answer comes last
    int caption;
    bool applied;
  } cases[] = {{"load last", "GET", 103, true}, {"save last", "PUT", 104, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TempDir dir;
    Game& g = debugGameIn(dir);
    scr_ds_replace_file(ds::kGameFile, ds::kDiamond, 7);
    const std::string copy = record("{\"Diamond\":55,\"gameVerified\":1}").dump();
    // The slow answer waits until the test has seen the other result.
    const std::string slow = k.slow;
    auto gate = std::make_shared<std::atomic<bool>>(false);
    // The load finds the copy as it was before the save of this very test.
    backend.setFault([slow, gate, copy](const peer::Recorded& r) -> std::optional<peer::Reply> {
      for (int i = 0; r.method == slow && !*gate && i < 10000; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (r.method == "GET") return peer::Reply::json(copy);
      return std::nullopt;
    });
    const std::size_t gets = requestsTo("GET", "entities/key/testPlayer").size();
    const std::size_t puts = requestsTo("PUT", "entities/key/testPlayer").size();
    global.launchFloxLoad = global.launchFloxSave = 1;
    scr_flox_key_login(g.ctrl(), global.OurId);
    ASSERT_TRUE(stepUntil(g, [&] { return global.floxLoggedIn == 1; }));
    // The load went first and the save right after it, so the save's caption shows.
    EXPECT_EQ(g.ctrl().loadingScreenTextTop, 100);
    EXPECT_EQ(global.launchFloxLoad + global.launchFloxSave, 0);
    ASSERT_TRUE(stepUntil(g, [&] { return g.ctrl().alarm[7] > 0; }));
    EXPECT_NE(g.ctrl().loadingScreenTextTop, k.caption);
    *gate = true;
    ASSERT_TRUE(stepUntil(g, [&] { return backend_client().inFlight() == 0; }));
    EXPECT_EQ(requestsTo("GET", "entities/key/testPlayer").size(), gets + 1);
    EXPECT_EQ(requestsTo("PUT", "entities/key/testPlayer").size(), puts + 1);
    EXPECT_EQ(g.ctrl().loadingScreenTextTop, k.caption);
    const int ctrlBefore = g.ctrl().id;
    untilClosed(g);
    g.step(2);
    EXPECT_EQ(g.ctrl().id != ctrlBefore, k.applied);  // the game started again
    EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::kDiamond, -1), k.applied ? 55 : 7);
    backend.setFault({});
    game_.reset();
  }
}

TEST_F(CloudTest, AFailedLoginEndsThePendingActionsButARefusedOneLeavesThemToTheFirst) {
  struct Case {
    const char* name;
    int status;  // of the first login's answer
    int caption;
  } cases[] = {{"first fails", 503, 101}, {"first succeeds", 200, 104}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TempDir dir;
    Game& g = debugGameIn(dir);
    auto gate = std::make_shared<std::atomic<bool>>(false);
    const int status = k.status;
    backend.setFault([gate, status](const peer::Recorded& r) -> std::optional<peer::Reply> {
      if (r.method != "POST") return std::nullopt;
      for (int i = 0; !*gate && i < 10000; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (status != 200) return peer::Reply::json("{\"message\":\"busy\"}", status);
      return std::nullopt;
    });
    const std::size_t logins0 = logins();
    const std::size_t puts0 = requestsTo("PUT", "entities/key/testPlayer").size();
    global.launchFloxSave = 1;
    scr_flox_key_login(g.ctrl(), global.OurId);
    // A second tap's login while the first is out: refused, and it must not end the save.
    scr_flox_key_login(g.ctrl(), global.OurId);
    settle(g, 10);
    EXPECT_EQ(g.ctrl().loadingScreen, 0);
    EXPECT_EQ(global.launchFloxSave, 1);
    *gate = true;
    ASSERT_TRUE(stepUntil(g, [&] { return g.ctrl().alarm[7] > 0; }));
    EXPECT_EQ(g.ctrl().loadingScreenTextTop, k.caption);
    EXPECT_EQ(global.launchFloxSave, 0);
    EXPECT_EQ(global.floxLoggedIn, k.status == 200 ? 1 : 0);
    EXPECT_EQ(logins(), logins0 + 1);
    EXPECT_EQ(requestsTo("PUT", "entities/key/testPlayer").size(), puts0 + (k.status == 200 ? 1 : 0));
    untilClosed(g);
    EXPECT_EQ(g.ctrl().loadingScreen, 0);
    backend.setFault({});
    game_.reset();
  }
}

TEST_F(CloudTest, WithoutAPlayerIdTheLoginDropsThePendingActions) {
  nameThePeer();
  Game& g = launch();
  g.start();
  g.ctrl().alarm[10] = -1;
  scr_init_loading_screen(g.ctrl());
  ASSERT_EQ(global.OurId, "");
  global.launchFloxLoad = global.launchFloxSave = 1;
  scr_flox_key_login(g.ctrl(), "some-key");
  ASSERT_TRUE(stepUntil(g, [&] { return global.floxLoggedIn == 1; }));
  EXPECT_EQ(global.launchFloxLoad, 0);
  EXPECT_EQ(global.launchFloxSave, 0);
  EXPECT_EQ(g.ctrl().loadingScreen, 0);
  settle(g);
  EXPECT_EQ(web.requestCount(), 1u);  // the login only

  // The same holds for the operation that queues a save.
  scr_set_save_queue();
  EXPECT_EQ(backend_client().queueLength(), 0u);
}

TEST_F(CloudTest, AProfileThatCannotBeReadIsNeverUploaded) {
  // A folder where the profile should be: the game plays on without one it can read.
  std::filesystem::create_directories(dir_ / ds::kGameFile / "inside");
  Game& g = loggedIn();
  scr_cloud_save_now(g.ctrl());
  EXPECT_EQ(g.ctrl().loadingScreen, 1);
  EXPECT_EQ(g.ctrl().loadingScreenTextTop, 101);
  EXPECT_EQ(g.ctrl().alarm[7], 120);
  scr_set_save_queue();
  EXPECT_EQ(backend_client().queueLength(), 0u);
  settle(g);
  EXPECT_TRUE(requestsTo("PUT", "entities/key/testPlayer").empty());
}

TEST_F(CloudTest, AnswersForAControllerThatIsGoneRunNothing) {
  Game& g = loggedIn();
  backend.putRecord("key", "testPlayer", record("{\"Level\":9}"));
  backend.setFault([](const peer::Recorded& r) -> std::optional<peer::Reply> {
    if (r.method == "GET") std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return std::nullopt;
  });
  scr_cloud_load_now(g.ctrl());
  scr_flox_key_login(g.ctrl(), global.OurId);
  g.rt().roomRestart();
  g.step();
  EXPECT_EQ(global.floxLoggedIn, 0);  // as the new controller's creation left it
  ASSERT_TRUE(stepUntil(g, [&] {
    return !requestsTo("GET", "entities/key/testPlayer").empty() &&
           backend_client().inFlight() == 0;
  }));
  g.step(2);
  const obj_ctrl& c = g.ctrl();
  EXPECT_EQ(c.loadingScreen, 0);
  EXPECT_EQ(c.loadingScreenTextTop, 0);
  EXPECT_FALSE(c.loadingScreenMap.has_value());
  EXPECT_EQ(c.alarm[7], -1);
  EXPECT_EQ(global.floxLoggedIn, 0);  // the old controller's login result ran for no one
  EXPECT_FALSE(backend_client().loginPending());  // though the client took the new player
  EXPECT_NE(scr_ds_check_file(ds::kGameFile, ds::kLevel, 1), 9);
}

TEST_F(CloudTest, PeerFaultsEndTheLoadingScreenWithTheFailureCaption) {
  const std::string huge = "{\"k\":\"" + std::string(kCloudGameDataMax + 16, 'x') + "\"}";
  struct Case {
    const char* name;
    std::function<std::optional<peer::Reply>(const peer::Recorded&)> fault;
    bool loadOnly = false;
    bool down = false;
  } cases[] = {
      {"time-out", [](const peer::Recorded&) { return peer::Reply::never(); }},
      {"5xx", [](const peer::Recorded&) { return peer::Reply::json("{\"message\":\"busy\"}", 503); }},
      {"not JSON", [](const peer::Recorded&) { return peer::Reply::text("<html>oops</html>"); }},
      {"dropped", [](const peer::Recorded&) { return peer::Reply::dropped(); }},
      {"bad dates",
       [](const peer::Recorded&) {
         return peer::Reply::json(
             json{{"GameData", "{}"}, {"createdAt", "yesterday"}, {"updatedAt", "today"}}.dump());
       }},
      {"304 with nothing cached", [](const peer::Recorded&) { return peer::Reply::json("{}", 304); },
       true},
      {"nested 100 000 levels",
       [](const peer::Recorded&) {
         return peer::Reply::json(R"({"GameData":"{}","createdAt":"2026-01-01T00:00:00Z",)"
                                  R"("updatedAt":"2026-01-01T00:00:00Z","x":)" +
                                  support::deepJson(100000) + "}");
       }},
      {"body too large",
       [&](const peer::Recorded&) { return peer::Reply::json(record(huge).dump()); }, true},
      {"down", {}, false, true},
  };
  for (const Case& k : cases) {
    for (bool load : {true, false}) {
      if (k.loadOnly && !load) continue;
      SCOPED_TRACE(std::string(k.name) + (load ? " load" : " save"));
      TempDir dir;
      dir_ = dir.path;
      Game& g = loggedIn({{"totalTimeoutMs", 400}});
      scr_ds_replace_file(ds::kGameFile, ds::kLevel, 4);
      const ValueMap before = profile();
      // Down: nothing listens where the requests now go (port 1 is never ours).
      if (k.down) backend_client().setHost("127.0.0.1:1");
      auto fault = k.fault;
      const std::string method = load ? "GET" : "PUT";
      backend.setFault([fault, method](const peer::Recorded& r) -> std::optional<peer::Reply> {
        if (fault && r.method == method) return fault(r);
        return std::nullopt;
      });
      if (load)
        scr_cloud_load_now(g.ctrl());
      else
        scr_cloud_save_now(g.ctrl());
      ASSERT_TRUE(stepUntil(g, [&] { return g.ctrl().alarm[7] > 0; }));
      EXPECT_EQ(g.ctrl().loadingScreenTextTop, load ? 102 : 101);
      EXPECT_FALSE(g.ctrl().loadingScreenMap.has_value());
      untilClosed(g);
      EXPECT_EQ(g.ctrl().loadingScreen, 0);
      EXPECT_EQ(profile(), before);
      backend.setFault({});
      game_.reset();
    }
  }
}

TEST_F(CloudTest, TheQueuedSaveAndTheFriendLoad) {
  Game& g = loggedIn();
  scr_ds_replace_file(ds::kGameFile, ds::kLevel, 5);
  const ValueMap saved = profile();
  scr_set_save_queue();
  EXPECT_EQ(g.ctrl().loadingScreen, 0);
  ASSERT_TRUE(stepUntil(g, [&] { return backend_client().queueLength() == 0; }));
  const auto stored = backend.record("key", "testPlayer");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(plat::files::mapFromJson(stored->value("GameData", "")), saved);

  // The friend load writes the held copy as the profile, with no restart.
  obj_ctrl& c = g.ctrl();
  ValueMap into{{"stale", 1.0}};
  EXPECT_FALSE(scr_cloud_successful_friend_load(c, into));  // nothing held: nothing written
  EXPECT_EQ(profile(), saved);
  c.loadingScreenMap = ValueMap{{"Level", 11.0}, {"Diamond", 3.0}};
  EXPECT_TRUE(scr_cloud_successful_friend_load(c, into));
  EXPECT_TRUE(into.empty());
  EXPECT_FALSE(c.loadingScreenMap.has_value());
  const ValueMap expected{{"Level", 11.0}, {"Diamond", 3.0}, {"gameVerified", 1.0}};
  EXPECT_EQ(profile(), expected);
  g.step();
  EXPECT_EQ(&g.ctrl(), &c);
}

}  // namespace
