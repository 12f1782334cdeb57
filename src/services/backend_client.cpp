#include "services/backend_client.h"

#include <algorithm>
#include <utility>

#include "platform/core/json_read.h"
#include "platform/files/files.h"

namespace backend {

namespace {

constexpr const char* kFatal = "A fatal error occurred";
constexpr const char* kLoginPending = "Cannot make request while login is in process";
constexpr const char* kUnreachable = "Flox server unreachable";
constexpr const char* kInvalid = "Invalid response from Flox server: ";
// An answer's body is kept three levels down in the local file (its cache, the path's entry,
// "body"), so an answer that parses always fits the file again when it is read back.
constexpr int kAnswerDepthLimit = plat::kJsonDepthLimit - 3;

// Bytes that are not valid UTF-8 are replaced; the library's default handler would throw on them
// instead.
std::string dump(const json& j) {
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool blank(const std::string& s) {
  return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

std::string text(const json& e, const char* key) {
  auto it = e.find(key);
  return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Decodes "createdAt" and "updatedAt" in place; false when either is missing or no date.
bool decodeDates(json& e) {
  for (const char* key : {"createdAt", "updatedAt"}) {
    auto it = e.find(key);
    if (it == e.end() || !it->is_string()) return false;
    // A failure on "updatedAt" leaves "createdAt" already turned into a number, so callers decode
    // a copy and not the stored entity.
    const auto t = dateIn(it->get<std::string>());
    if (!t) return false;
    *it = *t;
  }
  return true;
}

// Dates are numbers inside the game and ISO texts on the wire.
json encodeDates(json e) {
  for (const char* key : {"createdAt", "updatedAt"}) {
    auto it = e.find(key);
    if (it != e.end() && it->is_number()) *it = dateOut(it->get<double>());
  }
  return e;
}

json authToJson(const Auth& a) {
  json j = {{"id", a.id}, {"authType", a.authType}};
  if (a.authId) j["authId"] = *a.authId;
  if (a.authToken) j["authToken"] = *a.authToken;
  return j;
}

// No id or no authType gives nothing at all, which makes init() fall back to a guest; a bad authId
// or authToken is only left out.
std::optional<Auth> authFromJson(const json& j) {
  if (!j.is_object() || !j.contains("id") || !j["id"].is_string() || !j.contains("authType") ||
      !j["authType"].is_string())
    return std::nullopt;
  Auth a{j["id"].get<std::string>(), j["authType"].get<std::string>(), {}, {}};
  if (j.contains("authId") && j["authId"].is_string()) a.authId = j["authId"].get<std::string>();
  if (j.contains("authToken") && j["authToken"].is_string())
    a.authToken = j["authToken"].get<std::string>();
  return a;
}

}  // namespace

Client::Client(const plat::time::Clock& clock, Sender send, plat::files::Files* files, Log log)
    : clock_(clock), send_(std::move(send)), files_(files), log_(std::move(log)) {}

void Client::log(int level, const std::string& line) const {
  if (level <= 4 && log_) log_(level, line);
}

void Client::setFatal(const std::string& why) {
  // Only the first reason is logged, as later failures are often just its consequences.
  if (!fatal_) log(1, "backend: stopped after a failed check: " + why);
  fatal_ = true;
}

bool Client::init(const std::string& gameId, const std::string& gameKey,
                  const std::string& version) {
  if (initialised_) {
    setFatal("the client is already initialised");
    return false;
  }
  if (gameId.empty() || gameKey.empty() || version.empty()) {
    setFatal("the game identifier or key is missing");
    return false;
  }
  gameId_ = gameId;
  gameKey_ = gameKey;
  initialised_ = true;
  loadLocal();
  if (!auth_ || !player_.is_object() || !player_.contains("id")) {
    const auto now = clock_.now();
    player_ = {{"type", ".player"}, {"id", ""},          {"publicAccess", "r"},
               {"ownerId", ""},     {"createdAt", now},  {"updatedAt", now},
               {"authType", "guest"}};
    auth_ = Auth{};
  }
  const double now = clock_.now();
  const auto first = usage_.find("firstStartTime");
  usage_ = {{"firstStartTime", first != usage_.end() && first->is_number() ? *first : json(now)},
            {"startTime", now},
            {"duration", 0.0},
            {"log", json::array()},
            {"errorCount", 0}};
  if (!queue_.empty()) queueFlagged_ = true;
  changed();
  log(4, "backend: ready");
  return true;
}

int Client::entityCreate(const std::optional<std::string>& type, const std::string& access,
                         const std::string& id) {
  // A missing type is fatal, while an empty text passes this check.
  if (!type) {
    setFatal("an entity needs a type");
    return -1;
  }
  const double now = clock_.now();
  json e = {{"type", *type}, {"id", id},        {"publicAccess", access},
            {"createdAt", now}, {"updatedAt", now}};
  if (player_.is_object() && player_.contains("id") && player_.contains("type"))
    e["ownerId"] = player_["id"];
  else
    e["ownerId"] = nullptr;
  const int handle = nextEntity_++;
  entities_[handle] = std::move(e);
  return handle;
}

bool Client::entitySet(int entity, const std::string& name, const json& value) {
  auto it = entities_.find(entity);
  if (it == entities_.end()) {
    setFatal("setting a field of an entity that does not exist");
    return false;
  }
  it->second[name] = value;
  return true;
}

// The pointer stays good while other entities come and go, because map nodes do not move, but it
// dies with entityFree() of this one.
const json* Client::entity(int entity) const {
  auto it = entities_.find(entity);
  return it == entities_.end() ? nullptr : &it->second;
}

void Client::entityFree(int entity) {
  if (!entities_.erase(entity)) setFatal("freeing an entity that does not exist");
}

void Client::keyLogin(const std::string& key, Handler ok, Handler err) {
  Call c;
  c.op = Op::Login;
  c.method = "POST";
  c.path = "authenticate";
  c.key = key;
  c.ok = std::move(ok);
  c.err = std::move(err);
  // With the fatal flag set, a blank key goes on to submit(), so the caller hears of the fatal
  // error and not of the key.
  if (blank(key) && !fatal_) {
    failures_.push_back({std::move(c), "A login needs a key", 0});
    return;
  }
  std::optional<std::string> guestId;
  // The current id goes along only for a guest; a player already logged in by key sends none.
  if (text(player_, "authType") == "guest") guestId = text(player_, "id");
  c.body = loginBody(guestId, key);
  submit(std::move(c));
}

void Client::serverTime(Handler ok, Handler err) {
  Call c;
  c.op = Op::Time;
  c.method = "GET";
  c.path = "time";
  c.ok = std::move(ok);
  c.err = std::move(err);
  submit(std::move(c));
}

// Takes a snapshot: later entitySet() calls do not alter a save already made. The type travels in
// the path and so leaves the body, while "sent" is kept to fill the cache once the server agrees.
Client::Call Client::saveCall(const json& e) const {
  Call c;
  c.op = Op::Save;
  c.method = "PUT";
  c.type = text(e, "type");
  c.id = text(e, "id");
  c.path = entityPath(c.type, c.id);
  c.sent = encodeDates(e);
  c.sent.erase("type");
  c.body = dump(c.sent);
  return c;
}

void Client::entitySave(int entity, Handler ok, Handler err) {
  auto it = entities_.find(entity);
  Call c;
  if (it == entities_.end()) {
    setFatal("saving an entity that does not exist");
    // The fatal flag just set makes submit() turn this empty call into a failure, so the error
    // handler still runs.
    c.op = Op::Save;
  } else {
    c = saveCall(it->second);
  }
  c.ok = std::move(ok);
  c.err = std::move(err);
  submit(std::move(c));
}

void Client::entitySaveQueued(int entity) {
  auto it = entities_.find(entity);
  if (it == entities_.end()) {
    setFatal("queueing an entity that does not exist");
    return;
  }
  if (fatal_) return;
  Call c = saveCall(it->second);
  c.queued = true;
  // The cache takes the new version before it is sent, so a load that fails meanwhile hands out
  // this version through fail(). It has no etag because the server has not answered for it yet.
  cache_[c.path] = Cached{c.sent, std::nullopt};
  // The head may already be out, so it stays; any other older save of this path is stale.
  for (std::size_t i = queue_.size(); i-- > 1;)
    if (queue_[i].path == c.path) queue_.erase(queue_.begin() + static_cast<long>(i));
  // With saves of A, B and A waiting, a new save of A removes the one at index 2 and leaves A, B
  // and the new A. The loop runs from the back so that erasing does not shift entries still to be
  // checked.
  queue_.push_back(std::move(c));
  queueFlagged_ = true;
  changed();
}

void Client::entityLoad(const std::string& type, const std::string& id, Handler ok,
                        Handler err) {
  Call c;
  c.op = Op::Load;
  c.method = "GET";
  c.type = type;
  c.id = id;
  c.path = entityPath(type, id);
  c.ok = std::move(ok);
  c.err = std::move(err);
  // An ordinary failure: a blank id is something the caller can fix, not a broken client.
  if ((blank(type) || blank(id)) && !fatal_) {
    failures_.push_back({std::move(c), "An entity load needs a type and an id", 0});
    return;
  }
  submit(std::move(c));
}

// The order of the checks matters: a fatal client refuses everything, then a running login refuses
// others with 403, and only a login that passes both may take the authentication.
void Client::submit(Call call) {
  if (fatal_) {
    failures_.push_back({std::move(call), kFatal, 0});
    return;
  }
  if (!auth_) {
    failures_.push_back({std::move(call), kLoginPending, 403});
    return;
  }
  if (call.op == Op::Login) {
    // Emptying auth_ is what marks a login as running. The old value is kept twice: in the call,
    // to sign the request and to be restored on failure, and in heldBeforeLogin_, so that
    // saveLocal() can still write it.
    call.previous = auth_;
    call.tookAuth = true;
    heldBeforeLogin_ = auth_;
    auth_.reset();
    changed();
  }
  // Saves queued earlier get to the server first, so a load asked for after a queued save does not
  // overtake it.
  if (!call.queued && (queueFlagged_ || queueInFlight_ != 0)) {
    waiting_.push_back(std::move(call));
    return;
  }
  send(std::move(call));
}

int Client::transmit(const Call& call) {
  // The login itself has emptied auth_, so it signs with the authentication it took. For other
  // calls auth_ must be set, which send() and processQueue() check beforehand.
  const Auth& as = call.op == Op::Login ? *call.previous : *auth_;
  // The outer optional says whether the path is cached at all, the inner one whether that entry
  // has an etag.
  std::optional<std::optional<std::string>> ifNoneMatch;
  if (call.method == "GET") {
    auto it = cache_.find(call.path);
    if (it != cache_.end()) ifNoneMatch = it->second.etag;
  }
  plat::net::Request req;
  req.method = call.method;
  req.url = requestUrl(host_, gameId_, call.path);
  req.headers = requestHeaders(xFlox(as, clock_.now(), gameKey_), ifNoneMatch);
  req.body = call.body;
  log(4, "backend: " + call.method + " " + call.path);
  return send_ ? send_(req) : -1;
}

// Checks again what submit() checked, because a call may come from waiting_ after the client has
// turned fatal or a login has begun.
void Client::send(Call call) {
  if (fatal_) {
    failures_.push_back({std::move(call), kFatal, 0});
    return;
  }
  if (!auth_ && call.op != Op::Login) {
    failures_.push_back({std::move(call), kLoginPending, 403});
    return;
  }
  const int id = transmit(call);
  // An id of 0 or less means nothing went out. The failure is put aside for endUpdate(), so the
  // caller's handler does not run inside its own request.
  if (id <= 0) {
    failures_.push_back({std::move(call), kUnreachable, 0});
    return;
  }
  pending_.emplace(id, std::move(call));
}

void Client::fail(Call& call, const std::string& message, long status) {
  log(1, "backend: " + call.method + " " + call.path + " failed with status " +
             std::to_string(status));
  if (usage_.is_object()) {
    const auto count = usage_.find("errorCount");
    usage_["errorCount"] =
        (count != usage_.end() && count->is_number_integer() ? count->get<std::int64_t>() : 0) + 1;
    auto& lines = usage_["log"];
    if (!lines.is_array()) lines = json::array();
    lines.push_back(call.method + " " + call.path + " " + std::to_string(status));
    while (lines.size() > kUsageLogLimit) lines.erase(lines.begin());
    changed();
  }
  if (call.op == Op::Login && call.tookAuth) {
    auth_ = call.previous;
    heldBeforeLogin_.reset();
    changed();
  }
  Outcome o{message, status, std::nullopt, 0};
  if (call.op == Op::Load) {
    auto it = cache_.find(call.path);
    if (it != cache_.end() && it->second.body.is_object()) {
      json e = it->second.body;
      e["type"] = call.type;
      e["id"] = call.id;
      if (decodeDates(e)) o.entity = std::move(e);
    }
  }
  if (call.err) call.err(o);
}

// Updates the cache by method first, then builds the outcome by operation. Each return of false
// comes after fail() has run, so the caller must not report the error again.
bool Client::succeed(Call& call, const json& body, const plat::net::Response& r) {
  json payload = body;
  std::optional<std::string> etag;
  if (auto h = r.headers.find("etag"); h != r.headers.end()) etag = h->second;
  if (call.method == "GET") {
    if (r.status == 304) {
      auto it = cache_.find(call.path);
      if (it == cache_.end()) {
        fail(call, "Not modified, but nothing is cached for " + call.path, 304);
        return false;
      }
      // A 304 carries no content, so the cached body stands in for it in the steps below.
      payload = it->second.body;
    } else {
      cache_[call.path] = Cached{body, etag};
      changed();
    }
  } else if (call.method == "PUT") {
    // The cache gets what was sent, with the server's dates in place of the client's when both
    // came back. They are decoded in a copy only as a test; the cache keeps them as text, as loads
    // expect.
    json stored = call.sent;
    if (body.contains("createdAt") && body.contains("updatedAt")) {
      // Dates that do not decode would sit in the cache and break the next load of the path.
      json dates = {{"createdAt", body["createdAt"]}, {"updatedAt", body["updatedAt"]}};
      if (!decodeDates(dates)) {
        setFatal("a saved entity's dates that are no dates");
        fail(call, std::string(kInvalid) + "bad date in the saved entity", r.status);
        return false;
      }
      stored["createdAt"] = body["createdAt"];
      stored["updatedAt"] = body["updatedAt"];
    }
    cache_[call.path] = Cached{stored, etag};
    changed();
  }

  Outcome o{"", r.status, std::nullopt, 0};
  switch (call.op) {
    case Op::Login: {
      const auto id = body.find("id");
      const auto type = body.find("type");
      const auto ent = body.find("entity");
      if (id == body.end() || !id->is_string() || type == body.end() || !type->is_string() ||
          ent == body.end() || !ent->is_object()) {
        setFatal("a login answer without its player");
        fail(call, std::string(kInvalid) + "login answer without its player", r.status);
        return false;
      }
      json player = *ent;
      if (!decodeDates(player)) {
        setFatal("a login answer with a bad date");
        fail(call, std::string(kInvalid) + "bad date in the player", r.status);
        return false;
      }
      // The id and type beside the entity win over fields of the same name inside it.
      player["id"] = *id;
      player["type"] = *type;
      Auth a{id->get<std::string>(), "key", call.key, std::nullopt};
      if (auto t = body.find("authToken"); t != body.end() && t->is_string())
        a.authToken = t->get<std::string>();
      player_ = std::move(player);
      auth_ = std::move(a);
      heldBeforeLogin_.reset();
      // The entries were stored under the previous player, so the new one starts with none.
      cache_.clear();
      changed();
      // Saves still in the queue get a new try, now signed as the player just logged in.
      if (!queue_.empty()) queueFlagged_ = true;
      o.entity = player_;
      break;
    }
    case Op::Time: {
      const auto t = payload.find("time");
      const auto when = t != payload.end() && t->is_string() ? dateIn(t->get<std::string>())
                                                             : std::nullopt;
      if (!when) {
        setFatal("a server time that is no date");
        fail(call, std::string(kInvalid) + "bad server time", r.status);
        return false;
      }
      o.time = *when;
      break;
    }
    case Op::Load: {
      json e = payload;
      if (!decodeDates(e)) {
        setFatal("a loaded entity without its dates");
        fail(call, std::string(kInvalid) + "entity without its dates", r.status);
        return false;
      }
      e["type"] = call.type;
      e["id"] = call.id;
      o.entity = std::move(e);
      break;
    }
    case Op::Save: {
      // The PUT branch above has just written this entry, so the lookup finds it and does not
      // create an empty one.
      json e = cache_[call.path].body;
      e["type"] = call.type;
      decodeDates(e);
      o.entity = std::move(e);
      break;
    }
  }
  if (call.ok) call.ok(o);
  return true;
}

void Client::onAnswer(const plat::net::Response& r) {
  auto it = pending_.find(r.id);
  if (it == pending_.end()) return;
  Call call = std::move(it->second);
  pending_.erase(it);

  bool ok = false;
  long status = r.answered ? r.status : 0;
  std::string message;
  if (!r.answered) {
    message = kUnreachable;
    fail(call, message, 0);
  } else {
    // HTTP gives a 304 no body at all, so an empty one is the only form it can arrive in.
    json body = status == 304 && r.body.empty()
                    ? json::object()
                    : plat::readJson(r.body, kAnswerDepthLimit).value;
    if (body.is_discarded() || !body.is_object()) {
      message = kInvalid + r.body;
      fail(call, message, status);
    } else if (status > 0 && status < 400) {
      ok = succeed(call, body, r);
      if (!ok) message = "Invalid response from Flox server";
    } else {
      const auto m = body.find("message");
      message = m != body.end() && m->is_string() ? m->get<std::string>() : "Unknown";
      fail(call, message, status);
    }
  }
  if (call.queued && r.id == queueInFlight_) {
    queueInFlight_ = 0;
    const bool retry = !ok && (status == 0 || status == 408 || status == 503);
    queueAnswered(retry, message, status);
  }
}

void Client::queueAnswered(bool retry, const std::string& message, long status) {
  if (retry) {
    log(2, "backend: the queued save stays for a later attempt (status " +
               std::to_string(status) + ")");
    // The list is moved out first because a handler run by fail() may add new calls to waiting_
    // during the loop.
    std::vector<Call> waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& c : waiting) {
      fail(c, message, status);
    }
    // The head stays in the queue. It is tried again once queueFlagged_ is set, by another queued
    // save, a successful login or the next start.
    return;
  }
  // The front is the save just answered, since entitySaveQueued() never removes index 0.
  if (!queue_.empty()) queue_.pop_front();
  changed();
  processQueue();
}

void Client::processQueue() {
  if (queueInFlight_ != 0) return;
  if (queue_.empty() || fatal_ || !auth_) {
    if (queue_.empty() || fatal_) {
      // With the queue empty the waiting calls go out in the order they came; after a fatal error
      // send() turns each into a failure.
      std::vector<Call> waiting = std::move(waiting_);
      waiting_.clear();
      for (auto& c : waiting) send(std::move(c));
    }
    return;
  }
  // A copy is sent and the original stays in queue_ until its answer, so a save cut off by a
  // restart is still in the local file.
  Call head = queue_.front();
  const int id = transmit(head);
  if (id <= 0) {
    queueAnswered(true, kUnreachable, 0);
    return;
  }
  queueInFlight_ = id;
  pending_.emplace(id, std::move(head));
}

void Client::addUsageTime(double seconds) {
  // Not a change worth a write: it grows every frame.
  if (!usage_.is_object()) return;
  const auto d = usage_.find("duration");
  usage_["duration"] = (d != usage_.end() && d->is_number() ? d->get<double>() : 0.0) + seconds;
}

void Client::endUpdate() {
  if (queueFlagged_) {
    // The flag is cleared first, so that one set by a handler while the queue runs is kept for the
    // next update.
    queueFlagged_ = false;
    processQueue();
  }
  if (!failures_.empty()) {
    // One failure per update, taken off the list before its handler runs, since the handler may
    // add another.
    Failure f = std::move(failures_.front());
    failures_.pop_front();
    fail(f.call, f.message, f.status);
  }
  // Writing comes last, so all changes of this update, the handlers' included, cost one write.
  if (dirty_ && !fatal_) saveLocal();
}

void Client::saveLocal() {
  dirty_ = false;
  if (!files_) return;
  json data = json::object();
  data["player"] = player_;
  // During a login the previous authentication is written, so a restart in the middle does not
  // lose the player.
  const auto& held = auth_ ? auth_ : heldBeforeLogin_;
  data["auth"] = held ? authToJson(*held) : json(nullptr);
  json cache = json::object();
  for (const auto& [path, c] : cache_)
    cache[path] = {{"body", c.body}, {"etag", c.etag ? json(*c.etag) : json(nullptr)}};
  data["cache"] = std::move(cache);
  json queue = json::array();
  // Path, type, id and entity are enough; the body is made again on loading. Handlers cannot be
  // stored, and queued saves have none.
  for (const auto& c : queue_)
    queue.push_back({{"path", c.path}, {"type", c.type}, {"id", c.id}, {"sent", c.sent}});
  data["queue"] = std::move(queue);
  data["usage"] = usage_;
  if (!files_->writeText(kLocalFile, dump(data))) log(2, "backend: local data not written");
}

void Client::loadLocal() {
  if (!files_) return;
  const auto raw = files_->readText(kLocalFile);
  if (!raw) return;
  const plat::JsonRead read = plat::readJson(*raw);
  if (!read.ok() || !read.value.is_object()) {
    log(2, std::string("backend: local data unreadable (") +
               (read.ok() ? "not an object" : read.error) + "), starting afresh");
    return;
  }
  const json& data = read.value;
  // Each part that is not what saveLocal writes is left out on its own; the rest is kept.
  int dropped = 0;
  auto part = [&](const char* key, bool (json::*is)() const noexcept) -> const json* {
    const auto it = data.find(key);
    if (it == data.end() || it->is_null()) return nullptr;
    if (((*it).*is)()) return &*it;
    ++dropped;
    return nullptr;
  };
  if (const json* p = part("player", &json::is_object)) player_ = *p;
  if (const json* a = part("auth", &json::is_object)) {
    auth_ = authFromJson(*a);
    if (!auth_) ++dropped;
  }
  if (const json* cache = part("cache", &json::is_object))
    for (const auto& [path, c] : cache->items()) {
      const auto body = c.is_object() ? c.find("body") : c.end();
      if (body == c.end() || !body->is_object()) {
        ++dropped;
        continue;
      }
      Cached entry{*body, std::nullopt};
      if (const auto etag = c.find("etag"); etag != c.end() && etag->is_string())
        entry.etag = etag->get<std::string>();
      cache_[path] = std::move(entry);
    }
  if (const json* queue = part("queue", &json::is_array))
    for (const auto& q : *queue) {
      const auto sent = q.is_object() ? q.find("sent") : q.end();
      const auto type = q.is_object() ? q.find("type") : q.end();
      const auto id = q.is_object() ? q.find("id") : q.end();
      if (sent == q.end() || !sent->is_object() || type == q.end() || !type->is_string() ||
          id == q.end() || !id->is_string()) {
        ++dropped;
        continue;
      }
      Call c;
      c.op = Op::Save;
      c.method = "PUT";
      c.type = type->get<std::string>();
      c.id = id->get<std::string>();
      c.path = entityPath(c.type, c.id);
      c.sent = *sent;
      c.body = dump(c.sent);
      c.queued = true;
      queue_.push_back(std::move(c));
    }
  if (const json* usage = part("usage", &json::is_object)) usage_ = *usage;
  if (dropped > 0)
    log(2, "backend: " + std::to_string(dropped) + " damaged part" + (dropped == 1 ? "" : "s") +
               " of the local data left out");
}

}  // namespace backend
