/*
 * Checks the text the backend code puts on the wire and the dates it reads back, by calling the
 * wire functions directly with no game or server. Expected values are written out as full strings,
 * so member order, escaping and absent fields count as much as the values. The tests share one
 * instant, kEarlyMarch, and are otherwise independent, so they can run in any order.
 */
#include "services/backend_wire.h"

#include <gtest/gtest.h>

#include "platform/time/datetime.h"

namespace {

using backend::Auth;

// 2026-03-05T04:07:09Z: every field below ten, so leading zeros show.
constexpr double kEarlyMarch = 1772683629.0;

TEST(BackendWire, UrlAndEntityPaths) {
  EXPECT_EQ(backend::requestUrl("api.example.test:8443", "GAME0123456789AB", "time"),
            "https://api.example.test:8443/api/games/GAME0123456789AB/time");

  // An empty type or id becomes an escaped <invalid>, which keeps the path at three segments. A
  // segment of exactly one or two dots is escaped because URL handling would otherwise resolve it
  // away; three dots are an ordinary name. The percent sign is escaped too, so %41 goes out as
  // %2541 and cannot be read back as A.
  struct Case {
    std::string type, id, path;
  } cases[] = {
      {"profile", "p123", "entities/profile/p123"},
      {"", "p1", "entities/%3Cinvalid%3E/p1"},
      {"profile", "", "entities/profile/%3Cinvalid%3E"},
      {"profile", "a b/c?d#e", "entities/profile/a%20b%2Fc%3Fd%23e"},
      {"profile", "%41", "entities/profile/%2541"},
      {"profile", ".", "entities/profile/%2E"},
      {"profile", "..", "entities/profile/%2E%2E"},
      {"..", "x", "entities/%2E%2E/x"},
      {"profile", "...", "entities/profile/..."},
      {"profile", "a.b-c_d~e", "entities/profile/a.b-c_d~e"},
      {"profile", "\xC3\xA9", "entities/profile/%C3%A9"},
      {"profile", "a+b&c=d", "entities/profile/a%2Bb%26c%3Dd"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(backend::entityPath(c.type, c.id), c.path) << c.type << " / " << c.id;
}

TEST(BackendWire, DatesOutAreWholeSecondsWithLeadingZeros) {
  EXPECT_EQ(backend::dateOut(kEarlyMarch), "2026-03-05T04:07:09Z");
  // A fraction never appears and never rounds into the next second.
  EXPECT_EQ(backend::dateOut(kEarlyMarch + 0.9996), "2026-03-05T04:07:09Z");
  EXPECT_EQ(backend::dateOut(kEarlyMarch + 0.25), "2026-03-05T04:07:09Z");
}

// Offsets are taken off to reach UTC: 06:07:09+02:00 is 04:07:09Z, and 23:37:09-04:30 on the 4th
// is 04:07:09Z on the 5th. Fractions are dropped, not rounded. Text without an offset, with a
// space for the T or with an impossible day gives no value.
TEST(BackendWire, DatesIn) {
  struct Case {
    const char* text;
    std::optional<double> t;
  } cases[] = {
      {"2026-03-05T04:07:09Z", kEarlyMarch},
      {"2026-03-05T04:07:09.999Z", kEarlyMarch},
      {"2026-03-05T06:07:09+02:00", kEarlyMarch},
      {"2026-03-04T23:37:09-04:30", kEarlyMarch},
      {"2026-03-05T06:07:09.5+02:00", kEarlyMarch},
      {"2026-03-05T04:07:09", std::nullopt},
      {"2026-02-30T00:00:00Z", std::nullopt},
      {"2026-03-05 04:07:09Z", std::nullopt},
      {"", std::nullopt},
      {"yesterday", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(backend::dateIn(c.text), c.t) << c.text;
}

TEST(BackendWire, XFloxLineByteForByte) {
  // Compared as text because parsing would hide a changed member order. A default Auth writes an
  // empty id and leaves out authId and authToken; a missing token leaves out just authToken.
  struct Case {
    Auth auth;
    std::string key;
    std::string line;
  } cases[] = {
      {Auth{}, "KEY0123456789ABC",
       R"({"player":{"id":"","authType":"guest"},"dispatchTime":"2026-03-05T04:07:09Z",)"
       R"("sdk":{"type":"cpp","version":"0.5.3"},"bodyCompression":"none",)"
       R"("gameKey":"KEY0123456789ABC"})"},
      {Auth{"pl1", "key", "G:123", "tok"}, "K",
       R"({"player":{"id":"pl1","authType":"key","authId":"G:123","authToken":"tok"},)"
       R"("dispatchTime":"2026-03-05T04:07:09Z","sdk":{"type":"cpp","version":"0.5.3"},)"
       R"("bodyCompression":"none","gameKey":"K"})"},
      {Auth{"pl1", "key", "a\"b\\c\n", std::nullopt}, "K",
       R"({"player":{"id":"pl1","authType":"key","authId":"a\"b\\c\n"},)"
       R"("dispatchTime":"2026-03-05T04:07:09Z","sdk":{"type":"cpp","version":"0.5.3"},)"
       R"("bodyCompression":"none","gameKey":"K"})"},
  };
  // The added 0.7 s must not show in dispatchTime, which is in whole seconds.
  for (const auto& c : cases) EXPECT_EQ(backend::xFlox(c.auth, kEarlyMarch + 0.7, c.key), c.line);
}

TEST(BackendWire, LoginBodiesAndHeaders) {
  // An empty id is still written as a member, while std::nullopt on the next line leaves the
  // member out.
  EXPECT_EQ(backend::loginBody(std::string(), "G:42"), R"({"authType":"key","id":"","authId":"G:42"})");
  EXPECT_EQ(backend::loginBody(std::nullopt, "G:42"), R"({"authType":"key","authId":"G:42"})");
  EXPECT_EQ(backend::loginBody(std::nullopt, "q\"\x01"), R"({"authType":"key","authId":"q\"\u0001"})");
  // A key that is not UTF-8 still makes a body instead of throwing.
  EXPECT_FALSE(backend::loginBody(std::nullopt, "\xFF").empty());

  using H = backend::Headers;
  EXPECT_EQ(backend::requestHeaders("L", std::nullopt),
            (H{{"Content-Type", "application/json"}, {"X-Flox", "L"}}));
  EXPECT_EQ(backend::requestHeaders("L", std::optional<std::string>("\"e1\"")),
            (H{{"Content-Type", "application/json"}, {"X-Flox", "L"}, {"If-None-Match", "\"e1\""}}));
  // An empty std::optional<std::string> is not the same as std::nullopt here: the header is sent
  // with the text null instead of being left out.
  EXPECT_EQ(backend::requestHeaders("L", std::optional<std::string>()),
            (H{{"Content-Type", "application/json"}, {"X-Flox", "L"}, {"If-None-Match", "null"}}));
}

}  // namespace
