#pragma once
// Results that the stand-ins hand to the game. They are held until the start of the next frame
// (the owner's beginFrame hook) and then posted to the runtime, so they are dispatched on the
// frame loop, never inside the call that caused them, and a room restart at the end of the
// frame in between does not drop them.
#include <functional>
#include <vector>

#include "platform/core/async.h"

namespace plat::services {

class Outbox {
 public:
  using Sink = std::function<void(AsyncEvent)>;
  // Without a sink, events go to the current runtime's async queue.
  explicit Outbox(Sink sink = {}) : sink_(std::move(sink)) {}

  void post(AsyncKind kind, json data) { queued_.push_back({kind, std::move(data)}); }
  void flush();
  std::size_t queued() const { return queued_.size(); }

 private:
  Sink sink_;
  std::vector<AsyncEvent> queued_;
};

}  // namespace plat::services
