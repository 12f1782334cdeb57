#pragma once
// Asynchronous HTTPS requests whose results arrive on the frame loop.
//
// request() returns at once with the request's id; the transfer runs inside libcurl's multi
// interface, which is pumped (without blocking) from the frame's beginFrame hook. Each finished
// request is delivered exactly once, in whatever order the transfers end:
//   - to its own callback when one was given, run from beginFrame, or
//   - otherwise as an AsyncKind::Http event posted to the current runtime (dispatched the
//     same frame, before the alarms), with the fields of toAsyncData().
//
// Every request is HTTPS only: certificates and host names are always verified (the system's
// authorities plus an optional extra CA file), redirects are not followed, a connect and a total
// time-out end every request, and an over-long answer is cut off. A request that does not end in
// a complete answer (refused, timed out, bad certificate, closed early) is "no answer".
// Nothing about a request or its answer, headers least of all, is ever written to a log.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/async.h"
#include "platform/core/runtime.h"

namespace plat {
class Settings;
}

namespace plat::net {

struct HttpConfig {
  std::string caFile;            // extra trusted authority (PEM); "" for the system's only
  bool systemAuthorities = true; // also trust the system's certificate store
  long connectTimeoutMs = 10000;
  long totalTimeoutMs = 30000;
  std::size_t maxBodyBytes = 16u << 20;  // a longer answer is cut off: "no answer"
};

// The client settings (extra CA file, time-outs) from the game's settings.
HttpConfig httpConfig(const Settings& settings);

struct Request {
  std::string method = "GET";  // GET, POST, PUT, DELETE, PATCH, HEAD
  std::string url;             // https://host[:port]/path
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

struct Response {
  int id = -1;
  bool answered = false;  // false: "no answer" (no status, no headers, no body)
  long status = 0;        // the HTTP status when answered
  // Header names in lower case; repeated headers joined with ", ".
  std::map<std::string, std::string> headers;
  std::string body;
  std::string error;      // why there was no answer (never holds header or body text)
};

class Http : public FrameHooks {
 public:
  using Callback = std::function<void(const Response&)>;

  explicit Http(HttpConfig config = {});
  ~Http() override;
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;

  // Starts a request; its id is >= 1. A request that cannot be started (not HTTPS, a bad method
  // or a header that would break the request) still gets an id and ends as "no answer".
  int request(const Request& req, Callback onDone = {});
  int get(const std::string& url, Callback onDone = {});

  // Drops a request in flight; nothing is delivered for it. False for an unknown id.
  bool cancel(int id);
  int inFlight() const;

  // Advances the transfers and delivers what has finished. beginFrame calls it.
  void pump();
  void beginFrame() override { pump(); }

  const HttpConfig& config() const { return config_; }

  // The async map of a result: "id", "url", "status" (0 answered, -1 no answer), "http_status"
  // (0 when no answer), and when answered "result" (the body) and "response_headers".
  static json toAsyncData(const Response& r, const std::string& url);

 private:
  struct Impl;
  HttpConfig config_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat::net
