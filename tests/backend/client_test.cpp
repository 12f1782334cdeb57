/*
 * Drives backend::Client over real HTTP against a peer that the fixture owns and that plays the
 * service. A request starts in a test, its answer comes back through Http into the client's
 * onAnswer, and the client then runs one of two handlers, which a Seen object records. Nothing
 * moves unless frames run, so tests either step endUpdate by hand or loop with runUntil. The
 * peer's recorded requests show what went over the wire, its records show what was stored, and
 * setFault replaces its replies. Restarts are played by making a new client over the same folder.
 */
#include "services/backend_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "peer/backend_peer.h"
#include "peer/peer.h"
#include "platform/files/files.h"
#include "platform/net/http.h"
#include "platform/core/json_read.h"
#include "platform/time/datetime.h"
#include "support/deep_json.h"
#include "support/temp_dir.h"

namespace {

using backend::Client;
using backend::Outcome;
using nlohmann::json;

// The login test's expected header spells the game key out as text, so a change to these constants
// has to be made there too.
constexpr const char* kGameId = "GAME0123456789AB";
constexpr const char* kGameKey = "SECRETKEY0123456";

// Counts how a request ended and keeps the last outcome. The handlers hold a pointer to this
// object, so it must stay in place until the request has ended. Separate counts let a test see
// that one handler ran and the other did not.
struct Seen {
  int ok = 0, err = 0;
  Outcome last;
  backend::Handler onOk() {
    return [this](const Outcome& o) { ++ok, last = o; };
  }
  backend::Handler onErr() {
    return [this](const Outcome& o) { ++err, last = o; };
  }
  bool done() const { return ok + err > 0; }
};

// Members are built in the order they are declared: the folder before the files in it, and the
// peer before the backendPeer that works on it. Http and the client come last, in the
// constructor's body, because they need the peer's certificate file and host.
class BackendClientTest : public ::testing::Test {
 protected:
  BackendClientTest() : backendPeer(peer, kGameId, kGameKey), files(dir.path) {
    plat::net::HttpConfig c;
    c.caFile = peer.caFile();
    c.connectTimeoutMs = 2000;
    // runUntil waits at least 3000 times 1 ms, about as long as this limit on a whole request.
    c.totalTimeoutMs = 3000;
    http = std::make_unique<plat::net::Http>(c);
    client = makeClient();
  }

  // Builds a client without calling init, so a test can prepare the local data or choose bad
  // settings first. By default it works on the fixture's folder, which is how a second client
  // finds what the first one left; a test that needs a clean start passes its own Files.
  std::unique_ptr<Client> makeClient(plat::files::Files* local = nullptr) {
    auto c = std::make_unique<Client>(
        clock,
        [this](const plat::net::Request& r) {
          return http->request(r, [this](const plat::net::Response& a) {
            // Answers go to whichever client the fixture holds at that moment, not to the one
            // being built here. The result must therefore be stored in the client member to
            // receive any, and the check covers the time when there is none.
            if (client) client->onAnswer(a);
          });
        },
        local ? local : &files, [this](int level, const std::string& line) {
          // The level goes in front as a number, so a test can look for a line together with its
          // level, such as "2 backend:".
          logged += std::to_string(level) + " " + line + "\n";
        });
    c->setHost(backendPeer.host());
    return c;
  }

  // One frame of the backend controller; the bound only keeps a broken build from hanging.
  void frame() {
    // Answers are delivered before endUpdate, so the client's end-of-frame work already sees what
    // they changed.
    http->pump();
    client->addUsageTime(1.0 / 60);
    client->endUpdate();
  }
  template <class F>
  bool runUntil(F done) {
    for (int i = 0; i < 3000 && !done(); ++i) {
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The condition is asked once more, so one that came true in the very last frame still counts;
    // false means the bound was reached.
    return done();
  }

  // A failed ASSERT in here leaves only this helper, and the calling test carries on after
  // recording the failure.
  void login(const std::string& key) {
    Seen s;
    client->keyLogin(key, s.onOk(), s.onErr());
    ASSERT_TRUE(runUntil([&] { return s.done(); }));
    ASSERT_EQ(s.ok, 1) << s.last.message;
  }

  Seen load(const std::string& type, const std::string& id) {
    Seen s;
    client->entityLoad(type, id, s.onOk(), s.onErr());
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. Returning the
    // Seen is fine once the request has ended, as its handlers are not needed any more.
    EXPECT_TRUE(runUntil([&] { return s.done(); }));
    return s;
  }

  std::vector<peer::Recorded> requests() const { return peer.requests(); }

  TempDir dir;
  peer::Peer peer;
  peer::BackendPeer backendPeer;
  plat::files::Files files;
  // No test moves this clock, so the dispatchTime in the request header can be compared as exact
  // text.
  plat::time::ManualClock clock{1772683629.0};  // 2026-03-05T04:07:09Z
  std::unique_ptr<plat::net::Http> http;
  std::unique_ptr<Client> client;
  std::string logged;
};

TEST_F(BackendClientTest, KeyLoginsPutThePreviousAuthenticationOnTheWire) {
  ASSERT_TRUE(client->init(kGameId, kGameKey, "v1.0.0"));
  EXPECT_EQ(client->currentPlayer()["authType"], "guest");
  EXPECT_EQ(client->currentPlayer()["id"], "");
  EXPECT_EQ(requests().size(), 0u) << "init sends nothing";

  // The same key is used twice because the request depends on who was logged in before: first the
  // guest, then the player the first login gave.
  login("G:42");
  login("G:42");
  const auto reqs = requests();
  ASSERT_EQ(reqs.size(), 2u);
  const std::string url = "/api/games/" + std::string(kGameId) + "/authenticate";
  for (const auto& r : reqs) {
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, url);
    EXPECT_EQ(r.headers.at("content-type"), "application/json");
  }
  // The body is compared as text, so the order of its fields counts as well. The guest's login
  // carries its empty id; the second login, made with a key login already held, leaves the id out.
  EXPECT_EQ(reqs[0].body, R"({"authType":"key","id":"","authId":"G:42"})");
  EXPECT_EQ(reqs[0].headers.at("x-flox"),
            R"({"player":{"id":"","authType":"guest"},"dispatchTime":"2026-03-05T04:07:09Z",)"
            R"("sdk":{"type":"cpp","version":"0.5.3"},"bodyCompression":"none",)"
            R"("gameKey":"SECRETKEY0123456"})");
  EXPECT_EQ(reqs[1].body, R"({"authType":"key","authId":"G:42"})");
  // This header is parsed rather than compared as text, since only the player in it matters here.
  // It names the player held before the second login, together with the token the first one
  // received.
  const json second = json::parse(reqs[1].headers.at("x-flox"));
  EXPECT_EQ(second["player"], (json{{"id", "player-G:42"},
                                    {"authType", "key"},
                                    {"authId", "G:42"},
                                    {"authToken", backendPeer.tokenFor("G:42")}}));
  EXPECT_EQ(client->currentPlayer()["id"], "player-G:42");
  EXPECT_FALSE(client->fatal());
}

TEST_F(BackendClientTest, SaveThenLoadWithETagsAndTheCache) {
  ASSERT_TRUE(client->init(kGameId, kGameKey, "v1.0.0"));
  login("G:7");
  // The handle is an index that may be 0, so failure shows as a negative number.
  const int e = client->entityCreate(std::string("profile"), "", "G:7");
  ASSERT_GE(e, 0);
  EXPECT_EQ((*client->entity(e))["ownerId"], "player-G:7");
  client->entitySet(e, "GameData", R"({"coins":5})");
  Seen saved;
  client->entitySave(e, saved.onOk(), saved.onErr());
  // Freed while the request is still on its way: the save must already hold what it needs, or the
  // stored record below would be wrong.
  client->entityFree(e);
  ASSERT_TRUE(runUntil([&] { return saved.done(); }));
  ASSERT_EQ(saved.ok, 1) << saved.last.message;
  const auto stored = backendPeer.record("profile", "G:7");
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)["GameData"], R"({"coins":5})");
  // The type is not part of the stored record. The checks after the loads show that the client
  // puts type and id back on the entity it hands over.
  EXPECT_FALSE(stored->contains("type"));
  EXPECT_EQ((*stored)["publicAccess"], "");

  // The PUT's answer put its ETag in the cache: the load asks with it and gets a 304.
  Seen first = load("profile", "G:7");
  ASSERT_EQ(first.ok, 1) << first.last.message;
  Seen second = load("profile", "G:7");
  ASSERT_EQ(second.ok, 1) << second.last.message;
  const auto reqs = requests();
  ASSERT_GE(reqs.size(), 4u);
  // Request 0 is the login, 1 the PUT, and 2 and 3 are the two loads.
  EXPECT_EQ(reqs[2].method, "GET");
  // The quotes belong to the ETag and must go back just as they came.
  EXPECT_EQ(reqs[2].headers.at("if-none-match"), "\"v1\"");
  EXPECT_EQ(reqs[2].headers.at("content-type"), "application/json");
  for (const Seen* s : {&first, &second}) {
    ASSERT_TRUE(s->last.entity);
    EXPECT_EQ((*s->last.entity)["GameData"], R"({"coins":5})");
    EXPECT_EQ((*s->last.entity)["type"], "profile");
    EXPECT_EQ((*s->last.entity)["id"], "G:7");
    EXPECT_TRUE((*s->last.entity)["createdAt"].is_number()) << "dates decoded";
  }

  // Every login empties the cache, so the first load after it never sends If-None-Match.
  login("G:7");
  ASSERT_EQ(load("profile", "G:7").ok, 1);
  EXPECT_EQ(requests().back().headers.count("if-none-match"), 0u);
  // Without an ETag the cached path still asks, with the text "null".
  backendPeer.setFault([](const peer::Recorded& r) -> std::optional<peer::Reply> {
    // The reply has both dates, so it is accepted as an entity, but no ETag. The first of the two
    // loads below puts it in the cache; the second finds it there without a tag to send.
    if (r.method == "GET") return peer::Reply::json(R"({"createdAt":"2026-01-01T00:00:00Z",)"
                                                    R"("updatedAt":"2026-01-01T00:00:00Z"})");
    return std::nullopt;
  });
  ASSERT_EQ(load("profile", "other").ok, 1);
  ASSERT_EQ(load("profile", "other").ok, 1);
  EXPECT_EQ(requests().back().headers.at("if-none-match"), "null");
}

TEST_F(BackendClientTest, AnswerRules) {
  ASSERT_TRUE(client->init(kGameId, kGameKey, "v1.0.0"));
  // The dates make this a valid entity, and v shows where an entity came from: in the cached cases
  // the 304 brings no v, so a 1 can only be from the earlier load.
  const std::string good = R"({"createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z","v":1})";
  // Each case gives one reply and how the load must end. cachedFirst runs a good load beforehand
  // so that the path is in the cache, which is what turns a 304 from a failure into a success.
  struct Case {
    const char* name;
    peer::Reply reply;
    bool cachedFirst;
    bool ok;
    std::string message;
    long status;
    bool fatal;
  } cases[] = {
      {"ok", peer::Reply::json(good), false, true, "", 200, false},
      {"dropped", peer::Reply::dropped(), false, false, "Flox server unreachable", 0, false},
      {"not json", peer::Reply::text("oops", 502), false, false,
       "Invalid response from Flox server: oops", 502, false},
      {"empty 304", peer::Reply::text("", 304), true, true, "", 304, false},
      {"empty 200", peer::Reply::text("", 200), false, false,
       "Invalid response from Flox server: ", 200, false},
      {"server message", peer::Reply::json(R"({"message":"busy"})", 500), false, false, "busy",
       500, false},
      {"no message", peer::Reply::json(R"({"x":1})", 404), false, false, "Unknown", 404, false},
      {"304 cached", peer::Reply::json("{}", 304), true, true, "", 304, false},
      {"304 uncached", peer::Reply::json("{}", 304), false, false,
       "Not modified, but nothing is cached for entities/t/id", 304, false},
      {"bad dates", peer::Reply::json(R"({"createdAt":"soon","updatedAt":"later"})"), false,
       false, "Invalid response from Flox server: entity without its dates", 200, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case keeps one case's cache from turning the next case's 304 into a
    // success.
    TempDir d;
    plat::files::Files f(d.path);
    client.reset();
    client = makeClient(&f);
    ASSERT_TRUE(client->init(kGameId, kGameKey, "v1.0.0"));
    if (c.cachedFirst) {
      backendPeer.setFault([&](const peer::Recorded&) -> std::optional<peer::Reply> {
        return peer::Reply::json(good);
      });
      ASSERT_EQ(load("t", "id").ok, 1);
    }
    backendPeer.setFault(
        [&](const peer::Recorded&) -> std::optional<peer::Reply> { return c.reply; });
    Seen s = load("t", "id");
    EXPECT_EQ(s.ok, c.ok ? 1 : 0);
    if (!c.ok) {
      EXPECT_EQ(s.last.message, c.message);
      EXPECT_EQ(s.last.status, c.status);
      // A failed load still hands over what the cache held for the path.
      EXPECT_EQ(s.last.entity.has_value(), c.cachedFirst);
    } else {
      ASSERT_TRUE(s.last.entity);
      EXPECT_EQ((*s.last.entity)["v"], 1);
    }
    // Only the entity without its dates sets the flag; a dropped connection, text that is not JSON
    // and error statuses leave the client usable.
    EXPECT_EQ(client->fatal(), c.fatal);
  }
}

TEST_F(BackendClientTest, RequestsDuringALoginFailAtTheNextEndUpdate) {
  ASSERT_TRUE(client->init(kGameId, kGameKey, "v1.0.0"));
  Seen loginSeen, during, secondLogin;
  client->keyLogin("G:1", loginSeen.onOk(), loginSeen.onErr());
  client->entityLoad("profile", "G:1", during.onOk(), during.onErr());
  client->keyLogin("G:1", secondLogin.onOk(), secondLogin.onErr());
  EXPECT_FALSE(during.done()) << "never inside the call";
  // Called without pumping Http, so the first login's answer cannot arrive yet; the refusals come
  // from the client itself, status 403 included. They are delivered in the order they were made,
  // one for each endUpdate.
  client->endUpdate();
  EXPECT_EQ(during.err, 1);
  EXPECT_EQ(during.last.status, 403);
  EXPECT_EQ(during.last.message, "Cannot make request while login is in process");
  EXPECT_FALSE(secondLogin.done()) << "one failure per frame";
  client->endUpdate();
  EXPECT_EQ(secondLogin.err, 1);
  EXPECT_TRUE(client->loginPending()) << "the refused login leaves the first one's state alone";
  ASSERT_TRUE(runUntil([&] { return loginSeen.done(); }));
  EXPECT_EQ(loginSeen.ok, 1);
  ASSERT_TRUE(client->auth());
  EXPECT_EQ(client->auth()->authType, "key");

  // A failed login puts back what was held before it.
  const auto held = *client->auth();
  backendPeer.setFault([](const peer::Recorded&) -> std::optional<peer::Reply> {
    return peer::Reply::json(R"({"message":"no"})", 500);
  });
  Seen failed;
  client->keyLogin("G:2", failed.onOk(), failed.onErr());
  ASSERT_TRUE(runUntil([&] { return failed.done(); }));
  EXPECT_EQ(failed.err, 1);
  EXPECT_EQ(client->auth(), held);
}

TEST_F(BackendClientTest, BlankLoadsAndKeysAreOrdinaryFailures) {
  ASSERT_TRUE(client->init(kGameId, kGameKey, "v1.0.0"));
  // An empty id, an empty type and a type of one space are each refused before anything is sent:
  // the status is 0 and the request count at the end stays at zero.
  for (auto [type, id] : {std::pair{"profile", ""}, std::pair{"", "x"}, std::pair{" ", "x"}}) {
    Seen s = load(type, id);
    EXPECT_EQ(s.err, 1);
    EXPECT_EQ(s.last.status, 0);
  }
  Seen k;
  client->keyLogin("", k.onOk(), k.onErr());
  ASSERT_TRUE(runUntil([&] { return k.done(); }));
  EXPECT_EQ(k.err, 1);
  EXPECT_FALSE(client->fatal());
  // A login refused for its key must not leave the client waiting for an answer, or later requests
  // would be turned away as made during a login.
  EXPECT_FALSE(client->loginPending());
  EXPECT_EQ(requests().size(), 0u);
}

TEST_F(BackendClientTest, FatalFlagFailsEveryRequestButStillRunsHandlers) {
  // Bad settings: init refuses and every request ends in the fatal failure.
  EXPECT_FALSE(client->init(kGameId, "", "v1.0.0"));
  EXPECT_TRUE(client->fatal());
  Seen s;
  client->serverTime(s.onOk(), s.onErr());
  // One endUpdate is enough, with no pumping, because the failure is made locally.
  client->endUpdate();
  EXPECT_EQ(s.err, 1);
  EXPECT_EQ(s.last.message, "A fatal error occurred");
  EXPECT_EQ(s.last.status, 0);

  // A second init is a failed check too.
  client = makeClient();
  ASSERT_TRUE(client->init(kGameId, kGameKey, "v1.0.0"));
  // The first init succeeded with these very settings, so it is the repetition that is refused,
  // and it makes a working client fatal.
  EXPECT_FALSE(client->init(kGameId, kGameKey, "v1.0.0"));
  EXPECT_TRUE(client->fatal());

  // A server time that is no date sets the flag and still ends through the error handler.
  client = makeClient();
  ASSERT_TRUE(client->init(kGameId, kGameKey, "v1.0.0"));
  // There is no month 13, so the text looks like a date but cannot be read as one.
  backendPeer.setTime("2026-13-01T00:00:00Z");
  Seen t;
  client->serverTime(t.onOk(), t.onErr());
  ASSERT_TRUE(runUntil([&] { return t.done(); }));
  EXPECT_EQ(t.err, 1);
  EXPECT_TRUE(client->fatal());

  // The flag belongs to one client object: a new one over the same folder starts without it.
  client = makeClient();
  ASSERT_TRUE(client->init(kGameId, kGameKey, "v1.0.0"));
  backendPeer.setTime("2026-03-05T06:07:09.250+02:00");
  Seen good;
  client->serverTime(good.onOk(), good.onErr());
  ASSERT_TRUE(runUntil([&] { return good.done(); }));
  EXPECT_EQ(good.ok, 1);
  // 06:07:09.250 at +02:00 is 04:07:09.250 in UTC, and the quarter second is dropped.
  EXPECT_EQ(good.last.time, 1772683629.0);
}

TEST_F(BackendClientTest, QueueKeepsItsHeadOnRetryableFailures) {
  ASSERT_TRUE(client->init(kGameId, kGameKey, "v1.0.0"));
  login("G:3");
  std::atomic<int> puts{0};
  backendPeer.setFault([&](const peer::Recorded& r) -> std::optional<peer::Reply> {
    if (r.method != "PUT") return std::nullopt;
    ++puts;
    return peer::Reply::json(R"({"message":"later"})", 503);
  });
  const int a = client->entityCreate(std::string("profile"), "", "G:3");
  client->entitySet(a, "GameData", "1");
  client->entitySaveQueued(a);
  client->entitySet(a, "GameData", "2");
  client->entitySaveQueued(a);
  client->entitySet(a, "GameData", "3");
  client->entitySaveQueued(a);
  // The save of "1" stays as the head, and "3" takes the place of "2", since only the newest save
  // behind the head matters for a path.
  EXPECT_EQ(client->queueLength(), 2u) << "the head and the newest save of the path";

  Seen waiting;
  client->serverTime(waiting.onOk(), waiting.onErr());
  ASSERT_TRUE(runUntil([&] { return waiting.done(); }));
  EXPECT_EQ(waiting.err, 1);
  // The peer refuses nothing but PUTs, so this 503 is the queue head's. A request that waits
  // behind the queue ends with the failure of the save it waited for.
  EXPECT_EQ(waiting.last.status, 503);
  EXPECT_EQ(waiting.last.message, "later");
  EXPECT_EQ(client->queueLength(), 2u);

  // Once the service takes them, the queue empties in order and a waiting request goes out.
  backendPeer.setFault({});
  client->entitySaveQueued(a);  // flags the queue again
  Seen after;
  client->serverTime(after.onOk(), after.onErr());
  ASSERT_TRUE(runUntil([&] { return after.done(); }));
  EXPECT_EQ(after.ok, 1);
  EXPECT_EQ(client->queueLength(), 0u);
  // Had the queue been sent out of order, the older "1" would have ended up as the stored value.
  EXPECT_EQ((*backendPeer.record("profile", "G:3"))["GameData"], "3");
  client->entityFree(a);

  // A failure the service means (not 0, 408 or 503) drops the head.
  backendPeer.setFault([](const peer::Recorded& r) -> std::optional<peer::Reply> {
    // A 400 would come back on each new attempt, so keeping the save would block the queue for
    // good.
    if (r.method == "PUT") return peer::Reply::json(R"({"message":"no"})", 400);
    return std::nullopt;
  });
  const int b = client->entityCreate(std::string("profile"), "", "G:3");
  client->entitySaveQueued(b);
  client->entityFree(b);
  ASSERT_TRUE(runUntil([&] { return client->queueLength() == 0; }));
  EXPECT_FALSE(client->fatal());
}

TEST_F(BackendClientTest, LocalDataSurvivesARestartWithoutSecretsInTheLog) {
  ASSERT_TRUE(client->init(kGameId, kGameKey, "v1.0.0"));
  login("G:9");
  backendPeer.setFault([](const peer::Recorded& r) -> std::optional<peer::Reply> {
    // A dropped connection counts as status 0, one of the failures after which the head is kept,
    // so there is a save left to find after the restart.
    if (r.method == "PUT") return peer::Reply::dropped();
    return std::nullopt;
  });
  const int e = client->entityCreate(std::string("profile"), "", "G:9");
  client->entitySaveQueued(e);
  client->entityFree(e);
  // Two requests mean that the login and the PUT have both reached the peer; nothing in flight
  // means that the client has seen the connection drop as well.
  ASSERT_TRUE(runUntil([&] { return client->inFlight() == 0 && requests().size() >= 2; }));
  frame();
  const auto path = dir.path / Client::kLocalFile;
  ASSERT_TRUE(std::filesystem::exists(path));
  // The file holds the player's authentication, so no other user of the machine may read it.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // Idle frames only add usage time: nothing is written.
  std::filesystem::remove(path);
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_FALSE(std::filesystem::exists(path));
  login("G:9");  // a change: written again
  frame();
  ASSERT_TRUE(std::filesystem::exists(path));

  const auto auth = *client->auth();
  client = makeClient();
  // init is what reads the local data back: the authentication, the player and the queued save are
  // there before any login.
  ASSERT_TRUE(client->init(kGameId, kGameKey, "v1.0.0"));
  EXPECT_EQ(client->auth(), auth);
  EXPECT_EQ(client->currentPlayer()["id"], "player-G:9");
  EXPECT_EQ(client->queueLength(), 1u);
  backendPeer.setFault({});
  // No new save is made here; the entry restored from the file goes out by itself once the peer
  // accepts it.
  ASSERT_TRUE(runUntil([&] { return client->queueLength() == 0; }));
  EXPECT_TRUE(backendPeer.record("profile", "G:9"));

  // The searches below would pass on an empty log, so there has to be one first.
  ASSERT_FALSE(logged.empty());
  EXPECT_EQ(logged.find(kGameKey), std::string::npos);
  EXPECT_EQ(logged.find(backendPeer.tokenFor("G:9")), std::string::npos);
  EXPECT_EQ(logged.find("X-Flox"), std::string::npos);
}

// A hostile service answering every kind of request with a body nested 100 000 levels deep
// (200 kB): each request fails as an invalid answer and the client keeps what it had. An answer
// as deep as the client accepts is kept, and still reads back from the local file.
TEST_F(BackendClientTest, DeeplyNestedAnswersAreInvalidAndChangeNothing) {
  ASSERT_TRUE(client->init(kGameId, kGameKey, "v1.0.0"));
  login("G:3");
  // Player and authentication are copied after a good login, to compare with after each bad
  // answer.
  const json player = client->currentPlayer();
  const auto auth = client->auth();
  const std::string dates = R"("createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z")";
  // The dates are put in so that depth is what a load trips over. Without them it would fail with
  // the same opening words but set the fatal flag.
  const std::string deep = "{" + dates + R"(,"id":"x","type":"t","entity":)" +
                           support::deepJson(100000) + "}";
  backendPeer.setFault([&](const peer::Recorded&) -> std::optional<peer::Reply> {
    return peer::Reply::json(deep);
  });
  using Start = std::function<void(Seen&)>;
  const std::pair<const char*, Start> requests[] = {
      {"login", [&](Seen& s) { client->keyLogin("G:3", s.onOk(), s.onErr()); }},
      {"time", [&](Seen& s) { client->serverTime(s.onOk(), s.onErr()); }},
      {"load", [&](Seen& s) { client->entityLoad("t", "id", s.onOk(), s.onErr()); }},
      {"save",
       [&](Seen& s) {
         const int e = client->entityCreate(std::string("t"), "", "id");
         client->entitySave(e, s.onOk(), s.onErr());
         client->entityFree(e);
       }},
  };
  for (const auto& [name, start] : requests) {
    SCOPED_TRACE(name);
    Seen s;
    start(s);
    ASSERT_TRUE(runUntil([&] { return s.done(); }));
    EXPECT_EQ(s.err, 1);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // without depending on how the rest of the body is quoted.
    EXPECT_EQ(s.last.message.rfind("Invalid response from Flox server: ", 0), 0u);
    EXPECT_EQ(s.last.status, 200);
    EXPECT_FALSE(client->fatal());
    EXPECT_EQ(client->currentPlayer(), player);
    EXPECT_EQ(client->auth(), auth);
    // The login emptied the cache, so any entry here would come from one of the refused answers.
    EXPECT_EQ(client->cacheSize(), 0u);
  }

  // An answer is kept in the local file inside three more levels: the file's object, its cache and
  // the entry. With a limit of 32 that leaves 29 for the answer itself; without the margin the
  // client could write a file that it then refuses to read.
  const int allowed = plat::kJsonDepthLimit - 3;
  // The outer braces are one level and the nested value has allowed - 1, which makes exactly the
  // allowed depth. The reply further down has one level more and must fail.
  const std::string deepest = "{" + dates + R"(,"v":)" + support::deepJson(allowed - 1) + "}";
  backendPeer.setFault([&](const peer::Recorded&) -> std::optional<peer::Reply> {
    return peer::Reply::json(deepest);
  });
  Seen kept = load("t", "id");
  ASSERT_EQ(kept.ok, 1) << kept.last.message;
  backendPeer.setFault([&](const peer::Recorded&) -> std::optional<peer::Reply> {
    return peer::Reply::json("{" + dates + R"(,"v":)" + support::deepJson(allowed) + "}");
  });
  EXPECT_EQ(load("t", "id").err, 1);
  frame();
  client = makeClient();
  ASSERT_TRUE(client->init(kGameId, kGameKey, "v1.0.0"));
  // The entry kept is the deepest accepted answer; the refused one after it neither replaced nor
  // removed it.
  EXPECT_EQ(client->cacheSize(), 1u);
  EXPECT_EQ(client->auth(), auth);
  EXPECT_EQ(logged.find("unreadable"), std::string::npos) << logged;
}

// A damaged local file stops nothing: what cannot be read is left out with one clear line in
// the log, and every part that can be read is kept.
TEST_F(BackendClientTest, DamagedLocalDataIsLeftOutAndTheRestIsKept) {
  const json auth = {{"id", "player-G:4"}, {"authType", "key"}, {"authId", "G:4"}};
  const json player = {{"id", "player-G:4"}, {"type", ".player"}, {"authType", "key"}};
  const json good = {{"path", "entities/t/a"}, {"type", "t"}, {"id", "a"},
                     {"sent", {{"id", "a"}, {"v", 1}}}};
  // Two kinds of damage are told apart. A part of the wrong shape is left out and counted: in the
  // second case two queue entries, two cache entries and the usage make 5. Text that cannot be
  // parsed, or is nested too deeply, loses everything, including a sound auth beside the bad
  // player. In the last case the text is 10 bytes long, so the error is reported at byte 11.
  struct Case {
    const char* name;
    std::string text;
    std::string logLine;
    std::size_t queue;  // what stays queued
    bool playerKept;
  } cases[] = {
      {"a queued entry's type is a number",
       json{{"player", player}, {"auth", auth},
            {"queue", {good, {{"path", "x"}, {"type", 5}, {"id", "b"}, {"sent", json::object()}}}}}
           .dump(),
       "backend: 1 damaged part of the local data left out", 1, true},
      {"parts of the wrong kind",
       json{{"player", player}, {"auth", auth}, {"queue", {good, "x", 7}},
            {"cache", {{"p", 1}, {"q", {{"body", "text"}}}}}, {"usage", {1, 2}}}
           .dump(),
       "backend: 5 damaged parts of the local data left out", 1, true},
      {"a deeply nested player",
       R"({"player":{"id":"player-G:4","x":)" + support::deepJson(100000) + R"(},"auth":)" +
           auth.dump() + "}",
       "backend: local data unreadable (nested deeper than 32 levels), starting afresh", 0,
       false},
      {"not JSON", "{\"player\":", "backend: local data unreadable (not valid JSON (at byte 11)), starting afresh",
       0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    plat::files::Files f(d.path);
    ASSERT_TRUE(f.writeText(Client::kLocalFile, c.text));
    // A neighbour in the same folder, checked further down to show that writing the local data
    // back leaves other files alone.
    f.writeText("other.json", "{}");
    logged.clear();
    client = makeClient(&f);
    ASSERT_TRUE(client->init(kGameId, kGameKey, "v1.0.0"));
    // The level in front and the line break behind pin down the whole line, so "1 damaged part"
    // cannot pass as the plural form.
    EXPECT_NE(logged.find("2 " + c.logLine + "\n"), std::string::npos) << logged;
    EXPECT_EQ(client->queueLength(), c.queue);
    EXPECT_EQ(client->currentPlayer()["id"], c.playerKept ? "player-G:4" : "");
    // This writes the repaired data back, which the second client below then reads.
    client->endUpdate();
    EXPECT_EQ(f.readText("other.json"), "{}");
    // What it writes back reads again cleanly.
    logged.clear();
    client = makeClient(&f);
    ASSERT_TRUE(client->init(kGameId, kGameKey, "v1.0.0"));
    EXPECT_EQ(logged.find("2 backend:"), std::string::npos) << logged;
    EXPECT_EQ(client->queueLength(), c.queue);
    // The client holds a pointer to f, which ends with this round, so it has to go first.
    client.reset();
  }
}

}  // namespace
