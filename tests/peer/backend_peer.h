#pragma once
// The game backend's routes on a test peer: key logins with tokens, the server time, and
// entities kept per type and id with ETags and 304 answers. Every request must carry the game
// key in its X-Flox line; a key player must present the token it was given. A test can put a
// fault in front of any route.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "peer/peer.h"

namespace peer {

class BackendPeer {
 public:
  BackendPeer(Peer& peer, std::string gameId, std::string gameKey);

  // "127.0.0.1:<port>", as the client's host setting.
  std::string host() const;
  const std::string& gameId() const { return gameId_; }

  // The route's path after "/api/games/<id>/", its segments decoded. nullopt for a foreign one.
  static std::optional<std::string> routeOf(const Recorded& r, const std::string& gameId);

  void setTime(std::string iso);
  // A record as the service holds it (without "type").
  std::optional<nlohmann::json> record(const std::string& type, const std::string& id) const;
  void putRecord(const std::string& type, const std::string& id, nlohmann::json body);
  std::string tokenFor(const std::string& authId) const;
  // Consulted before the routes; a reply given wins.
  void setFault(std::function<std::optional<Reply>(const Recorded&)> fault);

 private:
  Reply answer(const Recorded& r);

  Peer& peer_;
  std::string gameId_, gameKey_;
  mutable std::mutex mutex_;
  std::string time_ = "2026-01-01T00:00:00Z";
  struct Stored {
    nlohmann::json body;
    int version = 0;
  };
  std::map<std::pair<std::string, std::string>, Stored> records_;
  std::map<std::string, std::string> tokens_;  // authId -> token
  int issued_ = 0;
  std::function<std::optional<Reply>(const Recorded&)> fault_;
};

}  // namespace peer
