#pragma once
// A headless game whose settings override names a local backend peer, for the suites that
// follow the cloud road to the wire. Answers come over real HTTPS, so waiting is by frames
// stepped until what the test waits for has happened (bounded, so a fault cannot hang a run).
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "controller/fixture.h"
#include "peer/backend_peer.h"
#include "peer/peer.h"

namespace peer {

inline constexpr const char* kTestGameId = "GAME0123456789AB";
inline constexpr const char* kTestGameKey = "SECRETKEY0123456";

class BackendGameTest : public GameTest {
 protected:
  // Writes the data directory's settings override naming the peer (before launch()).
  void nameThePeer(nlohmann::json extraNet = nlohmann::json::object()) {
    nlohmann::json net = {{"caFile", web.caFile()}};
    for (const auto& [k, v] : extraNet.items()) net[k] = v;
    nlohmann::json s = {{"backend", {{"host", backend.host()}, {"gameId", kTestGameId},
                                     {"gameKey", kTestGameKey}}},
                        {"net", net}};
    std::ofstream(dir_ / "settings.json") << s.dump();
  }
  // Frames until `done` holds (at most about ten seconds).
  template <class F>
  bool stepUntil(Game& g, F done) {
    for (int i = 0; i < 10000 && !done(); ++i) {
      g.step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  // A few frames with time for anything sent to arrive, for a test that expects nothing to.
  void settle(Game& g, int frames = 50) {
    for (int i = 0; i < frames; ++i) {
      g.step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Requests of one method on one route ("authenticate", "entities/key/p1"), as the peer saw them.
  std::vector<Recorded> requestsTo(const std::string& method, const std::string& route) const {
    std::vector<Recorded> out;
    for (const Recorded& r : web.requests())
      if (r.method == method && BackendPeer::routeOf(r, kTestGameId) == route) out.push_back(r);
    return out;
  }
  std::size_t logins() const { return requestsTo("POST", "authenticate").size(); }

  Peer web;
  BackendPeer backend{web, kTestGameId, kTestGameKey};
};

}  // namespace peer
