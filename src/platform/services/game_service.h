#pragma once
// The phone's game service: sign-in, leaderboard, achievements.
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/runtime.h"
#include "platform/services/outbox.h"

namespace plat::services {

class MessageBox;

// The sign-in answer is an AsyncKind::Social event with "id" kLocalPlayerResult, "status"
// (1 signed in, 0 failed) and, when signed in, "playerid" and "name".
inline constexpr int kLocalPlayerResult = 1002;
json signInData(bool ok, const std::string& playerId, const std::string& name);

class GameService {
 public:
  virtual ~GameService() = default;
  virtual void signIn() = 0;
  virtual bool signedIn() const = 0;
  virtual void postScore(const std::string& leaderboard, double score) = 0;
  virtual void showLeaderboard() = 0;
  // Reports an achievement at `percent` (the game always posts 100).
  virtual void postAchievement(const std::string& id, double percent) = 0;
  // Several at once, in order (a queue held while the service was away).
  virtual void postAchievements(const std::vector<std::string>& ids, double percent) {
    for (const auto& id : ids) postAchievement(id, percent);
  }
  virtual bool achievementsAvailable() const = 0;
};

// Desktop: one local player whose id and name are kept in "player.json" in the data directory
// (made at the first sign-in); scores and achievements are kept in "leaderboard.json" and
// "achievements.json"; "show" lists the scores in the message box. Posts while signed out are
// dropped, as the real services refuse them. Add it to the runtime's hooks (results go out at
// the next frame's start).
class DesktopGameService final : public GameService, public FrameHooks {
 public:
  static constexpr const char* kPlayerFile = "player.json";
  static constexpr const char* kLeaderboardFile = "leaderboard.json";
  static constexpr const char* kAchievementsFile = "achievements.json";
  static constexpr int kScoresKept = 10;

  explicit DesktopGameService(std::filesystem::path dataDir, MessageBox* messages = nullptr,
                              Outbox::Sink sink = {});

  void signIn() override;
  bool signedIn() const override { return signedIn_; }
  void postScore(const std::string& leaderboard, double score) override;
  void showLeaderboard() override;
  void postAchievement(const std::string& id, double percent) override;
  // One write of the file, however many there are.
  void postAchievements(const std::vector<std::string>& ids, double percent) override;
  bool achievementsAvailable() const override { return signedIn_; }

  // What the files hold: best scores per leaderboard (highest first), achievement percents.
  std::map<std::string, std::vector<double>> scores() const;
  std::map<std::string, double> achievements() const;
  const std::string& playerId() const { return playerId_; }

  void beginFrame() override { outbox_.flush(); }

 private:
  // The object a service file holds; an empty one when there is no file. A file that is not
  // one is reported (once) and gives nullopt, so nothing is written over it.
  std::optional<json> readObject(const char* name) const;

  std::filesystem::path dir_;
  MessageBox* messages_;
  Outbox outbox_;
  bool signedIn_ = false;
  std::string playerId_, name_;
  mutable std::set<std::string> reported_;
};

// Test double: every call is recorded; the test answers the sign-in.
class FakeGameService final : public GameService, public FrameHooks {
 public:
  explicit FakeGameService(Outbox::Sink sink = {}) : outbox_(std::move(sink)) {}

  void signIn() override { ++signInCalls; }
  bool signedIn() const override { return signedIn_; }
  void postScore(const std::string& board, double score) override {
    scorePosts.emplace_back(board, score);
  }
  void showLeaderboard() override { ++leaderboardShows; }
  void postAchievement(const std::string& id, double percent) override {
    achievementPosts.emplace_back(id, percent);
  }
  bool achievementsAvailable() const override { return available_ >= 0 ? available_ == 1 : signedIn_; }

  // Sends the sign-in result (delivered at the next frame) and takes its state.
  void answerSignIn(const std::string& playerId, const std::string& name) {
    signedIn_ = true;
    outbox_.post(AsyncKind::Social, signInData(true, playerId, name));
  }
  void failSignIn() { outbox_.post(AsyncKind::Social, signInData(false, "", "")); }
  // The service drops the sign-in (or grants it) without a result.
  void setSignedIn(bool on) { signedIn_ = on; }
  // Overrides availability; -1 follows the sign-in.
  void setAchievementsAvailable(int availability) { available_ = availability; }

  void beginFrame() override { outbox_.flush(); }

  int signInCalls = 0;
  int leaderboardShows = 0;
  std::vector<std::pair<std::string, double>> scorePosts;
  std::vector<std::pair<std::string, double>> achievementPosts;

 private:
  Outbox outbox_;
  bool signedIn_ = false;
  int available_ = -1;
};

}  // namespace plat::services
