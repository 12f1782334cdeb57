/*
 * Shares by saving a picture, a text or both into a folder under numbered names. The calls run
 * prepare(), addPicture() or addText(), then launch(), which does the saving at once but holds the
 * result back. The next beginFrame() publishes that result and the one after it clears it, so a
 * caller has to poll every frame.
 */
#include "platform/services/share_sheet.h"

#include <cstdio>

#include "platform/core/quote.h"
#include "platform/services/data_dir.h"
#include "platform/services/message_box.h"

namespace plat::services {

namespace fs = std::filesystem;

void DesktopShareSheet::prepare() {
  picture_.clear();
  text_.clear();
}

bool DesktopShareSheet::addPicture(const std::string& file) {
  if (file.empty()) return false;
  fs::path p = file;
  if (p.is_relative()) p = dir_ / p;
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return false;
  picture_ = p;
  return true;
}

void DesktopShareSheet::addText(const std::string& text) { text_ = text; }

bool DesktopShareSheet::launch(double, double, double, double) {
  if (open_) return false;
  open_ = true;
  const fs::path folder = dir_ / kFolder;
  // Starts as finished but not completed; only a successful save replaces it, so the early return
  // below reports a failure.
  pendingResult_ = {0, -1, ""};
  if ((picture_.empty() && text_.empty()) || !datadir::ensureDir(folder)) return true;

  // The next free number, so earlier shares are never overwritten.
  fs::path png, txt;
  std::error_code ec;
  for (int n = 1; n < 100000; ++n) {
    char stem[32];
    std::snprintf(stem, sizeof stem, "share-%04d", n);
    png = folder / (std::string(stem) + ".png");
    txt = folder / (std::string(stem) + ".txt");
    // Both names must be free, so a picture and its text always share a number even if an earlier
    // share saved only one of them.
    if (!fs::exists(png, ec) && !fs::exists(txt, ec)) break;
  }
  bool ok = true;
  if (!picture_.empty()) ok = datadir::copyRegular(picture_, png);
  // The text is tried only if the picture was copied, and either failure leaves the share
  // uncompleted.
  if (ok && !text_.empty()) ok = datadir::writeAtomic(txt, text_ + "\n");
  if (ok) {
    pendingResult_ = {1, kActivitySavedToFolder, kActivitySavedToFolderText};
    lastSaved_ = picture_.empty() ? txt : png;
    if (messages_)
      messages_->show(std::string(picture_.empty() ? "The text was saved to " : "The picture was saved to ") +
                      plat::quoted(lastSaved_.string(), 160) + ".");
  }
  return true;
}

void DesktopShareSheet::beginFrame() {
  shown_ = false;
  result_ = {};
  if (open_) {
    open_ = false;
    result_ = pendingResult_;
    shown_ = true;
  }
}

}  // namespace plat::services
