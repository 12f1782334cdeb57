// Every screen that draws a figure from its outfit gives it its face on its head, whatever the
// scale the screen draws it at (straight onto the screen or composed into a picture first).
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <string>

#include "controller/belt_up.h"
#include "controller/lessons.h"
#include "controller/share_picture.h"
#include "controller/special_popups.h"
#include "controller/transition.h"
#include "platform/assets/registry.h"
#include "screen_helpers.h"

namespace {

using plat::gfx::DrawCall;

struct Figure {
  DrawCall body, face;
};

// The first face drawn after a body in the same target.
std::optional<Figure> figureIn(const std::vector<DrawCall>& calls, int body, int face) {
  std::map<int, const DrawCall*> lastBody;
  for (const DrawCall& d : calls) {
    if (d.kind != DrawCall::Kind::Sprite) continue;
    if (d.sprite == body) lastBody[d.target] = &d;
    auto it = lastBody.find(d.target);
    if (d.sprite == face && it != lastBody.end()) return Figure{*it->second, d};
  }
  return std::nullopt;
}

struct Row {
  const char* screen;
  std::function<void(Game&)> setUp;  // brings the screen up with a figure that wears no mask
};

void pastLoading(Game& g) {
  title(g);
  g.step(2);
}

const Row kRows[] = {
    {"belt-up ceremony",
     [](Game& g) {
       pastLoading(g);
       obj_ctrl& c = g.ctrl();
       c.gameState = 1;
       c.beltUpTransition = 0;
       c.beltUpDisplay = 1;
     }},
    {"transition screen",
     [](Game& g) {
       pastLoading(g);
       g.ctrl().gameState = 0;
       scr_transition_start(g.ctrl(), 1);
     }},
    {"loading screen",
     [](Game& g) {
       g.start();
       g.ctrl().loadingScreenCharacterMask = -1;
     }},
    {"second-wind lesson",
     [](Game& g) {
       pastLoading(g);
       g.ctrl().gameState = 4;
       scr_lesson_second_wind_start(g.ctrl());
     }},
    {"rainbow lesson",
     [](Game& g) {
       pastLoading(g);
       g.ctrl().gameState = 4;
       scr_lesson_rainbow_start(g.ctrl());
     }},
    {"share picture",
     [](Game& g) {
       pastLoading(g);
       scr_ds_replace_file(ds::kGameFile, ds::kMaskWearing, -1);
       scr_share_launch(g.ctrl(), "PreScreen");
     }},
    {"title's store button",
     [](Game& g) {
       pastLoading(g);
       g.ctrl().storeButtonMask = -1;
     }},
    {"store's buy prompt",
     [](Game& g) {
       pastLoading(g);
       obj_ctrl& c = g.ctrl();
       c.gameState = 2;
       g.step(90);
       c.storeConfirmID = 1;  // a clothing: the figure keeps the player's bare face
       c.storeConfirmOffsetY = g.engine->gfx().guiHeight();
     }},
    {"watch-an-ad popup",
     [](Game& g) {
       pastLoading(g);
       g.ctrl().loadingScreenCharacterMask = -1;
       scr_special_popup_open(g.ctrl(), kPopupWatchAd);
     }},
};

TEST_F(GameTest, EveryFigureWearsItsFaceOnItsHead) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.screen);
    TempDir dir;
    dir_ = dir.path;
    Game& g = launch();
    g.engine->gfx().setRecording(true);
    row.setUp(g);
    const auto& reg = g.engine->assets();
    const int body = reg.sprite("spr_character"), face = reg.sprite("spr_face");
    std::optional<Figure> f;
    for (int i = 0; i < 120 && !f; ++i) {
      g.step();
      f = figureIn(g.engine->gfx().calls(), body, face);
    }
    ASSERT_TRUE(f) << "no face drawn after a body within 120 frames";
    const auto* bi = reg.spriteInfo(body);
    const auto* fi = reg.spriteInfo(face);
    // The face's box in the body picture's own pixels, where the figure at the standard size
    // has it (the character turned by the face's angle).
    const DrawCall& b = f->body;
    const DrawCall& d = f->face;
    const double fx = (d.x - fi->xorig * d.xscale - (b.x - bi->xorig * b.xscale)) / b.xscale;
    const double fy = (d.y - fi->yorig * d.yscale - (b.y - bi->yorig * b.yscale)) / b.yscale;
    const double a = (d.angle - 58) * std::numbers::pi / 180;
    const double ex = bi->xorig + 75 * std::cos(a) / global.setCharacterScale - fi->xorig;
    const double ey = bi->yorig - 75 * std::sin(a) / global.setCharacterScale - fi->yorig;
    EXPECT_NEAR(fx, ex, 8);
    EXPECT_NEAR(fy, ey, 8);
    EXPECT_NEAR(d.xscale, b.xscale, 1e-9);
    EXPECT_NEAR(d.yscale, b.yscale, 1e-9);
    game_.reset();
  }
}

}  // namespace
