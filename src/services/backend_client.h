#pragma once
// The backend client: talks to the hosted game backend for the cloud copy of the profile.
//
// It owns the current backend player, the authentication, the response cache, the request
// queue and a usage record, all kept across restarts in one owner-only local file. Requests go
// out through a sender (the platform's HTTPS client); answers come back through onAnswer(),
// matched by request id, in any order. Failures the client makes itself (the fatal flag, a
// request during a login) are delivered one per endUpdate(), never inside the call.
//
// Neither the game key nor the auth token nor the "X-Flox" line is ever written to the log
// hook or into a message.
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/net/http.h"
#include "platform/time/datetime.h"
#include "services/backend_wire.h"

namespace plat::files {
class Files;
}

namespace backend {

using json = nlohmann::json;

// What a handler receives. `entity` is the player (login), the loaded entity (load), the
// cached entity of the path on a load error, or the client's copy of a saved entity; it is a
// value the receiver owns.
struct Outcome {
  std::string message;
  long status = 0;
  std::optional<json> entity;
  plat::time::DateTime time = 0;  // server time
};
using Handler = std::function<void(const Outcome&)>;

struct ClientConfig {
  std::string host;
  std::string gameId;
  std::string gameKey;
};

class Client {
 public:
  using Sender = std::function<int(const plat::net::Request&)>;
  // Debug output: level 1 errors, 2 warnings, 4 information.
  using Log = std::function<void(int level, const std::string&)>;

  static constexpr const char* kLocalFile = "backend.json";
  static constexpr std::size_t kUsageLogLimit = 64;

  Client(const plat::time::Clock& clock, Sender send, plat::files::Files* files = nullptr,
         Log log = {});

  void setHost(const std::string& host) { host_ = host; }

  // Checks the identifier, key and version, loads the local data, makes the local guest when
  // no player or authentication was stored, starts a usage record. Sends nothing.
  bool init(const std::string& gameId, const std::string& gameKey, const std::string& version);
  bool initialised() const { return initialised_; }

  void keyLogin(const std::string& key, Handler ok, Handler err);
  void serverTime(Handler ok, Handler err);

  // Entities handed to the game by number; -1 is none.
  int entityCreate(const std::optional<std::string>& type, const std::string& access,
                   const std::string& id);
  bool entitySet(int entity, const std::string& name, const json& value);
  void entitySave(int entity, Handler ok, Handler err);
  void entitySaveQueued(int entity);
  void entityLoad(const std::string& type, const std::string& id, Handler ok, Handler err);
  void entityFree(int entity);
  const json* entity(int entity) const;
  const json& currentPlayer() const { return player_; }

  // The backend controller's per-frame duties and the answers it hands on.
  void addUsageTime(double seconds);
  void endUpdate();
  void onAnswer(const plat::net::Response& r);

  // A failed check inside the client: every later request fails, nothing more is saved.
  void setFatal(const std::string& why);
  bool fatal() const { return fatal_; }
  const std::optional<Auth>& auth() const { return auth_; }
  bool loginPending() const { return !auth_.has_value(); }
  std::size_t queueLength() const { return queue_.size(); }
  std::size_t cacheSize() const { return cache_.size(); }
  const json& usage() const { return usage_; }
  int inFlight() const { return static_cast<int>(pending_.size()); }

 private:
  enum class Op { Login, Time, Save, Load };
  struct Call {
    Op op = Op::Time;
    std::string method, path, body;
    json sent;  // a save's entity
    Handler ok, err;
    std::string type, id;                // an entity's, as asked
    std::string key;                     // a login's key
    std::optional<Auth> previous;        // a login's previous authentication
    bool tookAuth = false;               // the login holds the authentication until it ends
    bool queued = false;
  };
  struct Cached {
    json body;
    std::optional<std::string> etag;
  };
  struct Failure {
    Call call;
    std::string message;
    long status = 0;
  };

  Call saveCall(const json& entity) const;
  void submit(Call call);
  void send(Call call);
  int transmit(const Call& call);
  void fail(Call& call, const std::string& message, long status);
  bool succeed(Call& call, const json& body, const plat::net::Response& r);
  void processQueue();
  void queueAnswered(bool retry, const std::string& message, long status);
  void changed() { dirty_ = true; }
  void saveLocal();
  void loadLocal();
  void log(int level, const std::string& text) const;

  const plat::time::Clock& clock_;
  Sender send_;
  plat::files::Files* files_;
  Log log_;

  std::string host_, gameId_, gameKey_;
  bool initialised_ = false;
  bool fatal_ = false;
  bool dirty_ = false;

  json player_ = json::object();
  std::optional<Auth> auth_;
  std::optional<Auth> heldBeforeLogin_;  // kept on disk while a login is out
  std::map<std::string, Cached> cache_;
  std::map<int, json> entities_;
  int nextEntity_ = 1;

  std::map<int, Call> pending_;
  std::deque<Failure> failures_;

  std::deque<Call> queue_;
  bool queueFlagged_ = false;
  int queueInFlight_ = 0;  // request id of the head while it is out
  std::vector<Call> waiting_;

  json usage_ = json::object();
};

}  // namespace backend
