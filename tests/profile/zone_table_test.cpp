/*
 * Builds the zone table in memory and compares its columns, sky gradient stops and unlock captions
 * with literal values, so a changed balance number shows up as a failed comparison. Heights given
 * in feet become room positions at 60 pixels per foot, measured up from the room's bottom, so a
 * higher place has a smaller value. Further tests cover how accessors treat indices outside the
 * table and how the game-beaten flag reads the saved belts. The last one checks that a reset
 * brings the globals back to their starting values.
 */
#include <set>
#include <string>
#include <vector>

#include "common/global.h"
#include "controller/zone_table.h"
#include "profile/save_map.h"
#include "profile_fixture.h"

namespace {
constexpr double kRoom = 290000;
// Red sits in the low byte and blue in the third: rgb(255, 119, 1) is 255 + 119 * 256 + 65536 =
// 96255.
constexpr int rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// Both builders fill the same state, so every test gets a complete table of its own to read or
// change.
ZoneTableState built(int stageStarting, double roomHeight = kRoom) {
  ZoneTableState t;
  scr_build_zone_table(t, roomHeight, stageStarting);
  scr_build_level_unlocks(t);
  return t;
}
}  // namespace

TEST(ZoneTable, ColumnsPerZone) {
  const ZoneTableState t = built(1);
  using S = std::vector<std::string>;
  using D = std::vector<double>;
  using I = std::vector<int>;
  // Copies a column into a vector so it can be compared with the literals. The parentheses matter:
  // braces would deduce a vector holding the two iterators.
  auto col = [](const auto& c) { return std::vector(c.begin(), c.end()); };
  EXPECT_EQ(col(t.stageName), (S{"", "Snowy Summit", "Magma Mountain", "Dusty Dunes", "Crystal Cliffs"}));
  EXPECT_EQ(col(t.stageHeight), (D{200, 500, 1100, 2000, 3500}));
  // Each entry is the room height minus feet times 60. Zone 1 at 500 ft gives 290000 - 30000 =
  // 260000.
  EXPECT_EQ(col(t.stageHeightConverted),
            (D{kRoom - 12000, kRoom - 30000, kRoom - 66000, kRoom - 120000, kRoom - 210000}));
  EXPECT_EQ(col(t.stageStartVelocity), (D{0.5, 0.5, 0.5, 0.5, 0.5}));
  EXPECT_EQ(col(t.stageAcceleration), (D{0.05, 0.1, 0.2, 0.25, 0.25}));
  EXPECT_EQ(col(t.stageMaxVelocity), (D{1.45, 3.7, 7, 8, 10}));
  EXPECT_EQ(col(t.stageZonePadding), (D{1250, 1150, 800, 300, 150}));
  EXPECT_EQ(col(t.stageDamage), (D{0.15, 0.5, 0.75, 1, 2.25}));
  EXPECT_EQ(col(t.stageDamageAcceleration), (D{0, 0, 0, 0, 0}));
  EXPECT_EQ(col(t.stageBlockVelocity), (D{17, 23, 25, 30, 40}));
  EXPECT_EQ(col(t.stageBlockNumber), (I{1, 1, 1, 1, 1}));
  for (int z = 0; z < kZoneCount; ++z) EXPECT_EQ(zoneBlockKind(t, z, 0), BlockKind::Square);
  EXPECT_EQ(col(t.stageBelt), (I{1, 7, 6, 8, 9}));
  EXPECT_EQ(col(t.stageBeltName),
            (S{"Black Belt", "Ice Belt", "Magma Belt", "Fire Belt", "Diamond Belt"}));
  EXPECT_EQ(col(t.stageColorText), (I{rgb(0, 255, 0), rgb(119, 195, 244), rgb(255, 119, 1),
                                      rgb(233, 164, 79), rgb(203, 55, 251)}));
  // The number of sky stops in each zone, which bounds the stop loops in the next test.
  EXPECT_EQ(col(t.stageColors), (I{4, 4, 7, 9, 9}));

  // Five different tracks; lava looks pair up as 1, 1, 2, 2, 3 with distinct low variants.
  EXPECT_EQ(std::set(t.stageMusic.begin(), t.stageMusic.end()).size(), 5u);
  EXPECT_EQ(t.stageShaderIndex[0], t.stageShaderIndex[1]);
  EXPECT_EQ(t.stageShaderIndex[2], t.stageShaderIndex[3]);
  EXPECT_EQ(std::set(t.stageShaderIndex.begin(), t.stageShaderIndex.end()).size(), 3u);
  for (int z = 0; z < kZoneCount; ++z) EXPECT_NE(t.stageShaderIndex[z], t.stageShaderIndexLow[z]);
  EXPECT_EQ(std::set(t.stageGroundSprite.begin(), t.stageGroundSprite.end()).size(), 5u);
}

TEST(ZoneTable, SkyStopsClimbWithTheZonesSpacing) {
  const ZoneTableState t = built(1);
  // The tops of zones 0 to 3, each also the lowest stop of the zone above. A gap is the zone's
  // full height from the floor divided up: 12000 / 3 = 4000 for zone 0, 30000 / 4 = 7500 for zone
  // 1. In zones 0 to 3 the last stop lies a further 8000 up, so zone 0 ends at 3 * 4000 + 8000 =
  // 20000 above the floor. Zone 4 ends at 0, the room's top.
  const double b1 = kRoom - 12000, b2 = kRoom - 30000, b3 = kRoom - 66000, b4 = kRoom - 120000;
  // Zone 0 spreads 200 ft over stops - 1 gaps, the others over as many gaps as stops.
  const std::vector<std::vector<double>> expected = {
      {kRoom, kRoom - 4000, kRoom - 8000, kRoom - 20000},
      {b1, b1 - 7500, b1 - 15000, b1 - 30500},
      {b2, b2 - 66000.0 / 7, b2 - 2 * 66000.0 / 7, b2 - 3 * 66000.0 / 7, b2 - 4 * 66000.0 / 7,
       b2 - 5 * 66000.0 / 7, b2 - 6 * 66000.0 / 7 - 8000},
      {b3, b3 - 1 * 120000.0 / 9, b3 - 2 * 120000.0 / 9, b3 - 3 * 120000.0 / 9,
       b3 - 4 * 120000.0 / 9, b3 - 5 * 120000.0 / 9, b3 - 6 * 120000.0 / 9, b3 - 7 * 120000.0 / 9,
       b3 - 8 * 120000.0 / 9 - 8000},
      {b4, b4 - 210000.0 / 9, b4 - 2 * 210000.0 / 9, b4 - 3 * 210000.0 / 9, b4 - 4 * 210000.0 / 9,
       b4 - 5 * 210000.0 / 9, b4 - 6 * 210000.0 / 9, b4 - 7 * 210000.0 / 9, 0},
  };
  for (int z = 0; z < kZoneCount; ++z) {
    SCOPED_TRACE(z);
    // Fatal on a mismatch, because the loop below indexes the expected row by the table's own
    // count.
    ASSERT_EQ(t.stageColors[z], static_cast<int>(expected[z].size()));
    for (int k = 0; k < t.stageColors[z]; ++k) {
      // Sevenths and ninths are not exact in a double, hence the tolerance.
      EXPECT_NEAR(skyStopHeight(t, z, k), expected[z][k], 1e-6) << "stop " << k;
      if (k > 0) {
        // Strictly smaller, so stops neither coincide nor turn back within a zone.
        EXPECT_LT(skyStopHeight(t, z, k), skyStopHeight(t, z, k - 1));
      }
    }
  }
  const int night = rgb(42, 30, 78), space = rgb(42, 43, 97);
  EXPECT_EQ(skyStopColor(t, 2, 0), rgb(253, 217, 4));
  EXPECT_EQ(skyStopColor(t, 2, 2), rgb(140, 26, 0));
  EXPECT_EQ(skyStopColor(t, 2, 5), space);
  for (int k = 3; k <= 7; ++k) EXPECT_EQ(skyStopColor(t, 3, k), night);
  EXPECT_EQ(skyStopColor(t, 4, 3), rgb(34, 0, 122));
  EXPECT_EQ(skyStopColor(t, 4, 8), space);
}

TEST(ZoneTable, FirstZoneLookChangesOnlyItsGroundAndLowestSkyStops) {
  const ZoneTableState blossom = built(1), grassy = built(0);
  EXPECT_EQ(blossom.stageGroundSprite[0], "spr_blossom_ground");
  EXPECT_EQ(grassy.stageGroundSprite[0], "spr_grassy_ground");
  EXPECT_EQ(blossom.stageColor[0][0], rgb(190, 223, 255));
  EXPECT_EQ(blossom.stageColor[0][1], rgb(143, 200, 255));
  EXPECT_EQ(grassy.stageColor[0][0], rgb(135, 250, 238));
  EXPECT_EQ(grassy.stageColor[0][1], rgb(88, 160, 184));

  // The three known differences are levelled on copies, then whole columns are compared, so a
  // difference in any other zone or stop of them fails.
  ZoneTableState a = blossom, b = grassy;
  a.stageGroundSprite[0] = b.stageGroundSprite[0];
  a.stageColor[0][0] = b.stageColor[0][0];
  a.stageColor[0][1] = b.stageColor[0][1];
  EXPECT_EQ(a.stageColor, b.stageColor);
  EXPECT_EQ(a.stageColorHeight, b.stageColorHeight);
  EXPECT_EQ(a.stageGroundSprite, b.stageGroundSprite);
  EXPECT_EQ(a.stageMusic, b.stageMusic);
}

TEST(ZoneTable, LevelUnlockCaptions) {
  const ZoneTableState t = built(1);
  const std::string jump = "spr_level_unlock_jump_power", breaking = "spr_level_unlock_block_breaking",
                    health = "spr_level_unlock_health", power = "spr_level_unlock_break_power",
                    regen = "spr_level_unlock_regeneration", life = "spr_level_unlock_spare_life",
                    rainbow = "spr_level_unlock_rainbow_rolls";
  // Indexed by level, 0 to 14. The order inside a row counts too: level 4 shows regeneration
  // before jump power.
  const std::vector<std::vector<std::string>> expected = {
      {},           {},      {jump, breaking}, {health, power}, {regen, jump}, {life},
      {jump},       {health}, {jump, power},   {health},        {rainbow},     {power},
      {jump},       {health}, {regen},
  };
  // Runs one level past the last row. Level 15 must report no captions, and the conditional below
  // keeps it from indexing past the expected list.
  for (int level = 0; level <= 15; ++level) {
    SCOPED_TRACE(level);
    std::vector<std::string> got;
    for (int k = 0; k < levelUnlockCount(t, level); ++k) got.push_back(levelUnlockAt(t, level, k));
    EXPECT_EQ(got, level < 15 ? expected[level] : std::vector<std::string>{});
  }
}

TEST(ZoneTable, OutOfRangeIndicesAreClampedNeverReadPast) {
  ZoneTableState t = built(1);
  // An index below the range gives the first zone and one above it the last: -1 reads entry 0, and
  // 5 reads entry 4.
  EXPECT_EQ(zoneAt(t.stageHeight, -1), 200);
  EXPECT_EQ(zoneAt(t.stageHeight, 5), 3500);
  EXPECT_EQ(zoneAt(t.stageName, 1000), "Crystal Cliffs");
  // zoneAt returns a reference, so clamping holds for writes too: index 7 changes entry 4. This is
  // why the table is not const here.
  zoneAt(t.stageHeightConverted, 7) = 0;  // the last zone's top moved to the room's top
  EXPECT_EQ(t.stageHeightConverted[4], 0);

  EXPECT_EQ(skyStopHeight(t, 0, 4), skyStopHeight(t, 0, 3));  // zone 0 has 4 stops
  // Zone and stop are clamped separately, so -3 and -1 both become 0.
  EXPECT_EQ(skyStopColor(t, -3, -1), skyStopColor(t, 0, 0));
  EXPECT_EQ(zoneBlockKind(t, 9, 3), BlockKind::Square);
  // Captions are not clamped: level 5 has one caption, and asking for a second gives an empty
  // name, not the first again. Levels outside the table do the same.
  EXPECT_EQ(levelUnlockAt(t, 5, 1), "");
  EXPECT_EQ(levelUnlockAt(t, -2, 0), "");
  EXPECT_EQ(levelUnlockAt(t, 99, 0), "");
}

using ZoneTableProfile = ProfileTest;

TEST_F(ZoneTableProfile, GameBeatFollowsTheLastZonesBelt) {
  const ZoneTableState t = built(1);
  EXPECT_EQ(scr_zone_game_beat(t), 0);
  scr_ds_replace_file(ds::kGameFile, "belt_8", 1);
  // belt_8 belongs to zone 3, so owning it does not finish the game. Zone 4, the last, has belt 9
  // in stageBelt.
  EXPECT_EQ(scr_zone_game_beat(t), 0);
  scr_ds_replace_file(ds::kGameFile, "belt_9", 1);
  EXPECT_EQ(scr_zone_game_beat(t), 1);
}

TEST(Globals, ConstantsAndResetAtAGameRestart) {
  // Other tests may have changed the globals, so the constants are read only after a reset.
  resetGlobals();
  EXPECT_DOUBLE_EQ(global.pixelToFeetScale, 1.0 / 60);
  EXPECT_EQ(global.setCharacterScale, 0.22);
  EXPECT_EQ(global.gravitySet, 370);
  EXPECT_EQ(global.worldWallHeight, 241);
  // Each value differs from its reset value, so the second reset has something to undo.
  global.OurId = "p1";
  global.gameAudio = 3;
  global.quickTestVar2 = 1;
  resetGlobals();
  EXPECT_EQ(global.OurId, "");
  // The reset value here is -1, not 0.
  EXPECT_EQ(global.gameAudio, -1);
  EXPECT_EQ(global.quickTestVar2, 0);
}
