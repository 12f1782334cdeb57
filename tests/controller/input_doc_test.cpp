// The scripted-input example of docs/input-format.md, played from the document itself.
#include <fstream>
#include <sstream>

#include "fixture.h"
#include "platform/audio/recorder_audio.h"
#include "world/character.h"

namespace {

// The first fenced block after the "## Example" heading.
std::string exampleBlock(const std::string& doc) {
  // Searching from the heading skips fences earlier in the document. The opening fence must be
  // bare: after a language tag the backticks are not followed by a newline, and the first match
  // would be the block's closing fence.
  const auto heading = doc.find("## Example");
  if (heading == std::string::npos) return "";
  const auto open = doc.find("```\n", heading);
  if (open == std::string::npos) return "";
  // Starting at open + 4, past the three backticks and the newline, keeps this search from finding
  // the opening fence again; close - open - 4 is then the length of the text between.
  const auto close = doc.find("```", open + 4);
  return close == std::string::npos ? "" : doc.substr(open + 4, close - open - 4);
}

TEST_F(GameTest, TheInputFormatExampleStartsARunJumpsAndPauses) {
  std::ifstream in(std::string(TUMBLECREST_SOURCE_DIR) + "/docs/input-format.md");
  std::stringstream doc;
  doc << in.rdbuf();
  const std::string block = exampleBlock(doc.str());
  ASSERT_FALSE(block.empty()) << "no example in the document";
  const auto script = temp_.path / "example.txt";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before loadFile reads it.
  std::ofstream(script) << block;

  Game& g = launch();
  ASSERT_NE(g.engine->scriptedInput(), nullptr);
  ASSERT_TRUE(g.engine->scriptedInput()->loadFile(script.string())) << g.engine->scriptedInput()->error();
  // The example plays an ordinary run: the first-run tutorial is behind this profile.
  scr_ds_replace_file(ds::kGameFile, ds::kGameVerified, 1);
  scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
  g.start();
  int runStartedAt = -1;
  double xAtSecondJump = 0;
  auto jumps = [&] { return g.engine->audioRecorder()->playsAsked("snd_jump"); };
  for (int f = 0; f < 960; ++f) {
    g.step();
    const obj_ctrl& c = g.ctrl();
    // Keeps the first frame that shows a run state; -1 is left when none does.
    if (runStartedAt < 0 && (c.gameState == 0 || c.gameState == 5 || c.gameState == 6)) runStartedAt = f;
    if (f == 815)
      if (const obj_character* ch = g.rt().first<obj_character>()) xAtSecondJump = ch->x;
  }
  EXPECT_GE(runStartedAt, 0) << "the example never starts a run";
  EXPECT_EQ(jumps(), 2) << "the example's taps do not both jump";
  const obj_character* ch = g.rt().first<obj_character>();
  ASSERT_NE(ch, nullptr);
  EXPECT_GT(ch->x, xAtSecondJump) << "the held tap does not steer right";
  EXPECT_EQ(g.ctrl().gameState, 1) << "the example does not end paused";
}

}  // namespace
