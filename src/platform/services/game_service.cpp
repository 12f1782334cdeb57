/*
 * Keeps one local player, score lists and achievement percents in JSON files, and posts sign-in
 * results to the outbox, which beginFrame() flushes. signIn() has to succeed first, because the
 * posting methods do nothing until signedIn_ is set. A post loads the whole file through
 * readObject(), changes the object in memory and writes all of it back. The queries read the files
 * afresh and need no sign-in.
 */
#include "platform/services/game_service.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "platform/core/json_read.h"
#include "platform/core/quote.h"
#include "platform/services/data_dir.h"
#include "platform/services/message_box.h"

namespace plat::services {

namespace fs = std::filesystem;

// A failed answer has no player keys, so a receiver must check "status" before reading "playerid"
// or "name".
json signInData(bool ok, const std::string& playerId, const std::string& name) {
  json d{{"id", kLocalPlayerResult}, {"status", ok ? 1 : 0}};
  if (ok) {
    d["playerid"] = playerId;
    d["name"] = name;
  }
  return d;
}

namespace {

// Each byte becomes two hex digits, so bytes 0x0a and 0xff add "0aff"; the buffer's third char
// holds the terminator. An empty result means the random source failed, and signIn() then refuses.
std::string newPlayerId() {
  unsigned char bytes[8];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  std::string id = "local-";
  char hex[3];
  for (unsigned char b : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", b);
    id += hex;
  }
  return id;
}

// Other characters are skipped and the limit of 32 counts only those kept: "ann.b" gives "annb".
// The cast matters because isalnum() is undefined for negative char values.
std::string defaultName() {
  const char* user = std::getenv("USER");
  std::string name;
  if (user)
    for (const char* c = user; *c && name.size() < 32; ++c)
      if (std::isalnum(static_cast<unsigned char>(*c)) || *c == '_' || *c == '-') name += *c;
  return name.empty() ? "Player" : name;
}

std::string formatScore(double s) {
  std::ostringstream o;
  // Whole scores avoid the stream's default six digits, which would show 1234567 as 1.23457e+06.
  // The 1e15 bound keeps the cast within the range of long long.
  if (std::floor(s) == s && std::fabs(s) < 1e15)
    o << static_cast<long long>(s);
  else
    o << s;
  return o.str();
}

}  // namespace

DesktopGameService::DesktopGameService(fs::path dataDir, MessageBox* messages, Outbox::Sink sink)
    : dir_(std::move(dataDir)), messages_(messages), outbox_(std::move(sink)) {}

// The names in reported_ last as long as this object, so a damaged file is read again on each call
// but gets one message.
std::optional<json> DesktopGameService::readObject(const char* name) const {
  const fs::path file = dir_ / name;
  std::error_code ec;
  if (!fs::exists(file, ec)) return json::object();
  const auto text = datadir::read(file);
  plat::JsonRead read;
  if (text) read = plat::readJson(*text);
  if (text && read.ok() && read.value.is_object()) return std::move(read.value);
  // Written over, the scores or achievements in it would be gone for good: it stays as it is.
  if (reported_.insert(name).second)
    std::cerr << "game service: " << plat::quoted(file.string(), 160) << " is damaged ("
              << (!text ? "cannot be read" : read.ok() ? "not an object" : read.error)
              << "); it is kept as it is and nothing more is recorded in it\n";
  return std::nullopt;
}

void DesktopGameService::signIn() {
  const fs::path file = dir_ / kPlayerFile;
  std::error_code ec;
  if (fs::exists(file, ec)) {
    auto text = datadir::read(file);
    const plat::JsonRead read = text ? plat::readJson(*text) : plat::JsonRead{{}, "cannot be read"};
    const json& j = read.value;
    if (!j.is_object() || !j.contains("playerid") || !j["playerid"].is_string() ||
        j["playerid"].get<std::string>().empty() || !j.contains("name") || !j["name"].is_string()) {
      // Making up a new player here would orphan the old one's cloud copy: refuse instead.
      std::cerr << "game service: " << plat::quoted(file.string(), 160) << " is damaged ("
                << (read.ok() ? "no player id and name" : read.error)
                << "); sign-in refused (remove the file to make a new local player)\n";
      outbox_.post(AsyncKind::Social, signInData(false, "", ""));
      return;
    }
    playerId_ = j["playerid"].get<std::string>();
    name_ = j["name"].get<std::string>();
  } else {
    playerId_ = newPlayerId();
    name_ = defaultName();
    // The new player counts only once the file is written; otherwise the next sign-in would make
    // up a different id.
    if (playerId_.empty() ||
        !datadir::writeAtomic(file, json{{"playerid", playerId_}, {"name", name_}}.dump(2) + "\n")) {
      std::cerr << "game service: cannot keep the local player in "
                << plat::quoted(file.string(), 160)
                << "; sign-in refused\n";
      playerId_.clear();
      outbox_.post(AsyncKind::Social, signInData(false, "", ""));
      return;
    }
  }
  signedIn_ = true;
  outbox_.post(AsyncKind::Social, signInData(true, playerId_, name_));
}

void DesktopGameService::postScore(const std::string& leaderboard, double score) {
  // JSON has no number for NaN or infinity, and a NaN would also break the ordering that std::sort
  // relies on.
  if (!signedIn_ || !std::isfinite(score)) return;
  const fs::path file = dir_ / kLeaderboardFile;
  std::optional<json> read = readObject(kLeaderboardFile);
  if (!read) return;
  json& all = *read;
  // A missing or non-array entry starts as an empty list, and elements that are not numbers
  // disappear with the next write.
  std::vector<double> list;
  if (all.contains(leaderboard) && all[leaderboard].is_array())
    for (const auto& v : all[leaderboard])
      if (v.is_number()) list.push_back(v.get<double>());
  // A score already listed is not added again. With ten kept and 60 the lowest, a new 70 pushes
  // out 60, while a new 50 sorts to eleventh place and is cut off.
  if (std::find(list.begin(), list.end(), score) == list.end()) list.push_back(score);
  std::sort(list.begin(), list.end(), std::greater<double>());
  if (list.size() > static_cast<std::size_t>(kScoresKept)) list.resize(kScoresKept);
  all[leaderboard] = list;
  datadir::writeAtomic(file, all.dump(2) + "\n");
}

std::map<std::string, std::vector<double>> DesktopGameService::scores() const {
  std::map<std::string, std::vector<double>> out;
  // A damaged file reads as no scores here, while postScore() refuses to write over it.
  const json all = readObject(kLeaderboardFile).value_or(json::object());
  for (const auto& [board, list] : all.items()) {
    if (!list.is_array()) continue;
    // The entry is made before any number is found, so a board can come back with an empty list;
    // showLeaderboard() skips those.
    auto& v = out[board];
    for (const auto& s : list)
      if (s.is_number()) v.push_back(s.get<double>());
  }
  return out;
}

void DesktopGameService::showLeaderboard() {
  if (!messages_) return;
  auto all = scores();
  std::string text;
  for (const auto& [board, list] : all) {
    if (list.empty()) continue;
    text += (text.empty() ? "" : "\n") + std::string("Leaderboard ") + board + ":";
    // The file holds scores without names, so each row shows the present name_, or "Player" while
    // that is empty.
    for (std::size_t i = 0; i < list.size(); ++i)
      text += "\n" + std::to_string(i + 1) + ". " + (name_.empty() ? "Player" : name_) + "  " +
              formatScore(list[i]);
  }
  if (text.empty()) text = "There is no leaderboard yet: no score has been posted on this computer.";
  messages_->show(text);
}

// The base class loops the other way, from the batch to this method. Without the batch override
// below, the two would call each other without end.
void DesktopGameService::postAchievement(const std::string& id, double percent) {
  postAchievements({id}, percent);
}

void DesktopGameService::postAchievements(const std::vector<std::string>& ids, double percent) {
  if (!signedIn_ || !std::isfinite(percent)) return;
  const fs::path file = dir_ / kAchievementsFile;
  std::optional<json> read = readObject(kAchievementsFile);
  if (!read) return;
  json& all = *read;
  bool changed = false;
  for (const std::string& id : ids) {
    if (id.empty()) continue;
    // A stored percent never goes down: posting 40 over a stored 100 keeps 100, and posting 130
    // counts as 100. Clamping would let a NaN through, hence the isfinite() test above.
    double p = std::clamp(percent, 0.0, 100.0);
    if (all.contains(id) && all[id].is_number()) p = std::max(p, all[id].get<double>());
    all[id] = p;
    changed = true;
  }
  // Nothing is written when the list is empty or holds only empty ids; an unchanged percent still
  // causes a write.
  if (changed) datadir::writeAtomic(file, all.dump(2) + "\n");
}

std::map<std::string, double> DesktopGameService::achievements() const {
  std::map<std::string, double> out;
  const json all = readObject(kAchievementsFile).value_or(json::object());
  // Entries that are not numbers are left out of the result but stay in the file.
  for (const auto& [id, p] : all.items())
    if (p.is_number()) out[id] = p.get<double>();
  return out;
}

}  // namespace plat::services
