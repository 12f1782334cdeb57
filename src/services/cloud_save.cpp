#include "services/cloud_save.h"

#include "common/global.h"
#include "controller/loading_screen.h"
#include "controller/obj_ctrl.h"
#include "controller/screens.h"
#include "platform/platform.h"
#include "platform/services/game_service.h"
#include "profile/save_map.h"

namespace {

constexpr int kCloudAlarm = 7;

bool signedInOrDebug() {
  plat::services::GameService* gs = plat::sys().gameService;
  return plat::rt().debugMode || (gs && gs->signedIn());
}

void button(obj_ctrl& c, int& pending, void (*now)(obj_ctrl&)) {
  if (signedInOrDebug()) {
    if (global.floxLoggedIn == 1) {
      now(c);
    } else {
      scr_flox_key_login(global.OurId);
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

void answerNextFrame(obj_ctrl& c, void (*handler)(obj_ctrl&)) {
  c.cloudAnswers.push_back({handler, 1});
}

}  // namespace

void scr_cloud_save_button(obj_ctrl& c) { button(c, global.launchFloxSave, scr_cloud_save_now); }
void scr_cloud_load_button(obj_ctrl& c) { button(c, global.launchFloxLoad, scr_cloud_load_now); }

std::optional<std::string> scr_cloud_profile_text() {
  DsMap map;
  if (!map.loaded()) return std::nullopt;
  return plat::files::mapToJson(map.map());
}

void scr_cloud_save_now(obj_ctrl& c) {
  const std::optional<std::string> text = scr_cloud_profile_text();
  // TODO(backend): entity create ("key", "", global.OurId), "GameData" = *text, entity save
  // with scr_cloud_successful_save and scr_cloud_failed_save, entity free. Until the backend
  // client serves it, the request fails on the next frame, so the screen never waits for ever.
  (void)text;
  answerNextFrame(c, scr_cloud_failed_save);
  scr_loading_screen_open(c, loading::kSaveStarted);
}

void scr_cloud_load_now(obj_ctrl& c) {
  // TODO(backend): entity load ("key", global.OurId) with scr_cloud_successful_load and
  // scr_cloud_failed_load. Until then the request fails on the next frame.
  answerNextFrame(c, scr_cloud_failed_load);
  scr_loading_screen_open(c, loading::kLoadStarted);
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
  c.loadingScreenMap = std::move(*profile);
}

std::optional<plat::files::ValueMap> scr_cloud_record_profile(const plat::json& record) {
  if (!record.is_object()) return std::nullopt;
  auto it = record.find("GameData");
  if (it == record.end() || !it->is_string()) return std::nullopt;
  const std::string& text = it->get_ref<const std::string&>();
  if (text.size() > kCloudGameDataMax) return std::nullopt;
  return plat::files::mapFromJson(text);
}

void scr_cloud_run_due_answers(obj_ctrl& c) {
  std::vector<void (*)(obj_ctrl&)> due;
  auto& q = c.cloudAnswers;
  for (auto it = q.begin(); it != q.end();) {
    if (it->wait-- <= 0) {
      due.push_back(it->handler);
      it = q.erase(it);
    } else {
      ++it;
    }
  }
  for (auto* h : due) h(c);
}
