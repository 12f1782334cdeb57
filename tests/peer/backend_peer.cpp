/*
 * Plays a game backend in memory behind an HTTPS peer: logins, the server time, and entities that
 * can be read and written. Each request passes an optional fault hook, then the game id, the game
 * key and the player's token, and only then reaches its route, so an early check hides later
 * errors. Tokens, records and the time are shared between the answering code and the test's
 * accessors, under one mutex. Every write raises a record's version, from which its ETag is made.
 */
#include "peer/backend_peer.h"

#include <cctype>
#include <vector>

namespace peer {

using nlohmann::json;

namespace {

// Undoes percent-encoding, so "a%2Fb" becomes "a/b". An incomplete or non-hex escape such as "%4"
// at the end or "%G1" is copied as it stands.
std::string decode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      const std::string hex = s.substr(i + 1, 2);
      // Checked first because std::stoi throws on text that is not a number and accepts a sign.
      // The casts are needed since isxdigit is undefined for negative char values.
      if (hex.size() == 2 && std::isxdigit(static_cast<unsigned char>(hex[0])) &&
          std::isxdigit(static_cast<unsigned char>(hex[1]))) {
        out += static_cast<char>(std::stoi(hex, nullptr, 16));
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// Empty parts are kept: "a//b" gives three parts and an empty string gives one empty part.
std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto slash = s.find('/', start);
    // At the last part slash is npos; the length is then huge and substr cuts it at the end of the
    // string.
    parts.push_back(s.substr(start, slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts;
}

Reply problem(int status, const std::string& message) {
  return Reply::json(json{{"message", message}}.dump(), status);
}

}  // namespace

BackendPeer::BackendPeer(Peer& peer, std::string gameId, std::string gameKey)
    : peer_(peer), gameId_(std::move(gameId)), gameKey_(std::move(gameKey)) {
  // The handler holds this pointer, so the object must stay in place for as long as the peer may
  // call it.
  peer_.fallback([this](const Recorded& r) { return answer(r); });
}

std::string BackendPeer::host() const { return "127.0.0.1:" + std::to_string(peer_.port()); }

// Drops the game prefix and the query, then decodes each segment: for game G,
// "/api/games/G/entities/key/p%31?x=1" gives "entities/key/p1". A target outside the prefix gives
// nullopt. A decoded "/" inside an id can't be told from a separator in the result.
std::optional<std::string> BackendPeer::routeOf(const Recorded& r, const std::string& gameId) {
  const std::string prefix = "/api/games/" + gameId + "/";
  if (r.target.rfind(prefix, 0) != 0) return std::nullopt;
  std::string rest = r.target.substr(prefix.size());
  if (auto q = rest.find('?'); q != std::string::npos) rest.resize(q);
  std::string route;
  for (const auto& seg : split(rest)) route += (route.empty() ? "" : "/") + decode(seg);
  return route;
}

void BackendPeer::setTime(std::string iso) {
  std::lock_guard<std::mutex> lock(mutex_);
  time_ = std::move(iso);
}

std::optional<json> BackendPeer::record(const std::string& type, const std::string& id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = records_.find({type, id});
  if (it == records_.end()) return std::nullopt;
  // Returns a copy made under the lock, so the caller can keep it while requests change the map.
  return it->second.body;
}

void BackendPeer::putRecord(const std::string& type, const std::string& id, json body) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto& s = records_[{type, id}];
  s.body = std::move(body);
  // Raising the version changes the ETag, so a client that sends the old one gets the full body
  // again. Unlike a PUT, this leaves the body's timestamps as given.
  ++s.version;
}

std::string BackendPeer::tokenFor(const std::string& authId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = tokens_.find(authId);
  return it == tokens_.end() ? std::string() : it->second;
}

void BackendPeer::setFault(std::function<std::optional<Reply>(const Recorded&)> fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  fault_ = std::move(fault);
}

Reply BackendPeer::answer(const Recorded& r) {
  std::function<std::optional<Reply>(const Recorded&)> fault;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Copied under the lock but called without it, so a fault may itself use methods such as
    // putRecord(); std::mutex can't be locked twice by one thread.
    fault = fault_;
  }
  if (fault)
    if (auto reply = fault(r)) return *reply;

  const auto route = routeOf(r, gameId_);
  if (!route) return problem(404, "no such game");
  auto xf = r.headers.find("x-flox");
  if (xf == r.headers.end()) return problem(400, "no X-Flox header");
  // With exceptions turned off, bad JSON gives a discarded value, which is not an object and so
  // ends in the 401 below.
  const json flox = json::parse(xf->second, nullptr, false);
  if (!flox.is_object() || flox.value("gameKey", "") != gameKey_)
    return problem(401, "wrong game key");

  // Held to the end of the function, so the code below must use the maps directly and not the
  // accessors, which take the same mutex.
  std::lock_guard<std::mutex> lock(mutex_);
  const json player = flox.value("player", json::object());
  // A header without a key player skips this check, which lets a first login through before any
  // token exists.
  if (player.value("authType", "") == "key") {
    auto it = tokens_.find(player.value("authId", ""));
    if (it == tokens_.end() || player.value("authToken", "") != it->second)
      return problem(401, "bad token");
  }

  if (r.method == "POST" && *route == "authenticate") {
    const json body = json::parse(r.body, nullptr, false);
    if (!body.is_object() || body.value("authType", "") != "key" ||
        body.value("authId", "").empty())
      return problem(400, "bad login");
    const std::string authId = body["authId"];
    auto& token = tokens_[authId];
    // An empty string means the map has just created the entry. Later logins with the same id get
    // the same token back.
    if (token.empty()) token = "token-" + std::to_string(++issued_);
    const json entity = {{"authType", "key"}, {"createdAt", time_}, {"updatedAt", time_}};
    return Reply::json(json{{"id", "player-" + authId},
                            {"type", ".player"},
                            {"authToken", token},
                            {"entity", entity}}
                           .dump());
  }
  if (r.method == "GET" && *route == "time") return Reply::json(json{{"time", time_}}.dump());

  const auto parts = split(*route);
  // An id holding an encoded slash decodes to more than three parts, hence the lower bound.
  if (r.target.find("/entities/") != std::string::npos && parts.size() >= 3 &&
      parts[0] == "entities") {
    // Segments were decoded one by one, so an id holding "/" is still one id.
    const std::string prefix = "/api/games/" + gameId_ + "/entities/";
    const auto segs = split(r.target.substr(prefix.size()));
    // Counted on the undecoded path: "key/a%2Fb" has two segments and passes, "key/a/b" has three
    // and is refused.
    if (segs.size() != 2) return problem(400, "bad entity path");
    const std::pair<std::string, std::string> key{decode(segs[0]), decode(segs[1])};
    if (r.method == "GET") {
      auto it = records_.find(key);
      if (it == records_.end()) return problem(404, "no such entity");
      const std::string etag = "\"v" + std::to_string(it->second.version) + "\"";
      auto inm = r.headers.find("if-none-match");
      // Only an exact match of the quoted tag gives 304; version 3 has the tag "v3", quotes
      // included.
      Reply reply = inm != r.headers.end() && inm->second == etag
                        ? Reply::json("{}", 304)
                        : Reply::json(it->second.body.dump());
      reply.headers.emplace_back("ETag", etag);
      return reply;
    }
    if (r.method == "PUT") {
      json body = json::parse(r.body, nullptr, false);
      if (!body.is_object()) return problem(400, "not an entity");
      auto& s = records_[key];
      // The first creation time survives overwriting, whatever the client sends: a PUT at T1 and
      // another at T2 leave createdAt T1 and updatedAt T2. A new record has no object body yet and
      // takes the current time.
      const std::string created =
          s.body.is_object() ? s.body.value("createdAt", time_) : time_;
      body["createdAt"] = created;
      body["updatedAt"] = time_;
      s.body = body;
      ++s.version;
      Reply reply = Reply::json(json{{"createdAt", created}, {"updatedAt", time_}}.dump());
      reply.headers.emplace_back("ETag", "\"v" + std::to_string(s.version) + "\"");
      return reply;
    }
  }
  return problem(404, "no such route");
}

}  // namespace peer
