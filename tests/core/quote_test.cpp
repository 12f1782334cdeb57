/*
 * Checks that plat::quoted puts text in quotes, escapes control, quote and non-ASCII bytes, and
 * cuts long input with dots after the closing quote.
 */
#include "platform/core/quote.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Quoted, BoundsAndEscapesOutsideText) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const std::string forty(40, 'k');
  const Case cases[] = {
      {"plain", "backend.host", "\"backend.host\""},
      {"empty", "", "\"\""},
      {"exactly the limit", forty, "\"" + forty + "\""},
      {"one past the limit", forty + "z", "\"" + forty + "\"..."},
      {"terminal escape", "\x1b[31mred", "\"\\x1b[31mred\""},
      {"line breaks and tabs", "a\nb\r\tc", "\"a\\nb\\r\\tc\""},
      {"quote and backslash", "say \"hi\" \\", "\"say \\\"hi\\\" \\\\\""},
      {"nul and delete", std::string("a\0b\x7f", 4), "\"a\\x00b\\x7f\""},
      {"bytes above ASCII", "\xc3\xa9", "\"\\xc3\\xa9\""},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::quoted(c.in), c.out) << c.name;

  // A 5 MB token makes a message of a few dozen bytes, even when every byte needs escaping.
  const std::string huge(5u << 20, '\x07');
  // Two quotes, 40 kept bytes of four characters each (\x07) and three dots: 165 at most.
  EXPECT_LE(plat::quoted(huge).size(), 2 + 40 * 4 + 3u);
  // The second argument replaces the default limit of 40.
  EXPECT_EQ(plat::quoted(std::string(200, 'p'), 160).size(), 2 + 160 + 3u);
}

}  // namespace
