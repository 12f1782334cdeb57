#pragma once
// The player's profile: one flat map of numbers and strings kept whole in "GameFiles.json"
// through the platform's protected save. Every access loads the whole map and a handler that
// changes keys saves the whole map again before it returns; the files layer serves those loads
// from its verified copy in memory and writes the file at most once a frame.
//
// A handler that touches several keys does it in one go:
//
//   DsMap map;                                   // scr_ds_init, then load
//   double runs = map.increment(ds::kGameRuns, 1, 1);
//   map.saveIfChanged();                         // nothing reaches the file without this
//                                                // the map is freed at scope end
//
// Single reads and writes use scr_ds_check_file and scr_ds_replace_file.
//
// A value of the wrong type (a string where a number belongs, a number that is not finite)
// reads as absent, so it takes the key's default like a key that was never set.
#include <array>
#include <string>

#include "platform/files/files.h"

namespace ds {

// The one file every profile access goes to.
inline constexpr const char* kGameFile = "GameFiles.json";

// ---- The key table. Each key with the default its readers use when it is absent. ----
// Keys marked "presence" carry their meaning by existing at all (test with scr_ds_has).

// Progress and balance.
inline constexpr const char* kLevel = "Level";  // 1..14
inline constexpr double kLevelDefault = 1;
inline constexpr int kLevelMax = 14;
// The most any count, balance or height in feet is taken to be as an integer.
inline constexpr int kCountMax = 2'000'000'000;
inline constexpr const char* kXp = "Xp";  // XP inside the current level
inline constexpr double kXpDefault = 0;
inline constexpr const char* kDiamond = "Diamond";  // shuriken balance
inline constexpr double kDiamondDefault = 0;
inline constexpr const char* kScore = "Score";  // presence: best height in whole feet;
inline constexpr double kScoreDefault = 0;      // absent = no best height (the leaderboard gets 0)
inline constexpr const char* kTime = "Time";  // play seconds driving the shuriken schedule
inline constexpr double kTimeDefault = 0;

// Flags and counters.
inline constexpr const char* kTutorialComplete = "TutorialComplete";  // presence, value 1
inline constexpr const char* kStartingStage = "StartingStage";  // zone 0 look: 1 blossom, 0 grassy
inline constexpr double kStartingStageDefault = 1;
inline constexpr const char* kGameRuns = "gameRuns";  // controller creations
inline constexpr double kGameRunsDefault = 0;
inline constexpr const char* kGameLaunches = "gameLaunches";  // game starts
inline constexpr double kGameLaunchesDefault = 0;
inline constexpr const char* kGameVerified = "gameVerified";  // presence, value 1: file trusted
inline constexpr const char* kLoggedIn = "LoggedIn";  // 1: sign in at the next launch unasked
inline constexpr double kLoggedInDefault = 0;
inline constexpr const char* kHasRated = "hasRated";
inline constexpr double kHasRatedDefault = 0;
inline constexpr const char* kNewStoreDisplay = "newStoreDisplay";  // store button badge
inline constexpr double kNewStoreDisplayDefault = 0;
inline constexpr const char* kDoubleShurikens = "doubleShurikens";  // 1 while the boost runs
inline constexpr double kDoubleShurikensDefault = 0;
inline constexpr const char* kDoubleShurikensStart = "doubleShurikensStart";  // date-time or -1
inline constexpr double kDoubleShurikensStartDefault = -1;
inline constexpr const char* kDoubleShurikensEnd = "doubleShurikensEnd";  // date-time or -1
inline constexpr double kDoubleShurikensEndDefault = -1;
// Reminder due times (date-times), written as each is scheduled; no reader, -1 = none.
inline constexpr const char* kSixHoursEnd = "sixHoursEnd";
inline constexpr const char* kOneDayEnd = "oneDayEnd";
inline constexpr const char* kThreeDaysEnd = "threeDaysEnd";
inline constexpr double kReminderEndDefault = -1;

// Outfits. Ownership keys are presence keys with value 1; the no-mask choice (-1) has no key.
std::string clothesKey(int n);  // "clothes_<n>", n 0..16
std::string maskKey(int n);     // "mask_<n>", n 0..7
std::string beltKey(int n);     // "belt_<n>", n 0..20
inline constexpr const char* kClothesWearing = "clothesWearing";  // -1: the standard clothing
inline constexpr const char* kMaskWearing = "maskWearing";        // -1: no mask
inline constexpr const char* kBeltWearing = "beltWearing";        // -1: the basic red belt
inline constexpr double kWearingDefault = -1;

// Achievements.
inline constexpr std::array<const char*, 6> kAchievementIds = {
    "blockbreaker", "climbking", "zoneclimber", "shurikencollector", "zonemaster", "shareninja"};
std::string achievementProgressKey(const std::string& id);  // "achievement_<id>_progress"
inline constexpr double kAchievementProgressDefault = 0;    // never reduced
std::string achievementStageKey(const std::string& id);     // "achievement_<id>_stage", 1..4
inline constexpr double kAchievementStageDefault = 1;
// Slots of the hold-back queue in use; absent = no post held.
inline constexpr const char* kAchievementPostNumber = "AchievementPostNumber";
inline constexpr double kAchievementPostNumberDefault = 0;
// The one string-valued key family: a platform achievement id waiting to be posted.
std::string achievementPostKey(int i);  // "AchievementPost_<i>", i from 0
inline constexpr const char* kAchievementPostDefault = "";

// Shuriken prizes won whose pickups have not reached the character yet (the profile pays them
// at the next controller creation when the game stopped meanwhile); absent = none.
inline constexpr const char* kPrizeShurikensOwed = "prizeShurikensOwed";
inline constexpr double kPrizeShurikensOwedDefault = 0;

// Shown when the profile file exists but does not load.
inline constexpr const char* kCorruptionMessage =
    "File corruption detected, please load from cloud backup!";

}  // namespace ds

// ---- The five access operations ----
// (and the one way a profile number becomes an integer: scr_ds_check_int)

// Makes sure a loadable file exists at path. A missing file becomes an empty map. A damaged file
// is reported through the message box (without waiting) and replaced, in one rename, by a map
// that already holds "gameVerified" 1: an empty one would make the next game start drop the
// fresh profile again, with everything earned since. A file that cannot be read is not damaged:
// the files layer tells the player once and keeps it untouched; maps then read as empty and
// nothing is saved.
void scr_ds_init(const std::string& path);

// The number under key, or def when the key is absent or does not hold a finite number.
double scr_ds_check(const plat::files::ValueMap& map, const std::string& key, double def);
// The string under key, or def when the key is absent or holds a number.
std::string scr_ds_check_string(const plat::files::ValueMap& map, const std::string& key,
                                const std::string& def);
// What a value outside the key's range stands for: the nearer end of it, or nothing (the key's
// default), as for a worn item that does not exist.
enum class DsOutOfRange { Clamp, Absent };
// The number under key as an integer of [lo, hi] (a fraction cut toward zero), or def when the
// key is absent or does not hold a finite number. A copy from another build or from a hostile
// service may hold any double (1e308), which no integer conversion may be given.
int scr_ds_check_int(const plat::files::ValueMap& map, const std::string& key, int def, int lo,
                     int hi, DsOutOfRange outside = DsOutOfRange::Clamp);
// The same conversion for a number read from the profile earlier.
int scr_ds_int(double v, int def, int lo, int hi, DsOutOfRange outside = DsOutOfRange::Clamp);
// A worn item's id: -1 (the default picture) unless it is one of the `count` items.
int scr_ds_worn(const plat::files::ValueMap& map, const std::string& key, int count);

// Whether key holds a finite number (the ownership and flag keys).
bool scr_ds_has(const plat::files::ValueMap& map, const std::string& key);

// Present key: stores value + delta. Absent key (or a wrong-typed value): stores def, not
// def + delta. Returns what is now stored. Does not save. A sum that is not finite is not
// stored (it could not be saved), and the old value is returned.
double scr_ds_increment(plat::files::ValueMap& map, const std::string& key, double delta,
                        double def);

// scr_ds_init, load, read, free.
double scr_ds_check_file(const std::string& path, const std::string& key, double def);
// scr_ds_init, load, set (adding the key when absent), save, free. A number that is not
// finite is refused.
void scr_ds_replace_file(const std::string& path, const std::string& key, double value);
void scr_ds_replace_file(const std::string& path, const std::string& key,
                         const std::string& value);

// A profile map owned by one handler: loaded on construction (after scr_ds_init), written only
// by save(), freed with the object.
class DsMap {
 public:
  explicit DsMap(std::string path = ds::kGameFile);

  // False when the file could not be loaded even after scr_ds_init (no files, a file or key
  // that cannot be read). Such a map reads as empty and save() refuses to write it over the file.
  bool loaded() const { return loaded_; }
  bool changed() const { return changed_; }
  const std::string& path() const { return path_; }

  const plat::files::ValueMap& map() const { return map_; }
  // Direct access for callers that change the map themselves; counts as a change.
  plat::files::ValueMap& edit() {
    changed_ = true;
    return map_;
  }

  double check(const std::string& key, double def) const { return scr_ds_check(map_, key, def); }
  std::string checkString(const std::string& key, const std::string& def) const {
    return scr_ds_check_string(map_, key, def);
  }
  int checkInt(const std::string& key, int def, int lo, int hi,
               DsOutOfRange outside = DsOutOfRange::Clamp) const {
    return scr_ds_check_int(map_, key, def, lo, hi, outside);
  }
  int worn(const std::string& key, int count) const { return scr_ds_worn(map_, key, count); }
  bool has(const std::string& key) const { return scr_ds_has(map_, key); }

  double increment(const std::string& key, double delta, double def);
  void set(const std::string& key, double value);  // non-finite values are refused
  void set(const std::string& key, const std::string& value);
  void erase(const std::string& key);

  // Writes the whole map (the platform's save goes through a temporary file and a rename).
  bool save();
  bool saveIfChanged() { return changed_ ? save() : true; }

 private:
  std::string path_;
  plat::files::ValueMap map_;
  bool loaded_ = false;
  bool changed_ = false;
};
