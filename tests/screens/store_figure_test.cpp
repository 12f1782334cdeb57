// The title's store button figure: an outfit without a mask shows its face on its head.
#include <cmath>
#include <numbers>

#include "../controller/fixture.h"
#include "platform/assets/registry.h"

namespace {

using plat::gfx::DrawCall;

TEST_F(GameTest, StoreFigureWithoutAMaskWearsItsFaceOnItsHead) {
  Game& g = launch();
  g.start();
  g.ctrl().loadingScreen = 0;
  g.ctrl().alarm[10] = -1;
  obj_ctrl& c = g.ctrl();
  c.storeButtonMask = -1;
  for (int i = 0; i < 5; ++i) g.step();
  ASSERT_EQ(c.gameState, 3);
  const auto& reg = g.engine->assets();
  const int body = reg.sprite("spr_character"), face = reg.sprite("spr_face");
  const DrawCall* b = nullptr;
  const DrawCall* f = nullptr;
  for (const DrawCall& d : g.engine->gfx().calls()) {
    if (d.kind != DrawCall::Kind::Sprite) continue;
    // The store figure is the body drawn at the store button's place.
    if (d.sprite == body && d.x == c.storeButton.X && d.y == c.storeButton.Y) b = &d;
    if (b && !f && d.sprite == face) f = &d;
  }
  ASSERT_NE(b, nullptr);
  ASSERT_NE(f, nullptr);
  const auto* bi = reg.spriteInfo(body);
  const auto* fi = reg.spriteInfo(face);
  // The face's drawn box in the body picture's own pixels: where the standard figure has it.
  const double fx = (f->x - fi->xorig * f->xscale - (b->x - bi->xorig * b->xscale)) / b->xscale;
  const double fy = (f->y - fi->yorig * f->yscale - (b->y - bi->yorig * b->yscale)) / b->yscale;
  const double a = -58 * std::numbers::pi / 180;
  const double sx = bi->xorig + 75 * std::cos(a) / global.setCharacterScale - fi->xorig;
  const double sy = bi->yorig - 75 * std::sin(a) / global.setCharacterScale - fi->yorig;
  EXPECT_NEAR(fx, sx, 8);
  EXPECT_NEAR(fy, sy, 8);
  EXPECT_NEAR(f->xscale, b->xscale, 1e-9);
  EXPECT_NEAR(f->yscale, b->yscale, 1e-9);
}

}  // namespace
