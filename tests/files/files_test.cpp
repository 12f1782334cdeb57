/*
 * Runs plat::files against a real directory: protected map saves, text files, ini settings, the
 * directory lock and the default data path. The fixture gives each of its tests a fresh temporary
 * folder and one Files over the "data" subfolder. A test acts through that object, then checks the
 * outcome through a second Files, which shares no memory with the first, or through raw helpers
 * that go around the class to read and plant bytes. Two tests fork a child, one to be killed in
 * the middle of saving and one to compete for the lock.
 */
#include "platform/files/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using plat::files::Files;
using plat::files::Value;
using plat::files::ValueMap;

namespace {

class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the unique suffix over the six X's in place, so the template has to be an
    // owned, mutable string, and path_ is taken from it after the call.
    std::string tmpl = (fs::temp_directory_path() / "tc-files-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    path_ = tmpl;
  }
  ~TempDir() {
    // With an error_code remove_all reports failure instead of throwing, and an exception leaving
    // a destructor would end the whole test run.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string.
std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Writes straight to the path with no key, no name check and no temporary file, so a test can put
// any bytes where Files expects its own.
void spit(const fs::path& p, const std::string& data) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << data;
}

// Keeps the permission bits and drops the file type, so a regular file's 0100600 compares equal to
// 0600.
unsigned mode(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

// Values that a text format easily loses: -0.0, which compares equal to 0.0; 1.0 / 3.0, which has
// no short decimal form; 5e-324, the smallest positive double; 2 to the 53rd; and strings and a
// key that need escaping. All the numbers are finite, which saving requires.
ValueMap everyKind() {
  return {
      {"int", 42.0},
      {"zero", 0.0},
      {"negzero", -0.0},
      {"negative", -17.0},
      {"third", 1.0 / 3.0},
      {"tenth", 0.1},
      {"negfrac", -2.5e-7},
      {"tiny", 5e-324},
      {"large", 1e300},
      {"maxsafe", 9007199254740992.0},
      {"datetime", 1767225600.123},
      {"empty", std::string()},
      {"quotes", std::string("say \"hi\" \\ 'there'")},
      {"lines", std::string("one\ntwo\r\nthree\t")},
      {"unicode", std::string("\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\xA5\x8B \xC3\xA9")},
      {"control", std::string("\x01\x1f")},
      {"AchievementPost_0", std::string("CgkI_climbking_1")},
      {"key with spaces = and \"quotes\"", 1.0},
  };
}

class FilesTest : public ::testing::Test {
 protected:
  // Declaration order matters: dir is built from tmp and files from dir. Destruction runs the
  // other way, so files is gone before its folder is deleted.
  TempDir tmp;
  fs::path dir = tmp.path() / "data";
  Files files{dir};
};

TEST_F(FilesTest, ProtectedSaveRoundTripsEveryValueExactly) {
  const ValueMap m = everyKind();
  ASSERT_TRUE(files.saveMap("GameFiles.json", m));
  // A fresh Files reads the key from disk rather than from memory.
  Files again(dir);
  const auto loaded = again.loadMap("GameFiles.json");
  ASSERT_TRUE(loaded);
  // Equal sizes, together with the lookup of each original key below, show that no key was lost
  // and none was added.
  ASSERT_EQ(loaded->size(), m.size());
  for (const auto& [k, v] : m) {
    ASSERT_TRUE(loaded->count(k)) << k;
    const Value& got = loaded->at(k);
    // An assertion rather than an expectation, because std::get below throws when the variant
    // holds the other type.
    ASSERT_EQ(got.index(), v.index()) << k;  // numbers stay numbers, strings stay strings
    if (const double* d = std::get_if<double>(&v)) {
      EXPECT_EQ(std::get<double>(got), *d) << k;
      // -0.0 == 0.0 is true, so the comparison above cannot notice a lost sign.
      EXPECT_EQ(std::signbit(std::get<double>(got)), std::signbit(*d)) << k;
    } else {
      EXPECT_EQ(std::get<std::string>(got), std::get<std::string>(v)) << k;
    }
  }
  // An empty map is a valid save: the load gives a map with no entries, which differs from the
  // empty optional of a failed load.
  ASSERT_TRUE(files.saveMap("Empty.json", {}));
  EXPECT_EQ(files.loadMap("Empty.json"), ValueMap{});
}

TEST_F(FilesTest, SaveIsNotPlainJsonAndFilesAreOwnerOnly) {
  ASSERT_TRUE(files.saveMap("GameFiles.json", {{"Level", 3.0}}));
  // The fixture names this folder but does not create it, so Files made it and chose its
  // permissions.
  EXPECT_EQ(mode(dir), 0700u);
  EXPECT_EQ(mode(dir / "GameFiles.json"), 0600u);
  EXPECT_EQ(mode(dir / Files::kKeyFile), 0600u);
  EXPECT_EQ(fs::file_size(dir / Files::kKeyFile), 32u);
  EXPECT_NE(slurp(dir / "GameFiles.json").front(), '{');
  ASSERT_TRUE(files.iniWriteReal("Options.ini", "Settings", "Music", 1));
  EXPECT_EQ(mode(dir / "Options.ini"), 0600u);
  ASSERT_TRUE(files.appendText("log.txt", "x"));
  EXPECT_EQ(mode(dir / "log.txt"), 0600u);
}

TEST_F(FilesTest, EveryDamagedFormFailsToLoad) {
  const ValueMap m{{"Level", 4.0}, {"Diamond", 120.0}, {"AchievementPost_0", std::string("a")}};
  ASSERT_TRUE(files.saveMap("GameFiles.json", m));
  const fs::path p = dir / "GameFiles.json";
  const std::string good = slurp(p);
  ASSERT_EQ(files.loadMap("GameFiles.json"), m);

  // Every single flipped bit pattern at every position, and every truncation.
  for (std::size_t i = 0; i < good.size(); ++i) {
    // 0x01 changes the lowest bit, 0x20 swaps the case of an ASCII letter ('A' 0x41 becomes 'a'
    // 0x61), and 0x80 turns an ASCII byte into a non-ASCII one.
    for (unsigned char mask : {0x01, 0x20, 0x80}) {
      // Each flip starts from the intact bytes. Flipping in place would pile up damage, and a
      // later failure would no longer say which position went unnoticed.
      std::string bad = good;
      bad[i] = static_cast<char>(bad[i] ^ mask);
      spit(p, bad);
      EXPECT_FALSE(files.loadMap("GameFiles.json")) << "flip at " << i;
    }
    // Lengths run from 0, an empty file, to one byte short of the whole.
    spit(p, good.substr(0, i));
    EXPECT_FALSE(files.loadMap("GameFiles.json")) << "truncated to " << i;
  }
  // In order: trailing data, two saves in one file, bare JSON, four NUL bytes (the length is
  // passed because the literal would otherwise end at the first), the right layout with a made-up
  // last line, and a genuine save whose first line alone is changed. The last one works because
  // substr starts at the first newline and keeps everything after it.
  const std::vector<std::string> foreign = {
      good + "x",
      good + good,
      "{\"Level\":4}",
      std::string("\0\0\0\0", 4),
      "TUMBLECREST-SAVE 1\n{\"Level\":99}\n" + std::string(64, '0') + "\n",
      "TUMBLECREST-SAVE 2" + good.substr(good.find('\n')),
  };
  for (const auto& bad : foreign) {
    spit(p, bad);
    EXPECT_FALSE(files.loadMap("GameFiles.json")) << bad;
  }
  fs::remove(p);
  EXPECT_FALSE(files.loadMap("GameFiles.json"));
}

TEST_F(FilesTest, FileFromAnotherInstallationFailsToLoad) {
  TempDir otherTmp;
  Files other(otherTmp.path() / "data");
  ASSERT_TRUE(other.saveMap("GameFiles.json", {{"Diamond", 99999.0}}));
  // Without a key of its own this installation might refuse the copied file merely for lack of
  // one. With a key in place, the refusal shows that the file is bound to the other installation's
  // key.
  ASSERT_TRUE(files.saveMap("Mine.json", {{"Diamond", 1.0}}));  // this installation has a key
  fs::copy_file(otherTmp.path() / "data" / "GameFiles.json", dir / "GameFiles.json");
  EXPECT_FALSE(files.loadMap("GameFiles.json"));
  // Nor does a file survive losing the key it was made under.
  fs::remove(dir / Files::kKeyFile);
  // Asked of a new Files, because the fixture's object has already used the key and could still
  // hold it in memory.
  EXPECT_FALSE(Files(dir).loadMap("Mine.json"));
}

TEST_F(FilesTest, NonFiniteNumberIsNotSavedAndOldFileStays) {
  ASSERT_TRUE(files.saveMap("GameFiles.json", {{"Xp", 5.0}}));
  // JSON can express neither NaN nor infinity. The refusal has to leave the earlier save alone,
  // which the load below confirms with Xp still 5.
  EXPECT_FALSE(files.saveMap("GameFiles.json", {{"Xp", std::nan("")}}));
  EXPECT_FALSE(files.saveMap("GameFiles.json", {{"Xp", INFINITY}}));
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(files.loadMap("GameFiles.json"), (ValueMap{{"Xp", 5.0}}));
}

TEST(MapJson, RejectsWhatIsNotAFlatMapOfNumbersAndStrings) {
  EXPECT_EQ(plat::files::mapFromJson("{\"a\":1,\"b\":\"x\"}"),
            (ValueMap{{"a", 1.0}, {"b", std::string("x")}}));
  for (const char* bad : {"", "[]", "1", "null", "{\"a\":null}", "{\"a\":true}", "{\"a\":[1]}",
                          "{\"a\":{\"b\":1}}", "{\"a\":1", "{\"a\":1}x"})
    EXPECT_FALSE(plat::files::mapFromJson(bad)) << bad;
  const ValueMap m = everyKind();
  EXPECT_EQ(plat::files::mapFromJson(*plat::files::mapToJson(m)), m);
}

// A child saves two maps in turn as fast as it can; killing it at any moment must leave a
// file that loads and is one of the two.
TEST_F(FilesTest, KillDuringSaveLeavesOldOrNewFile) {
  // Both maps have the same 200 keys, but one holds numbers and the other 40-letter strings (k27
  // is 27 or forty 'b's), so a file mixing the two would equal neither.
  ValueMap a, b;
  for (int i = 0; i < 200; ++i) {
    a["k" + std::to_string(i)] = static_cast<double>(i);
    b["k" + std::to_string(i)] = std::string(40, static_cast<char>('a' + i % 26));
  }
  // A whole file exists before the first fork, so a child killed before finishing its first save
  // still leaves something to load.
  ASSERT_TRUE(files.saveMap("GameFiles.json", a));
  // The fixed seed gives the same sequence of delays on each run, from 2000 to 31999 microseconds.
  std::mt19937 rng(12345);
  for (int round = 0; round < 8; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Files mine(dir);
      // The loop has no exit, so the child cannot fall through into the rest of the test; the
      // parent's SIGKILL ends it.
      for (unsigned n = 0;; ++n) mine.saveMap("GameFiles.json", n % 2 ? a : b);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + rng() % 30000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Shows that the child died by a signal and did not end by itself before the kill.
    ASSERT_TRUE(WIFSIGNALED(status));
    const auto loaded = Files(dir).loadMap("GameFiles.json");
    ASSERT_TRUE(loaded) << "round " << round;
    EXPECT_TRUE(*loaded == a || *loaded == b) << "round " << round;
  }
  // The killed writers' temporary files are cleared by the next start.
  Files next(dir);
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << e.path();
}

TEST_F(FilesTest, UnsafeNamesAreRefusedEverywhere) {
  // Lies exactly where "../outside" leads from the data folder, so a name that escaped would find
  // a real file to read, change or delete.
  spit(tmp.path() / "outside", "secret");
  ASSERT_TRUE(files.saveMap("GameFiles.json", {{"a", 1.0}}));
  // Besides paths and separators of both styles, the list has the key and lock files, which
  // callers must not reach by name, and a name with an embedded NUL, which a C call would cut to
  // "a". Its length of 3 is passed so that the string keeps all its bytes.
  for (const std::string& name : std::vector<std::string>{"", ".", "..", "../outside", "a/b", "a\\b", "..\\outside", "x..y", "/etc/passwd",
        std::string(Files::kKeyFile), std::string(Files::kLockFile), std::string("a\0b", 3)}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(files.resolve(name));
    EXPECT_FALSE(files.saveMap(name, {{"a", 1.0}}));
    EXPECT_FALSE(files.loadMap(name));
    EXPECT_FALSE(files.writeText(name, "x"));
    EXPECT_FALSE(files.appendText(name, "x"));
    EXPECT_FALSE(files.readText(name));
    EXPECT_FALSE(files.exists(name));
    EXPECT_FALSE(files.remove(name));
    EXPECT_FALSE(files.iniWriteReal(name, "S", "k", 1));
    // A read of a number has no way to fail, so a refused name gives the caller's fallback, here
    // 7.
    EXPECT_EQ(files.iniReadReal(name, "S", "k", 7), 7);
  }
  EXPECT_EQ(slurp(tmp.path() / "outside"), "secret");
  EXPECT_TRUE(fs::exists(dir / Files::kKeyFile));
  EXPECT_TRUE(files.loadMap("GameFiles.json"));
}

TEST_F(FilesTest, TextFilesExistenceAndDeletion) {
  EXPECT_FALSE(files.exists("MovementArray.txt"));
  // A missing file gives no value, which a caller can tell from a file that is there and empty.
  EXPECT_FALSE(files.readText("MovementArray.txt"));
  EXPECT_TRUE(files.appendText("MovementArray.txt", "1,2\n"));
  EXPECT_TRUE(files.appendText("MovementArray.txt", "3,4\n"));
  EXPECT_EQ(files.readText("MovementArray.txt"), "1,2\n3,4\n");
  EXPECT_TRUE(files.writeText("MovementArray.txt", "new"));
  EXPECT_EQ(files.readText("MovementArray.txt"), "new");
  EXPECT_TRUE(files.exists("MovementArray.txt"));
  EXPECT_TRUE(files.remove("MovementArray.txt"));
  EXPECT_FALSE(files.exists("MovementArray.txt"));
  EXPECT_FALSE(files.remove("MovementArray.txt"));
  fs::create_directory(dir / "sub");
  EXPECT_FALSE(files.exists("sub"));  // a directory is not a file
  EXPECT_FALSE(files.remove("sub"));
}

TEST_F(FilesTest, IniMissingValuesTakeTheFallback) {
  EXPECT_EQ(files.iniReadReal("Options.ini", "Settings", "PushNotifications", 1), 1);
  EXPECT_FALSE(files.iniKeyExists("Options.ini", "Settings", "LowQualityMode"));
  EXPECT_FALSE(fs::exists(dir / "Options.ini"));  // reading writes nothing
  // Covers what a hand edit may leave: comments, blanks around key and value, a carriage return,
  // quotes, and values that are not numbers.
  spit(dir / "Options.ini",
       "; written by hand\n[Settings]\n  SoundFX = 0.5 \r\nMusic=loud\nEmpty=\nAnalytics=1x\n"
       "Nan=nan\nQuoted=\"0.25\"\nPlus=+2\n[Other]\nLowQualityMode=1\n");
  struct Case {
    const char* key;
    double expected;
  };
  // The fallback 9 stands in no line of the file, so getting it proves the value was rejected.
  // Blanks and quotes are stripped ("  SoundFX = 0.5 " gives 0.5), while "1x" is refused whole
  // instead of being read as 1. LowQualityMode exists, but under [Other], so [Settings] does not
  // see it.
  for (const Case c : {Case{"SoundFX", 0.5}, Case{"Music", 9}, Case{"Empty", 9},
                       Case{"Analytics", 9}, Case{"Nan", 9}, Case{"Quoted", 0.25},
                       Case{"Plus", 2}, Case{"LowQualityMode", 9}, Case{"Absent", 9}})
    EXPECT_EQ(files.iniReadReal("Options.ini", "Settings", c.key, 9), c.expected) << c.key;
  EXPECT_TRUE(files.iniKeyExists("Options.ini", "Other", "LowQualityMode"));
  EXPECT_FALSE(files.iniKeyExists("Options.ini", "Settings", "LowQualityMode"));
  // A value that fails as a number is still there as text.
  EXPECT_EQ(files.iniReadString("Options.ini", "Settings", "Music", "-"), "loud");
  EXPECT_EQ(files.iniReadReal("Options.ini", "Nowhere", "SoundFX", 3), 3);
}

TEST_F(FilesTest, IniWritesKeepEverythingElse) {
  spit(dir / "Other.ini", "[Settings]\nMusic=0.1\n");
  const std::string otherBefore = slurp(dir / "Other.ini");
  spit(dir / "Options.ini", "# keep me\n[Settings]\nAnalytics=1\n\n[Extra]\nx=5\n");

  // The sum is 0.30000000000000004, not 0.3, so the exact comparison below fails if the writer
  // rounds to a few digits.
  ASSERT_TRUE(files.iniWriteReal("Options.ini", "Settings", "SoundFX", 0.1 + 0.2));
  ASSERT_TRUE(files.iniWriteReal("Options.ini", "Settings", "Music", 0));
  ASSERT_TRUE(files.iniWriteReal("Options.ini", "Settings", "Analytics", 0));
  ASSERT_TRUE(files.iniWriteReal("Options.ini", "New", "LowQualityMode", 1));
  // Blanks around a bare value are dropped on reading, so these, which belong to the value, must
  // be written in a form that keeps them.
  ASSERT_TRUE(files.iniWriteString("Options.ini", "New", "Name", "  two words "));

  EXPECT_EQ(files.iniReadReal("Options.ini", "Settings", "SoundFX", -1), 0.1 + 0.2);
  EXPECT_EQ(files.iniReadReal("Options.ini", "Settings", "Music", -1), 0);
  EXPECT_EQ(files.iniReadReal("Options.ini", "Settings", "Analytics", -1), 0);
  EXPECT_EQ(files.iniReadReal("Options.ini", "Extra", "x", -1), 5);
  EXPECT_EQ(files.iniReadReal("Options.ini", "New", "LowQualityMode", -1), 1);
  EXPECT_EQ(files.iniReadString("Options.ini", "New", "Name", ""), "  two words ");
  const std::string text = slurp(dir / "Options.ini");
  EXPECT_NE(text.find("# keep me"), std::string::npos);
  // The first and last occurrence being the same means there is just one. The read of 0 above has
  // already shown that it is present.
  EXPECT_EQ(text.find("Analytics"), text.rfind("Analytics"));  // replaced, not repeated
  EXPECT_EQ(slurp(dir / "Other.ini"), otherBefore);

  // Text that would break the line format is refused and changes nothing.
  EXPECT_FALSE(files.iniWriteString("Options.ini", "Settings", "Music", "1\n[Settings]"));
  EXPECT_FALSE(files.iniWriteReal("Options.ini", "Settings", "a=b", 1));
  EXPECT_FALSE(files.iniWriteReal("Options.ini", "Set]tings", "Music", 1));
  EXPECT_FALSE(files.iniWriteReal("Options.ini", "Settings", "Music", INFINITY));
  // Still the 0 written earlier, after several refused writes that named Music.
  EXPECT_EQ(files.iniReadReal("Options.ini", "Settings", "Music", -1), 0);
}

// A folder planted where the options belong: the change is refused and said once, naming the
// file and the folder; the profile is saved as before.
TEST_F(FilesTest, SettingsThatCannotBeWrittenAreSaid) {
  std::vector<std::string> said;
  files.setReporter([&](const std::string& text) { said.push_back(text); });
  fs::create_directory(dir / "Options.ini");
  EXPECT_FALSE(files.iniWriteReal("Options.ini", "Settings", "Music", 0.5));
  EXPECT_FALSE(files.iniWriteReal("Options.ini", "Settings", "SoundFX", 0.5));
  // Two refused writes give one report. The size is asserted because the checks below index
  // said[0].
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("settings cannot be saved"), std::string::npos) << said[0];
  EXPECT_NE(said[0].find("\"Options.ini\""), std::string::npos) << said[0];
  EXPECT_NE(said[0].find(dir.string()), std::string::npos) << said[0];
  EXPECT_NE(said[0].find("not a regular file"), std::string::npos) << said[0];
  EXPECT_TRUE(fs::is_directory(dir / "Options.ini"));
  EXPECT_TRUE(files.saveMap("GameFiles.json", {{"Diamond", 3.0}}));
  EXPECT_EQ(said.size(), 1u);
}

TEST(DefaultDataDir, FollowsXdgDataHome) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  // Copied because later setenv calls may invalidate the pointer from getenv; afterwards oldXdg
  // serves just to tell whether the variable was set.
  const std::string savedXdg = oldXdg ? oldXdg : "";
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("XDG_DATA_HOME", "/x/data", 1);
  EXPECT_EQ(plat::files::defaultDataDir(), fs::path("/x/data/tumblecrest"));
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(plat::files::defaultDataDir(), fs::path("/home/someone/.local/share/tumblecrest"));
  ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
  // The XDG specification has relative paths ignored, so the result is the same as with the
  // variable unset.
  EXPECT_EQ(plat::files::defaultDataDir(), fs::path("/home/someone/.local/share/tumblecrest"));
  if (oldXdg) ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  else ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace

// With write-behind, saves live in memory until a flush; loads see them at once; the disk only
// ever holds a whole file; a file changed on disk under a clean map is read again.
TEST_F(FilesTest, WriteBehindServesLoadsFromMemoryAndFlushesWholeFiles) {
  const fs::path file = dir / "GameFiles.json";
  // Saved before write-behind is switched on, so the disk holds level 2 while memory moves on to
  // 3, and the two can be told apart below.
  ASSERT_TRUE(files.saveMap("GameFiles.json", {{"Level", 2.0}}));
  files.setWriteBehind(true);
  ASSERT_TRUE(files.saveMap("GameFiles.json", {{"Level", 3.0}}));
  EXPECT_TRUE(files.pendingWrites());
  EXPECT_EQ(files.loadMap("GameFiles.json"), (ValueMap{{"Level", 3.0}}));
  EXPECT_EQ(Files(dir).loadMap("GameFiles.json"), (ValueMap{{"Level", 2.0}})) << "written early";

  // A map saved and never written exists for the game; removing it cancels its write.
  ASSERT_TRUE(files.saveMap("Other.json", {{"a", 1.0}}));
  EXPECT_TRUE(files.exists("Other.json"));
  EXPECT_TRUE(files.remove("Other.json"));
  EXPECT_FALSE(files.exists("Other.json"));

  ASSERT_TRUE(files.flush());
  EXPECT_FALSE(files.pendingWrites());
  EXPECT_FALSE(fs::exists(dir / "Other.json"));
  EXPECT_EQ(Files(dir).loadMap("GameFiles.json"), (ValueMap{{"Level", 3.0}}));

  // Someone else replaced the file: the next load reads and verifies the new one.
  Files(dir).saveMap("GameFiles.json", {{"Level", 9.0}});
  // After the flush the map in memory has nothing waiting to be written, so the newer file wins
  // over it: 9, not 3.
  EXPECT_EQ(files.loadMap("GameFiles.json"), (ValueMap{{"Level", 9.0}}));
  spit(file, slurp(file).substr(0, 20));
  EXPECT_EQ(files.loadMapStatus("GameFiles.json").status, plat::files::LoadStatus::Damaged);
  fs::remove(file);
  // The map loaded earlier does not stand in for a file that is gone.
  EXPECT_EQ(files.loadMapStatus("GameFiles.json").status, plat::files::LoadStatus::Missing);
}

// Damaged covers contents that do not verify, including a lost or wrongly sized key. Unreadable
// covers a folder standing where the profile or the key belongs; in that state saving and removing
// are refused as well, and the reporter is told.
TEST_F(FilesTest, LoadStatusTellsDamagedFromUnreadable) {
  using plat::files::LoadStatus;
  std::vector<std::string> reports;
  ASSERT_TRUE(files.saveMap("GameFiles.json", {{"a", 1.0}}));
  const std::string good = slurp(dir / "GameFiles.json");
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table must capture nothing.
    void (*apply)(const fs::path& dir, const std::string& good);
    LoadStatus status;
  };
  const Case cases[] = {
      {"intact", [](const fs::path&, const std::string&) {}, LoadStatus::Loaded},
      {"missing", [](const fs::path& d, const std::string&) { fs::remove(d / "GameFiles.json"); },
       LoadStatus::Missing},
      {"empty", [](const fs::path& d, const std::string&) { spit(d / "GameFiles.json", ""); },
       LoadStatus::Damaged},
      {"too large to be ours",
       [](const fs::path& d, const std::string&) {
         // Grows the file with zeros to 16777217 bytes, one more than 16 MiB.
         fs::resize_file(d / "GameFiles.json", (16u << 20) + 1);
       },
       LoadStatus::Damaged},
      {"key missing", [](const fs::path& d, const std::string&) { fs::remove(d / Files::kKeyFile); },
       LoadStatus::Damaged},
      {"key the wrong size",
       [](const fs::path& d, const std::string&) { spit(d / Files::kKeyFile, "short"); },
       LoadStatus::Damaged},
      {"profile a folder",
       [](const fs::path& d, const std::string&) {
         // The file has to go first, since a directory cannot be created over an existing file.
         fs::remove(d / "GameFiles.json");
         fs::create_directory(d / "GameFiles.json");
       },
       LoadStatus::Unreadable},
      {"key path a folder",
       [](const fs::path& d, const std::string&) {
         fs::remove(d / Files::kKeyFile);
         fs::create_directory(d / Files::kKeyFile);
       },
       LoadStatus::Unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir t;
    const fs::path d = t.path() / "data";
    {
      Files f(d);
      ASSERT_TRUE(f.saveMap("GameFiles.json", {{"a", 1.0}}));
    }
    c.apply(d, good);
    // Opened after the damage, so it has neither map nor key in memory and must meet what is on
    // disk.
    Files f(d);
    reports.clear();
    f.setReporter([&](const std::string& text) { reports.push_back(text); });
    EXPECT_EQ(f.loadMapStatus("GameFiles.json").status, c.status);
    // The other outcomes are told through the status alone, and nothing goes to the reporter.
    if (c.status != LoadStatus::Unreadable) {
      EXPECT_TRUE(reports.empty());
      continue;
    }
    // Reported once, naming the folder; never written over, never removed.
    EXPECT_EQ(f.loadMapStatus("GameFiles.json").status, c.status);
    EXPECT_FALSE(f.saveMap("GameFiles.json", {{"b", 2.0}}));
    EXPECT_FALSE(f.remove("GameFiles.json"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("cannot be read"), std::string::npos);
    EXPECT_NE(reports[0].find(d.string()), std::string::npos);
    // Both are folders in a file's place, and the message says so (not "Permission denied").
    EXPECT_NE(reports[0].find("is not a regular file"), std::string::npos) << reports[0];
    // Picks the case by its label: of the two unreadable ones, "key path a folder" matches and
    // "profile a folder" does not, so rewording a label can change which checks run.
    if (std::string(c.name).find("key") != std::string::npos) {
      EXPECT_NE(reports[0].find(Files::kKeyFile), std::string::npos) << reports[0];
      // The save refused for it says the same.
      std::vector<std::string> saving;
      // A new object, whose single report is not yet spent. Other.json does not exist, so the key
      // is the sole reason for refusing it.
      Files again(d);
      again.setReporter([&](const std::string& text) { saving.push_back(text); });
      EXPECT_FALSE(again.saveMap("Other.json", {{"b", 2.0}}));
      ASSERT_EQ(saving.size(), 1u);
      EXPECT_NE(saving[0].find("\"install.key\" is not a regular file"), std::string::npos) << saving[0];
    }
  }
}

// One process at a time over a data directory; the lock goes with its holder.
TEST_F(FilesTest, OnlyOneHolderOfTheDirectoryLock) {
  ASSERT_TRUE(files.lockDir());
  EXPECT_TRUE(files.lockDir()) << "the holder may ask again";
  {
    Files second(dir);
    // Refused even within one process, so the lock belongs to the Files object and not to the
    // process as a whole.
    EXPECT_FALSE(second.lockDir());
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // _exit leaves without running destructors, so the child does not delete the temporary folder
  // the parent still uses. Status 0 would mean that it got the lock.
  if (child == 0) ::_exit(Files(dir).lockDir() ? 0 : 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Both a normal exit and status 1 are required, so a crashed child does not pass for a refused
  // one.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "another process got the lock";

  // Uses a folder of its own, because the fixture's object still holds the lock on the first one.
  auto holder = std::make_unique<Files>(tmp.path() / "other");
  ASSERT_TRUE(holder->lockDir());
  holder.reset();
  EXPECT_TRUE(Files(tmp.path() / "other").lockDir());
}
