#include "services/cloud_save.h"

#include "common/global.h"
#include "controller/loading_screen.h"
#include "controller/obj_ctrl.h"
#include "platform/core/runtime.h"
#include "platform/platform.h"
#include "platform/services/game_service.h"
#include "profile/achievements.h"
#include "profile/save_map.h"
#include "services/backend_ctrl.h"

namespace {

constexpr int kCloudAlarm = 7;
constexpr const char* kRecordType = "key";
constexpr const char* kGameData = "GameData";

bool signedInOrDebug() {
  plat::services::GameService* gs = plat::sys().gameService;
  return plat::rt().debugMode || (gs && gs->signedIn());
}

void button(obj_ctrl& c, int& pending, void (*now)(obj_ctrl&)) {
  if (signedInOrDebug()) {
    if (global.floxLoggedIn == 1) {
      now(c);
    } else {
      scr_flox_key_login(c, global.OurId);
      pending = 1;
    }
    return;
  }
  pending = 1;
  if (plat::services::GameService* gs = plat::sys().gameService) gs->signIn();
}

// A result puts its caption on a screen that shows; with none showing it is dropped, so a
// late answer cannot mark the next cloud screen to close.
bool showResult(obj_ctrl& c, int caption) {
  if (c.loadingScreen != 1) return false;
  c.loadingScreenTextTop = caption;
  c.alarm[kCloudAlarm] = loading::kCloudResultShow;
  return true;
}

// The cloud record of the whole profile, as an entity of the client; -1 when the profile
// cannot be read, so an unreadable file never stands in for the player's cloud copy.
int makeRecord(backend::Client& client) {
  const std::optional<std::string> text = scr_cloud_profile_text();
  if (!text) return -1;
  const int record = client.entityCreate(std::string(kRecordType), "", global.OurId);
  if (record < 0) return -1;
  client.entitySet(record, kGameData, *text);
  return record;
}

void savedAs(obj_ctrl& c, const backend::Outcome&) { scr_cloud_successful_save(c); }
void saveFailedAs(obj_ctrl& c, const backend::Outcome&) { scr_cloud_failed_save(c); }
void loadFailedAs(obj_ctrl& c, const backend::Outcome&) { scr_cloud_failed_load(c); }
void loadedAs(obj_ctrl& c, const backend::Outcome& o) {
  if (o.entity)
    scr_cloud_successful_load(c, *o.entity);
  else
    scr_cloud_failed_load(c);
}
void loggedInAs(obj_ctrl& c, const backend::Outcome&) { scr_run_flox_events(c); }

// A failed login ends the actions waiting on it as failed ones, caption and all, so a tap is
// never left without an answer (with no backend configured every login fails). Each is no
// longer pending: a later login must not run an action the player was told had failed. A login
// refused only because another is still out leaves them to that one.
void loginFailedAs(obj_ctrl& c, const backend::Outcome&) {
  const backend::Client& client = backend_client();
  if (!client.fatal() && client.loginPending()) return;
  if (global.launchFloxLoad == 1) {
    global.launchFloxLoad = 0;
    scr_loading_screen_open(c, loading::kLoadStarted);
    scr_cloud_failed_load(c);
  }
  if (global.launchFloxSave == 1) {
    global.launchFloxSave = 0;
    scr_loading_screen_open(c, loading::kSaveStarted);
    scr_cloud_failed_save(c);
  }
}

}  // namespace

backend::Handler scr_as_ctrl(const obj_ctrl& c, void (*h)(obj_ctrl&, const backend::Outcome&)) {
  const int id = c.id;
  return [id, h](const backend::Outcome& o) {
    if (!plat::Runtime::hasCurrent()) return;
    if (obj_ctrl* ctrl = plat::Runtime::current().find<obj_ctrl>(id)) h(*ctrl, o);
  };
}

void scr_cloud_save_button(obj_ctrl& c) { button(c, global.launchFloxSave, scr_cloud_save_now); }
void scr_cloud_load_button(obj_ctrl& c) { button(c, global.launchFloxLoad, scr_cloud_load_now); }

std::optional<std::string> scr_cloud_profile_text() {
  DsMap map;
  if (!map.loaded()) return std::nullopt;
  return plat::files::mapToJson(map.map());
}

void scr_cloud_save_now(obj_ctrl& c) {
  backend::Client& client = backend_ops();
  const int record = makeRecord(client);
  scr_loading_screen_open(c, loading::kSaveStarted);
  if (record < 0) {
    scr_cloud_failed_save(c);
    return;
  }
  client.entitySave(record, scr_as_ctrl(c, savedAs), scr_as_ctrl(c, saveFailedAs));
  client.entityFree(record);
}

void scr_cloud_load_now(obj_ctrl& c) {
  backend_ops().entityLoad(kRecordType, global.OurId, scr_as_ctrl(c, loadedAs),
                           scr_as_ctrl(c, loadFailedAs));
  scr_loading_screen_open(c, loading::kLoadStarted);
}

void scr_flox_key_login(obj_ctrl& c, const std::string& key) {
  backend_ops().keyLogin(key, scr_as_ctrl(c, loggedInAs), scr_as_ctrl(c, loginFailedAs));
}

void scr_run_flox_events(obj_ctrl& c) {
  global.floxLoggedIn = 1;
  // Without a player id there is no record to read or write: the pending action is dropped.
  if (global.launchFloxLoad == 1) {
    if (!global.OurId.empty()) scr_cloud_load_now(c);
    global.launchFloxLoad = 0;
  }
  if (global.launchFloxSave == 1) {
    if (!global.OurId.empty()) scr_cloud_save_now(c);
    global.launchFloxSave = 0;
  }
}

void scr_cloud_successful_save(obj_ctrl& c) { showResult(c, loading::kSaveSucceeded); }
void scr_cloud_failed_save(obj_ctrl& c) { showResult(c, loading::kSaveFailed); }
void scr_cloud_failed_load(obj_ctrl& c) { showResult(c, loading::kLoadFailed); }

void scr_cloud_successful_load(obj_ctrl& c, const plat::json& record) {
  if (c.loadingScreen != 1) return;
  std::optional<plat::files::ValueMap> profile = scr_cloud_record_profile(record);
  if (!profile) {
    // A record that cannot become a profile is a failed load: nothing is held.
    c.loadingScreenMap.reset();
    scr_cloud_failed_load(c);
    return;
  }
  showResult(c, loading::kLoadSucceeded);
  // However long a queue the copy holds, the profile it becomes holds a bounded one.
  scr_achievement_bound_held(*profile);
  c.loadingScreenMap = std::move(*profile);
}

std::optional<plat::files::ValueMap> scr_cloud_record_profile(const plat::json& record) {
  if (!record.is_object()) return std::nullopt;
  auto it = record.find(kGameData);
  if (it == record.end() || !it->is_string()) return std::nullopt;
  const std::string& text = it->get_ref<const std::string&>();
  if (text.size() > kCloudGameDataMax) return std::nullopt;
  return plat::files::mapFromJson(text);
}

void scr_set_save_queue() {
  if (global.OurId.empty()) return;
  backend::Client& client = backend_ops();
  const int record = makeRecord(client);
  if (record < 0) return;
  client.entitySaveQueued(record);
  client.entityFree(record);
}

bool scr_cloud_successful_friend_load(obj_ctrl& c, plat::files::ValueMap& into) {
  if (!c.loadingScreenMap) return false;
  into = std::move(*c.loadingScreenMap);
  c.loadingScreenMap.reset();
  // Marked as trusted like any applied copy, or the next game start would discard it.
  into[ds::kGameVerified] = 1.0;
  DsMap map;
  map.edit() = into;
  const bool written = map.save();
  into.clear();
  return written;
}
