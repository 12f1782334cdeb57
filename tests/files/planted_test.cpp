// Files planted in the data folder by another process: links to a file outside, a second name
// of a file outside, a file where a folder belongs. No writer of the game may change anything
// outside the folder through them, and what cannot be written is said.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "platform/core/runtime.h"
#include "platform/files/files.h"
#include "platform/files/safe_write.h"
#include "platform/gfx/image.h"
#include "platform/services/analytics.h"
#include "platform/services/game_service.h"
#include "platform/services/message_box.h"
#include "platform/services/notifications.h"
#include "platform/services/share_sheet.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using plat::files::Files;

namespace {

void spit(const fs::path& p, const std::string& data) { std::ofstream(p, std::ios::binary) << data; }

// A data folder and, beside it, a folder standing for the rest of the player's disk.
struct Planted {
  TempDir temp;
  fs::path data = temp.path / "data";
  fs::path outside = temp.path / "outside";
  fs::path victim = outside / "victim";
  // JSON, so that readers which keep a damaged file as it is still go on to write.
  static constexpr const char* kPrecious = "{\"precious\": 1}\n";
  Planted() {
    fs::create_directories(data);
    ::chmod(data.c_str(), 0700);
    fs::create_directories(outside);
    spit(victim, kPrecious);
  }
  void link(const std::string& name) const { fs::create_symlink(victim, data / name); }
  // The file outside holds what it held, and nothing new appeared beside it.
  bool victimIntact() const {
    return slurp(victim) == kPrecious &&
           std::distance(fs::directory_iterator(outside), fs::directory_iterator()) == 1;
  }
};

TEST(PlantedFiles, NoWriterFollowsALinkOutOfTheDataFolder) {
  struct Case {
    const char* what;
    std::vector<std::string> links;  // planted as links to the file outside
    std::string written;             // the file the writer leaves in the folder ("" for none)
    std::function<bool(const fs::path& data)> write;
  };
  const std::vector<Case> cases = {
      {"the protected save", {"GameFiles.json"}, "GameFiles.json",
       [](const fs::path& d) { return Files(d).saveMap("GameFiles.json", {{"Diamond", 5.0}}); }},
      {"the installation key", {Files::kKeyFile}, Files::kKeyFile,
       [](const fs::path& d) { return Files(d).saveMap("GameFiles.json", {{"Diamond", 5.0}}); }},
      {"the options", {"Options.ini"}, "Options.ini",
       [](const fs::path& d) { return Files(d).iniWriteReal("Options.ini", "Settings", "Music", 0.5); }},
      {"a text file", {"backend.json"}, "backend.json",
       [](const fs::path& d) { return Files(d).writeText("backend.json", "{}"); }},
      {"the movement recorder", {"MovementArray.txt"}, "",
       [](const fs::path& d) { return !Files(d).appendText("MovementArray.txt", "1,2\n"); }},
      {"the analytics log", {plat::services::DesktopAnalytics::kLogFile}, "",
       [](const fs::path& d) {
         plat::services::DesktopAnalytics a(d);
         a.start("UA-TEST");
         a.event("Game", "Start");
         return a.events().empty();
       }},
      {"the game service's files and their old fixed temporaries",
       {"player.json", "player.json.tmp", "achievements.json", "achievements.json.tmp",
        "leaderboard.json", "leaderboard.json.tmp"},
       "achievements.json",
       [](const fs::path& d) {
         // The planted player file reads as damaged: a first sign-in with it gone.
         fs::remove(d / "player.json");
         plat::services::DesktopGameService gs(d);
         gs.signIn();
         gs.postAchievement("ach_bb1", 100);
         gs.postScore("board", 12);
         return gs.achievements().count("ach_bb1") == 1 && gs.scores()["board"].size() == 1;
       }},
      {"the notification schedule", {"notifications.json", "notifications.json.tmp"},
       "notifications.json",
       [](const fs::path& d) {
         plat::services::DesktopNotifications n(d);
         return n.schedule(100, "t", "x", "oneHour") > 0;
       }},
      {"the share picture", {"tempSharePic.png"}, "tempSharePic.png",
       [](const fs::path& d) {
         return plat::gfx::savePng((d / "tempSharePic.png").string(),
                                   plat::gfx::Image(2, 2, {1, 2, 3, 255}), plat::files::Access::Owner);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Planted p;
    for (const auto& name : c.links) p.link(name);
    EXPECT_TRUE(c.write(p.data));
    EXPECT_TRUE(p.victimIntact()) << slurp(p.victim);
    if (!c.written.empty()) {
      // The link itself was replaced by the game's own file, owner-only.
      EXPECT_FALSE(fs::is_symlink(p.data / c.written));
      struct stat st {};
      ASSERT_EQ(::lstat((p.data / c.written).c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_mode & 0777, 0600u);
      EXPECT_GT(st.st_size, 0);
    }
  }
}

TEST(PlantedFiles, AppendsRefuseASecondNameOfAFileOutside) {
  Planted p;
  fs::create_hard_link(p.victim, p.data / plat::services::DesktopAnalytics::kLogFile);
  fs::create_hard_link(p.victim, p.data / "MovementArray.txt");
  plat::services::DesktopAnalytics a(p.data);
  a.start("UA-TEST");
  a.event("Game", "Start");
  EXPECT_FALSE(Files(p.data).appendText("MovementArray.txt", "1,2\n"));
  EXPECT_EQ(slurp(p.victim), Planted::kPrecious);
  // A fifo in a log's place neither blocks the game nor takes the line.
  fs::remove(p.data / "MovementArray.txt");
  ASSERT_EQ(::mkfifo((p.data / "MovementArray.txt").c_str(), 0600), 0);
  EXPECT_FALSE(Files(p.data).appendText("MovementArray.txt", "1,2\n"));
}

TEST(PlantedFiles, ANewFileNeverReplacesOrFollowsAName) {
  Planted p;
  const plat::files::Folder folder(p.data);
  p.link("made");
  EXPECT_EQ(folder.create("made", "new"), EEXIST);
  EXPECT_EQ(slurp(p.victim), Planted::kPrecious);
  EXPECT_EQ(folder.replace("made", "mine"), 0);
  EXPECT_EQ(slurp(p.data / "made"), "mine");
  EXPECT_EQ(slurp(p.victim), Planted::kPrecious);
}

// The share folder replaced by a link to a folder outside, or by a file: nothing is written
// there, the player is told why, and the share ends without completing.
TEST(PlantedFiles, AShareFolderThatIsNotAFolderIsSaidAndWritesNothing) {
  for (bool asLink : {true, false}) {
    SCOPED_TRACE(asLink ? "a link to a folder outside" : "a file");
    Planted p;
    const fs::path shared = p.data / plat::services::DesktopShareSheet::kFolder;
    if (asLink) fs::create_directory_symlink(p.outside, shared);
    else spit(shared, "mine\n");
    spit(p.data / "tempSharePic.png", "PNGDATA");
    plat::Runtime rt;
    rt.start();
    plat::services::FakeMessageBox box;
    plat::services::DesktopShareSheet share(p.data, &box);
    rt.addHooks(&share);
    share.prepare();
    ASSERT_TRUE(share.addPicture("tempSharePic.png"));
    share.addText("I climbed 300 feet!");
    share.launch(0, 0, 1, 1);
    rt.frame();
    rt.removeHooks(&share);
    EXPECT_TRUE(share.finished());
    EXPECT_FALSE(share.completed());
    EXPECT_TRUE(p.victimIntact());
    if (!asLink) EXPECT_EQ(slurp(shared), "mine\n");
    ASSERT_EQ(box.texts.size(), 1u);
    EXPECT_NE(box.texts[0].find("is not a folder"), std::string::npos) << box.texts[0];
    EXPECT_NE(box.texts[0].find(shared.string()), std::string::npos) << box.texts[0];
  }
}

TEST(PlantedFiles, ADataFolderOthersMayWriteInIsSaidOnce) {
  for (mode_t m : {0700u, 0770u, 0707u, 01777u}) {
    SCOPED_TRACE(m);
    Planted p;
    ASSERT_EQ(::chmod(p.data.c_str(), m), 0);
    Files f(p.data);
    std::vector<std::string> said;
    f.setReporter([&](const std::string& t) { said.push_back(t); });
    f.setReporter([&](const std::string& t) { said.push_back(t); });
    if (m == 0700u) {
      EXPECT_TRUE(said.empty());
      continue;
    }
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("other users"), std::string::npos) << said[0];
    EXPECT_NE(said[0].find(p.data.string()), std::string::npos) << said[0];
    // The game goes on in it.
    EXPECT_TRUE(f.saveMap("GameFiles.json", {{"Diamond", 1.0}}));
  }
}

}  // namespace
