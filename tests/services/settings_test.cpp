/*
 * Checks how settings are built from a shipped JSON file and an optional override, using real
 * files in a temporary folder. The fixture writes the JSON texts, loads them as a pair and
 * captures what the loader logs; the tests then compare the resulting values, the problem list and
 * the log. Between them they cover a merge key by key, an absent override, an override refused as
 * a whole and a shipped file that does not parse. One test reads the repository's own shipped file
 * instead of a written one.
 */
#include "platform/settings/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

using plat::Settings;

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  // Writing to a name again replaces the old content, which lets a loop reuse one file name. The
  // stream is a temporary, so it is flushed and closed at the end of its statement, before a load
  // can read the path.
  std::filesystem::path write(const std::string& name, const std::string& text) {
    auto p = dir.path / name;
    std::ofstream(p) << text;
    return p;
  }
  Settings load(const std::filesystem::path& shipped, const std::filesystem::path& over) {
    // Emptied first so that the log holds the messages of this load alone; the refusal test
    // compares the whole log with a single message.
    log.str("");
    return Settings::load(shipped, over, &log);
  }

  TempDir dir;
  std::ostringstream log;
  // The baseline for the written-file tests. Leaderboard and achievements have an ios entry only,
  // so an android value found after a load must have come from the override.
  const std::string shippedText = R"({
    "backend": {"host": "api.example.test", "gameId": "GAMEID0000000001", "gameKey": "SHIPPEDKEY000001"},
    "net": {"caFile": "", "connectTimeoutMs": 10000, "totalTimeoutMs": 30000},
    "ads": {"rewardedUnit": {"ios": "unit-ios", "android": "unit-android"}, "testDevices": ["dev1"]},
    "leaderboard": {"ios": "board-ios"},
    "achievements": {"ios": {"bb1": "ach_bb1"}},
    "storePage": {"android": "https://store.example.test/a"},
    "share": {"webAddress": "https://example.test"}
  })";
};

TEST_F(SettingsTest, ShippedFileInTheRepositoryIsCompleteAndNeutral) {
  std::ostringstream out;
  Settings s = Settings::load(Settings::shippedPath(), std::nullopt, &out);
  EXPECT_TRUE(s.problems.empty()) << out.str();
  EXPECT_EQ(s.gameKey, "");
  EXPECT_EQ(s.backendHost, "");
  for (const char* sys : {"ios", "android"}) {
    // An ASSERT, because at() on the next line would throw for a missing system.
    ASSERT_TRUE(s.achievements.count(sys)) << sys;
    EXPECT_EQ(s.achievements.at(sys).size(), 18u) << sys;
  }
  // The number is joined to the prefix to form the key: "sn" and 3 look up "sn3". A key with no
  // entry, such as "sn4", gives an empty text.
  EXPECT_EQ(s.achievementId("ios", "sn", 3), "ach_sn3");
  EXPECT_EQ(s.achievementId("ios", "sn", 4), "");
  EXPECT_EQ(Settings::forSystem(s.leaderboard, "ios"), "tumblecrest_ios_leaderboard");
}

TEST_F(SettingsTest, OverrideReplacesOnlyTheKeysItNames) {
  auto shipped = write("shipped.json", shippedText);
  // Names one leaf in several nested groups, to show that merging goes down to the leaf: replacing
  // the android ad unit must keep the ios one, and a new total time-out must keep the connect
  // time-out of 10000.
  auto over = write("settings.json", R"({
    "backend": {"gameKey": "OVERRIDEKEY00001"},
    "net": {"caFile": "peer-ca.pem", "totalTimeoutMs": 500},
    "ads": {"rewardedUnit": {"android": "other-unit"}},
    "achievements": {"android": {"bb1": "CgkIxx"}}
  })");
  Settings s = load(shipped, over);
  EXPECT_TRUE(s.problems.empty()) << log.str();
  EXPECT_EQ(s.backendHost, "api.example.test");
  EXPECT_EQ(s.gameKey, "OVERRIDEKEY00001");
  EXPECT_EQ(s.totalTimeoutMs, 500);
  EXPECT_EQ(s.connectTimeoutMs, 10000);
  // A relative CA file is found beside the file that names it.
  EXPECT_EQ(std::filesystem::path(s.caFile), dir.path / "peer-ca.pem");
  EXPECT_EQ(Settings::forSystem(s.rewardedAdUnit, "android"), "other-unit");
  EXPECT_EQ(Settings::forSystem(s.rewardedAdUnit, "ios"), "unit-ios");
  EXPECT_EQ(Settings::forSystem(s.rewardedAdUnit, "windows"), "");
  EXPECT_EQ(s.achievementId("ios", "bb", 1), "ach_bb1");
  EXPECT_EQ(s.achievementId("android", "bb", 1), "CgkIxx");
  EXPECT_EQ(s.adTestDevices, std::vector<std::string>{"dev1"});
  EXPECT_EQ(s.shareWebAddress, "https://example.test");
}

TEST_F(SettingsTest, MissingOverrideIsNoProblem) {
  Settings s = load(write("shipped.json", shippedText), dir.path / "absent.json");
  EXPECT_TRUE(s.problems.empty());
  EXPECT_EQ(s.gameKey, "SHIPPEDKEY000001");
}

// A refused override leaves every shipped value in force, says which file and key, and never
// repeats what the file held (the game key least of all).
TEST_F(SettingsTest, BadOverrideIsRefusedWholeWithAClearMessage) {
  auto shipped = write("shipped.json", shippedText);
  struct Case {
    const char* name;
    std::string text;
    // A fragment the message must contain, not its full wording.
    std::string mentions;
  };
  // Where a case carries LEAKEDKEY, that text sits beside or inside the faulty part, so the checks
  // below can tell both that a valid key was not applied and that its value was not printed. The
  // key of 1048576 letters shows that long names are shortened in the message, and the escape
  // cases that decoded control bytes appear as visible text such as \x1b.
  std::vector<Case> cases = {
      {"not JSON", R"({"backend": {"gameKey": "LEAKEDKEY0000001" )", "not valid JSON"},
      {"not an object", R"(["LEAKEDKEY0000001"])", "not an object"},
      {"unknown key", R"({"backend": {"gameKey": "LEAKEDKEY0000001", "hots": "x"}})", "\"backend.hots\": unknown key"},
      {"wrong type", R"({"backend": {"gameKey": "LEAKEDKEY0000001"}, "net": {"totalTimeoutMs": "5"}})",
       "\"net.totalTimeoutMs\": must be"},
      {"negative time-out", R"({"net": {"connectTimeoutMs": -1}, "backend": {"gameKey": "LEAKEDKEY0000001"}})",
       "net.connectTimeoutMs"},
      {"list of numbers", R"({"ads": {"testDevices": [1]}, "backend": {"gameKey": "LEAKEDKEY0000001"}})",
       "\"ads.testDevices\": must be a list of texts"},
      {"empty file", "", "not valid JSON"},
      {"a number too large for a double", "7e308", "number too large"},
      {"a time-out beyond any double", R"({"net": {"connectTimeoutMs": 1e999}, "backend": {"gameKey": "LEAKEDKEY0000001"}})",
       "number too large"},
      {"a time-out beyond a whole number", R"({"net": {"connectTimeoutMs": 18446744073709551615}})",
       "\"net.connectTimeoutMs\": must be"},
      {"a huge key with escape bytes", "{\"" + std::string(1u << 20, 'k') + "\\u001b[2J\": 1}",
       "\"kkkk"},
      {"nested 100 000 levels", R"({"backend": {"gameKey": "LEAKEDKEY0000001", "host": )" +
                                     std::string(100000, '[') + std::string(100000, ']') + "}}",
       "nested deeper than 32 levels"},
      {"a key with a terminal escape", "{\"\\u001b]0;pwned\\u0007\": 1}", "\"\\x1b]0;pwned\\x07\": unknown key"},
  };
  for (const auto& c : cases) {
    auto over = write("settings.json", c.text);
    Settings s = load(shipped, over);
    // Must stop the test on failure, since problems[0] is read right after.
    ASSERT_EQ(s.problems.size(), 1u) << c.name;
    EXPECT_NE(s.problems[0].find(over.string()), std::string::npos) << c.name;
    EXPECT_NE(s.problems[0].find(c.mentions), std::string::npos) << c.name << ": " << s.problems[0];
    EXPECT_EQ(log.str(), s.problems[0] + "\n") << c.name;
    EXPECT_EQ(log.str().find("LEAKEDKEY"), std::string::npos) << c.name;
    // In the "wrong type" case the game key itself is valid and only the time-out is bad, yet the
    // shipped key has to stay: nothing is taken from a file with one fault.
    EXPECT_EQ(s.gameKey, "SHIPPEDKEY000001") << c.name;
    EXPECT_EQ(s.totalTimeoutMs, 30000) << c.name;
    // Whatever the file held, the message is short and carries no control bytes.
    EXPECT_LT(s.problems[0].size(), 400u) << c.name;
    // Read as unsigned char so that bytes from 0x80 up, as in UTF-8 text, do not turn negative and
    // fail the comparison.
    for (unsigned char ch : s.problems[0]) EXPECT_GE(ch, 0x20) << c.name;
  }
  // A folder where the file should be is a problem too, not an empty file.
  std::filesystem::create_directory(dir.path / "folder.json");
  Settings s = load(shipped, dir.path / "folder.json");
  ASSERT_EQ(s.problems.size(), 1u);
  EXPECT_NE(s.problems[0].find("not a regular file"), std::string::npos) << s.problems[0];
}

TEST_F(SettingsTest, BrokenShippedFileLeavesEmptyValuesAndStillTakesTheOverride) {
  auto shipped = write("shipped.json", "{ nope");
  auto over = write("settings.json", R"({"backend": {"host": "h.example.test"}})");
  Settings s = load(shipped, over);
  // The one problem belongs to the shipped file; the override is valid and adds none. Its host is
  // applied over empty values, so the key it does not name stays empty.
  EXPECT_EQ(s.problems.size(), 1u);
  EXPECT_EQ(s.backendHost, "h.example.test");
  EXPECT_EQ(s.gameKey, "");
  EXPECT_TRUE(s.rewardedAdUnit.empty());
}

}  // namespace
