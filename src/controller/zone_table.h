#pragma once
// The zone table (parallel columns indexed by zone 0..4) and the level-unlock table. obj_ctrl
// inherits ZoneTableState, so every column keeps its name; the controller's own fields
// stageNumberOn, stageNumberOnDisplay, stageNumberMax and gameBeat stay on obj_ctrl.
//
// Readers index with stageNumberOn and with stageNumberOn +/- 1, so go through zoneAt(): an
// index outside 0..4 is clamped to the nearest zone instead of reading past the arrays.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

inline constexpr int kZoneCount = 5;
inline constexpr int kMaxSkyStops = 9;
inline constexpr int kMaxBlockKinds = 1;
inline constexpr int kLevelUnlockMaxLevel = 14;
inline constexpr int kMaxLevelUnlocks = 2;

// The kinds the block spawner picks from; it creates the matching object kind.
enum class BlockKind { Square };  // obj_square

template <class T>
using ZoneColumn = std::array<T, kZoneCount>;

struct ZoneTableState {
  ZoneColumn<std::string> stageName{};          // transition-screen title of the zone
  ZoneColumn<double> stageHeight{};             // top of the zone, ft
  ZoneColumn<double> stageHeightConverted{};    // top of the zone, room y
  ZoneColumn<double> stageStartVelocity{};      // lava start speed, px per frame
  ZoneColumn<double> stageAcceleration{};       // lava speed gained per rising frame
  ZoneColumn<double> stageMaxVelocity{};        // lava speed cap, px per frame
  ZoneColumn<double> stageZonePadding{};        // lava catch-up distance below the view, px
  ZoneColumn<double> stageDamage{};             // lava damage factor
  ZoneColumn<double> stageDamageAcceleration{}; // added to stageDamage per rising frame
  ZoneColumn<double> stageBlockVelocity{};      // fall speed of the zone's blocks
  ZoneColumn<int> stageBlockNumber{};           // how many entries of stageBlocks are in use
  ZoneColumn<std::array<BlockKind, kMaxBlockKinds>> stageBlocks{};
  ZoneColumn<int> stageBelt{};                  // belt id won at the zone's top
  ZoneColumn<std::string> stageBeltName{};      // shown by the belt-up ceremony
  ZoneColumn<std::string> stageMusic{};         // looping music asset
  ZoneColumn<std::string> stageGroundSprite{};  // ground slab picture asset
  ZoneColumn<std::string> stageShaderIndex{};     // lava shader, normal quality
  ZoneColumn<std::string> stageShaderIndexLow{};  // lava shader, low-quality mode
  ZoneColumn<int> stageColorText{};             // zone title colour, red in the low byte
  ZoneColumn<int> stageColors{};                // sky colour stops in use
  ZoneColumn<std::array<int, kMaxSkyStops>> stageColor{};           // stop colour
  ZoneColumn<std::array<double, kMaxSkyStops>> stageColorHeight{};  // stop room y, climbing

  // Level L (2..14): how many captions the post-game banner shows, and their pictures.
  std::array<int, kLevelUnlockMaxLevel + 1> levelUnlocksCount{};
  std::array<std::array<std::string, kMaxLevelUnlocks>, kLevelUnlockMaxLevel + 1> levelUnlocks{};
};

// The zone index a reader may use: i clamped to 0..4.
constexpr int zoneIndex(int i) { return std::clamp(i, 0, kZoneCount - 1); }

template <class T>
T& zoneAt(ZoneColumn<T>& column, int i) {
  return column[static_cast<std::size_t>(zoneIndex(i))];
}
template <class T>
const T& zoneAt(const ZoneColumn<T>& column, int i) {
  return column[static_cast<std::size_t>(zoneIndex(i))];
}

// A sky stop of a zone; the zone is clamped as above and the stop to the zone's stops in use.
int skyStopColor(const ZoneTableState& t, int zone, int stop);
double skyStopHeight(const ZoneTableState& t, int zone, int stop);
// A kind of the zone's blocks; k clamped to the kinds in use.
BlockKind zoneBlockKind(const ZoneTableState& t, int zone, int k);

// Captions of level L; 0 and "" for a level or slot that has none (level 1, above 14).
int levelUnlockCount(const ZoneTableState& t, int level);
std::string levelUnlockAt(const ZoneTableState& t, int level, int k);

// Fills every column for a room of the given height; stageStarting picks zone 0's look
// (1 blossom, 0 grassy). The create handler then sets stageNumberMax 4, stageNumberOn 0,
// stageNumberOnDisplay 0 and gameBeat (scr_zone_game_beat).
void scr_build_zone_table(ZoneTableState& t, double roomHeight, int stageStarting);
// Fills the level-unlock table.
void scr_build_level_unlocks(ZoneTableState& t);
// 1 when the profile owns the last zone's belt (every zone beaten), else 0. Loads the profile.
int scr_zone_game_beat(const ZoneTableState& t);
