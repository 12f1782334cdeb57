// Outside JSON read through the one depth-limited parser: what the limit lets through, what
// it refuses before building anything, and messages that say why without quoting the text.
#include "platform/core/json_read.h"

#include <gtest/gtest.h>

#include "support/deep_json.h"

namespace {

using plat::kJsonDepthLimit;
using plat::readJson;
using support::deepJson;

TEST(JsonRead, DepthSyntaxAndNumbers) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  } cases[] = {
      {"at the limit", deepJson(kJsonDepthLimit), ""},
      {"objects at the limit", R"({"a":)" + deepJson(kJsonDepthLimit - 2, R"({"b":1})") + "}", ""},
      {"one past the limit", deepJson(kJsonDepthLimit + 1), "nested deeper than 32 levels"},
      {"a hostile answer", R"({"entity":)" + deepJson(100000) + "}",
       "nested deeper than 32 levels"},
      {"unclosed and deep", std::string(300000, '{'), "not valid JSON (at byte 2)"},
      {"broken", R"({"secret-key": tru})", "not valid JSON (at byte 19)"},
      {"empty", "", "not valid JSON (at byte 1)"},
      {"trailing text", "{} x", "not valid JSON (at byte 4)"},
      {"too large for a double", R"({"Score": 1e999})", "holds a number too large to read"},
      {"as large as a double gets", R"({"Score": 1.7e308})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const plat::JsonRead r = readJson(c.text);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.ok(), c.error.empty());
    EXPECT_EQ(r.value.is_discarded(), !c.error.empty());
    EXPECT_EQ(r.error.find("secret"), std::string::npos);
  }
  // A smaller limit for a caller that keeps what it reads inside something else.
  EXPECT_TRUE(readJson(deepJson(3), 3).ok());
  EXPECT_EQ(readJson(deepJson(4), 3).error, "nested deeper than 3 levels");
  EXPECT_EQ(readJson(R"({"a":1,"b":"c"})", 1).value, (nlohmann::json{{"a", 1}, {"b", "c"}}));
}

}  // namespace
