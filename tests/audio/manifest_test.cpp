// The sounds manifest against the game's code and the generated files.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace fs = std::filesystem;
using plat::audio::loadSoundTable;
using plat::audio::SoundTable;

namespace {

const std::string kManifest = std::string(TUMBLECREST_SOURCE_DIR) + "/assets/manifest/sounds.json";

// The manifest is read from the source tree, but the paths in the table point into the directory
// of built assets, so a test can open the sounds that the build made.
SoundTable manifestTable(std::ostream& log) {
  return loadSoundTable(kManifest, TUMBLECREST_ASSET_DIR, log);
}

// The string literals of a C++ source, comments skipped (a comment may well mention a
// made-up sound name). Raw strings are not used for sound names and are read as plain ones.
std::vector<std::string> literals(const std::string& s) {
  // Each skip below leaves i on the last character of the skipped piece, so that the loop's own
  // ++i goes on just after it.
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s.compare(i, 2, "//") == 0) {
      // A line comment with no newline after it runs to the end of the text; stopping there keeps
      // npos from being used as a position.
      i = s.find('\n', i);
      if (i == std::string::npos) break;
    } else if (s.compare(i, 2, "/*") == 0) {
      i = s.find("*/", i + 2);
      if (i == std::string::npos) break;
      // find gives the star of the closing pair. This steps to its slash, which the loop then
      // passes.
      ++i;
    } else if (s[i] == '\'') {
      // Character literals are passed over because a double quote inside one would otherwise open
      // a string. A backslash takes the next character with it, so an escaped single quote does
      // not end the literal.
      for (++i; i < s.size() && s[i] != '\''; ++i)
        if (s[i] == '\\') ++i;
    } else if (s[i] == '"') {
      std::string lit;
      for (++i; i < s.size() && s[i] != '"'; ++i) {
        // The backslash is dropped and the character after it kept as it stands: an escaped quote
        // does not end the literal, and \n is read as a plain n.
        if (s[i] == '\\') ++i;
        // A backslash at the very end of the text has already moved i past the last character.
        if (i < s.size()) lit += s[i];
      }
      out.push_back(lit);
    }
  }
  return out;
}

// Every "snd_..." and "mus_..." string literal in the game's sources; a literal ending in '_'
// is the stem of names built at run time ("snd_blockdrop_" + n).
std::set<std::string> namesInSources() {
  std::set<std::string> names;
  // Matched against the whole literal, so "sounds/snd_a.wav" is no name, while a bare "snd_" is
  // one and counts as a stem.
  const std::regex name("(snd|mus)_[A-Za-z0-9_]*");
  for (const auto& e : fs::recursive_directory_iterator(fs::path(TUMBLECREST_SOURCE_DIR) / "src")) {
    const auto ext = e.path().extension();
    if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::ifstream in(e.path());
    std::stringstream text;
    text << in.rdbuf();
    for (const std::string& lit : literals(text.str()))
      if (std::regex_match(lit, name)) names.insert(lit);
  }
  return names;
}

TEST(SoundManifest, NamesEverySoundTheSourcesUse) {
  std::ostringstream log;
  const SoundTable table = manifestTable(log);
  ASSERT_FALSE(table.empty()) << log.str();
  for (const std::string& name : namesInSources()) {
    if (name.back() == '_') {
      bool any = false;
      // rfind with position 0 can match only at the start, which makes it a prefix test.
      for (const auto& [n, e] : table) any = any || n.rfind(name, 0) == 0;
      EXPECT_TRUE(any) << "no sound starts with " << name;
    } else {
      EXPECT_TRUE(table.count(name)) << name << " is used in src/ but missing from sounds.json";
    }
  }
  // One member is enough for the stem check above, so the twelve numbered sounds are looked up
  // singly.
  for (int i = 1; i <= 12; ++i) EXPECT_TRUE(table.count("snd_blockdrop_" + std::to_string(i)));
}

std::uint32_t le32(const char* p) {
  // The lowest byte comes first whatever the host's order: 22 56 00 00 in hex gives 0x5622, or
  // 22050. The casts keep a signed char from spreading its sign over the higher bits, and the top
  // byte is widened first because 0x80 or more shifted by 24 does not fit an int.
  return static_cast<std::uint8_t>(p[0]) | static_cast<std::uint8_t>(p[1]) << 8 |
         static_cast<std::uint8_t>(p[2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(p[3])) << 24;
}

TEST(SoundManifest, EveryEntryIsAGeneratedFileOfTheStatedLengthAndGroup) {
  std::ostringstream log;
  const SoundTable table = manifestTable(log);
  std::uintmax_t total = 0;
  for (const auto& [name, e] : table) {
    SCOPED_TRACE(name);
    const bool music = name.rfind("mus_", 0) == 0;
    EXPECT_EQ(e.group, music ? "music" : "sfx");
    EXPECT_EQ(e.loop, music);
    std::ifstream in(e.path, std::ios::binary);
    ASSERT_TRUE(in) << e.path << " is missing: build the `sounds` target";
    // 44 bytes are the plain WAV header: the sample rate at 24, the byte rate at 28, the data tag
    // at 36 and the data size at 40. These offsets hold only when no other chunk stands before the
    // data, which the check for "data" makes sure of.
    char head[44];
    ASSERT_TRUE(in.read(head, sizeof head));
    ASSERT_EQ(std::string(head, 4), "RIFF");
    ASSERT_EQ(std::string(head + 36, 4), "data");
    const double rate = le32(head + 24), bytesPerSecond = le32(head + 28);
    EXPECT_EQ(rate, 22050);
    const double seconds = le32(head + 40) / bytesPerSecond;
    // The manifest counts frames of 1/60 s: at 44100 bytes a second, 22050 data bytes last 0.5 s,
    // or 30 frames. The tolerance leaves room for rounding to whole frames.
    EXPECT_NEAR(e.lengthFrames, seconds * 60, 1.0);
    total += fs::file_size(e.path);
  }
  EXPECT_LT(total, 8u * 1024 * 1024);
}

TEST(SoundManifest, MalformedManifestsAreSkippedNotFatal) {
  const fs::path dir = fs::temp_directory_path() / "tumblecrest_audio_manifest";
  fs::create_directories(dir);
  const auto write = [&](const char* text) {
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the loader opens the file.
    std::ofstream(dir / "m.json") << text;
    std::ostringstream log;
    return loadSoundTable((dir / "m.json").string(), "/base", log);
  };
  // Two entries survive: snd_b has no file and snd_c is not an object. mus_d stays, but its length
  // is text and so reads as 0.
  const SoundTable t = write(R"({
      "snd_a": {"file": "sounds/a.wav", "group": "sfx", "frames": 12},
      "snd_b": {"group": "sfx"},
      "snd_c": 7,
      "mus_d": {"file": "music/d.wav", "group": "music", "loop": true, "frames": "long"}})");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t.at("snd_a").path, "/base/sounds/a.wav");
  EXPECT_EQ(t.at("snd_a").lengthFrames, 12);
  EXPECT_TRUE(t.at("mus_d").loop);
  EXPECT_EQ(t.at("mus_d").lengthFrames, 0);
  EXPECT_TRUE(write("{\"snd_a\": [").empty());
  EXPECT_TRUE(write("[1, 2]").empty());
  std::ostringstream log;
  EXPECT_TRUE(loadSoundTable((dir / "absent.json").string(), "", log).empty());
  EXPECT_FALSE(log.str().empty());
  fs::remove_all(dir);
}

}  // namespace
