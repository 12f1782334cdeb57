// The profile over data directories a player's machine may hold: each state keeps an intact
// profile byte for byte, says its one message (naming the folder) and plays on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files/files.h"
#include "platform/platform.h"
#include "profile/save_map.h"
#include "profile_fixture.h"
#include "support/as_player.h"
#include "support/temp_dir.h"
#include "support/prerequisite.h"

namespace fs = std::filesystem;
using plat::files::ValueMap;

namespace {

// What a launch does with the profile: the start-up's reads and writes, a few frames' worth of
// flushes, and the exit. Returns every text the player was shown, one per line.
std::string launchOver(const fs::path& dir) {
  // Each message gets its own newline, so the returned text has one line per message and linesOf
  // can count them. The text is built from the recorded box after the platform has been taken
  // down.
  std::string said;
  RecordingMessageBox box;
  // The reporter captures box by reference, so box is declared before files and outlives it. Both
  // are locals that the installed platform points to.
  plat::files::Files files(dir);
  files.setWriteBehind(true);
  files.setReporter([&](const std::string& t) { box.show(t); });
  plat::Platform p;
  p.files = &files;
  p.messages = &box;
  plat::install(p);
  {
    DsMap map;
    map.increment(ds::kGameRuns, 1, 1);
    map.set(ds::kGameVerified, 1);
    map.save();
  }
  // The write, the read back and the second write stand for play going on after the start-up's
  // save. If 5 reads back, 6 is written; if the default 0 comes back, 1 is written. Neither is
  // asserted, since what counts is that the launch survives and what it says.
  scr_ds_replace_file(ds::kGameFile, ds::kDiamond, 5);
  files.flush();
  const double diamonds = scr_ds_check_file(ds::kGameFile, ds::kDiamond, 0);
  scr_ds_replace_file(ds::kGameFile, ds::kDiamond, diamonds + 1);
  files.flush(true);
  // An empty platform replaces the one holding pointers to files and box before these locals are
  // destroyed.
  plat::install(plat::Platform{});
  for (const auto& t : box.texts) said += t + "\n";
  return said;
}

int linesOf(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

TEST(DataDirectoryStates, EachKeepsTheProfileAndSaysItsOneMessage) {
  struct State {
    const char* name;
    bool needsModes;  // file modes must bind the process
    // A plain function pointer, so the lambdas below cannot capture anything and reach the state
    // through dir alone.
    void (*apply)(const fs::path& dir);
    std::vector<const char*> messages;  // in order, one each
    bool profileKept;  // the file before the launch is the file after it, byte for byte
  };
  const fs::path profile = ds::kGameFile;
  const State states[] = {
      {"unreadable profile", true,
       [](const fs::path& d) { fs::permissions(d / ds::kGameFile, fs::perms::none); },
       {"cannot be read"}, true},
      {"unreadable key", true,
       [](const fs::path& d) { fs::permissions(d / plat::files::Files::kKeyFile, fs::perms::none); },
       {"cannot be read"}, true},
      {"key path a folder", false,
       [](const fs::path& d) {
         // The key file has to go first, because a folder cannot be created where a regular file
         // lies.
         fs::remove(d / plat::files::Files::kKeyFile);
         fs::create_directory(d / plat::files::Files::kKeyFile);
       },
       {"cannot be read"}, true},
      {"read-only folder", true,
       [](const fs::path& d) { fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec); },
       {"cannot be saved"}, true},
      {"profile a folder", false,
       [](const fs::path& d) {
         // The child folder makes the path a non-empty directory, and its survival is what the
         // launch is checked for, as there is no regular file left to compare.
         fs::remove(d / ds::kGameFile);
         fs::create_directories(d / ds::kGameFile / "inside");
       },
       {"cannot be read"}, false},
      {"damaged profile in a read-only folder", true,
       [](const fs::path& d) {
         // One appended byte damages the file. Two messages are expected in this order: the
         // damage, then the failure to save in a folder that takes no new files.
         std::ofstream(d / ds::kGameFile, std::ios::app) << "x";
         fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec);
       },
       {"File corruption detected", "cannot be saved"}, true},
      {"no profile yet in a read-only folder", true,
       [](const fs::path& d) {
         // Removing an entry needs write permission on the folder, so this comes before the mode
         // change. Keeping the profile here means that no file has appeared after the launch.
         fs::remove(d / ds::kGameFile);
         fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec);
       },
       {"cannot be saved"}, true},
  };
  for (const State& s : states) {
    SCOPED_TRACE(s.name);
    TempDir temp;
    const fs::path dir = temp.path / "data";
    {
      // Scoped so that this Files is gone before the state is applied and the launch opens its
      // own.
      plat::files::Files files(dir);
      ASSERT_TRUE(files.saveMap(ds::kGameFile, {{ds::kGameVerified, 1.0}, {ds::kLevel, 7.0}}));
    }
    s.apply(dir);
    // Taken after the state is applied, so the damaged profile is compared with its extra byte
    // included.
    const bool hadFile = fs::is_regular_file(dir / profile);
    const std::string before = hadFile ? slurp(dir / profile) : "";
    support::giveToPlayer(temp.path);
    const auto run = support::runAsPlayer([&] { return launchOver(dir); });
    // Modes are restored before any check can leave the test, so the files can be read again and
    // the temporary folder can be emptied.
    fs::permissions(dir, fs::perms::owner_all);
    // Only a regular file gets this mode. On a folder it would drop the search permission, and the
    // check for the inner folder could fail.
    if (fs::is_regular_file(dir / profile)) fs::permissions(dir / profile, fs::perms::owner_read | fs::perms::owner_write);
    if (fs::is_regular_file(dir / plat::files::Files::kKeyFile))
      fs::permissions(dir / plat::files::Files::kKeyFile, fs::perms::owner_read | fs::perms::owner_write);
    if (!run.ran) {
      // States that rest on file modes mean nothing without the other user, so their failed start
      // is reported apart from the plain failure the remaining states get.
      if (s.needsModes) MISSING_PREREQUISITE() << "cannot run as another user: " << run.why;
      FAIL() << run.why;
    }
    EXPECT_EQ(run.exitCode, 0) << "the launch crashed";
    ASSERT_EQ(linesOf(run.out), static_cast<int>(s.messages.size())) << run.out;
    // The search resumes where the previous message was found, so messages in the wrong order fail
    // even when the count is right.
    std::size_t at = 0;
    for (const char* m : s.messages) {
      const auto found = run.out.find(m, at);
      EXPECT_NE(found, std::string::npos) << m << " in " << run.out;
      if (found != std::string::npos) at = found;
    }
    EXPECT_NE(run.out.find(dir.string()), std::string::npos) << "the folder is named";
    if (s.profileKept) {
      EXPECT_EQ(hadFile, fs::is_regular_file(dir / profile));
      if (hadFile) {
        EXPECT_EQ(slurp(dir / profile), before) << "the profile changed";
      }
    } else {
      EXPECT_TRUE(fs::is_directory(dir / profile / "inside"));
    }
  }
}

// The game itself, run by a player who may not read the profile that lies in its folder.
TEST(DataDirectoryStates, TheGameKeepsAProfileItCannotReadByteForByte) {
  TempDir temp;
  const fs::path dir = temp.path / "data";
  {
    plat::files::Files files(dir);
    ASSERT_TRUE(files.saveMap(ds::kGameFile, {{ds::kGameVerified, 1.0}, {ds::kLevel, 7.0}, {ds::kDiamond, 420.0}}));
  }
  // Read while the profile still has its usual owner and mode.
  const std::string before = slurp(dir / ds::kGameFile);
  if (support::mustDropPrivileges()) {
    // The folder is the player's; the profile stays root's own (mode 0600).
    support::giveToPlayer(temp.path);
    // Ownership is taken back after the folder is handed over; the other order could give the
    // profile to the player too.
    ASSERT_EQ(::chown((dir / ds::kGameFile).c_str(), 0, 0), 0);
  } else {
    fs::permissions(dir / ds::kGameFile, fs::perms::none);
  }
  const auto run = support::runAsPlayer([&] {
    const auto game = support::runProgram({TUMBLECREST_BINARY, "--headless", "--frames", "600",
                                           "--data-dir", dir.string()});
    // Only one string comes back from the player's process, so the game's exit code travels as its
    // first line. A clean exit begins with "0\n", while a code of 139 would begin with "13".
    return std::to_string(game.exitCode) + "\n" + game.out;
  });
  fs::permissions(dir / ds::kGameFile, fs::perms::owner_read | fs::perms::owner_write);
  if (!run.ran) MISSING_PREREQUISITE() << "cannot run as another user: " << run.why;
  EXPECT_EQ(run.out.substr(0, 2), "0\n") << run.out;
  EXPECT_NE(run.out.find("cannot be read"), std::string::npos) << run.out;
  EXPECT_EQ(slurp(dir / ds::kGameFile), before);
  // An unreadable profile must not be taken for a damaged one, since damage leads to the file
  // being replaced.
  EXPECT_EQ(run.out.find("File corruption"), std::string::npos) << run.out;
}

}  // namespace
