#pragma once
// What the backend client puts on the wire: the request address, entity paths, the "X-Flox"
// header line, the key-login body, the request headers and the date texts both ways.
// Pure functions of their arguments, so every byte can be checked without a server.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/time/datetime.h"

namespace backend {

inline constexpr const char* kSdkType = "cpp";  // names the kind of client to the service
inline constexpr const char* kSdkVersion = "0.5.3";
inline constexpr const char* kGameVersion = "v1.0.0";

// The authentication a request is made under.
struct Auth {
  std::string id;
  std::string authType = "guest";  // "guest" or "key"
  std::optional<std::string> authId;
  std::optional<std::string> authToken;

  bool operator==(const Auth&) const = default;
};

// "https://<host>/api/games/<gameId>/<path>"
std::string requestUrl(const std::string& host, const std::string& gameId,
                       const std::string& path);

// One URI path segment: everything but letters, digits and "-_~" is percent-encoded, dots too
// when the whole segment is "." or "..", so no id can step out of its path. An empty segment
// is written "<invalid>" (encoded like any other text).
std::string encodeSegment(const std::string& text);
// "entities/<type>/<id>"
std::string entityPath(const std::string& type, const std::string& id);

// Whole seconds only: a fraction is dropped, never rounded up into the next second.
std::string dateOut(plat::time::DateTime t);
// ISO text in UTC or with a stated offset; fractions dropped. nullopt when it is no date-time.
std::optional<plat::time::DateTime> dateIn(const std::string& text);

// One line of JSON, no blanks, fields in the service's order.
std::string xFlox(const Auth& auth, plat::time::DateTime dispatch, const std::string& gameKey);
// The key-login body; `guestId` is the current player's id while that player is a guest.
std::string loginBody(const std::optional<std::string>& guestId, const std::string& key);

using Headers = std::vector<std::pair<std::string, std::string>>;
// Content-Type, X-Flox and, for a cached GET, If-None-Match ("null" when no ETag was kept).
Headers requestHeaders(const std::string& xFloxLine,
                       const std::optional<std::optional<std::string>>& ifNoneMatch);

}  // namespace backend
