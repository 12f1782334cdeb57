#pragma once
// The cloud copy of the profile: the settings panel's save and load buttons, their road
// through the platform sign-in and the backend key login, and the four result handlers that
// put the outcome on the loading screen. Every handler runs in the controller's scope.
#include <cstddef>
#include <optional>

#include "platform/core/async.h"
#include "platform/files/files.h"

class obj_ctrl;

// Far above any real profile (a few kilobytes); a larger record is refused unread.
inline constexpr std::size_t kCloudGameDataMax = 1 << 20;

// The buttons: straight to the request when signed in (or in debug mode) and logged in; the
// key login with the action pending when only the login is missing; otherwise the action
// pending and the platform sign-in.
void scr_cloud_save_button(obj_ctrl& c);
void scr_cloud_load_button(obj_ctrl& c);
// The requests themselves, opening the loading screen with 100 or 99.
void scr_cloud_save_now(obj_ctrl& c);
void scr_cloud_load_now(obj_ctrl& c);

void scr_cloud_successful_save(obj_ctrl& c);
void scr_cloud_failed_save(obj_ctrl& c);
// record: the loaded entity as a flat JSON object; its "GameData" text holds the profile.
void scr_cloud_successful_load(obj_ctrl& c, const plat::json& record);
void scr_cloud_failed_load(obj_ctrl& c);

// The profile in a record's "GameData": text of at most kCloudGameDataMax bytes decoding to
// one flat JSON object of numbers and texts; nullopt for anything else.
std::optional<plat::files::ValueMap> scr_cloud_record_profile(const plat::json& record);
// The JSON text of the whole profile as the save sends it; nullopt when it cannot be read.
std::optional<std::string> scr_cloud_profile_text();

// Answers that wait for the next frame (the requests until the backend client serves them);
// the loading screen's update runs the due ones.
void scr_cloud_run_due_answers(obj_ctrl& c);
