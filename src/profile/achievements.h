#pragma once
// The six achievements: what each counts, the counts at which its three stages pass, the prize
// of each stage, and the reports to the platform's game service, held back in the profile while
// the service is not available.
#include <array>
#include <string>

#include "profile/save_map.h"

#include "platform/files/files.h"

// Prize codes (scr_achievement_return_prize).
enum AchievementPrize {
  kPrizeNone = -1,
  kPrizeOneShuriken = 0,
  kPrizeTwoShurikens = 1,
  kPrizeBelt11 = 3,
  kPrizeBelt18 = 4,
  kPrizeBelt15 = 5,
  kPrizeBelt14 = 6,
  kPrizeBelt19 = 7,
  kPrizeBelt12 = 8,
  kPrizeBoost = 9,
};

struct AchievementDef {
  const char* id;
  const char* code;  // the platform code: "bb" .. "sn"
  std::array<double, 3> stageMax;
  std::array<int, 3> prize;
  // Stage-text pictures of stages 1..3 and of the finished achievement.
  std::array<const char*, 4> stageText;
};

// The table, in the menu's order.
const std::array<AchievementDef, 6>& achievement_table();
// The row of an id, or null.
const AchievementDef* achievement_def(const std::string& id);

// Picture names (the prize pictures that are not belts, and the finished popup's picture).
inline constexpr const char* kSprPrizeOneShuriken = "spr_achievement_prize_shuriken";
inline constexpr const char* kSprPrizeTwoShurikens = "spr_achievement_prize_shurikens";
inline constexpr const char* kSprPrizeBoost = "spr_achievement_prize_boost";
inline constexpr const char* kSprAchievementCompleted = "spr_achievement_completed";

// Counts n towards the achievement: passes every stage the new count reaches, opening the
// popup, handing out the prize and reporting (or holding) each; never lowers a count.
void scr_achievement_increment(const std::string& id, double amount);
// Puts "Progress" (the stored count, default 0) and "Stage" (default 1) into out.
void scr_achievement_progress(plat::files::ValueMap& out, const std::string& id);
// The count that passes the stage, -1 for a stage outside 1..3 or an unknown id.
double scr_achievement_return_stage_max(const std::string& id, int stage);
// The prize code of the stage (-1: none); grant 1 also hands it out.
int scr_achievement_return_prize(const std::string& id, int stage, int grant);
// The prize's picture, -1 for code -1 and any code outside the table.
int scr_achievement_return_prize_sprite(int code);
// The stage's wording picture (stage 4: the finished one), -1 outside 1..4.
int scr_achievement_return_stage_text(const std::string& id, int stage);
// The stage-text picture's asset name ("" outside 1..4 or for an unknown id).
std::string achievement_stage_text_name(const std::string& id, int stage);
// The platform's identifier for the stage: on iOS "ach_" + code + stage, elsewhere the
// settings' Android table; "" when there is none.
std::string scr_achievement_return_id(const std::string& id, int stage);
// 1 when the platform's achievements are available (the held posts have then been made, in one
// go, and their slots emptied), else 0.
int scr_achievement_post_held_achievements();
// The most identifiers a held queue keeps: far above the eighteen stages it can name on each
// system. A profile from outside (a cloud copy) is cut down to its first this many different
// identifiers, in slot order, renumbered from slot 0; the same identifier twice says nothing
// more than once.
inline constexpr int kHeldPostsKept = 64;
void scr_achievement_bound_held(plat::files::ValueMap& profile);

// A shuriken prize is owed in the profile (saved with the stage that won it) from the moment
// it is won until its pickup reaches the character, so that a quit, a kill or a room end
// meanwhile never loses it:
// - the pickup arrived (and paid as any pickup does): it is no longer owed;
void scr_achievement_prize_shuriken_arrived();
// - the room ended while it flew: paid now, without a pickup to show it;
void scr_achievement_prize_shuriken_unarrived();
// - at a controller's creation no pickup flies, so whatever is still owed (the game was stopped
//   while one flew) is paid into the map, which the caller saves.
void scr_achievement_pay_owed(DsMap& map);

// Opens the achievement popup with a stage-text picture and a prize picture (-1: finished).
void scr_achievement_popup_init(int text, int prize);
