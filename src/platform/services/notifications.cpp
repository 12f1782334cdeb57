/*
 * Keeps a list of timed notifications in memory and writes the whole list to a JSON file when it
 * changes, so a restart picks it up again. The constructor loads that file once, and schedule,
 * cancel, cancelAll and opened then edit the list and save it. An entry stays in the list after
 * its time has come, because only such an entry can be opened; pending() merely hides it. The
 * event for an opened entry waits in the outbox until beginFrame flushes it.
 */
#include "platform/services/notifications.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "platform/core/json_read.h"
#include "platform/core/quote.h"
#include "platform/services/data_dir.h"

namespace plat::services {

// The desktop class and the test double both build their event here, so tests see the same shape
// as the game.
json notificationOpenedData(const std::string& tag) {
  return json{{"type", "local"}, {"status", 1}, {"data", tag}};
}

// Counts the call even when no entry has this id.
bool FakeNotifications::cancel(int id) {
  ++cancelCalls;
  auto it = std::find_if(list.begin(), list.end(), [&](const Notification& n) { return n.id == id; });
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

DesktopNotifications::DesktopNotifications(std::filesystem::path dataDir, const time::Clock* clock,
                                           Outbox::Sink sink)
    : file_(std::move(dataDir) / kScheduleFile), clock_(clock), outbox_(std::move(sink)) {
  load();
}

// All or nothing: entries gather in a local list that replaces list_ only once the whole file has
// passed, so one bad entry means an empty schedule with ids from 1. A missing file is a normal
// first start and prints nothing.
void DesktopNotifications::load() {
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec)) return;
  auto text = datadir::read(file_);
  const plat::JsonRead read = text ? plat::readJson(*text) : plat::JsonRead{};
  const json& j = read.value;
  bool ok = j.is_object() && j.contains("nextId") && j["nextId"].is_number_integer() &&
            j.contains("pending") && j["pending"].is_array();
  std::vector<Notification> list;
  if (ok) {
    for (const auto& e : j["pending"]) {
      if (!e.is_object() || !e.contains("id") || !e["id"].is_number_integer() || !e.contains("at") ||
          !e["at"].is_number() || !e.contains("title") || !e["title"].is_string() ||
          !e.contains("text") || !e["text"].is_string() || !e.contains("tag") || !e["tag"].is_string()) {
        ok = false;
        break;
      }
      // An id outside 1..kMaxId could not have been given out by schedule().
      const std::int64_t id = e["id"].get<std::int64_t>();
      const double at = e["at"].get<double>();
      // The id is checked while still 64 bits wide, because narrowing it to int first could turn a
      // huge value into one that looks valid.
      if (id < 1 || id > kMaxId || !std::isfinite(at)) {
        ok = false;
        break;
      }
      list.push_back({static_cast<int>(id), at, e["title"].get<std::string>(),
                      e["text"].get<std::string>(), e["tag"].get<std::string>()});
    }
  }
  const std::int64_t next = ok ? j["nextId"].get<std::int64_t>() : 0;
  // kMaxId + 1 is accepted because it is what the counter holds after the last id was given out;
  // it still fits an int.
  if (!ok || next < 1 || next > static_cast<std::int64_t>(kMaxId) + 1) {
    std::cerr << "notifications: " << plat::quoted(file_.string(), 160)
              << " is damaged; starting with no pending notifications\n";
    return;
  }
  list_ = std::move(list);
  nextId_ = static_cast<int>(next);
  // Keeps new ids clear of loaded ones even if the stored counter lags: nextId 3 with a pending id
  // 7 gives 8.
  for (const auto& n : list_) nextId_ = std::max(nextId_, n.id + 1);
}

// Writes due entries too, so they can still be opened after a restart. The replace handler matters
// because dump() would otherwise throw on a title, text or tag that is not valid UTF-8.
bool DesktopNotifications::save() const {
  json pending = json::array();
  for (const auto& n : list_)
    // "atUtc" is the same instant for a person reading the file; loading reads "at".
    pending.push_back({{"id", n.id},
                       {"at", n.at},
                       {"atUtc", time::toIso(n.at)},
                       {"title", n.title},
                       {"text", n.text},
                       {"tag", n.tag}});
  json j{{"nextId", nextId_}, {"pending", pending}};
  return datadir::writeAtomic(file_,
                              j.dump(2, ' ', false, json::error_handler_t::replace) + "\n");
}

// The exact moment counts as due. Without a clock nothing is ever due, so entries stay pending and
// opened() finds none to deliver.
bool DesktopNotifications::due(const Notification& n) const {
  return clock_ && n.at <= clock_->now();
}

int DesktopNotifications::schedule(time::DateTime at, const std::string& title,
                                   const std::string& text, const std::string& tag) {
  // NaN or infinity has no JSON form and would be written as null, which load() rejects along with
  // the rest of the file.
  if (!std::isfinite(at)) return -1;
  // What has already been shown leaves the file as it changes.
  list_.erase(std::remove_if(list_.begin(), list_.end(), [&](const auto& n) { return due(n); }),
              list_.end());
  if (nextId_ > kMaxId) return -1;  // every id has been given out
  const int id = nextId_++;
  list_.push_back({id, at, title, text, tag});
  if (!save()) {
    // Undone so that -1 means nothing was scheduled; the id is used up all the same.
    list_.pop_back();
    return -1;
  }
  return id;
}

std::vector<Notification> DesktopNotifications::pending() const {
  std::vector<Notification> out;
  for (const auto& n : list_)
    if (!due(n)) out.push_back(n);
  return out;
}

// Matches on the id alone, so an entry that is already due can be cancelled too.
bool DesktopNotifications::cancel(int id) {
  auto it = std::find_if(list_.begin(), list_.end(), [&](const auto& n) { return n.id == id; });
  if (it == list_.end()) return false;
  list_.erase(it);
  save();
  return true;
}

bool DesktopNotifications::cancelAll() {
  // Entries that are due stay, since the player may still open them: with id 1 due and 2 and 3
  // pending, only 1 remains.
  const auto kept = std::remove_if(list_.begin(), list_.end(), [&](const auto& n) { return !due(n); });
  if (kept == list_.end()) return true;
  list_.erase(kept, list_.end());
  return save();
}

DesktopNotifications::Open DesktopNotifications::opened(const std::string& tag) {
  if (tag.size() > kMaxTagLength ||
      std::any_of(tag.begin(), tag.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
    return Open::BadTag;
  auto shown = list_.end();
  bool scheduled = false;
  for (auto it = list_.begin(); it != list_.end(); ++it) {
    if (it->tag != tag) continue;
    scheduled = true;
    // With the same tag at times 50 and 100 and the clock at 120, the one at 50 is taken; a second
    // call takes the other. On equal times the one scheduled first wins.
    if (due(*it) && (shown == list_.end() || it->at < shown->at)) shown = it;
  }
  if (shown == list_.end()) return scheduled ? Open::NotDue : Open::NotScheduled;
  // Opened once: it leaves the schedule before the game hears of it.
  list_.erase(shown);
  save();
  outbox_.post(AsyncKind::Notification, notificationOpenedData(tag));
  return Open::Opened;
}

std::string DesktopNotifications::why(Open result, const std::string& tag) {
  const std::string name = plat::quoted(tag);
  switch (result) {
    case Open::Opened: return "";
    case Open::BadTag: return "ignoring a notification tag that is too long or not plain text";
    case Open::NotScheduled:
      return "no reminder " + name + " is waiting to be opened; starting normally";
    case Open::NotDue:
      return "the reminder " + name + " has not been shown yet; starting normally";
  }
  return "";
}

}  // namespace plat::services
