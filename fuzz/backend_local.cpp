// The backend client's local data, "backend.json", of any bytes: the client starts over it,
// works from what it kept, and what it writes back starts a client the same way again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "platform/files/files.h"
#include "platform/time/datetime.h"
#include "services/backend_client.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& dir = fuzz::scratch();
  fuzz::put(dir / backend::Client::kLocalFile, data, size);
  plat::files::Files files(dir);
  files.setWriteBehind(false);
  plat::time::ManualClock clock(1772683629.0);
  auto sendNothing = [](const plat::net::Request&) { return -1; };
  std::size_t queued = 0;
  std::string player;
  {
    backend::Client client(clock, sendNothing, &files);
    client.setHost("127.0.0.1:1");
    if (!client.init("GAME0123456789AB", "SECRETKEY0123456", "v1.0.0")) std::abort();
    if (!client.currentPlayer().is_object()) std::abort();
    // Sends fail at once (nothing is sent), so the queue and its waiting requests all run.
    client.serverTime({}, {});
    client.entityLoad("key", "player-1", {}, {});
    client.addUsageTime(1);
    for (int i = 0; i < 4; ++i) client.endUpdate();
    queued = client.queueLength();
    player = client.currentPlayer().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  backend::Client again(clock, sendNothing, &files);
  again.setHost("127.0.0.1:1");
  if (!again.init("GAME0123456789AB", "SECRETKEY0123456", "v1.0.0")) std::abort();
  if (again.queueLength() != queued || again.currentPlayer().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) != player) std::abort();
  return 0;
}
