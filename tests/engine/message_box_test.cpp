// The message box draws every character of every message the game shows: its punctuation and
// the paths of saved files too, not only the capitals of the HUD's font.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "controller/fps_test.h"
#include "controller/share_picture.h"
#include "controller/store.h"
#include "platform/engine.h"
#include "platform/gfx/recorder.h"
#include "platform/services/message_box.h"
#include "platform/services/share_sheet.h"
#include "profile/save_map.h"
#include "support/temp_dir.h"

namespace {

using plat::gfx::DrawCall;

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::EngineOptions o;
    o.headless = true;
    o.dataDir = temp_.path / "data";
    engine_ = std::make_unique<plat::Engine>(o);
    ASSERT_TRUE(engine_->ok()) << engine_->error();
    engine_->gfx().setRecording(true);
    engine_->runtime().start();
  }

  // The text the box draws for `message`, after one frame; fails when a character has no glyph
  // in the font it is drawn in.
  std::string drawn(const std::string& message) {
    const int id = engine_->messages().show(message);
    engine_->step();
    std::string out;
    for (const DrawCall& c : engine_->recorder()->callsOf(DrawCall::Kind::Text)) {
      const plat::gfx::Font* f = engine_->gfx().fontInfo(c.font);
      EXPECT_NE(f, nullptr);
      if (!f) continue;
      for (char ch : c.text)
        EXPECT_TRUE(ch == '\n' || f->glyphs.find(ch) != std::string::npos)
            << "'" << ch << "' of \"" << c.text << "\" has no glyph";
      // Every line fits across the screen.
      std::stringstream lines(c.text);
      for (std::string line; std::getline(lines, line);)
        EXPECT_LE(engine_->gfx().stringWidth(line, c.font) * c.xscale, engine_->gfx().guiWidth()) << line;
      out += c.text;
    }
    engine_->messages().dismiss(id);
    return out;
  }

  // What the box should show: the message in capitals, its blanks possibly broken into lines.
  static std::string expected(const std::string& message) {
    std::string out;
    for (char ch : message) out += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return out;
  }
  // Its characters but the blanks and line breaks, which the box may move.
  static std::string joined(const std::string& s) {
    std::string out;
    for (char ch : s)
      if (ch != '\n' && ch != ' ') out += ch;
    return out;
  }

  TempDir temp_;
  std::unique_ptr<plat::Engine> engine_;
};

TEST_F(MessageBoxTest, EveryMessageOfTheGameIsDrawnWhole) {
  std::vector<std::string> messages = {ds::kCorruptionMessage, kFpsNotice, kStoreSaveFailed, kShareTextOnlyMessage};
  // The share sheet's own message, naming where it saved, with a path of awkward characters.
  {
    TempDir dir;
    const auto data = dir.path / "My_Game_(1)_[v2];_it's_#1_&_50%_~done" / "a-very-long-folder-name-without-blanks";
    std::filesystem::create_directories(data);
    plat::services::FakeMessageBox box;
    plat::services::DesktopShareSheet sheet(data, &box);
    sheet.prepare();
    sheet.addText("Bet you can't beat my high-score of 412ft in Tumblecrest! https://tumblecrest.example");
    ASSERT_TRUE(sheet.launch(0, 0, 540, 960));
    ASSERT_EQ(box.texts.size(), 1u);
    messages.push_back(box.texts[0]);
  }
  for (const std::string& m : messages) {
    SCOPED_TRACE(m);
    EXPECT_EQ(joined(drawn(m)), joined(expected(m)));
  }
}

TEST_F(MessageBoxTest, ACharacterWithoutAGlyphShowsAsAQuestionMark) {
  // Every printable character draws as itself; anything else (a byte of a name outside ASCII)
  // as "?", never dropped.
  std::string printable;
  for (int ch = 0x21; ch < 0x7f; ++ch) printable += static_cast<char>(ch);
  EXPECT_EQ(joined(drawn(printable)), joined(expected(printable)));
  EXPECT_EQ(drawn("Caf\xc3\xa9\tok"), "CAF???OK");
}

}  // namespace
