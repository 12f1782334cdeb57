/*
 * Posts the stored score and opens the store page, each looking up its target for the running
 * system, where an empty text means there is none.
 */
#include "services/leaderboard.h"

#include <string>

#include "platform/device/device.h"
#include "platform/platform.h"
#include "platform/services/game_service.h"
#include "profile/save_map.h"
#include "services/service_ids.h"

void scr_post_scores() {
  plat::Platform& p = plat::sys();
  if (!p.gameService || !p.gameService->signedIn() || !p.settings) return;
  std::string board = services::setting(p.settings->leaderboard);
  // Only iOS has a built-in name; elsewhere an empty setting ends the post at the next line.
  if (board.empty() && services::systemName() == "ios") board = kIosLeaderboard;
  if (board.empty()) return;
  p.gameService->postScore(board, scr_ds_check_file(ds::kGameFile, ds::kScore, ds::kScoreDefault));
}

void scr_launch_store() {
  plat::Platform& p = plat::sys();
  if (p.settings && p.device) {
    const std::string page = services::setting(p.settings->storePage);
    if (!page.empty()) p.device->openUrl(page);
  }
  scr_ds_replace_file(ds::kGameFile, ds::kHasRated, 1);
}
