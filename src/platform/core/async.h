#pragma once
// Results of outside work (HTTP, sign-in, ads, notifications, dialogs) reach the game as events
// that are dispatched on the frame loop, before the alarms of the next frame.
#include <nlohmann/json.hpp>

namespace plat {

using json = nlohmann::json;

enum class AsyncKind {
  Http,          // a finished (or failed) HTTPS request
  Social,        // game service: sign-in, leaderboard, achievements
  Ad,            // rewarded video results
  Notification,  // a local notification was opened
  Dialog,        // the asynchronous message box closed
};

struct AsyncEvent {
  AsyncKind kind = AsyncKind::Http;
  json data = json::object();  // the result's fields, as the platform's async map
};

}  // namespace plat
