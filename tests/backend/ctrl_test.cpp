// The backend controller in a headless game: set up from the settings, one at a time, the
// client kept across a room restart, HTTP results reaching the client through the frame loop.

#include "controller/kinds_used.h"
#include "peer/backend_game.h"
#include "services/backend_ctrl.h"

namespace {

using BackendCtrlTest = peer::BackendGameTest;

TEST_F(BackendCtrlTest, DrivesOneClientAcrossRoomRestarts) {
  nameThePeer();
  backend.setTime("2026-03-05T04:07:09Z");
  Game& g = launch();
  g.start();
  g.step();
  ASSERT_EQ(g.rt().count<obj_backend_ctrl>(), 1);
  EXPECT_TRUE(backend_client().initialised());
  EXPECT_FALSE(backend_client().fatal());

  int ok = 0;
  double when = 0;
  backend_ops().serverTime([&](const backend::Outcome& o) { ++ok, when = o.time; }, {});
  ASSERT_TRUE(stepUntil(g, [&] { return ok > 0; }));
  EXPECT_EQ(when, 1772683629.0);

  // The room restart removes the controller and the new room makes it again over the same
  // client, with no second init (which would be a failed check).
  g.rt().roomRestart();
  g.step();
  EXPECT_EQ(g.rt().count<obj_backend_ctrl>(), 1);
  // With none there, the next operation makes one first.
  g.rt().destroy(g.rt().first<obj_backend_ctrl>());
  g.step();
  ASSERT_EQ(g.rt().count<obj_backend_ctrl>(), 0);
  int again = 0;
  backend_ops().serverTime([&](const backend::Outcome&) { ++again; }, {});
  EXPECT_EQ(g.rt().count<obj_backend_ctrl>(), 1);
  ASSERT_TRUE(stepUntil(g, [&] { return again > 0; }));
  EXPECT_FALSE(backend_client().fatal());

  // A second controller at once is a failed check.
  g.rt().create<obj_backend_ctrl>(0, 0, 0);
  EXPECT_TRUE(backend_client().fatal());
}

TEST_F(BackendCtrlTest, NeutralSettingsFailEveryRequest) {
  Game& g = launch();
  g.start();
  g.step();
  EXPECT_TRUE(backend_client().fatal());
  int err = 0;
  std::string message;
  backend_ops().entityLoad("profile", "G:1", {}, [&](const backend::Outcome& o) {
    ++err;
    message = o.message;
  });
  g.step();
  EXPECT_EQ(err, 1);
  EXPECT_EQ(message, "A fatal error occurred");
  EXPECT_EQ(web.requestCount(), 0u);
}

}  // namespace
