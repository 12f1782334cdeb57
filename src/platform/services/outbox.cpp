/*
 * Delivers queued events in posting order to the sink, else to the current runtime; with neither,
 * they are dropped.
 */
#include "platform/services/outbox.h"

#include "platform/core/runtime.h"

namespace plat::services {

void Outbox::flush() {
  std::vector<AsyncEvent> out;
  // Emptying the queue first means an event posted from within the sink waits for the next flush
  // and cannot disturb this loop.
  out.swap(queued_);
  for (auto& e : out) {
    if (sink_)
      sink_(std::move(e));
    else if (Runtime::hasCurrent())
      Runtime::current().postAsync(std::move(e));
  }
}

}  // namespace plat::services
