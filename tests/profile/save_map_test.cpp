/*
 * Checks the profile's key and value store at three levels: functions over a ValueMap in memory,
 * one-shot calls that go through the named file, and DsMap, which holds its changes until its
 * caller saves. The fixture supplies the files, the folder and the recorded messages that these
 * levels share, so within a test each access starts from what the last one left on disk. Results
 * are often read back through Files directly, because the one-shot calls repair a damaged file and
 * would hide its state.
 */
#include <cmath>
#include <fstream>
#include <limits>

#include "profile/save_map.h"
#include "profile_fixture.h"

using plat::files::Value;
using plat::files::ValueMap;

namespace {
// DsMap takes no file name here, yet its saves are read back through this constant, so both must
// mean the same file.
constexpr const char* kFile = "GameFiles.json";

// A file that does not load is recorded as a failure and yields an empty map, so the test carries
// on. An expectation of emptiness alone would therefore not reveal a broken file.
ValueMap stored(plat::files::Files& f) {
  auto m = f.loadMap(kFile);
  EXPECT_TRUE(m.has_value()) << "the profile file does not load";
  return m.value_or(ValueMap{});
}
}  // namespace

using SaveMapTest = ProfileTest;

// The default handed back for the missing key is not written: the file exists afterwards but holds
// no entries.
TEST_F(SaveMapTest, FirstAccessCreatesAnEmptyLoadableFile) {
  EXPECT_EQ(scr_ds_check_file(kFile, "Level", 1), 1);
  EXPECT_TRUE(stored(files()).empty());
  EXPECT_TRUE(messages_.texts.empty());  // a missing file is not damage
}

TEST_F(SaveMapTest, IncrementStoresDefaultWhenAbsentAndSumWhenPresent) {
  struct Case {
    const char* name;
    // No value means the key is left out of the map altogether, which differs from a stored string
    // that merely reads as absent.
    std::optional<Value> before;
    double delta, def, expected;
  };
  const Case cases[] = {
      {"absent key takes the default, not default + delta", std::nullopt, 1, 2, 2},
      {"present key adds", 5.0, 1, 2, 6},
      {"negative delta", 25.0, -10, 0, 15},
      {"a string reads as absent", Value{std::string("5")}, 1, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ValueMap map;
    if (c.before) map["Level"] = *c.before;
    EXPECT_EQ(scr_ds_increment(map, "Level", c.delta, c.def), c.expected);
    EXPECT_EQ(scr_ds_check(map, "Level", -99), c.expected);  // the result is what is stored
  }
}

// Three keys remain after four writes, because the second Diamond write replaces 40 with 12.
// Numbers and strings share one map.
TEST_F(SaveMapTest, ReplaceFileAddsAndOverwritesAndCheckFileReadsBack) {
  scr_ds_replace_file(kFile, "Diamond", 40);
  scr_ds_replace_file(kFile, "clothes_3", 1);
  EXPECT_EQ(scr_ds_check_file(kFile, "Diamond", 0), 40);
  scr_ds_replace_file(kFile, "Diamond", 12);
  scr_ds_replace_file(kFile, ds::achievementPostKey(0), std::string("ach_climbking_1"));

  const ValueMap m = stored(files());
  EXPECT_EQ(m.size(), 3u);
  EXPECT_EQ(scr_ds_check(m, "Diamond", 0), 12);
  EXPECT_EQ(scr_ds_check(m, "clothes_3", 0), 1);
  EXPECT_EQ(scr_ds_check_string(m, "AchievementPost_0", ""), "ach_climbking_1");
}

TEST_F(SaveMapTest, NothingReachesTheFileWithoutTheCallersSave) {
  scr_ds_replace_file(kFile, "gameRuns", 3);
  {
    DsMap map;
    EXPECT_TRUE(map.loaded());
    // This takes gameRuns from 3 to 4 in memory only. The later increment also returns 4, where a
    // leaked change would have made it 5.
    map.increment(ds::kGameRuns, 1, 1);
    map.set(ds::kDiamond, 50);
    EXPECT_TRUE(map.changed());
  }  // freed unsaved
  EXPECT_EQ(scr_ds_check_file(kFile, ds::kGameRuns, 0), 3);
  EXPECT_FALSE(scr_ds_has(stored(files()), ds::kDiamond));

  {
    DsMap map;
    EXPECT_EQ(map.increment(ds::kGameRuns, 1, 1), 4);
    // A successful save clears the changed mark.
    EXPECT_TRUE(map.saveIfChanged());
    EXPECT_FALSE(map.changed());
  }
  EXPECT_EQ(scr_ds_check_file(kFile, ds::kGameRuns, 0), 4);
}

TEST_F(SaveMapTest, DamagedFileIsReportedOnceAndReplacedByAVerifiedProfile) {
  struct Damage {
    const char* name;
    void (*apply)(const std::filesystem::path& file);
  };
  const Damage damages[] = {
      {"not ours at all",
       [](const std::filesystem::path& file) { std::ofstream(file) << "{\"Level\": 9}"; }},
      {"one byte changed",
       [](const std::filesystem::path& file) {
         // Opening for both reading and writing keeps the existing content; an output stream alone
         // would truncate it.
         std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
         f.seekg(0, std::ios::end);
         const auto size = static_cast<std::streamoff>(f.tellg());
         f.seekp(size / 2);
         char c = 0;
         f.seekg(size / 2);
         f.get(c);
         // Reading the byte moved the position on by one, so it is set back to overwrite the same
         // byte. Flipping the lowest bit guarantees a different value.
         f.seekp(size / 2);
         f.put(static_cast<char>(c ^ 0x01));
       }},
      {"cut short",
       [](const std::filesystem::path& file) {
         std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
       }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    // Each round clears the messages and writes the profile anew, because the round before left
    // only the verified mark in the file.
    messages_.texts.clear();
    scr_ds_replace_file(kFile, "Diamond", 300);
    scr_ds_replace_file(kFile, "Level", 7);
    d.apply(dir_ / kFile);
    // Confirms that the damage is one the loader rejects; otherwise the checks below would prove
    // nothing.
    ASSERT_FALSE(files().loadMap(kFile).has_value());

    // The access that meets the damage reports it and reads defaults.
    EXPECT_EQ(scr_ds_check_file(kFile, "Level", 1), 1);
    ASSERT_EQ(messages_.texts.size(), 1u);
    EXPECT_EQ(messages_.texts[0], "File corruption detected, please load from cloud backup!");

    // The next access finds a loadable file that the game-start check will keep.
    EXPECT_EQ(scr_ds_check_file(kFile, "Diamond", 0), 0);
    EXPECT_EQ(messages_.texts.size(), 1u);
    const ValueMap m = stored(files());
    // The stored 300 and 7 are gone, and the replacement holds the verified mark alone.
    EXPECT_EQ(m.size(), 1u);
    EXPECT_EQ(scr_ds_check(m, ds::kGameVerified, 0), 1);
  }
}

// Reporting is tied to each meeting with damage, not to the first in a session. Constructing the
// map meets the first, the write meets the second, and that write still stores its 5.
TEST_F(SaveMapTest, EveryAccessThatMeetsDamageReportsIt) {
  std::ofstream(dir_ / kFile) << "garbage";
  DsMap first;
  EXPECT_TRUE(first.loaded());
  std::ofstream(dir_ / kFile) << "garbage again";
  scr_ds_replace_file(kFile, "Xp", 5);
  EXPECT_EQ(messages_.texts.size(), 2u);
  EXPECT_EQ(scr_ds_check_file(kFile, "Xp", 0), 5);
}

// A value of the wrong type, or a number that is not finite, gives the caller's default and does
// not count as present. Nothing is converted, so the string "1" is no belt.
TEST_F(SaveMapTest, WrongTypedValuesReadAsAbsent) {
  const double inf = std::numeric_limits<double>::infinity();
  const ValueMap map = {
      {"Diamond", std::string("lots")},
      {"Xp", std::numeric_limits<double>::quiet_NaN()},
      {"Score", inf},
      {"belt_9", std::string("1")},
      {"AchievementPost_0", 3.0},
      {"AchievementPost_1", std::string("ach_zonemaster_2")},
  };
  EXPECT_EQ(scr_ds_check(map, "Diamond", 0), 0);
  EXPECT_EQ(scr_ds_check(map, "Xp", 0), 0);
  EXPECT_EQ(scr_ds_check(map, "Score", -1), -1);
  EXPECT_FALSE(scr_ds_has(map, "Score"));
  EXPECT_FALSE(scr_ds_has(map, "belt_9"));
  EXPECT_EQ(scr_ds_check_string(map, "AchievementPost_0", ""), "");
  EXPECT_EQ(scr_ds_check_string(map, "AchievementPost_1", ""), "ach_zonemaster_2");
  EXPECT_EQ(scr_ds_check_string(map, "AchievementPost_2", "none"), "none");

  // The same through the file: a string saved where a number belongs.
  scr_ds_replace_file(kFile, "Level", std::string("high"));
  EXPECT_EQ(scr_ds_check_file(kFile, "Level", 1), 1);
  DsMap m;
  // The stored string counts as absent, so the increment yields the default 2 and not 3.
  EXPECT_EQ(m.increment(ds::kLevel, 1, 2), 2);
}

// Any double a copy may hold becomes an integer of the key's range, never a conversion an int
// cannot take; a worn item outside the outfits is the default picture.
TEST(SaveMapIntegers, EveryNumberLandsInTheKeysRange) {
  const double big = 1e308, nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double stored;
    // The fraction is dropped before the range is tested, so 14.9 becomes 14 and is in range both
    // ways. 15 is clamped to 14, or gives the default 7 when out of range means absent; 0.5
    // becomes 0 and gives 1 or 7.
    int clamped, absent;  // with [1, 14] and the default 7
  } cases[] = {
      {3.7, 3, 3},  {14.9, 14, 14}, {15, 14, 7},           {big, 14, 7},
      {-big, 1, 7}, {0.5, 1, 7},    {2147483648.0, 14, 7}, {-2147483649.0, 1, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    const ValueMap map{{"Level", c.stored}};
    EXPECT_EQ(scr_ds_check_int(map, "Level", 7, 1, 14), c.clamped);
    EXPECT_EQ(scr_ds_check_int(map, "Level", 7, 1, 14, DsOutOfRange::Absent), c.absent);
  }
  // NaN and the infinities give the default even when clamping, unlike the huge but finite numbers
  // above.
  EXPECT_EQ(scr_ds_int(nan, 7, 1, 14), 7);
  EXPECT_EQ(scr_ds_int(-std::numeric_limits<double>::infinity(), 7, 1, 14), 7);
  EXPECT_EQ(scr_ds_check_int(ValueMap{{"Level", std::string("9")}}, "Level", 7, 1, 14), 7);
  EXPECT_EQ(scr_ds_check_int(ValueMap{}, "Level", 7, 1, 14), 7);
  // The last argument is the number of items, so 20 of 21 is the last valid index, while 8 of 8 is
  // one past the end and gives -1.
  const ValueMap worn{{ds::kBeltWearing, 20.0}, {ds::kMaskWearing, 8.0}, {ds::kClothesWearing, -big}};
  EXPECT_EQ(scr_ds_worn(worn, ds::kBeltWearing, 21), 20);
  EXPECT_EQ(scr_ds_worn(worn, ds::kMaskWearing, 8), -1);
  EXPECT_EQ(scr_ds_worn(worn, ds::kClothesWearing, 17), -1);
}

TEST_F(SaveMapTest, NonFiniteNumbersNeverReachTheFile) {
  const double inf = std::numeric_limits<double>::infinity();
  scr_ds_replace_file(kFile, "Xp", 10);
  // The refused write leaves the earlier 10 in place.
  scr_ds_replace_file(kFile, "Xp", inf);
  {
    DsMap m;
    m.set("Time", std::nan(""));
    // 10 plus infinity is not finite, so the increment returns the value it keeps.
    EXPECT_EQ(m.increment(ds::kXp, inf, 0), 10);
    m.save();
  }
  const ValueMap m = stored(files());
  EXPECT_EQ(scr_ds_check(m, "Xp", 0), 10);
  EXPECT_EQ(m.count("Time"), 0u);
}

// These spellings are the keys in stored profiles; changing one would make existing entries read
// as absent.
TEST_F(SaveMapTest, KeyNamesOfTheOutfitAndAchievementFamilies) {
  EXPECT_EQ(ds::clothesKey(16), "clothes_16");
  EXPECT_EQ(ds::maskKey(0), "mask_0");
  EXPECT_EQ(ds::beltKey(9), "belt_9");
  EXPECT_EQ(ds::achievementProgressKey("shareninja"), "achievement_shareninja_progress");
  EXPECT_EQ(ds::achievementStageKey("climbking"), "achievement_climbking_stage");
  EXPECT_EQ(ds::achievementPostKey(3), "AchievementPost_3");
}

// With no files installed every call must still return. Reads give defaults, the map reports
// itself as not loaded, and a save answers false.
TEST(SaveMapWithoutFiles, ReadsDefaultsAndWritesNothing) {
  plat::install(plat::Platform{});
  scr_ds_init(kFile);
  EXPECT_EQ(scr_ds_check_file(kFile, "Level", 1), 1);
  scr_ds_replace_file(kFile, "Level", 3);
  DsMap m;
  EXPECT_FALSE(m.loaded());
  m.set(ds::kLevel, 4);
  EXPECT_FALSE(m.save());
}
