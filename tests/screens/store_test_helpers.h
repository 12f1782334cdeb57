#pragma once
// Shared steps of the store suites: a returning player with a balance, the store opened by its
// button, and taps on the grid's cells and the screen's controls.
#include <algorithm>
#include <list>
#include <string>

#include "platform/audio/recorder_audio.h"
#include "platform/services/analytics.h"
#include "screen_helpers.h"
#include "world/character.h"

namespace store_test {

inline bool sent(Game& g, const std::string& category, const std::string& action) {
  for (const auto& e : g.engine->analytics().events())
    if (e.category == category && e.action == action) return true;
  return false;
}

inline int sentCount(Game& g, const std::string& category) {
  const auto& ev = g.engine->analytics().events();
  return static_cast<int>(std::count_if(ev.begin(), ev.end(), [&](const auto& e) { return e.category == category; }));
}

// Draw calls of a picture in the frame just stepped.
inline int drawn(Game& g, const char* sprite) {
  const plat::gfx::Renderer& r = g.engine->gfx();
  const int s = r.sprite(sprite);
  return static_cast<int>(std::count_if(r.calls().begin(), r.calls().end(), [&](const plat::gfx::DrawCall& d) {
    return d.kind == plat::gfx::DrawCall::Kind::Sprite && d.sprite == s;
  }));
}

inline void tapRoom(Game& g, double x, double y) {
  const GuiPoint p = toGui(g, x, y);
  g.tap(p.x, p.y);
}
inline void tapButton(Game& g, const ui::Button& b) { g.tap(b.X, b.Y); }

// Cell 0..5 of the grid, tapped where it is in the room.
inline void tapCell(Game& g, int cell) {
  const obj_ctrl& c = g.ctrl();
  const auto i = static_cast<std::size_t>(cell);
  tapRoom(g, (c.storeSlotL[i] + c.storeSlotR[i]) / 2, (c.storeSlotT[i] + c.storeSlotB[i]) / 2);
}

// A tab chosen by a press (tabs act as the finger goes down); the finger then lifts.
inline void pressTab(Game& g, int w) {
  const ui::Button* tabs[3] = {&g.ctrl().storeMasterPage1, &g.ctrl().storeMasterPage2, &g.ctrl().storeMasterPage3};
  g.tap(tabs[w]->X, tabs[w]->Y);
}

inline bool pedestalGrown(const obj_ctrl& c) {
  return std::abs(c.pedistalScaleX - 1) <= 0.05 && std::abs(c.pedistalScaleY - 1) <= 0.05;
}

// Steps until the opening has run its course (title faded, sign, scroll and pedestal in place).
inline void waitOpened(Game& g) {
  for (int i = 0; i < 200 && !(g.ctrl().storeScrollExpand > 0.99 && g.ctrl().pedistalScaleX == 1); ++i) g.step();
}

// Steps until the store has closed back to the title.
inline void waitClosed(Game& g) {
  for (int i = 0; i < 400 && g.ctrl().gameState == 2; ++i) g.step();
}

class StoreTest : public GameTest {
 protected:
  // A returning player with `diamonds` shurikens (absent when negative) on the landed title.
  Game& returning(double diamonds = 500) {
    {
      Game& first = launch();
      first.start();
    }
    if (diamonds >= 0) scr_ds_replace_file(ds::kGameFile, ds::kDiamond, diamonds);
    Game& g = title(launch());
    g.engine->analytics().start("test");
    landOnTitle(g);
    return g;
  }
  // The store opened by its button and fully grown.
  Game& inStore(double diamonds = 500) {
    Game& g = returning(diamonds);
    openStore(g);
    waitOpened(g);
    return g;
  }
  void openStore(Game& g) {
    tapRoom(g, g.ctrl().storeButton.X, g.ctrl().storeButton.Y);
    EXPECT_EQ(g.ctrl().gameState, 2);
  }
  double worn(const char* key) { return scr_ds_check_file(ds::kGameFile, key, -2); }
  int purchaseSounds(Game& g) { return g.engine->audioRecorder()->playCount("snd_purchase"); }
  // The next launch plays over a new data directory (a case of a table of its own).
  void freshDir() {
    game_.reset();
    dir_ = extraDirs_.emplace_back().path;
  }
  std::list<TempDir> extraDirs_;
};

}  // namespace store_test
