// The outfit store screen through touches: tabs, pages, the grid, wearing, the buy prompt, the
// burst, the opening and closing, and the two places where a damaged install or a failed save
// must not sell or report anything.
#include <filesystem>
#include <fstream>
#include <vector>

#include <ostream>

#include "platform/assets/registry.h"
#include "platform/services/message_box.h"
#include "profile/outfits.h"
#include "store_test_helpers.h"

namespace {

using namespace store_test;

// Draw calls of an item picture (drawn as a part of its first frame) in the frame just stepped.
int itemDrawn(Game& g, int picture) {
  // Only SpritePart calls count here; the helper for whole sprites, drawn, counts Kind::Sprite and
  // would miss the grid's items. The tests that use this turn recording on first.
  const auto& calls = g.engine->gfx().calls();
  return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const plat::gfx::DrawCall& d) {
    return d.kind == plat::gfx::DrawCall::Kind::SpritePart && d.sprite == picture;
  }));
}

// Works forwards only: the right arrow is tapped while the page shown is below the wanted one, at
// most five times. From page 0 to page 1 that is one tap. A failed assert here leaves only this
// helper, so the calling test still runs on.
void goToPage(Game& g, int page) {
  for (int i = 0; i < 5 && g.ctrl().storePageOn < page; ++i) tapButton(g, g.ctrl().storeArrowRight);
  ASSERT_EQ(g.ctrl().storePageOn, page);
}

TEST_F(StoreTest, TabsActOnPressAndPopTheirItemsInAfresh) {
  Game& g = inStore();
  obj_ctrl& c = g.ctrl();
  g.step(60);
  ASSERT_GT(c.storeSlotScaleX[0], 0.9);
  // Taken as a baseline, because opening the store may already have played the sound; the check
  // below looks for exactly one more.
  const int clicks = g.engine->audioRecorder()->playCount("snd_ui");
  const ui::Button& masks = c.storeMasterPage2;
  // Press and release are sent separately, not through pressTab, so that the checks can run
  // between them. A tab that acted on release would fail here.
  g.engine->input().press(0, masks.X, masks.Y);
  g.step();
  // Switched while the finger is still down.
  EXPECT_EQ(c.storeMasterPageOn, 1);
  EXPECT_EQ(g.engine->audioRecorder()->playCount("snd_ui"), clicks + 1);
  // The first place of the mask tab holds -1, the no-mask entry, and the second holds mask 2, so a
  // slot's value is an item number and not its position.
  EXPECT_EQ(c.storeSlotID[0], -1);
  EXPECT_EQ(c.storeSlotID[1], 2);
  EXPECT_LT(c.storeSlotScaleX[0], 0.01);
  g.engine->input().release(0, masks.X, masks.Y);
  g.step(60);
  EXPECT_GT(c.storeSlotScaleX[1], 0.9);
  // The tab already shown goes back to its first page and pops in again.
  goToPage(g, 1);
  g.step(60);
  // This tab is already showing, on its second page. The press must reset the page to 0 and
  // restart the growth. The tap takes two frames, so the scale may already have grown a little,
  // hence the looser bound of 0.3.
  pressTab(g, 1);
  EXPECT_EQ(c.storeMasterPageOn, 1);
  EXPECT_EQ(c.storePageOn, 0);
  EXPECT_LT(c.storeSlotScaleX[0], 0.3);
}

TEST_F(StoreTest, ArrowsAreLiveAndDrawnOnlyWhereAPageExists) {
  Game& g = inStore();
  obj_ctrl& c = g.ctrl();
  g.engine->gfx().setRecording(true);
  const int arrow = g.engine->gfx().sprite("spr_store_arrow");
  // Both arrows share one picture and differ by frame: frame 0 is the left arrow and frame 1 the
  // right one.
  auto arrowsDrawn = [&](int frame) {
    const auto& calls = g.engine->gfx().calls();
    return std::count_if(calls.begin(), calls.end(), [&](const plat::gfx::DrawCall& d) {
      return d.kind == plat::gfx::DrawCall::Kind::Sprite && d.sprite == arrow && d.frame == frame;
    });
  };
  // The walk is the same on all three tabs: refuse to go left of page 0, visit the pages in order,
  // refuse to go past the last, then step back once.
  for (int w : {0, 1, 2}) {
    pressTab(g, w);
    // This is the index of the last page, not the number of pages: the loop below taps right once
    // for each page from 1 up to and including it.
    const int last = c.storePages[static_cast<std::size_t>(w)];
    // A left tap on the first page must change nothing; without that limit the page would become
    // -1.
    tapButton(g, c.storeArrowLeft);
    EXPECT_EQ(c.storePageOn, 0) << w;
    g.step();
    EXPECT_EQ(arrowsDrawn(0), 0) << w;
    EXPECT_EQ(arrowsDrawn(1), 1) << w;
    for (int p = 1; p <= last; ++p) {
      tapButton(g, c.storeArrowRight);
      EXPECT_EQ(c.storePageOn, p) << w;
    }
    // One tap beyond the end must leave the page at its last index, and the extra frame then shows
    // the left arrow alone.
    tapButton(g, c.storeArrowRight);
    EXPECT_EQ(c.storePageOn, last) << w;
    g.step();
    EXPECT_EQ(arrowsDrawn(0), 1) << w;
    EXPECT_EQ(arrowsDrawn(1), 0) << w;
    tapButton(g, c.storeArrowLeft);
    EXPECT_EQ(c.storePageOn, last - 1) << w;
  }
}

TEST_F(StoreTest, APageChangeDropsTheOldItemsAtOnceAndGrowsTheNewOnes) {
  Game& g = inStore();
  obj_ctrl& c = g.ctrl();
  g.step(60);
  g.engine->gfx().setRecording(true);
  g.step();
  // A page has six cells, so position 9 is the fourth cell of the second page (6 + 3). The lookup
  // takes item numbers instead: position 9 holds clothing 11.
  const int first = scr_return_clothing(1), second = scr_return_clothing(11);  // positions 1 and 9
  ASSERT_EQ(itemDrawn(g, first), 1);
  ASSERT_EQ(itemDrawn(g, second), 0);
  tapButton(g, c.storeArrowRight);
  // The old item has to be gone in the last frame of the tap itself; shrinking away while the new
  // ones grow would leave a draw call here.
  EXPECT_EQ(itemDrawn(g, first), 0);
  EXPECT_LT(c.storeSlotScaleX[9], 0.3);
  // The scales are indexed by position over the whole tab, not by cell, so entry 9 can be followed
  // from frame to frame. It may pause but never shrink, which rules out an overshoot that swings
  // back.
  double before = c.storeSlotScaleX[9];
  for (int i = 0; i < 30; ++i) {
    g.step();
    EXPECT_GE(c.storeSlotScaleX[9], before);
    before = c.storeSlotScaleX[9];
    EXPECT_EQ(itemDrawn(g, first), 0);
  }
  EXPECT_GT(c.storeSlotScaleX[9], 0.7);
  EXPECT_EQ(itemDrawn(g, second), 1);
  // The item left behind is back near zero, so that it can grow again when its page returns.
  EXPECT_LT(c.storeSlotScaleX[1], 0.01);
}

TEST_F(StoreTest, GridWaitsForThePedestalAndTouchesDoNothingWhileClosing) {
  Game& g = returning();
  obj_ctrl& c = g.ctrl();
  openStore(g);
  int frames = 2;
  while (!pedestalGrown(c)) {
    tapCell(g, 1);  // clothing 1, for sale
    frames += 2;
    EXPECT_EQ(c.storeConfirmID, -1) << frames;
    ASSERT_LT(frames, 100) << "waited 100 frames for the pedestal to grow";
  }
  EXPECT_GE(frames, 30);  // the title's fade, then the pedestal's growth
  tapCell(g, 1);
  EXPECT_EQ(c.storeConfirmID, 1);
  tapButton(g, c.storeCancel);
  ASSERT_EQ(c.storeConfirmID, -1);

  tapButton(g, c.storeBack);
  ASSERT_EQ(c.storeGone, 1);
  for (int i = 0; i < 200 && c.gameState == 2; ++i) {
    // Each touch only while the store is still closing (the title's settings button sits
    // where the store's back button was).
    for (int t = 0; t < 4 && c.gameState == 2; ++t) {
      if (t == 0) tapCell(g, 0);
      if (t == 1) tapRoom(g, c.nextLevel.X, c.nextLevel.Y);
      if (t == 2) tapButton(g, c.storeBack);
      if (t == 3) pressTab(g, 2);
    }
  }
  EXPECT_EQ(c.storeConfirmID, -1);
  EXPECT_EQ(worn(ds::kClothesWearing), -2);
  EXPECT_EQ(c.storeMasterPageOn, 0);
  // The title's buttons come back once it has closed.
  EXPECT_EQ(c.alarm[8], -1);
  tapRoom(g, c.storeButton.X, c.storeButton.Y);
  EXPECT_EQ(c.gameState, 2);
}

TEST_F(StoreTest, BackKeyAndBackButtonWithAndWithoutThePrompt) {
  // The key and the button differ only while the prompt is open: the key then cancels the prompt
  // and leaves the store open, while the button does nothing. When browsing, both close the store.
  const struct {
    const char* name;
    bool prompt, key;
    bool closes, cancels;
  } cases[] = {
      {"key, browsing", false, true, true, false},
      {"button, browsing", false, false, true, false},
      {"key, prompt open", true, true, false, true},
      {"button, prompt open", true, false, false, false},
  };
  for (const auto& k : cases) {
    freshDir();  // each case its own profile and tracker log
    Game& g = inStore();
    obj_ctrl& c = g.ctrl();
    if (k.prompt) {
      tapCell(g, 1);
      ASSERT_EQ(c.storeConfirmID, 1) << k.name;
    }
    // The key is held for one frame and released in the next, so both changes are seen by a step.
    if (k.key) {
      g.engine->input().keyDown(plat::input::Key::Backspace);
      g.step();
      g.engine->input().keyUp(plat::input::Key::Backspace);
      g.step();
    } else {
      tapButton(g, c.storeBack);
    }
    EXPECT_EQ(c.storeGone, k.closes ? 1 : 0) << k.name;
    // The prompt stays at position 1 only in the last row, where it was open and nothing cancelled
    // it. The other rows end with -1, either because it was never opened or because the key closed
    // it.
    EXPECT_EQ(c.storeConfirmID, k.prompt && !k.cancels ? 1 : -1) << k.name;
    EXPECT_EQ(sent(g, "Store", "Cancel_spr_clothes_1"), k.cancels) << k.name;
  }
}

TEST_F(StoreTest, TappingAnItemWearsItOpensThePromptOrDoesNothing) {
  // The -2 in these rows is the default that worn returns for an absent key. It has to differ from
  // -1, which is a real stored value meaning no mask.
  const struct {
    const char* name;
    int tab, cell;
    std::vector<std::pair<const char*, double>> profile;
    const char* key;  // the worn key that changes
    double wornAfter;  // -2 unchanged (absent)
    int prompt;
  } cases[] = {
      {"owned from the start", 0, 0, {}, ds::kClothesWearing, 0, -1},
      {"bought before", 1, 1, {{"mask_2", 1}}, ds::kMaskWearing, 2, -1},
      {"already worn", 0, 0, {{"clothesWearing", 0}}, ds::kClothesWearing, 0, -1},
      {"for sale", 0, 1, {}, ds::kClothesWearing, -2, 1},
      {"neither owned nor for sale", 2, 1, {}, ds::kBeltWearing, -2, -1},
      {"no mask", 1, 0, {{"mask_2", 1}, {"maskWearing", 2}}, ds::kMaskWearing, -1, -1},
  };
  for (const auto& k : cases) {
    freshDir();  // each case its own profile and tracker log
    Game& g = returning();
    // The row's entries go into the profile before the store opens, which is why the steps of
    // inStore are spelled out here instead of calling it.
    for (const auto& [key, value] : k.profile) scr_ds_replace_file(ds::kGameFile, key, value);
    openStore(g);
    waitOpened(g);
    obj_ctrl& c = g.ctrl();
    // For rows on tab 0 this presses the tab already shown, which only returns it to its first
    // page.
    pressTab(g, k.tab);
    g.step(30);
    obj_character* ch = g.rt().first<obj_character>();
    ASSERT_NE(ch, nullptr);
    g.step(2);
    ASSERT_NE(ch->characterSprite, -1) << k.name;
    tapCell(g, k.cell);
    EXPECT_EQ(worn(k.key), k.wornAfter) << k.name;
    EXPECT_EQ(c.storeConfirmID, k.prompt) << k.name;
    // Rows with -2 store no choice, so there is no worn number to compare with the character.
    if (k.wornAfter != -2) {
      // The character dressed again from the profile.
      const int now = k.key == std::string(ds::kMaskWearing) ? ch->maskID
                      : k.key == std::string(ds::kBeltWearing) ? ch->beltID
                                                                : ch->clothingID;
      EXPECT_EQ(now, k.wornAfter) << k.name;
    }
  }
}

TEST_F(StoreTest, ChoosingNoMaskShowsTheCharactersFace) {
  Game& g = returning();
  scr_ds_replace_file(ds::kGameFile, "mask_2", 1);
  scr_ds_replace_file(ds::kGameFile, ds::kMaskWearing, 2);
  // The mask was written straight into the profile, past the store, so the room starts again for
  // the character to be dressed with it.
  g.rt().roomRestart();
  g.step();
  g.ctrl().loadingScreen = 0;
  landOnTitle(g);
  openStore(g);
  waitOpened(g);
  pressTab(g, 1);
  g.step(30);
  g.engine->gfx().setRecording(true);
  g.step();
  // The worn mask hides the face at first. Without this check the final count of 1 could be true
  // from the start and prove nothing about the tap.
  EXPECT_EQ(drawn(g, "spr_face"), 0);
  tapCell(g, 0);
  g.step();
  EXPECT_EQ(drawn(g, "spr_face"), 1);
}

TEST_F(StoreTest, PromptsFaceCounterRunsHoldsAndStartsAgain) {
  Game& g = inStore();
  obj_ctrl& c = g.ctrl();
  tapCell(g, 1);
  ASSERT_EQ(c.storeConfirmID, 1);
  // The frames of the opening tap have already moved the counter, so both values go back to zero
  // and the recorded sequence starts at a known point.
  c.storeConfirmIndex = 0;
  c.storeConfirmDelay = 0;
  std::vector<int> seen;
  for (int i = 0; i < 520; ++i) {
    g.step();
    seen.push_back(c.storeConfirmIndex);
  }
  // Frames 0 to 101 count from 1 to 102. The counter then holds 102 for 400 frames in total, at
  // indexes 101 to 500, drops to 0 at 501 and counts on with 1 at 502. The 520 frames end before
  // the second pass could reach 102 and spoil the count.
  for (int i = 0; i < 102; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i + 1) << i;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 102), 400);
  EXPECT_EQ(seen[501], 0);
  EXPECT_EQ(seen[502], 1);
  // It slid up from below.
  EXPECT_LT(c.storeConfirmOffsetY, 1);
}

TEST_F(StoreTest, ConfirmPaysWithEnoughShurikensAndOtherwiseOnlyTellsTheTracker) {
  // The price is 120, so the rows stand on both sides of the limit: 120 buys and leaves 0, while
  // 119 does not buy.
  const struct {
    const char* name;
    double balance;  // -1: no balance key
    bool buys;
  } cases[] = {
      {"exactly the price", 120, true},
      {"one short", 119, false},
      {"no balance at all", -1, false},
  };
  for (const auto& k : cases) {
    freshDir();  // each case its own profile and tracker log
    // With -1 the helper writes no balance at all, so the last row tests a missing key and not a
    // stored negative number.
    Game& g = inStore(k.balance);
    obj_ctrl& c = g.ctrl();
    tapCell(g, 1);  // clothing 1 for 120
    ASSERT_EQ(c.storeConfirmID, 1) << k.name;
    g.step(20);
    tapButton(g, c.storeConfirm);
    const auto p = profile();
    EXPECT_EQ(sent(g, "Store", "Purchase_spr_clothes_1"), k.buys) << k.name;
    EXPECT_EQ(sent(g, "Store", "Couldnt_Afford_spr_clothes_1"), !k.buys) << k.name;
    EXPECT_EQ(scr_ds_has(p, "clothes_1"), k.buys) << k.name;
    EXPECT_EQ(c.purchaseConfirmation, k.buys ? 1 : 0) << k.name;
    // A refused buy leaves the prompt open on the same item; only a completed one closes it.
    EXPECT_EQ(c.storeConfirmID, k.buys ? -1 : 1) << k.name;
    EXPECT_EQ(c.storeOwnedDisplay[0][1], k.buys ? 1 : 0) << k.name;
    if (k.buys) {
      // 120 - 120 leaves a stored 0. The default of -1 tells that apart from a key that has been
      // lost.
      EXPECT_EQ(scr_ds_check(p, ds::kDiamond, -1), 0) << k.name;
      EXPECT_EQ(c.diamondDisplay, 0) << k.name;
      EXPECT_EQ(scr_ds_check(p, ds::kClothesWearing, -2), 1) << k.name;
      EXPECT_EQ(g.rt().first<obj_character>()->clothingID, 1) << k.name;
      EXPECT_EQ(c.purchaseConfirmationItem1, scr_return_clothing(1)) << k.name;
      EXPECT_EQ(c.purchaseConfirmationIsReward, 0) << k.name;
    } else {
      // In the row without a balance both sides are -1, the default, so a refused buy must not
      // create the key either.
      EXPECT_EQ(scr_ds_check(p, ds::kDiamond, -1), k.balance) << k.name;
      EXPECT_FALSE(scr_ds_has(p, ds::kClothesWearing)) << k.name;
    }
    // One tap on the confirm button sends one event, whichever way it ends, so a buy cannot also
    // be reported as unaffordable.
    EXPECT_EQ(sentCount(g, "Store"), 1) << k.name;
  }
}

TEST_F(StoreTest, CancelClosesThePromptAndTellsTheTracker) {
  Game& g = inStore(1000);
  obj_ctrl& c = g.ctrl();
  pressTab(g, 1);
  g.step(30);
  tapCell(g, 1);  // mask 2
  // The prompt holds the position in the tab, 1, while the event below names the item's picture,
  // mask 2. Mixing up the two numbers would report the wrong item.
  ASSERT_EQ(c.storeConfirmID, 1);
  tapButton(g, c.storeCancel);
  EXPECT_EQ(c.storeConfirmID, -1);
  EXPECT_TRUE(sent(g, "Store", "Cancel_spr_mask_2"));
  EXPECT_EQ(scr_ds_check_file(ds::kGameFile, ds::kDiamond, -1), 1000);
  EXPECT_FALSE(scr_ds_has(profile(), "mask_2"));
}

TEST_F(StoreTest, TheBurstPlaysOnceWhenTheRewardPopupHasClosed) {
  Game& g = inStore(300);
  obj_ctrl& c = g.ctrl();
  tapCell(g, 1);
  tapButton(g, c.storeConfirm);
  ASSERT_EQ(c.purchaseConfirmation, 1);
  // A full second's worth of frames at sixty per second passes under the popup, and the pending
  // mark must still be 1 with no sound played.
  g.step(60);
  EXPECT_EQ(purchaseSounds(g), 0);
  EXPECT_EQ(c.storeOwnedBlast[0][1], 1);
  tapButton(g, c.purchaseConfirmationExit);
  ASSERT_EQ(c.purchaseConfirmation, 0);
  // The frame after the popup closes uses up the mark: the sound plays, 20 particles appear and
  // the mark returns to 0, so later frames do not repeat it.
  g.step();
  EXPECT_EQ(purchaseSounds(g), 1);
  EXPECT_EQ(c.storeOwnedBlast[0][1], 0);
  EXPECT_EQ(g.engine->gfx().particles().count(c.storeSystem), 20);
  // The burst keeps flying through the closing and on the title, until a run starts.
  tapButton(g, c.storeBack);
  waitClosed(g);
  EXPECT_EQ(purchaseSounds(g), 1);
  EXPECT_GT(g.engine->gfx().particles().count(c.storeSystem), 0);
  // Starting a run is what ends the burst; the particle system and its type then read -1, the
  // value for none.
  tapRoom(g, c.nextLevel.X, c.nextLevel.Y);
  g.step(3);
  EXPECT_EQ(c.storeSystem, -1);
  EXPECT_EQ(c.storeTypeL, -1);
}

TEST_F(StoreTest, OpeningAndClosingRunTheirStagesInOrder) {
  Game& g = returning();
  obj_ctrl& c = g.ctrl();
  openStore(g);
  int fade = 0;
  while (c.mainScreenUIAlpha > 0) {
    ASSERT_LT(fade, 200) << "waited 200 frames for the title to fade out";
    g.step();
    ++fade;
    EXPECT_EQ(c.storeSignAnim, 0);
  }
  EXPECT_EQ(fade, 20);
  int sign = 0, scroll = 0, pedestal = 0;
  for (int i = 1; i <= 80; ++i) {
    g.step();
    if (!sign && c.storeSignAnim == 1) sign = i;
    if (!scroll && c.storeScrollScale == 1) scroll = i;
    if (!pedestal && pedestalGrown(c)) pedestal = i;
  }
  EXPECT_EQ(sign, 28);
  EXPECT_EQ(scroll, 28);
  EXPECT_EQ(pedestal, 10);
  EXPECT_DOUBLE_EQ(c.storeUIAlpha, 1);
  EXPECT_GT(c.storeScrollExpand, 0.99);
  g.step();
  ASSERT_GE(c.storeSurfaceScroll, 0);

  // Closing: scroll rolls up, shrinks away, the sign swings out; meanwhile the rest of the
  // controller's update handler does not run.
  tapButton(g, c.storeBack);
  std::vector<int> stages;
  for (int i = 0; i < 400 && c.gameState == 2; ++i) {
    const double ticker = c.tempTicker;
    const int stage = c.storeScrollExpand > 0.13 ? 1 : c.storeScrollScale < 2 ? 2 : c.storeSignAnim > 0 ? 3 : 4;
    if (stages.empty() || stages.back() != stage) stages.push_back(stage);
    g.step();
    if (stage < 4) EXPECT_EQ(c.tempTicker, ticker) << stage;
    else EXPECT_NE(c.tempTicker, ticker);
  }
  EXPECT_EQ(stages, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(c.gameState, 3);
  EXPECT_EQ(c.mainScreenUIAlpha, 1);
  EXPECT_EQ(c.storeUIAlpha, 0);
  EXPECT_DOUBLE_EQ(c.pedistalScaleX, 0.75);
  EXPECT_EQ(c.storeSurfaceScroll, -1);
  EXPECT_EQ(c.storeScrollScaleAccel, 0);  // rebuilt
  EXPECT_EQ(c.storeSignAnimAccel, 0);
  const auto& released = g.engine->gfx().releasedTextures();
  EXPECT_NE(std::find(released.begin(), released.end(), g.engine->gfx().sprite("spr_store_scroll_middle")),
            released.end());
}

TEST_F(StoreTest, AnItemWithoutItsPictureIsNeitherSoldNorWorn) {
  Game& g = inStore();
  obj_ctrl& c = g.ctrl();
  // A damaged asset folder: no clothes picture is found.
  c.storeReturnScript[0] = [](int) { return -1; };
  // Cell 1 is for sale and cell 0 is owned, so the two taps cover both paths, the prompt and the
  // wearing. Neither may act on an item whose picture lookup gives -1.
  tapCell(g, 1);
  EXPECT_EQ(c.storeConfirmID, -1);
  tapCell(g, 0);
  EXPECT_EQ(worn(ds::kClothesWearing), -2);
  // The no-mask entry has no picture by nature and is still worn.
  scr_ds_replace_file(ds::kGameFile, ds::kMaskWearing, 3);
  pressTab(g, 1);
  g.step(30);
  // Mask 3 was stored beforehand so that the change to -1 can be seen. A picture check that also
  // covered this entry would leave the 3 in place.
  tapCell(g, 0);
  EXPECT_EQ(worn(ds::kMaskWearing), -1);
}

TEST_F(StoreTest, ABuyWhoseSaveFailsIsNotReportedAsDone) {
  Game& g = inStore(500);
  obj_ctrl& c = g.ctrl();
  tapCell(g, 1);
  ASSERT_EQ(c.storeConfirmID, 1);
  // The profile can no longer be written: its file's place is taken by a folder. A change
  // still in memory keeps the loads served from there, as after any failed write.
  scr_ds_replace_file(ds::kGameFile, "unsavedChange", 1);
  // With delayed writing off, the save is attempted during the buy itself, so its failure is known
  // before the store decides what to report.
  g.engine->files().setWriteBehind(false);
  const auto file = dir_ / ds::kGameFile;
  std::filesystem::remove(file);
  // The folder gets a child because an empty one could simply be removed or replaced; a folder
  // with contents keeps blocking the file's name.
  std::filesystem::create_directories(file / "x");
  const double shown = c.diamondDisplay;
  tapButton(g, c.storeConfirm);
  // A failed save must leave the screen as it was before the tap: no popup, the prompt still open,
  // the item not owned, no burst waiting and the same balance shown.
  EXPECT_EQ(c.purchaseConfirmation, 0);
  EXPECT_EQ(c.storeConfirmID, 1);
  EXPECT_EQ(c.storeOwnedDisplay[0][1], 0);
  EXPECT_EQ(c.storeOwnedBlast[0][1], 0);
  EXPECT_EQ(c.diamondDisplay, shown);
  EXPECT_FALSE(sent(g, "Store", "Purchase_spr_clothes_1"));
  const auto& boxes = g.engine->messages().shown();
  EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](const auto& b) {
    return b.text.find("purchase could not be saved") != std::string::npos;
  }));
  // Waits long enough for a burst set off late to be heard, and not just for the frame of the tap.
  g.step(60);
  EXPECT_EQ(purchaseSounds(g), 0);
  std::filesystem::remove_all(file);
}

// A returning player through touches only: into the store, browsing, a buy, the burst, wearing,
// and back out to the title.
TEST_F(StoreTest, ScenarioBuyWearAndLeaveThroughTouches) {
  Game& g = returning(260);
  obj_ctrl& c = g.ctrl();
  tapRoom(g, c.storeButton.X, c.storeButton.Y);
  ASSERT_EQ(c.gameState, 2);
  // The grid ignores taps until the pedestal has grown, so browsing starts after that; the limit
  // keeps the wait finite.
  for (int i = 0; i < 100 && !pedestalGrown(c); ++i) g.step();
  pressTab(g, 2);
  g.step(30);
  tapButton(g, c.storeArrowRight);  // belts 9, 3, 4, 5, 10, 17
  ASSERT_EQ(c.storePageOn, 1);
  g.step(40);
  tapCell(g, 5);  // belt 17, 50 shurikens
  // The prompt's number is the position within the tab: six belts on the first page plus cell 5
  // give 11, although the item there is belt 17.
  ASSERT_EQ(c.storeConfirmID, 11);
  g.step(20);
  tapButton(g, c.storeConfirm);
  ASSERT_EQ(c.purchaseConfirmation, 1);
  g.step(20);
  tapButton(g, c.purchaseConfirmationExit);
  g.step();
  EXPECT_EQ(purchaseSounds(g), 1);
  pressTab(g, 0);
  g.step(40);
  tapCell(g, 0);  // clothing 0, owned
  pressTab(g, 1);
  g.step(40);
  tapCell(g, 0);  // no mask
  g.engine->input().keyDown(plat::input::Key::Backspace);
  g.step();
  g.engine->input().keyUp(plat::input::Key::Backspace);
  waitClosed(g);
  EXPECT_EQ(c.gameState, 3);

  const auto p = profile();
  // 260 - 50 = 210. The taps that follow only wear owned things and must not cost anything.
  EXPECT_EQ(scr_ds_check(p, ds::kDiamond, -1), 210);
  EXPECT_TRUE(scr_ds_has(p, "belt_17"));
  // Buying the belt also put it on, and the later choices of clothing 0 and no mask each changed
  // only their own key.
  EXPECT_EQ(scr_ds_check(p, ds::kBeltWearing, -2), 17);
  EXPECT_EQ(scr_ds_check(p, ds::kClothesWearing, -2), 0);
  EXPECT_EQ(scr_ds_check(p, ds::kMaskWearing, -2), -1);
  const obj_character* ch = g.rt().first<obj_character>();
  EXPECT_EQ(ch->beltID, 17);
  EXPECT_EQ(ch->clothingID, 0);
  EXPECT_EQ(ch->maskID, -1);
  EXPECT_EQ(c.diamondDisplay, 210);
  EXPECT_EQ(c.storeOwnedDisplay[2][11], 1);
  EXPECT_TRUE(sent(g, "Store", "Purchase_spr_belt_17"));
  // The purchase is the only store event: browsing, wearing and leaving send none.
  EXPECT_EQ(sentCount(g, "Store"), 1);
  // The title works again.
  tapRoom(g, c.nextLevel.X, c.nextLevel.Y);
  EXPECT_NE(c.alarm[8], -1);
}

}  // namespace

namespace {

struct Rect {
  double l, t, r, b;
  bool overlaps(const Rect& o) const { return l < o.r && o.l < r && t < o.b && o.t < b; }
};
std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "(" << r.l << "," << r.t << ")-(" << r.r << "," << r.b << ")";
}

}  // namespace

// On every belts page, each locked belt's "LOCKED" and the picture of how it is won are large
// enough to read at 540 x 960 and cover nothing else: not each other, another cell (where a tap
// picks that cell's item), the sign, nor the figure on the pedestal.
TEST_F(StoreTest, LockedBeltsCaptionsAreReadableAndCoverNothing) {
  Game& g = inStore(0);
  pressTab(g, 2);
  obj_ctrl& c = g.ctrl();
  plat::gfx::Renderer& r = g.engine->gfx();
  const auto& reg = g.engine->assets();
  r.setRecording(true);
  const obj_character* ch = g.rt().first<obj_character>();
  ASSERT_NE(ch, nullptr);
  const double toWindow = 540.0 / r.guiWidth();  // the window shows the layer at half size
  struct Drawn {
    std::string what;
    Rect box;
    int cell;  // the cell a caption or a cell's box belongs to; -1 for the scene
  };
  // The cell whose column holds x and whose centre is the nearest above y.
  auto cellOf = [&](double x, double y) {
    int best = -1;
    for (int i = 0; i < kStoreCells; ++i) {
      const double cx = (c.storeSlotL[i] + c.storeSlotR[i]) / 2, cy = (c.storeSlotT[i] + c.storeSlotB[i]) / 2;
      if (std::abs(cx - x) < 1 && cy <= y && (best < 0 || cy > (c.storeSlotT[best] + c.storeSlotB[best]) / 2))
        best = i;
    }
    return best;
  };
  for (int page = 0; page <= c.storePages[2]; ++page) {
    SCOPED_TRACE("belts page " + std::to_string(page));
    if (page > 0) goToPage(g, page);
    g.step(60);  // the items have popped in
    std::vector<Drawn> all;
    for (int i = 0; i < kStoreCells; ++i)
      if (page * kStoreCells + i < c.storeNumber[2])
        all.push_back({"cell " + std::to_string(i), {c.storeSlotL[i], c.storeSlotT[i], c.storeSlotR[i], c.storeSlotB[i]}, i});
    int locked = 0;
    for (const plat::gfx::DrawCall& d : r.calls()) {
      if (d.target != plat::gfx::kApplicationSurface) continue;
      if (d.kind == plat::gfx::DrawCall::Kind::Text && d.text == "LOCKED") {
        const double w = r.stringWidth(d.text, d.font) * d.xscale, h = r.stringHeight(d.text, d.font) * d.yscale;
        EXPECT_GE(h * toWindow, 14) << "LOCKED too small to read";
        all.push_back({"LOCKED", {d.x - w / 2, d.y - h / 2, d.x + w / 2, d.y + h / 2}, cellOf(d.x, d.y)});
        ++locked;
        continue;
      }
      if (d.kind != plat::gfx::DrawCall::Kind::Sprite) continue;
      if (d.sprite == ch->characterSprite) {
        // The figure: its body's box, without the composed picture's empty margin.
        const auto* body = reg.spriteInfo(reg.sprite("spr_character"));
        const double hw = body->width / 2.0 * d.xscale, hh = body->height / 2.0 * d.yscale;
        all.push_back({"figure", {d.x - hw, d.y - hh, d.x + hw, d.y + hh}, -1});
        continue;
      }
      const auto* info = reg.spriteInfo(d.sprite);
      if (!info) continue;
      const double l = d.x - info->xorig * d.xscale, t = d.y - info->yorig * d.yscale;
      const Rect box{l, t, l + info->width * d.xscale, t + info->height * d.yscale};
      if (info->name.rfind("spr_store_locked_", 0) == 0 || info->name == "spr_store_behind_achievements") {
        EXPECT_GE(info->height * d.yscale * toWindow, 30) << info->name << " too small to read";
        all.push_back({info->name, box, cellOf((box.l + box.r) / 2, t)});
      } else if (info->name == "spr_store_sign") {
        all.push_back({info->name, box, -1});
      }
    }
    EXPECT_GT(locked, 0);
    for (std::size_t i = 0; i < all.size(); ++i)
      for (std::size_t j = i + 1; j < all.size(); ++j) {
        const Drawn &a = all[i], &b = all[j];
        const bool aCaption = a.what.rfind("cell", 0) != 0 && a.cell >= 0;
        const bool bCaption = b.what.rfind("cell", 0) != 0 && b.cell >= 0;
        if (!aCaption && !bCaption) continue;  // cells, sign and figure are the scene's own
        // A caption piece on its own cell, and a medal on its backing, belong together.
        if (a.cell == b.cell && (!aCaption || !bCaption || (a.what != "LOCKED" && b.what != "LOCKED"))) continue;
        EXPECT_FALSE(a.box.overlaps(b.box)) << a.what << " " << a.box << " and " << b.what << " " << b.box;
      }
  }
}
