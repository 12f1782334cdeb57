// The outfit store drawn by the real renderer (OpenGL on Mesa through SDL's offscreen driver):
// a page of belts with prices and a locked belt, and the buy prompt, for the pictures in docs/.
// Software rendering takes a while, so it runs only when asked: TUMBLECREST_UPDATE_DOCS=1
// writes docs/, TUMBLECREST_PICTURES=1 the temporary folder.
#include <gtest/gtest.h>

#include <string>

#include "../controller/gl_fixture.h"
#include "platform/gfx/gl_renderer.h"
#include "platform/gfx/image.h"
#include "support/picture_checks.h"
#include "support/temp_dir.h"
#include "support/prerequisite.h"

namespace {

bool asked() {
  const char* docs = std::getenv("TUMBLECREST_UPDATE_DOCS");
  const char* pictures = std::getenv("TUMBLECREST_PICTURES");
  return (docs && std::string(docs) == "1") || (pictures && std::string(pictures) == "1");
}

// Checks that each of `shown` is on the screen where the game put it, and saves the frame.
void shot(GlGame& g, const std::string& name, std::initializer_list<const char*> shown) {
  support::shootAndCheck(*g.engine, docsPicture(name), shown);
}

// The tap of a screen-space point: down one frame, up the next.
void tap(GlGame& g, double x, double y) {
  g.engine->input().press(0, x, y);
  g.step();
  g.engine->input().release(0, x, y);
  g.step();
}

TEST(StorePictures, BeltsPageAndTheBuyPrompt) {
  if (!asked()) GTEST_SKIP() << "set TUMBLECREST_UPDATE_DOCS=1 or TUMBLECREST_PICTURES=1";
  TempDir dir;
  {
    GlGame first(dir.path, 1080, 1920);
    if (!first.ok()) MISSING_PREREQUISITE() << "no OpenGL here";
    first.rt().start();
    DsMap map;
    map.set(ds::kTutorialComplete, 1);
    map.set(ds::kDiamond, 245);
    map.set(ds::beltKey(3), 1);
    map.set(ds::beltKey(1), 1);
    map.set(ds::kBeltWearing, 1);
    map.save();
  }
  GlGame g(dir.path, 1080, 1920);
  ASSERT_TRUE(g.ok());
  g.rt().start();
  obj_ctrl& c = g.ctrl();
  c.loadingScreen = 0;
  c.alarm[10] = -1;
  c.camY = g.rt().room.height - c.viewH;
  g.step(3);
  c.gameState = 2;  // the store button's work, without aiming a room-space tap here
  g.step(90);
  tap(g, c.storeMasterPage3.X, c.storeMasterPage3.Y);
  g.step(20);
  tap(g, c.storeArrowRight.X, c.storeArrowRight.Y);
  g.step(60);
  ASSERT_EQ(c.storeMasterPageOn, 2);
  ASSERT_EQ(c.storePageOn, 1);
  shot(g, "store.png", {"spr_store_customize_text", "spr_store_back", "spr_store_scroll_left", "spr_store_scroll_right",
                        "spr_store_arrow"});
  // The third belts page: the belts the achievements award, each with how it is won.
  tap(g, c.storeArrowRight.X, c.storeArrowRight.Y);
  g.step(60);
  ASSERT_EQ(c.storePageOn, 2);
  shot(g, "store-achievement-belts.png", {"spr_store_customize_text", "spr_store_back", "spr_store_arrow"});
  tap(g, c.storeArrowLeft.X, c.storeArrowLeft.Y);
  g.step(60);
  ASSERT_EQ(c.storePageOn, 1);

  c.storeConfirmID = 11;  // belt 17, as a tap on its cell opens it
  c.storeConfirmOffsetY = g.gfx().guiHeight();
  g.step(40);
  shot(g, "store-prompt.png", {"spr_store_popup_are_you", "spr_store_popup_inner_confirm", "spr_store_popup_yes",
                               "spr_store_popup_no"});
}

}  // namespace
