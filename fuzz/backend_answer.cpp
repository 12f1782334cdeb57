// The backend client's answer processing: whatever the service (or anything posing as it)
// answers, in any order, to logins, server times, loads, saves and queued saves, the client
// must not crash, must run each request's handlers at most once, and must keep its own state
// whole (a player object, a queue it can send).
//
// Input: records of [op byte][status: 2 bytes][flags byte][body length: 2 bytes][body]. The op
// byte starts a request (or answers an older one out of order); flags choose an ETag header
// and whether the answer arrives at all.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/http.h"
#include "platform/time/datetime.h"
#include "services/backend_client.h"

namespace {

struct Reader {
  const std::uint8_t* p;
  std::size_t n;
  bool take(std::size_t k, const std::uint8_t*& out) {
    if (n < k) return false;
    out = p;
    p += k;
    n -= k;
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plat::time::ManualClock clock;
  std::vector<int> sent;
  int nextId = 1;
  backend::Client client(clock, [&](const plat::net::Request&) {
    sent.push_back(nextId);
    return nextId++;
  });
  client.setHost("127.0.0.1:1");
  if (!client.init("GAME0123456789AB", "SECRETKEY0123456", "v1.0.0")) std::abort();

  std::map<int, int> runs;  // handler tag -> times run
  int tag = 0;
  auto handler = [&runs](int t) {
    return [&runs, t](const backend::Outcome&) {
      if (++runs[t] > 1) std::abort();
    };
  };
  // A call's two handlers (done, failed), each with a tag of its own.
  auto handlers = [&] {
    tag += 2;
    return std::pair{handler(tag - 1), handler(tag)};
  };

  Reader in{data, size};
  for (int round = 0; round < 64; ++round) {
    const std::uint8_t* h;
    if (!in.take(6, h)) break;
    const int op = h[0] % 8;
    const long status = (h[1] << 8 | h[2]) % 1000;
    const std::uint8_t flags = h[3];
    std::size_t len = static_cast<std::size_t>(h[4] << 8 | h[5]);
    if (len > in.n) len = in.n;
    const std::uint8_t* b;
    if (!in.take(len, b)) break;
    const std::string body(reinterpret_cast<const char*>(b), len);

    auto [done, failed] = handlers();
    switch (op) {
      case 0: client.keyLogin("player-1", done, failed); break;
      case 1: client.serverTime(done, failed); break;
      case 2: client.entityLoad("key", "player-1", done, failed); break;
      case 3:
      case 4: {
        const int e = client.entityCreate(std::string("key"), "", "player-1");
        client.entitySet(e, "GameData", body);
        if (op == 3)
          client.entitySave(e, done, failed);
        else
          client.entitySaveQueued(e);
        client.entityFree(e);
        break;
      }
      default: break;  // answer only
    }
    client.endUpdate();
    if (sent.empty()) continue;

    // Answer one request in flight: the newest, or an older one, as the flags say.
    const std::size_t pick = (flags >> 4) % sent.size();
    plat::net::Response r;
    r.id = sent[sent.size() - 1 - pick];
    sent.erase(sent.end() - 1 - static_cast<long>(pick));
    r.answered = (flags & 1) == 0;
    if (r.answered) {
      r.status = status;
      r.body = body;
      if (flags & 2) r.headers["etag"] = "\"v" + std::to_string(flags) + "\"";
      if (flags & 4) r.headers["content-type"] = "application/json";
    }
    client.onAnswer(r);
    // An answer for a request that was never made, or delivered twice, is ignored.
    if (flags & 8) client.onAnswer(r);
    client.endUpdate();
    clock.advance(1.5);
  }
  for (int i = 0; i < 4; ++i) client.endUpdate();
  if (!client.currentPlayer().is_object()) std::abort();
  return 0;
}
