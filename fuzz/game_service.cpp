// The local game service's files (player, leaderboard, achievements) of any bytes: the input is
// split at the first two NUL bytes into the three files.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/services/game_service.h"
#include "platform/services/message_box.h"

using plat::services::DesktopGameService;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string all(reinterpret_cast<const char*>(data), size);
  const auto a = all.find('\0');
  const auto b = a == std::string::npos ? std::string::npos : all.find('\0', a + 1);
  const std::string player = all.substr(0, a);
  const std::string board = a == std::string::npos ? "" : all.substr(a + 1, b - a - 1);
  const std::string ach = b == std::string::npos ? "" : all.substr(b + 1);
  const auto& dir = fuzz::scratch();
  fuzz::put(dir / DesktopGameService::kPlayerFile, player);
  fuzz::put(dir / DesktopGameService::kLeaderboardFile, board);
  fuzz::put(dir / DesktopGameService::kAchievementsFile, ach);
  auto ignore = [](plat::AsyncEvent) {};
  plat::services::FakeMessageBox box(ignore);
  DesktopGameService s(dir, &box, ignore);
  s.signIn();
  s.postScore("board", 12);
  s.postAchievement("ach", 100);
  s.showLeaderboard();
  (void)s.scores();
  (void)s.achievements();
  return 0;
}
