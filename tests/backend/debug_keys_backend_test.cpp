// The debug keys that reach the backend: N logs in with the player's id, O queues the
// player's public outfit record; neither does anything outside debug mode.
#include <chrono>
#include <fstream>
#include <thread>

#include "controller/fixture.h"
#include "peer/backend_peer.h"
#include "peer/peer.h"
#include "services/backend_ctrl.h"

namespace {

// The same id and key go into settings.json and into backendPeer below, so the game's requests
// carry the credentials the peer was built with.
constexpr const char* kGameId = "GAME0123456789AB";
constexpr const char* kGameKey = "SECRETKEY0123456";

class DebugBackendKeysTest : public GameTest {
 protected:
  Game& started(bool debug) {
    nlohmann::json s = {{"backend", {{"host", backendPeer.host()}, {"gameId", kGameId}, {"gameKey", kGameKey}}},
                        {"net", {{"caFile", peer.caFile()}}}};
    // The temporary stream closes at the end of this statement, so the settings are on disk before
    // launch.
    std::ofstream(dir_ / "settings.json") << s.dump();
    Game& g = launch({.debug = debug});
    g.start();
    g.step(2);
    return g;
  }
  // One frame runs with the key down. The release is seen by whatever frame the caller steps next.
  void press(Game& g, plat::input::Key k) {
    g.engine->input().keyDown(k);
    g.step();
    g.engine->input().keyUp(k);
  }
  // The condition is tested before each frame and once more at the end, so a change made by the
  // last frame still counts. The sleep lets real time pass for replies: 3000 frames wait at least
  // 3 seconds.
  template <class F>
  bool stepUntil(Game& g, F done, int frames = 3000) {
    for (int i = 0; i < frames && !done(); ++i) {
      g.step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  peer::Peer peer;
  // Must stay below peer, which it is constructed from: members are built in declaration order.
  peer::BackendPeer backendPeer{peer, kGameId, kGameKey};
};

TEST_F(DebugBackendKeysTest, NLogsInWithThePlayersIdAndOQueuesThePublicOutfit) {
  Game& g = started(true);
  scr_ds_replace_file(ds::kGameFile, ds::kBeltWearing, 4);
  scr_ds_replace_file(ds::kGameFile, ds::kMaskWearing, 2);
  press(g, plat::input::Key::N);
  ASSERT_TRUE(stepUntil(g, [&] { return !backendPeer.tokenFor("testPlayer").empty(); }));
  // The peer issues the token before the client has dealt with the reply, so wait for the client
  // too before pressing O.
  ASSERT_TRUE(stepUntil(g, [&] { return !backend_client().loginPending(); }));

  press(g, plat::input::Key::O);
  ASSERT_TRUE(stepUntil(g, [&] { return backendPeer.record("key", "testPlayer_public").has_value(); }));
  const nlohmann::json rec = *backendPeer.record("key", "testPlayer_public");
  ASSERT_TRUE(rec.contains("PublicData")) << rec.dump();
  // PublicData is a string that itself holds JSON, hence the second parse. clothesWearing was not
  // set above and comes out as -1.
  const auto outfit = nlohmann::json::parse(rec["PublicData"].get<std::string>());
  EXPECT_EQ(outfit, (nlohmann::json{{"beltWearing", 4}, {"maskWearing", 2}, {"clothesWearing", -1}}));
}

TEST_F(DebugBackendKeysTest, WithoutDebugModeNeitherKeyReachesTheBackend) {
  Game& g = started(false);
  // Counted after the start-up frames, so requests made by starting the game do not matter.
  const std::size_t before = peer.requestCount();
  press(g, plat::input::Key::N);
  press(g, plat::input::Key::O);
  for (int i = 0; i < 60; ++i) {
    g.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(peer.requestCount(), before);
  // Catches a record that was queued but had not been sent yet.
  EXPECT_EQ(backend_client().queueLength(), 0u);
}

}  // namespace
