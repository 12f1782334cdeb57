/*
 * Checks the HTTPS client against a local peer that answers on its own thread, while the test
 * steps the runtime's frames itself. A client joins the frame loop through runtime hooks, so a
 * result is delivered while rt.frame() runs and not inside the request call. A request with a
 * callback reports to it; one made with get() reaches the Listener instance as an async event. The
 * peer's certificate comes from a throwaway authority, so a test that wants an answer must name
 * that authority's file in the client's config. A transport failure ends with answered false,
 * whereas an HTTP error status still counts as an answer.
 */
#include "platform/net/http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "peer/peer.h"
#include "platform/core/runtime.h"

using plat::net::Http;
using plat::net::HttpConfig;
using plat::net::Request;
using plat::net::Response;

namespace {

// Keeps the data of Http events in arrival order and drops other event kinds, so a test can wait
// until results is no longer empty.
struct Listener : plat::Instance {
  std::vector<plat::json> results;
  void onAsync(const plat::AsyncEvent& e) override {
    if (e.kind == plat::AsyncKind::Http) results.push_back(e.data);
  }
};

class HttpTest : public ::testing::Test {
 protected:
  HttpTest() { listener = rt.create<Listener>(0, 0); }

  // The fixture owns every client, so none is pumped after it is gone.
  Http* client(const std::string& caFile, long totalMs = 5000) {
    HttpConfig c;
    c.caFile = caFile;
    c.connectTimeoutMs = 2000;
    c.totalTimeoutMs = totalMs;
    return adopt(c);
  }
  // Takes a full config, for tests that need a setting client() does not offer, such as
  // maxBodyBytes. The returned pointer is borrowed: owned keeps the client until the fixture ends,
  // even after the test's own peer has gone.
  Http* adopt(const HttpConfig& c) {
    owned.push_back(std::make_unique<Http>(c));
    rt.addHooks(owned.back().get());
    return owned.back().get();
  }
  // The hooks come off in the destructor body, while both the runtime and the clients still exist;
  // the members are destroyed after it.
  ~HttpTest() override {
    for (auto& h : owned) rt.removeHooks(h.get());
  }

  // Steps frames until `done` holds; the bound only keeps a broken build from hanging the run.
  template <class F>
  bool runUntil(F done) {
    // 4000 rounds of 2 ms sleep give at least 8 s, longer than the default 5000 ms total timeout,
    // so a request that times out still finishes within the bound.
    for (int i = 0; i < 4000 && !done(); ++i) {
      rt.frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Asked once more because the last frame may have been the one that met the condition.
    return done();
  }

  // Turns the callback form into a blocking call by stepping frames until the handler has filled
  // got. If the bound runs out, the EXPECT records the failure and a default Response is returned,
  // so the caller's checks still run.
  Response await(Http& http, Request req) {
    std::optional<Response> got;
    http.request(req, [&](const Response& r) { got = r; });
    EXPECT_TRUE(runUntil([&] { return got.has_value(); }));
    return got.value_or(Response{});
  }

  // Members are destroyed in reverse order, so the clients in owned go before the runtime they
  // were hooked to.
  plat::Runtime rt;
  Listener* listener = nullptr;
  std::vector<std::unique_ptr<Http>> owned;
};

TEST_F(HttpTest, RequestReachesPeerWithItsMethodHeadersAndBody) {
  peer::Peer p;
  p.on("PUT", "/api/thing", peer::Reply::json(R"({"ok":true})", 201));
  auto http = client(p.caFile());
  Request req;
  req.method = "PUT";
  req.url = p.url("/api/thing");
  req.headers = {{"Content-Type", "application/json"}, {"X-Test", "one"}};
  req.body = R"({"a":1})";
  Response r = await(*http, req);

  EXPECT_TRUE(r.answered) << r.error;
  EXPECT_EQ(r.status, 201);
  EXPECT_EQ(r.body, R"({"ok":true})");
  // Response header names are looked up in lower case, whatever case the peer sent.
  EXPECT_EQ(r.headers["content-type"], "application/json");
  auto seen = p.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "PUT");
  EXPECT_EQ(seen[0].body, R"({"a":1})");
  EXPECT_EQ(seen[0].headers["x-test"], "one");
}

TEST_F(HttpTest, ErrorStatusIsAnAnswerNotAFailure) {
  peer::Peer p;
  p.on("GET", "/gone", peer::Reply::text("not json at all", 503));
  auto http = client(p.caFile());
  Response r = await(*http, Request{"GET", p.url("/gone"), {}, ""});
  EXPECT_TRUE(r.answered);
  EXPECT_EQ(r.status, 503);
  EXPECT_EQ(r.body, "not json at all");
}

// Each case must end as "no answer", quickly and without reaching a handler's answer.
TEST_F(HttpTest, UntrustedOrMismatchedCertificatesGiveNoAnswer) {
  // This authority signed neither peer's certificate, so its file is valid but vouches for the
  // wrong party.
  peer::Authority stranger;
  // The braces fill dnsNames, then ipAddresses: this certificate names just localhost, the next
  // one just 127.0.0.1. Both peers can be reached under either host, so a mismatch comes from the
  // name alone.
  peer::Peer localhostOnly({{"localhost"}, {}});
  peer::Peer ipOnly({{}, {"127.0.0.1"}});
  localhostOnly.on("GET", "/x", peer::Reply::json("{}"));
  ipOnly.on("GET", "/x", peer::Reply::json("{}"));

  struct Case {
    const char* name;
    std::string ca;
    std::string url;
  };
  std::vector<Case> cases = {
      {"another authority", stranger.caFile(), localhostOnly.url("/x", "localhost")},
      {"no extra authority", "", localhostOnly.url("/x", "localhost")},
      {"cert for localhost reached as 127.0.0.1", localhostOnly.caFile(), localhostOnly.url("/x")},
      {"cert for 127.0.0.1 reached as localhost", ipOnly.caFile(), ipOnly.url("/x", "localhost")},
  };
  for (const auto& c : cases) {
    // The authority file is part of the config, so a new client is made for each case.
    auto http = client(c.ca);
    Response r = await(*http, Request{"GET", c.url, {}, ""});
    EXPECT_FALSE(r.answered) << c.name;
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_FALSE(r.error.empty()) << c.name;
  }
  // The control: the right authority and a matching name do answer.
  auto http = client(localhostOnly.caFile());
  EXPECT_TRUE(await(*http, Request{"GET", localhostOnly.url("/x", "localhost"), {}, ""}).answered);
}

TEST_F(HttpTest, SilentOrDroppingPeerEndsAsNoAnswer) {
  peer::Peer p;
  p.on("GET", "/silent", peer::Reply::never());
  p.on("GET", "/drop", peer::Reply::dropped());
  // The silent route never replies, so the total timeout is what ends that request, after 300 ms.
  auto http = client(p.caFile(), /*totalMs=*/300);
  for (const char* path : {"/silent", "/drop"}) {
    Response r = await(*http, Request{"GET", p.url(path), {}, ""});
    EXPECT_FALSE(r.answered) << path;
    EXPECT_TRUE(r.body.empty()) << path;
    EXPECT_TRUE(r.headers.empty()) << path;
  }
  EXPECT_EQ(http->inFlight(), 0);
}

TEST_F(HttpTest, RedirectsAreNotFollowed) {
  peer::Peer p;
  peer::Reply moved = peer::Reply::json("{}", 302);
  moved.headers = {{"Location", "/elsewhere"}};
  p.on("GET", "/from", moved);
  auto http = client(p.caFile());
  Response r = await(*http, Request{"GET", p.url("/from"), {}, ""});
  EXPECT_EQ(r.status, 302);
  // The status alone shows what came back; the count shows that /elsewhere was never asked for.
  EXPECT_EQ(p.requestCount(), 1u);
}

TEST_F(HttpTest, RequestsThatCannotStartFailOnTheNextFrameNotInTheCall) {
  auto http = client("");
  // In order: a plain http URL, a file URL, an unknown method, a header value containing a line
  // break, and a header name containing a space.
  std::vector<Request> bad = {
      {"GET", "http://127.0.0.1/plain", {}, ""},
      {"GET", "file:///etc/passwd", {}, ""},
      {"BREW", "https://127.0.0.1/", {}, ""},
      {"GET", "https://127.0.0.1/", {{"X-Evil", "a\r\nInjected: 1"}}, ""},
      {"GET", "https://127.0.0.1/", {{"Bad Name", "v"}}, ""},
  };
  int delivered = 0;
  for (const auto& req : bad)
    http->request(req, [&](const Response& r) {
      EXPECT_FALSE(r.answered);
      ++delivered;
    });
  // Still zero after five calls: even a refusal known at once waits for the frame loop, so a
  // caller never sees its handler run before request() returns.
  EXPECT_EQ(delivered, 0);
  rt.frame();
  EXPECT_EQ(delivered, static_cast<int>(bad.size()));
}

// The transfer machinery starts with the first request that can go out: a client whose first
// requests were refused, or that sat idle, still reaches its peer afterwards.
TEST_F(HttpTest, FirstTransferAfterRefusedRequestsStillReachesThePeer) {
  peer::Peer p;
  p.on("GET", "/late", peer::Reply::text("here", 200));
  auto http = client(p.caFile());
  bool refused = false;
  http->request({"GET", "http://127.0.0.1/plain", {}, ""}, [&](const Response& r) { refused = !r.answered; });
  // Frames run with nothing in transfer, so the client has been pumped while idle before its first
  // real request.
  for (int i = 0; i < 3; ++i) rt.frame();
  EXPECT_TRUE(refused);
  Response r = await(*http, Request{"GET", p.url("/late"), {}, ""});
  EXPECT_TRUE(r.answered) << r.error;
  EXPECT_EQ(r.body, "here");
}

// Three requests answered in the reverse order of sending: each result reaches its own
// handler, on the frame loop, and the event form carries the request's id.
TEST_F(HttpTest, ConcurrentRequestsFinishOutOfOrderToTheirOwnHandlers) {
  peer::Peer p;
  for (int i = 0; i < 3; ++i) {
    peer::Reply r = peer::Reply::json("{\"n\":" + std::to_string(i) + "}");
    // Delays are 400, 250 and 100 ms for i = 0, 1, 2, so the last one sent is answered first.
    r.delay = std::chrono::milliseconds(400 - 150 * i);
    p.on("GET", "/n" + std::to_string(i), r);
  }
  auto http = client(p.caFile());
  std::vector<int> order;
  std::vector<std::string> bodies(3);
  for (int i = 0; i < 2; ++i)
    http->request(Request{"GET", p.url("/n" + std::to_string(i)), {}, ""},
                  [&, i](const Response& r) {
                    order.push_back(i);
                    bodies[i] = r.body;
                  });
  int third = http->get(p.url("/n2"));  // no callback: arrives as an async event

  ASSERT_TRUE(runUntil([&] { return order.size() == 2 && !listener->results.empty(); }));
  // The third request has no handler to add to order, so the two callbacks leave 1 (250 ms) before
  // 0 (400 ms).
  EXPECT_EQ(order, (std::vector<int>{1, 0}));
  EXPECT_EQ(bodies[0], R"({"n":0})");
  EXPECT_EQ(bodies[1], R"({"n":1})");
  ASSERT_EQ(listener->results.size(), 1u);
  const auto& ev = listener->results[0];
  EXPECT_EQ(ev["id"], third);
  // In the event, status tells whether an answer came (0, or -1 for none); the HTTP code is in
  // http_status.
  EXPECT_EQ(ev["status"], 0);
  EXPECT_EQ(ev["http_status"], 200);
  EXPECT_EQ(ev["result"], R"({"n":2})");
  EXPECT_EQ(ev["response_headers"]["content-type"], "application/json");
}

TEST_F(HttpTest, NoAnswerEventHasNoHeadersAndZeroStatus) {
  peer::Peer p;
  p.on("GET", "/silent", peer::Reply::never());
  auto http = client(p.caFile(), 200);
  int id = http->get(p.url("/silent"));
  ASSERT_TRUE(runUntil([&] { return !listener->results.empty(); }));
  const auto& ev = listener->results[0];
  EXPECT_EQ(ev["id"], id);
  EXPECT_EQ(ev["status"], -1);
  EXPECT_EQ(ev["http_status"], 0);
  // The key is absent, not present with an empty object, so a reader must test for it first.
  EXPECT_FALSE(ev.contains("response_headers"));
}

TEST_F(HttpTest, OverlongAnswerIsCutOff) {
  peer::Peer p;
  p.on("GET", "/big", peer::Reply::text(std::string(5000, 'x')));
  HttpConfig c;
  c.caFile = p.caFile();
  // The 5000-byte body is five times this limit. Passing it makes the whole request a failure, not
  // an answer with a shortened body.
  c.maxBodyBytes = 1000;
  Response r = await(*adopt(c), Request{"GET", p.url("/big"), {}, ""});
  EXPECT_FALSE(r.answered);
  EXPECT_EQ(r.error, "answer too long");
}

TEST_F(HttpTest, CancelledRequestDeliversNothing) {
  peer::Peer p;
  peer::Reply slow = peer::Reply::json("{}");
  slow.delay = std::chrono::milliseconds(100);
  p.on("GET", "/slow", slow);
  p.on("GET", "/fast", peer::Reply::json("{}"));
  auto http = client(p.caFile());
  bool cancelledRan = false;
  int id = http->request(Request{"GET", p.url("/slow"), {}, ""},
                         [&](const Response&) { cancelledRan = true; });
  EXPECT_TRUE(http->cancel(id));
  // The first cancel used up the id, so a repeated one reports that there was nothing to cancel.
  EXPECT_FALSE(http->cancel(id));
  Response r = await(*http, Request{"GET", p.url("/fast"), {}, ""});
  EXPECT_TRUE(r.answered);
  for (int i = 0; i < 5; ++i) rt.frame();
  EXPECT_FALSE(cancelledRan);
}

}  // namespace
