#pragma once
// The cloud copy of the profile: the settings panel's save and load buttons, their road
// through the platform sign-in and the backend key login, the requests over the backend client
// and the four result handlers that put the outcome on the loading screen. Every handler runs
// as the controller that made the request, and only while that controller exists: an answer
// that arrives after a room restart finds no one to run for and is dropped.
#include <cstddef>
#include <optional>
#include <string>

#include "platform/core/async.h"
#include "platform/files/files.h"
#include "services/backend_client.h"

class obj_ctrl;

// Far above any real profile (a few kilobytes); a larger record is refused unread.
inline constexpr std::size_t kCloudGameDataMax = 1 << 20;

// The buttons: straight to the request when signed in (or in debug mode) and logged in; the
// key login with the action pending when only the login is missing; otherwise the action
// pending and the platform sign-in.
void scr_cloud_save_button(obj_ctrl& c);
void scr_cloud_load_button(obj_ctrl& c);
// The requests themselves, opening the loading screen with 100 or 99. A profile that cannot be
// read is never uploaded: the save fails at once, with no request.
void scr_cloud_save_now(obj_ctrl& c);
void scr_cloud_load_now(obj_ctrl& c);

// The backend key login with scr_run_flox_events as its result handler. A failed login ends
// each pending action through its failure handler (the loading screen with its failure
// caption, then closing) and clears it; one refused because another login is out changes
// nothing, as that login decides.
void scr_flox_key_login(obj_ctrl& c, const std::string& key);
// After a successful login: marks the backend logged in, then runs the pending load and the
// pending save, each only for a known player id.
void scr_run_flox_events(obj_ctrl& c);

void scr_cloud_successful_save(obj_ctrl& c);
void scr_cloud_failed_save(obj_ctrl& c);
// record: the loaded entity as a flat JSON object; its "GameData" text holds the profile.
void scr_cloud_successful_load(obj_ctrl& c, const plat::json& record);
void scr_cloud_failed_load(obj_ctrl& c);

// The cloud record of the whole profile through the backend's queue (no handlers, no loading
// screen); nothing when the player id is unknown or the profile cannot be read.
void scr_set_save_queue();
// Writes the profile a successful load delivered (loadingScreenMap) as "GameFiles.json" by way
// of `into`, which receives a copy; both are emptied afterwards. False, with the profile left
// as it was, when no loaded profile is held or it cannot be written.
bool scr_cloud_successful_friend_load(obj_ctrl& c, plat::files::ValueMap& into);

// The profile in a record's "GameData": text of at most kCloudGameDataMax bytes decoding to
// one flat JSON object of numbers and texts; nullopt for anything else.
std::optional<plat::files::ValueMap> scr_cloud_record_profile(const plat::json& record);
// The JSON text of the whole profile as the save sends it; nullopt when it cannot be read.
std::optional<std::string> scr_cloud_profile_text();

// A backend handler that runs `h` as the controller `c`, only while that instance exists.
backend::Handler scr_as_ctrl(const obj_ctrl& c, void (*h)(obj_ctrl&, const backend::Outcome&));
