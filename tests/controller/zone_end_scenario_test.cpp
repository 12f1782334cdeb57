// A run through touches: Play on the title, the first zone's goal caught, its ceremony and the
// transition into zone 1 with taps at chosen frames, the climb going on there to its death,
// and the tapped zone retry that replays zone 1.
#include "controller/world_links.h"
#include "goal_row.h"
#include "platform/audio/recorder_audio.h"
#include "world/character.h"
#include "world/walls.h"

namespace {

struct GuiPoint {
  double x, y;
};
GuiPoint toGui(Game& g, double roomX, double roomY) {
  const plat::gfx::View& v = g.engine->gfx().view();
  const double gw = g.engine->gfx().guiWidth(), gh = g.engine->gfx().guiHeight();
  return {(roomX - v.x) * gw / v.w, (roomY - v.y) * gh / v.h};
}

template <class Pred>
bool stepUntil(Game& g, Pred done, int limit) {
  for (int i = 0; i < limit && !done(); ++i) g.step();
  return done();
}

// Taps in the frame whose update counts `frame` on the given counter.
template <class Counter>
void tapAt(Game& g, Counter counter, int frame) {
  ASSERT_TRUE(stepUntil(
      g, [&] { return counter() >= frame - 1; }, frame + 200, "the count to reach " + std::to_string(frame - 1)));
  g.tap(540, 1000);
}

int zoneVoices(Game& g) {
  int n = 0;
  for (const std::string& s : g.engine->audioRecorder()->playingNames())
    if (s.rfind("mus_", 0) == 0 && s != "mus_title") ++n;
  return n;
}

}  // namespace

TEST_F(GameTest, ARunPassesTheFirstGoalIntoZoneOneDiesThereAndRetriesIt) {
  Game& g = launch();
  g.start();
  scr_ds_replace_file(ds::kGameFile, ds::kTutorialComplete, 1);
  scr_ds_replace_file(ds::kGameFile, ds::kDiamond, 50);
  obj_ctrl& c = g.ctrl();
  c.loadingScreen = 0;
  c.alarm[10] = -1;
  plat::gfx::Renderer& r = g.engine->gfx();
  plat::audio::RecorderAudio& audio = *g.engine->audioRecorder();
  const double roomH = g.rt().room.height;

  // Play, once the intro pan has brought the title into view.
  ASSERT_TRUE(stepUntil(g, [&] { return c.camY == roomH - c.viewH; }, 3000));
  const GuiPoint play = toGui(g, c.nextLevel.X, c.nextLevel.Y);
  g.tap(play.x, play.y);
  ASSERT_TRUE(stepUntil(g, [&] { return c.gameState == 0 && c.cameraState == 0; }, 600));
  const std::size_t systems = r.particles().systems().size();
  ASSERT_TRUE(stepUntil(g, [&] { return zoneVoices(g) == 1; }, 120));

  // The character reaches the first zone's top and climbs into its goal: the belt is not
  // owned, so the beam's flight starts the ceremony, which hands over to the transition.
  support::ScriptedPlayer player([&g] {
    g.step();
    return true;
  }, 2);  // a fixed player: its climb onto the row reaches the beam
  const GoalRun run = climbIntoTheFirstGoal(g, player);
  ASSERT_TRUE(run.caught);
  ASSERT_TRUE(run.flew);
  ASSERT_FALSE(g.rt().exists<obj_objective_belt>());
  ASSERT_EQ(c.beltUpDisplay, 1);
  ASSERT_EQ(c.beltUpTransition, 1);
  ASSERT_LT(c.beltUpWait, 60);
  obj_character* ch = g.rt().first<obj_character>();
  ASSERT_NE(ch, nullptr);
  tapAt(g, [&] { return c.beltUpWait; }, 60);
  EXPECT_EQ(c.beltUpSlideIn, 0);
  tapAt(g, [&] { return c.beltUpWait; }, 250);
  ASSERT_TRUE(stepUntil(g, [&] { return c.transitionScreen == 1 && c.beltUpDisplay == 0; }, 200));
  const int belt = c.stageBelt[0];
  EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::beltKey(belt), 0), 1);
  EXPECT_EQ(ch->beltID, belt);
  EXPECT_EQ(c.beltUpSystem, -1);

  // The transition: a tap at 100 advances the zone at once, a tap at 250 ends it.
  tapAt(g, [&] { return c.transitionScreenWait; }, 100);
  EXPECT_EQ(c.stageNumberOn, 1);
  EXPECT_EQ(c.stageNumberOnDisplay, 0);  // set up when the screen ends
  tapAt(g, [&] { return c.transitionScreenWait; }, 250);
  ASSERT_TRUE(stepUntil(g, [&] { return c.transitionScreen == 0; }, 10));
  const double ground = c.stageHeightConverted[0];
  EXPECT_EQ(c.stageNumberOnDisplay, 1);
  EXPECT_EQ(c.newGroundTop, ground);
  ASSERT_EQ(g.rt().all<obj_world_wall>().size(), 1u);
  EXPECT_EQ(g.rt().first<obj_world_wall>()->y, ground);
  EXPECT_NEAR(roomH - c.lavaHeight, ground, 1);
  EXPECT_EQ(zoneVoices(g), 1);
  EXPECT_EQ(audio.playingHandle(c.stageMusic[1]), global.gameAudio);
  EXPECT_EQ(c.transitionScreenSurface, -1);
  EXPECT_EQ(c.transitionScreenCharacterSprite, -1);
  EXPECT_EQ(c.mainGaussianBack, -1);
  ASSERT_TRUE(stepUntil(g, [&] { return c.gameState == 0; }, 5));

  // The climb goes on in zone 1 until the lava takes the character.
  ASSERT_TRUE(stepUntil(g,
                        [&] {
                          if (obj_character* k = g.rt().first<obj_character>())
                            c.lavaHeight = std::max(c.lavaHeight, roomH - (k->y + 100));
                          return c.gameState == 4;
                        },
                        3000));
  EXPECT_EQ(c.stageNumberOn, 1);
  ASSERT_TRUE(stepUntil(g, [&] { return c.postGameUIAlpha == 1 && c.postGameRetryY < r.guiHeight() - 440; }, 400));
  EXPECT_EQ(c.postGameRetry, 1);

  // The tapped retry replays zone 1 with its music.
  const int music = global.gameAudio;
  g.tap(c.postGameRetryButton.X, c.postGameRetryButton.Y);
  ASSERT_EQ(c.transitionScreen, 1);
  EXPECT_EQ(c.transitionRestart, 1);
  EXPECT_EQ(c.transitionStage, 1);
  tapAt(g, [&] { return c.transitionScreenWait; }, 40);
  ASSERT_TRUE(stepUntil(g, [&] { return c.transitionScreen == 0; }, 200));
  EXPECT_EQ(c.stageNumberOn, 1);
  EXPECT_EQ(c.stageNumberOnDisplay, 1);
  EXPECT_NEAR(roomH - c.lavaHeight, ground, 1);
  EXPECT_EQ(global.gameAudio, music);
  EXPECT_TRUE(audio.isPlaying(music));
  EXPECT_EQ(audio.gain(music), 1);
  ASSERT_TRUE(stepUntil(g, [&] { return c.gameState == 0; }, 5));
  g.step(60);
  ch = g.rt().first<obj_character>();
  ASSERT_NE(ch, nullptr);
  EXPECT_EQ(c.gameState, 0);
  EXPECT_LT(ch->y, ground);
  EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::kDiamond, 0), 40);

  // Nothing of the zone's end is left over.
  EXPECT_EQ(c.beltUpSystem, -1);
  EXPECT_EQ(c.transitionScreenSurface, -1);
  EXPECT_EQ(c.transitionScreenCharacterSprite, -1);
  EXPECT_EQ(c.mainGaussianBack, -1);
  EXPECT_EQ(r.particles().systems().size(), systems);
}
