/*
 * Connects the backend client to the running game. backend_client() holds the one client and makes
 * it on first use, over the platform's files, clock and network. An obj_backend_ctrl instance
 * drives it: onCreate sets it up, onEndUpdate gives it its turn each frame, and onAsync turns HTTP
 * events into answers for it. Without a controller, requests can go out but their results are not
 * delivered, so callers go through backend_ops(), which makes one if needed.
 */
#include "services/backend_ctrl.h"

#include <memory>

#include "platform/core/runtime.h"
#include "platform/net/http.h"
#include "platform/platform.h"
#include "platform/settings/settings.h"
#include "platform/time/datetime.h"
#include "services/reminders.h"

namespace {

std::unique_ptr<backend::Client> g_client;
// What the client was made over: a newly installed platform or runtime (a new game in the same
// process, as the tests make) gets a new client instead of one holding stale parts.
const void* g_madeFiles = nullptr;
const void* g_madeClock = nullptr;
const void* g_madeRuntime = nullptr;
constexpr double kFramesPerSecond = 60;

// The client keeps a reference to the clock, so the fallback is static and outlives it.
const plat::time::Clock& gameClock() {
  static const plat::time::SystemClock system;
  if (plat::sys().clock) return *plat::sys().clock;
  return system;
}

}  // namespace

backend::Client& backend_client() {
  const void* runtime = plat::Runtime::hasCurrent() ? &plat::Runtime::current() : nullptr;
  if (g_client && (g_madeFiles != plat::sys().files || g_madeClock != plat::sys().clock ||
                   g_madeRuntime != runtime))
    g_client.reset();
  if (!g_client) {
    g_madeFiles = plat::sys().files;
    g_madeClock = plat::sys().clock;
    g_madeRuntime = runtime;
    g_client = std::make_unique<backend::Client>(
        gameClock(),
        [](const plat::net::Request& r) {
          // The network is looked up at each request, so one installed later is used too. The -1
          // makes the client report the server as unreachable.
          plat::net::Http* http = plat::sys().http;
          return http ? http->request(r) : -1;
        },
        plat::sys().files, [](int, const std::string& line) {
          if (plat::Runtime::hasCurrent()) plat::Runtime::current().print(line);
        });
  }
  return *g_client;
}

backend::Client& backend_ops() {
  if (plat::Runtime::hasCurrent() && plat::Runtime::current().count<obj_backend_ctrl>() == 0)
    plat::Runtime::current().create<obj_backend_ctrl>(0, 0, 0);
  return backend_client();
}

void backend_ctrl_resume() {
  // Only a client already set up gets its controller back; this never starts the backend by
  // itself.
  if (!g_client || !g_client->initialised() || !plat::Runtime::hasCurrent()) return;
  if (plat::Runtime::current().count<obj_backend_ctrl>() == 0)
    plat::Runtime::current().create<obj_backend_ctrl>(0, 0, 0);
}

void backend_forget_client() { g_client.reset(); }

plat::net::Response backend_response_of(const plat::json& data) {
  plat::net::Response r;
  r.id = data.value("id", -1);
  // A "status" of 0 marks a finished answer, and a missing one counts as -1, not answered. So
  // status 0 with http_status 404 is an answered request that the server refused.
  r.answered = data.value("status", -1) == 0;
  r.status = data.value("http_status", 0L);
  if (r.answered) {
    if (auto it = data.find("result"); it != data.end() && it->is_string())
      r.body = it->get<std::string>();
    if (auto it = data.find("response_headers"); it != data.end() && it->is_object())
      for (const auto& [k, v] : it->items())
        if (v.is_string()) r.headers[k] = v.get<std::string>();
  }
  return r;
}

void obj_backend_ctrl::onCreate() {
  backend::Client& client = backend_client();
  if (plat::Runtime::current().count<obj_backend_ctrl>() > 1) {
    // Two controllers would count the time twice and hand on answers twice. The second returns
    // before it sets driving_, so its events do nothing.
    client.setFatal("a second backend controller");
    return;
  }
  driving_ = true;
  const plat::Settings* s = plat::sys().settings;
  client.setHost(s ? s->backendHost : std::string());
  alarm[0] = 1;
  // A controller made again after a room restart drives the client the run already set up.
  if (!client.initialised() && !client.fatal())
    client.init(s ? s->gameId : std::string(), s ? s->gameKey : std::string(),
                backend::kGameVersion);
}

void obj_backend_ctrl::onAlarm(int index) {
  if (index == 0) scr_push_notification_startup();
}

void obj_backend_ctrl::onEndUpdate() {
  if (!driving_) return;
  backend::Client& client = backend_client();
  // The step is fixed: 60 updates add one second, however long they really took.
  client.addUsageTime(1.0 / kFramesPerSecond);
  client.endUpdate();
}

void obj_backend_ctrl::onAsync(const plat::AsyncEvent& event) {
  if (!driving_ || event.kind != plat::AsyncKind::Http) return;
  // Results without an HTTP status field are not ours to read.
  if (!event.data.contains("id") || !event.data.contains("http_status")) return;
  backend_client().onAnswer(backend_response_of(event.data));
}
