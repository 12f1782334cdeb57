#include "profile/achievements.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "controller/obj_ctrl.h"
#include "controller/screens.h"
#include "platform/assets/registry.h"
#include "platform/core/runtime.h"
#include "platform/device/device.h"
#include "platform/gfx/renderer.h"
#include "platform/platform.h"
#include "platform/services/game_service.h"
#include "platform/settings/settings.h"
#include "profile/outfits.h"
#include "profile/progression.h"
#include "profile/save_map.h"
#include "world/character.h"
#include "world/diamond_shuriken.h"

namespace {

// Each row holds the id used in profile keys and picture names, the short code used in service
// identifiers, and the counts and prizes of stages 1 to 3, stored at indexes 0 to 2.
const std::array<AchievementDef, 6> kTable = {{
    {"blockbreaker", "bb", {25, 125, 500}, {kPrizeOneShuriken, kPrizeTwoShurikens, kPrizeBelt11}},
    {"climbking", "ck", {3000, 12500, 100000}, {kPrizeOneShuriken, kPrizeTwoShurikens, kPrizeBelt18}},
    {"zoneclimber", "zc", {15, 40, 150}, {kPrizeOneShuriken, kPrizeTwoShurikens, kPrizeBelt15}},
    {"shurikencollector", "sc", {40, 180, 400}, {kPrizeOneShuriken, kPrizeBoost, kPrizeBelt19}},
    {"zonemaster", "zm", {1, 2, 3}, {kPrizeOneShuriken, kPrizeTwoShurikens, kPrizeBelt12}},
    {"shareninja", "sn", {2, 5, 10}, {kPrizeOneShuriken, kPrizeTwoShurikens, kPrizeBelt14}},
}};

// Belt prizes: code -> belt id.
int prizeBelt(int code) {
  // The codes do not follow the belt numbers, so the pairs are spelled out. -1 tells callers that
  // the code is not a belt.
  switch (code) {
    case kPrizeBelt11: return 11;
    case kPrizeBelt18: return 18;
    case kPrizeBelt15: return 15;
    case kPrizeBelt14: return 14;
    case kPrizeBelt19: return 19;
    case kPrizeBelt12: return 12;
    default: return -1;
  }
}

// Null when no runtime is active or it holds no controller; callers must cope with both.
obj_ctrl* controller() {
  if (!plat::Runtime::hasCurrent()) return nullptr;
  return plat::rt().first<obj_ctrl>();
}

int spriteIndex(const std::string& name) {
  if (plat::assets::Registry* a = plat::sys().assets) return a->sprite(name);
  return -1;
}

// A stored stage as a stage number: 1..4, or 0 for a value that is none of them.
int stageOf(double stored) {
  // NaN fails the comparisons and so also ends as 0. Neither 0 nor 4 has a stage count, so an
  // increment passes nothing in those states.
  if (stored >= 1 && stored <= 4 && stored == std::floor(stored)) return static_cast<int>(stored);
  return 0;
}

int storedStage(const DsMap& map, const std::string& id) {
  return stageOf(map.check(ds::achievementStageKey(id), ds::kAchievementStageDefault));
}

// ---- the hold-back queue ----

constexpr const char* kPostPrefix = "AchievementPost_";
// Far above any queue a player can fill; a stored number beyond it is damage.
constexpr double kMaxSlot = 1 << 20;

// The slot numbers whose keys exist, in slot order. Only the keys this queue writes count
// ("AchievementPost_" and a plain decimal number).
std::vector<int> heldSlots(const plat::files::ValueMap& map) {
  std::vector<int> out;
  const std::string prefix = kPostPrefix;
  // The map is ordered by key, so keys with the prefix lie together and the first one without it
  // ends the scan.
  for (auto it = map.lower_bound(prefix); it != map.end(); ++it) {
    const std::string& key = it->first;
    if (key.compare(0, prefix.size(), prefix) != 0) break;
    const std::string digits = key.substr(prefix.size());
    // Seven digits hold every slot below kMaxSlot and fit an int, so std::stoi below cannot throw.
    if (digits.empty() || digits.size() > 7) continue;
    if (!std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
      continue;
    // "01" would be read as slot 1, whose real key is another one, so such a key is passed over.
    if (digits.size() > 1 && digits[0] == '0') continue;
    out.push_back(std::stoi(digits));
  }
  // Key order is text order, which puts "10" before "2".
  std::sort(out.begin(), out.end());
  return out;
}

// Stores a report in the next free slot. The stored number is a hint for where to start; the keys
// themselves decide what is free. If it says 3 while slots 3 and 4 are taken, the report goes to 5
// and the number becomes 6.
void holdPost(DsMap& held, const std::string& ident) {
  const double number = held.check(ds::kAchievementPostNumber, -1);
  int slot;
  // The -1 default, NaN, fractions and numbers out of range all fail here and lead to the scan.
  if (number >= 0 && number < kMaxSlot && number == std::floor(number)) {
    slot = static_cast<int>(number);
  } else {
    // Absent or damaged: after the last slot in use, so nothing held is overwritten.
    const std::vector<int> slots = heldSlots(held.map());
    slot = slots.empty() ? 0 : slots.back() + 1;
  }
  while (held.map().count(ds::achievementPostKey(slot))) ++slot;
  held.set(ds::achievementPostKey(slot), ident);
  held.set(ds::kAchievementPostNumber, slot + 1);
}

plat::services::GameService* availableService() {
  plat::services::GameService* gs = plat::sys().gameService;
  return gs && gs->achievementsAvailable() ? gs : nullptr;
}

void postOrHold(DsMap& held, const std::string& ident) {
  if (ident.empty()) return;  // no identifier on this system: nothing to report
  if (plat::services::GameService* gs = availableService()) gs->postAchievement(ident, 100);
  else holdPost(held, ident);
}

// ---- prizes ----

// More than every shuriken prize of every stage together; a larger stored number is damage.
constexpr int kMaxOwed = 64;

int owedOf(const DsMap& map) {
  const double v = map.check(ds::kPrizeShurikensOwed, ds::kPrizeShurikensOwedDefault);
  return v >= 1 ? static_cast<int>(std::min(std::floor(v), static_cast<double>(kMaxOwed))) : 0;
}

// One owed shuriken is settled; false when none was owed.
bool settleOne(DsMap& map) {
  const int owed = owedOf(map);
  if (owed <= 0) return false;
  if (owed == 1) map.erase(ds::kPrizeShurikensOwed);
  else map.set(ds::kPrizeShurikensOwed, owed - 1);
  return true;
}

// Writes the held map, lets `work` change the file, then takes the file back, so the final
// save cannot undo what `work` wrote.
template <class F>
void throughFile(DsMap& held, F&& work) {
  // Saving first matters twice: `work` sees the changes made so far, and the reload below does not
  // lose them.
  held.save();
  work();
  held = DsMap(held.path());
}

void payShurikens(DsMap& held, int count) {
  obj_ctrl* c = controller();
  if (plat::Runtime::hasCurrent() && scr_player_character()) {
    // They fly in from the top centre of the view and pay as they reach the character.
    double vx = 540, vy = 0;
    if (plat::gfx::Renderer* g = plat::sys().gfx) {
      vx = g->view().x + g->view().w / 2;
      vy = g->view().y;
    } else if (c) {
      vx = c->viewX + c->viewW / 2;
      vy = c->viewY;
    }
    for (int i = 0; i < count; ++i) scr_make_prize_shuriken(vx, vy - 25);
    // Owed until they arrive, saved with the stage that won them.
    held.set(ds::kPrizeShurikensOwed, owedOf(held) + count);
    return;
  }
  // Nobody to fly to (the run has ended): the balance gets them at once.
  const double stored = held.increment(ds::kDiamond, count, count);
  if (c) {
    c->diamondDisplay = stored;
    c->diamondKnown = true;
  }
}

// May save `held` and replace it with a fresh read, so callers must keep using the same map and
// hold no references into its contents. A code that matches no branch does nothing.
void grantPrize(DsMap& held, int code) {
  if (code == kPrizeOneShuriken || code == kPrizeTwoShurikens) {
    payShurikens(held, code == kPrizeOneShuriken ? 1 : 2);
  } else if (code == kPrizeBoost) {
    throughFile(held, [] { scr_double_shurikens_init(0, 60); });
  } else if (const int belt = prizeBelt(code); belt >= 0) {
    // The belt goes into the map before throughFile saves it, so it is already in the file when
    // the store is set up again.
    held.set(ds::beltKey(belt), 1);
    held.set(ds::kNewStoreDisplay, 1);
    obj_ctrl* c = controller();
    if (c) {
      throughFile(held, [c] { scr_store_init(*c); });
      c->newDisplayStore = 1;
    } else {
      held.save();
    }
  }
}

}  // namespace

const std::array<AchievementDef, 6>& achievement_table() { return kTable; }

const AchievementDef* achievement_def(const std::string& id) {
  for (const AchievementDef& d : kTable)
    if (id == d.id) return &d;
  return nullptr;
}

// The -1 doubles as the stop sign for the loop in scr_achievement_increment.
double scr_achievement_return_stage_max(const std::string& id, int stage) {
  const AchievementDef* d = achievement_def(id);
  if (!d || stage < 1 || stage > 3) return -1;
  return d->stageMax[static_cast<std::size_t>(stage - 1)];
}

namespace {
int prizeCode(const std::string& id, int stage) {
  const AchievementDef* d = achievement_def(id);
  if (!d || stage < 1 || stage > 3) return kPrizeNone;
  return d->prize[static_cast<std::size_t>(stage - 1)];
}
}  // namespace

int scr_achievement_return_prize(const std::string& id, int stage, int grant) {
  const int code = prizeCode(id, stage);
  // Any grant other than 1 makes this a plain lookup, which is how the menu uses it. Granting does
  // not touch the stored stage, so repeated calls hand out the prize again.
  if (grant == 1 && code != kPrizeNone) {
    DsMap map;
    grantPrize(map, code);
    map.saveIfChanged();
  }
  return code;
}

int scr_achievement_return_prize_sprite(int code) {
  switch (code) {
    case kPrizeOneShuriken: return spriteIndex(kSprPrizeOneShuriken);
    case kPrizeTwoShurikens: return spriteIndex(kSprPrizeTwoShurikens);
    case kPrizeBoost: return spriteIndex(kSprPrizeBoost);
    default: break;
  }
  const int belt = prizeBelt(code);
  return belt >= 0 ? scr_return_belt(belt) : -1;
}

std::string achievement_stage_text_name(const std::string& id, int stage) {
  if (!achievement_def(id) || stage < 1 || stage > 4) return {};
  // "blockbreaker" gives "spr_achievement_blockbreaker_2" for stage 2 and
  // "spr_achievement_blockbreaker_done" for stage 4.
  return "spr_achievement_" + id + "_" + (stage == 4 ? std::string("done") : std::to_string(stage));
}

int scr_achievement_return_stage_text(const std::string& id, int stage) {
  const std::string name = achievement_stage_text_name(id, stage);
  return name.empty() ? -1 : spriteIndex(name);
}

std::string scr_achievement_return_id(const std::string& id, int stage) {
  const AchievementDef* d = achievement_def(id);
  if (!d || stage < 1 || stage > 3) return {};
  const plat::device::Device* dev = plat::sys().device;
  // Stage 1 of "blockbreaker" is "ach_bb1" here. Without a device the settings table is used.
  if (dev && dev->osType() == plat::device::OsType::iOS)
    return std::string("ach_") + d->code + std::to_string(stage);
  if (const plat::Settings* s = plat::sys().settings) return s->achievementId("android", d->code, stage);
  return {};
}

void scr_achievement_progress(plat::files::ValueMap& out, const std::string& id) {
  DsMap map;
  // Both values are passed on as stored, so a damaged stage reaches the caller, who has to check
  // it.
  out["Progress"] = map.check(ds::achievementProgressKey(id), ds::kAchievementProgressDefault);
  out["Stage"] = map.check(ds::achievementStageKey(id), ds::kAchievementStageDefault);
}

void scr_achievement_increment(const std::string& id, double amount) {
  const AchievementDef* d = achievement_def(id);
  // An infinite or NaN amount would spoil the stored count for good, so it is dropped before the
  // profile is opened.
  if (!d || !std::isfinite(amount)) return;
  amount = std::max(amount, 0.0);  // a count only grows

  DsMap held;
  const std::string progressKey = ds::achievementProgressKey(id);
  // An amount of 0 still goes on to the stage test, so a stage whose count was already reached can
  // pass.
  double v = held.increment(progressKey, amount, amount);
  int s = storedStage(held, id);
  double m = scr_achievement_return_stage_max(id, s);
  while (m != -1 && v >= m) {
    const int code = prizeCode(id, s);
    // Opening the popup restarts it, so when one call passes several stages the last one is shown.
    scr_achievement_popup_init(scr_achievement_return_stage_text(id, s),
                               scr_achievement_return_prize_sprite(code));
    // `held` may be a fresh read of the file after this, so the stage is written into it
    // afterwards.
    grantPrize(held, code);
    postOrHold(held, scr_achievement_return_id(id, s));
    held.set(ds::achievementStageKey(id), s + 1);
    v -= m;
    ++s;
    m = scr_achievement_return_stage_max(id, s);
  }
  // Needed even when no stage passed, because the new count is so far only in the map.
  held.save();
}

namespace {

// The held identifiers in slot order, each once, at most kHeldPostsKept; every slot key is
// taken out of the map.
std::vector<std::string> takeHeld(plat::files::ValueMap& map) {
  std::vector<std::string> out;
  for (int i : heldSlots(map)) {
    const std::string key = ds::achievementPostKey(i);
    const std::string ident = scr_ds_check_string(map, key, ds::kAchievementPostDefault);
    if (!ident.empty() && out.size() < static_cast<std::size_t>(kHeldPostsKept) &&
        std::find(out.begin(), out.end(), ident) == out.end())
      out.push_back(ident);
    map.erase(key);
  }
  return out;
}

}  // namespace

int scr_achievement_post_held_achievements() {
  plat::services::GameService* gs = availableService();
  if (!gs) return 0;
  DsMap map;
  if (map.map().count(ds::kAchievementPostNumber) || !heldSlots(map.map()).empty()) {
    // One post of the whole queue: the service keeps its file in one write.
    gs->postAchievements(takeHeld(map.edit()), 100);
    map.set(ds::kAchievementPostNumber, 0);
    map.save();
  }
  return 1;
}

void scr_achievement_bound_held(plat::files::ValueMap& profile) {
  const bool numbered = profile.count(ds::kAchievementPostNumber) > 0;
  const std::vector<std::string> kept = takeHeld(profile);
  for (std::size_t i = 0; i < kept.size(); ++i) profile[ds::achievementPostKey(static_cast<int>(i))] = kept[i];
  if (numbered || !kept.empty()) profile[ds::kAchievementPostNumber] = static_cast<double>(kept.size());
}

void scr_achievement_prize_shuriken_arrived() {
  DsMap map;
  if (settleOne(map)) map.save();
}

void scr_achievement_prize_shuriken_unarrived() {
  DsMap map;
  // Only what this profile owes: one loaded from the cloud meanwhile owes nothing of it.
  if (!settleOne(map)) return;
  map.increment(ds::kDiamond, 1, 1);
  map.save();
}

void scr_achievement_pay_owed(DsMap& map) {
  const int owed = owedOf(map);
  if (!map.map().count(ds::kPrizeShurikensOwed)) return;
  map.erase(ds::kPrizeShurikensOwed);
  if (owed > 0) map.increment(ds::kDiamond, owed, owed);
}
