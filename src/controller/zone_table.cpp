/*
 * Builds the per-zone columns and the level-unlock captions from constant tables, and answers
 * bounded lookups into them. The zone rows are copied first, then zone 0's ground and the skies
 * are set, and last the heights of the sky stops are worked out from the finished columns. The
 * lookups clamp or reject their indexes, so callers may ask for neighbours of the current zone or
 * for levels without captions.
 */
#include "controller/zone_table.h"

#include <initializer_list>

#include "profile/save_map.h"

namespace {

constexpr double kPixelsPerFoot = 60;  // the scale of global.pixelToFeetScale
// The last stop of a zone's sky lies this much above the regular spacing, so the deep blue
// of space is reached a little after the zone's top.
constexpr double kLastStopLift = 8000;

// Packs red into the low byte: rgb(255, 119, 1) is 255 + 119 * 256 + 1 * 65536 = 96255.
constexpr int rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

struct ZoneRow {
  const char* name;
  double height;
  double acceleration, maxVelocity, zonePadding, damage, blockVelocity;
  int belt;
  const char* beltName;
  const char* music;
  const char* ground;
  const char* shader;
  const char* shaderLow;
  int colorText;
};

// Zone 0's ground is replaced by the look's below.
const ZoneRow kZones[kZoneCount] = {
    {"", 200, 0.05, 1.45, 1250, 0.15, 17, 1, "Black Belt", "mus_stage_1", "spr_blossom_ground",
     "shd_lava_1", "shd_lava_1_low", rgb(0, 255, 0)},
    {"Snowy Summit", 500, 0.1, 3.7, 1150, 0.5, 23, 7, "Ice Belt", "mus_stage_2",
     "spr_winter_ground", "shd_lava_1", "shd_lava_1_low", rgb(119, 195, 244)},
    {"Magma Mountain", 1100, 0.2, 7, 800, 0.75, 25, 6, "Magma Belt", "mus_stage_3",
     "spr_magma_ground", "shd_lava_2", "shd_lava_2_low", rgb(255, 119, 1)},
    {"Dusty Dunes", 2000, 0.25, 8, 300, 1, 30, 8, "Fire Belt", "mus_stage_4", "spr_desert_ground",
     "shd_lava_2", "shd_lava_2_low", rgb(233, 164, 79)},
    {"Crystal Cliffs", 3500, 0.25, 10, 150, 2.25, 40, 9, "Diamond Belt", "mus_stage_5",
     "spr_gem_ground", "shd_lava_3", "shd_lava_3_low", rgb(203, 55, 251)},
};

constexpr int kNight = rgb(42, 30, 78);
constexpr int kSpace = rgb(42, 43, 97);

// Writes from slot 0 and records how many slots are in use. The list is not checked against
// kMaxSkyStops; zones 3 and 4 already fill all nine.
void setSky(ZoneTableState& t, int z, std::initializer_list<int> colors) {
  int k = 0;
  for (int c : colors) t.stageColor[z][k++] = c;
  t.stageColors[z] = k;
}

}  // namespace

void scr_build_zone_table(ZoneTableState& t, double roomHeight, int stageStarting) {
  const bool blossom = stageStarting == 1;

  for (int z = 0; z < kZoneCount; ++z) {
    const ZoneRow& row = kZones[z];
    t.stageName[z] = row.name;
    t.stageHeight[z] = row.height;
    // Room y grows downwards, so a higher top has a smaller y: in a 290000 px room, 200 ft becomes
    // 290000 - 12000 = 278000.
    t.stageHeightConverted[z] = roomHeight - row.height * kPixelsPerFoot;
    t.stageStartVelocity[z] = 0.5;
    t.stageAcceleration[z] = row.acceleration;
    t.stageMaxVelocity[z] = row.maxVelocity;
    t.stageZonePadding[z] = row.zonePadding;
    t.stageDamage[z] = row.damage;
    t.stageDamageAcceleration[z] = 0;
    t.stageBlockVelocity[z] = row.blockVelocity;
    t.stageBlockNumber[z] = 1;
    t.stageBlocks[z].fill(BlockKind::Square);
    t.stageBelt[z] = row.belt;
    t.stageBeltName[z] = row.beltName;
    t.stageMusic[z] = row.music;
    t.stageGroundSprite[z] = row.ground;
    t.stageShaderIndex[z] = row.shader;
    t.stageShaderIndexLow[z] = row.shaderLow;
    t.stageColorText[z] = row.colorText;
    // Gives the slots beyond a zone's own stops a defined colour. It must run before setSky, which
    // overwrites the slots in use.
    t.stageColor[z].fill(kSpace);
    t.stageColorHeight[z].fill(0);
  }
  // Has to follow the loop, which writes the blossom ground from the row.
  if (!blossom) t.stageGroundSprite[0] = "spr_grassy_ground";

  if (blossom)
    setSky(t, 0, {rgb(190, 223, 255), rgb(143, 200, 255), kNight, kSpace});
  else
    setSky(t, 0, {rgb(135, 250, 238), rgb(88, 160, 184), kNight, kSpace});
  setSky(t, 1, {rgb(132, 202, 247), rgb(75, 173, 236), kNight, kSpace});
  setSky(t, 2, {rgb(253, 217, 4), rgb(239, 46, 2), rgb(140, 26, 0), kNight, kNight, kSpace, kSpace});
  setSky(t, 3, {rgb(228, 239, 186), rgb(115, 212, 202), rgb(115, 79, 202), kNight, kNight, kNight,
                kNight, kNight, kSpace});
  setSky(t, 4, {rgb(183, 134, 198), rgb(93, 80, 148), rgb(93, 0, 148), rgb(34, 0, 122), kNight,
                kNight, kNight, kNight, kSpace});

  // Stops climb from the zone's bottom. Zone 0 spreads its stops over stops - 1 gaps, the
  // others over as many gaps as stops; the top stop sits kLastStopLift higher still.
  for (int z = 0; z < kZoneCount; ++z) {
    const int n = t.stageColors[z];
    // Zone 0 starts at the room's bottom, the others at the top of the zone below.
    const double bottom = z == 0 ? roomHeight : t.stageHeightConverted[z - 1];
    const double spacing =
        t.stageHeight[z] * kPixelsPerFoot / (z == 0 ? n - 1 : n);
    // In a 290000 px room zone 0 has four stops 12000 / 3 = 4000 apart: 290000, 286000, 282000 and
    // 278000, the last then lifted to 270000. Zone 1 starts at 278000 with 30000 / 4 = 7500
    // between stops.
    for (int k = 0; k < n; ++k) t.stageColorHeight[z][k] = bottom - k * spacing;
    // For the last zone this result is replaced by 0 after the loop. Its stop before that lies
    // near y 6667 in a 290000 px room, so the heights still climb; a much lower room would break
    // that order.
    t.stageColorHeight[z][n - 1] -= kLastStopLift;
  }
  // Above the last zone's top the climb stays under its sky: its top stop is the room's top.
  t.stageColorHeight[kZoneCount - 1][t.stageColors[kZoneCount - 1] - 1] = 0;
}

// Levels index the arrays directly, so a row's level must not exceed kLevelUnlockMaxLevel, and a
// row holds at most kMaxLevelUnlocks captions.
void scr_build_level_unlocks(ZoneTableState& t) {
  static const char* const kJump = "spr_level_unlock_jump_power";
  static const char* const kBreaking = "spr_level_unlock_block_breaking";
  static const char* const kHealth = "spr_level_unlock_health";
  static const char* const kBreakPower = "spr_level_unlock_break_power";
  static const char* const kRegen = "spr_level_unlock_regeneration";
  static const char* const kSpareLife = "spr_level_unlock_spare_life";
  static const char* const kRainbow = "spr_level_unlock_rainbow_rolls";

  struct Row {
    int level;
    const char* captions[kMaxLevelUnlocks];  // unused slots null
  };
  const Row rows[] = {
      {2, {kJump, kBreaking}}, {3, {kHealth, kBreakPower}}, {4, {kRegen, kJump}},
      {5, {kSpareLife}},       {6, {kJump}},                {7, {kHealth}},
      {8, {kJump, kBreakPower}}, {9, {kHealth}},            {10, {kRainbow}},
      {11, {kBreakPower}},     {12, {kJump}},               {13, {kHealth}},
      {14, {kRegen}},
  };

  // Everything is emptied first, so levels without a row, such as 1, report no captions.
  t.levelUnlocksCount.fill(0);
  for (auto& slots : t.levelUnlocks) slots.fill("");
  for (const Row& row : rows) {
    int k = 0;
    for (const char* caption : row.captions)
      if (caption) t.levelUnlocks[row.level][k++] = caption;
    // Counts only the captions present: level 5 has one, so its count is 1 and its second slot
    // stays "".
    t.levelUnlocksCount[row.level] = k;
  }
}

// Needs the table built first, because the key it looks for is made from the last zone's belt id,
// 9.
int scr_zone_game_beat(const ZoneTableState& t) {
  DsMap map(ds::kGameFile);
  return map.has(ds::beltKey(zoneAt(t.stageBelt, kZoneCount - 1))) ? 1 : 0;
}

int skyStopColor(const ZoneTableState& t, int zone, int stop) {
  const int z = zoneIndex(zone);
  const int n = t.stageColors[z];
  // Before the table is built n is 0 and the clamp below would have an upper bound of -1, under
  // its lower one.
  if (n <= 0) return 0;
  // A stop past the end gives the top one: zone 1 has four stops, so stop 7 reads slot 3.
  return t.stageColor[z][std::clamp(stop, 0, std::min(n, kMaxSkyStops) - 1)];
}

double skyStopHeight(const ZoneTableState& t, int zone, int stop) {
  const int z = zoneIndex(zone);
  const int n = t.stageColors[z];
  if (n <= 0) return 0;
  return t.stageColorHeight[z][std::clamp(stop, 0, std::min(n, kMaxSkyStops) - 1)];
}

BlockKind zoneBlockKind(const ZoneTableState& t, int zone, int k) {
  const int z = zoneIndex(zone);
  // The count is held to at least 1, so the clamp below keeps a valid range even for an unfilled
  // table.
  const int n = std::clamp(t.stageBlockNumber[z], 1, kMaxBlockKinds);
  return t.stageBlocks[z][std::clamp(k, 0, n - 1)];
}

int levelUnlockCount(const ZoneTableState& t, int level) {
  if (level < 0 || level > kLevelUnlockMaxLevel) return 0;
  return t.levelUnlocksCount[level];
}

std::string levelUnlockAt(const ZoneTableState& t, int level, int k) {
  // levelUnlockCount gives 0 for a level out of range, so such a level returns here before it can
  // index the array.
  if (k < 0 || k >= levelUnlockCount(t, level) || k >= kMaxLevelUnlocks) return "";
  return t.levelUnlocks[level][k];
}
