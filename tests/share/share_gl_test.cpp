// The share picture composed by the real renderer: post-game in a later zone with a best
// height. It is the zone's background with the star, the character and the plate over it, and
// it is the picture in docs/.
#include <cstdlib>
#include <filesystem>

#include "../controller/gl_fixture.h"
#include "controller/share_picture.h"
#include "platform/assets/registry.h"
#include "platform/gfx/image.h"
#include "platform/services/share_sheet.h"
#include "support/prerequisite.h"

namespace {

int difference(const plat::gfx::Rgba& a, const plat::gfx::Rgba& b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

}  // namespace

TEST_F(GameTest, RealRendererComposesTheSharePicture) {
  GlGame g(dir_);
  if (!g.ok()) MISSING_PREREQUISITE() << "no OpenGL: " << g.engine->error();
  g.rt().start();
  obj_ctrl& c = g.ctrl();
  c.loadingScreen = 0;
  c.alarm[10] = -1;
  {
    DsMap map;
    map.set(ds::kTutorialComplete, 1);
    map.set(ds::kScore, 1234);
    map.set(ds::kClothesWearing, 6);
    map.set(ds::kMaskWearing, -1);  // the bare face, on its head
    map.set(ds::kBeltWearing, 5);
    map.save();
  }
  g.step(3);
  c.gameState = 4;
  c.stageNumberOn = 3;
  c.levelDisplayUI = 9;
  ASSERT_TRUE(scr_share_launch(c, "EndScreen"));
  for (int i = 0; i < 10 && c.shareLaunch == 1; ++i) g.step();
  g.step();
  const auto shared = dir_ / plat::services::DesktopShareSheet::kFolder / "share-0001.png";
  plat::gfx::Image pic, art;
  ASSERT_TRUE(plat::gfx::loadPng(shared.string(), pic));
  ASSERT_EQ(pic.width, 1080);
  ASSERT_EQ(pic.height, 1080);
  std::filesystem::copy_file(shared, docsPicture("share-picture.png"),
                             std::filesystem::copy_options::overwrite_existing);

  // Against zone 3's frame of the background art: the same far from the elements, changed
  // where the star, the character and the plate stand.
  ASSERT_TRUE(plat::gfx::loadPng(plat::assets::Registry::buildAssetDir() + "/sprites/spr_share_pictures.png", art));
  const plat::gfx::Image zone = art.crop(3 * 1080, 0, 1080, 1080);
  EXPECT_LT(difference(pic.get(1000, 300), zone.get(1000, 300)), 12);
  EXPECT_LT(difference(pic.get(60, 1000), zone.get(60, 1000)), 12);
  EXPECT_GT(difference(pic.get(85, 60), zone.get(85, 60)), 60);     // the star
  EXPECT_GT(difference(pic.get(540, 540), zone.get(540, 540)), 60);  // the character
  int plate = 0;
  for (int x = 400; x < 680; x += 4) plate = std::max(plate, difference(pic.get(x, 891), zone.get(x, 891)));
  EXPECT_GT(plate, 60);
  EXPECT_EQ(pic.get(540, 540).a, 255);
}
