/*
 * Turns each request into a heap-allocated transfer that libcurl drives through one shared multi
 * handle. request() checks the input, configures an easy handle and puts the transfer on the
 * active list, or on the failed list if it cannot start. pump() then advances the active transfers
 * without blocking; curl calls onBody and onHeader during that step to fill the response. Finished
 * and refused transfers are gathered in a local list and delivered last, so no handler runs while
 * the lists are being walked.
 */
#include "platform/net/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/settings/settings.h"

namespace plat::net {

namespace {

void globalInit() {
  // The flag is static, so libcurl's global set-up runs once per process, however many Http
  // objects exist.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return s.substr(a, b - a);
}

// Accepts only the characters allowed in an HTTP header name: "X-Id" passes, while "X Id", "X:Id"
// and an empty name fail.
bool isToken(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    if (std::isalnum(c)) continue;
    if (std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) == std::string_view::npos)
      return false;
  }
  return true;
}

// Also looks for a zero byte, because URLs and headers go to curl through c_str(), which would cut
// the text there.
bool hasLineBreak(const std::string& s) {
  return s.find_first_of("\r\n") != std::string::npos || s.find('\0') != std::string::npos;
}

const char* systemCaPath() {
  const curl_version_info_data* v = curl_version_info(CURLVERSION_NOW);
  if (v && v->capath && *v->capath) return v->capath;
  return "/etc/ssl/certs";
}

}  // namespace

// The other HttpConfig fields keep their defaults.
HttpConfig httpConfig(const Settings& settings) {
  HttpConfig c;
  c.caFile = settings.caFile;
  c.connectTimeoutMs = settings.connectTimeoutMs;
  c.totalTimeoutMs = settings.totalTimeoutMs;
  return c;
}

struct Http::Impl {
  struct Transfer {
    int id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string url;
    std::string body;  // the request body: curl reads it in place
    Response response;
    Callback callback;
    std::size_t maxBody = 0;
    bool tooLong = false;
  };

  CURLM* multi = nullptr;
  int nextId = 1;
  // curl keeps raw pointers to a Transfer and its body, so each one lives behind a unique_ptr: its
  // address stays the same when a vector grows or erases.
  std::vector<std::unique_ptr<Transfer>> active;
  // Requests that could not start: delivered by the next pump, never inside request().
  std::vector<std::unique_ptr<Transfer>> failed;

  static size_t onBody(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t len = size * n;
    // The limit is tested before appending, so a body of exactly maxBody bytes is kept. With a
    // limit of 100 and 90 bytes held, a chunk of 10 fits and one of 11 aborts. tooLong lets pump()
    // tell this abort from other write errors.
    if (t->response.body.size() + len > t->maxBody) {
      t->tooLong = true;
      return 0;  // aborts the transfer
    }
    t->response.body.append(data, len);
    return len;
  }

  static size_t onHeader(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t len = size * n;
    std::string line(data, len);
    if (line.rfind("HTTP/", 0) == 0) {
      // A new status line (after a 100 Continue, say): the headers start over.
      t->response.headers.clear();
      return len;
    }
    // Splits at the first colon only, so a value may hold colons itself. The blank line that ends
    // the headers has none and is skipped.
    auto colon = line.find(':');
    if (colon == std::string::npos) return len;
    std::string name = lower(trim(line.substr(0, colon)));
    std::string value = trim(line.substr(colon + 1));
    if (name.empty()) return len;
    auto& slot = t->response.headers[name];
    // Two "Vary" lines with values a and b become "a, b"; an empty earlier value is simply
    // replaced.
    slot = slot.empty() ? value : slot + ", " + value;
    return len;
  }

  // The easy handle leaves the multi before it is cleaned up, the order libcurl needs. Clearing
  // the pointers makes a second call harmless, and a transfer with no easy handle never touches
  // multi, which may still be null.
  void release(Transfer& t) {
    if (t.easy) {
      curl_multi_remove_handle(multi, t.easy);
      curl_easy_cleanup(t.easy);
      t.easy = nullptr;
    }
    if (t.headers) {
      curl_slist_free_all(t.headers);
      t.headers = nullptr;
    }
  }
};

// The TLS library is started with the first transfer, not with the game: a session that sends
// nothing (no backend configured, analytics declined) never pays its start-up's memory.
Http::Http(HttpConfig config) : config_(std::move(config)), impl_(std::make_unique<Impl>()) {}

Http::~Http() {
  for (auto& t : impl_->active) impl_->release(*t);
  impl_->active.clear();
  if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

int Http::get(const std::string& url, Callback onDone) {
  Request r;
  r.url = url;
  return request(r, std::move(onDone));
}

int Http::request(const Request& req, Callback onDone) {
  auto t = std::make_unique<Impl::Transfer>();
  t->id = impl_->nextId++;
  t->url = req.url;
  t->body = req.body;
  t->callback = std::move(onDone);
  t->maxBody = config_.maxBodyBytes;
  t->response.id = t->id;
  // Copied out because t is moved away both in refuse and at the end, after which t->id can't be
  // read.
  const int id = t->id;

  auto refuse = [&](const char* why) {
    t->response.error = why;
    impl_->failed.push_back(std::move(t));
    return id;
  };

  if (lower(req.url.substr(0, 8)) != "https://" || hasLineBreak(req.url) || req.url.size() <= 8)
    return refuse("only https:// addresses are allowed");
  static const char* kMethods[] = {"GET", "POST", "PUT", "DELETE", "PATCH", "HEAD"};
  if (std::none_of(std::begin(kMethods), std::end(kMethods),
                   [&](const char* m) { return req.method == m; }))
    return refuse("unsupported method");
  for (const auto& [name, value] : req.headers) {
    // A line break in a value would let it start a further header of its own.
    if (!isToken(name) || hasLineBreak(value)) return refuse("malformed request header");
    t->headers = curl_slist_append(t->headers, (name + ": " + value).c_str());
  }
  // No "Expect: 100-continue" round trip for larger bodies.
  t->headers = curl_slist_append(t->headers, "Expect:");

  if (!impl_->multi) {
    globalInit();
    impl_->multi = curl_multi_init();
    if (!impl_->multi) return refuse("cannot make a transfer");
  }
  CURL* e = curl_easy_init();
  if (!e) return refuse("cannot make a transfer");
  t->easy = e;
  curl_easy_setopt(e, CURLOPT_URL, t->url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  // This replaces curl's default CA bundle, so when the system's authorities are wanted too they
  // come from the directory set below.
  if (!config_.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, config_.caFile.c_str());
  if (config_.systemAuthorities) {
    curl_easy_setopt(e, CURLOPT_CAPATH, systemCaPath());
  } else {
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    if (config_.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
  }
  // Zero would mean curl's own default here and no limit at all for the total, so both are raised
  // to at least 1 ms.
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, config_.connectTimeoutMs));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, std::max(1L, config_.totalTimeoutMs));
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_VERBOSE, 0L);
  // Stops early when the server announces too large a size; onBody catches answers that don't
  // announce one.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(config_.maxBodyBytes));
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::onBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
  curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());

  if (req.method == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (req.method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    // Setting the fields makes curl send a POST, and PUT, PATCH and DELETE then replace only the
    // method name. An empty POST still sets them, giving a zero-length body, while an empty DELETE
    // goes without. The explicit size allows zero bytes in the body.
    if (req.method != "DELETE" || !t->body.empty()) {
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->body.data());
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
    }
    if (req.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  }

  if (curl_multi_add_handle(impl_->multi, e) != CURLM_OK) {
    impl_->release(*t);
    return refuse("cannot start the transfer");
  }
  impl_->active.push_back(std::move(t));
  return id;
}

bool Http::cancel(int id) {
  auto drop = [&](std::vector<std::unique_ptr<Impl::Transfer>>& list) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& t) { return t->id == id; });
    if (it == list.end()) return false;
    impl_->release(**it);
    list.erase(it);
    return true;
  };
  // Refused requests still awaiting delivery can be cancelled too.
  return drop(impl_->active) || drop(impl_->failed);
}

int Http::inFlight() const {
  return static_cast<int>(impl_->active.size() + impl_->failed.size());
}

void Http::pump() {
  std::vector<std::unique_ptr<Impl::Transfer>> done = std::move(impl_->failed);
  impl_->failed.clear();

  if (!impl_->active.empty()) {
    int running = 0;
    curl_multi_perform(impl_->multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(impl_->multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      auto it = std::find_if(impl_->active.begin(), impl_->active.end(),
                             [&](const auto& t) { return t->easy == msg->easy_handle; });
      if (it == impl_->active.end()) continue;
      Impl::Transfer& t = **it;
      // Read before release(), since msg does not outlive the removal of its handle.
      CURLcode code = msg->data.result;
      // Any complete answer counts, whatever its HTTP status: a 404 is answered. Otherwise the
      // response is reset, which discards headers and body already received, so the id must be set
      // again.
      if (code == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        t.response.answered = true;
        t.response.status = status;
      } else {
        t.response = Response{};
        t.response.id = t.id;
        t.response.error = (t.tooLong || code == CURLE_FILESIZE_EXCEEDED) ? "answer too long"
                                                                        : curl_easy_strerror(code);
      }
      impl_->release(t);
      done.push_back(std::move(*it));
      impl_->active.erase(it);
    }
  }

  // Delivered after the bookkeeping, so a handler may start new requests.
  for (auto& t : done) {
    // A callback takes the place of the event; with neither a callback nor a current runtime the
    // result is dropped. A request refused inside a handler joins the emptied failed list and
    // waits for the next pump.
    if (t->callback) {
      t->callback(t->response);
    } else if (Runtime::hasCurrent()) {
      Runtime::current().postAsync({AsyncKind::Http, toAsyncData(t->response, t->url)});
    }
  }
}

json Http::toAsyncData(const Response& r, const std::string& url) {
  json d = json::object();
  d["id"] = r.id;
  d["url"] = url;
  // A 404 gives status 0 and http_status 404; a time-out gives -1 and 0, without the result and
  // response_headers keys.
  d["status"] = r.answered ? 0 : -1;
  d["http_status"] = r.answered ? r.status : 0;
  if (r.answered) {
    d["result"] = r.body;
    json h = json::object();
    for (const auto& [k, v] : r.headers) h[k] = v;
    d["response_headers"] = h;
  }
  return d;
}

}  // namespace plat::net
