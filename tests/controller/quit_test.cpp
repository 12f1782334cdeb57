// Quitting the game (a closed window or a stop signal) keeps what the room's end saves.
#include <csignal>

#include "fixture.h"

namespace {

// Asks for SIGTERM in its update once the controller's last values are noted.
struct Quitter : plat::Instance {
  static inline double xp = -1, time = -1;
  void onUpdate() override {
    obj_ctrl* c = plat::rt().first<obj_ctrl>();
    xp = c->xpDisplay;
    time = c->totalTimePlayed;
    std::raise(SIGTERM);
  }
};

TEST_F(GameTest, QuittingOnThePostGameScreenKeepsTheRunsXpAndPlayTime) {
  Game& g = launch();
  g.start();
  g.step(3);
  obj_ctrl& c = g.ctrl();
  // A run's XP and play time, not yet saved: the room's end saves them.
  c.gameState = 4;
  c.xpDisplay += 12.5;
  c.totalTimePlayed += 90;
  g.rt().create<Quitter>(0, 0);
  EXPECT_EQ(g.engine->run(), 0);
  EXPECT_FALSE(g.rt().exists<obj_ctrl>());
  const auto p = profile();
  ASSERT_TRUE(p.count(ds::kXp));
  EXPECT_DOUBLE_EQ(std::get<double>(p.at(ds::kXp)), Quitter::xp);
  EXPECT_DOUBLE_EQ(std::get<double>(p.at(ds::kTime)), Quitter::time);
  EXPECT_GE(Quitter::xp, 12.5);
  EXPECT_GE(Quitter::time, 90);
}

}  // namespace
