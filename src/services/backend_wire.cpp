/*
 * Builds the texts of a backend request from its arguments alone and keeps no state. entityPath
 * yields an encoded path that requestUrl can take, and xFlox yields the line that requestHeaders
 * carries unchanged. The header line and the login body both go through dumpLine, so they share
 * one compact form.
 */
#include "services/backend_wire.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace backend {

namespace {

using ojson = nlohmann::ordered_json;

// Texts from outside (ids, keys) need not be valid UTF-8; a bad byte must not throw mid-request.
std::string dumpLine(const ojson& j) {
  // Indent -1 keeps the JSON on a single line, as a header value needs; each bad byte sequence
  // becomes U+FFFD.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '_' || c == '~';
}

}  // namespace

std::string requestUrl(const std::string& host, const std::string& gameId,
                       const std::string& path) {
  // The parts are joined as they are, so ids inside `path` must already be encoded.
  return "https://" + host + "/api/games/" + gameId + "/" + path;
}

std::string encodeSegment(const std::string& text) {
  // Both branches yield a temporary string, which the reference keeps alive until the function
  // returns.
  const std::string& raw = text.empty() ? std::string("<invalid>") : text;
  const bool dots = raw == "." || raw == "..";
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Unsigned, or a byte above 127 could give a negative index into `hex`. The two UTF-8 bytes C3
  // A9 become "%C3%A9", while ".." becomes "%2E%2E" and "a.b" stays.
  for (unsigned char c : raw) {
    if (unreserved(c) || (c == '.' && !dots)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string entityPath(const std::string& type, const std::string& id) {
  return "entities/" + encodeSegment(type) + "/" + encodeSegment(id);
}

std::string dateOut(plat::time::DateTime t) {
  return plat::time::toIso(std::floor(t));
}

std::optional<plat::time::DateTime> dateIn(const std::string& text) {
  const auto t = plat::time::fromIso(text);
  if (!t) return std::nullopt;
  // Offsets are whole minutes, so flooring drops exactly the stated fraction.
  return std::floor(*t);
}

std::string xFlox(const Auth& auth, plat::time::DateTime dispatch, const std::string& gameKey) {
  // Insertion order is the order on the wire; a plain json object would sort the keys.
  ojson player = ojson::object();
  player["id"] = auth.id;
  player["authType"] = auth.authType;
  // An absent value leaves its key out altogether instead of sending null.
  if (auth.authId) player["authId"] = *auth.authId;
  if (auth.authToken) player["authToken"] = *auth.authToken;
  ojson line = ojson::object();
  line["player"] = std::move(player);
  line["dispatchTime"] = dateOut(dispatch);
  line["sdk"] = ojson{{"type", kSdkType}, {"version", kSdkVersion}};
  line["bodyCompression"] = "none";
  line["gameKey"] = gameKey;
  return dumpLine(line);
}

std::string loginBody(const std::optional<std::string>& guestId, const std::string& key) {
  ojson body = ojson::object();
  body["authType"] = "key";
  if (guestId) body["id"] = *guestId;
  body["authId"] = key;
  return dumpLine(body);
}

Headers requestHeaders(const std::string& xFloxLine,
                       const std::optional<std::optional<std::string>>& ifNoneMatch) {
  Headers h{{"Content-Type", "application/json"}, {"X-Flox", xFloxLine}};
  if (ifNoneMatch) h.emplace_back("If-None-Match", ifNoneMatch->value_or("null"));
  return h;
}

}  // namespace backend
