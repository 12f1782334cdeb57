/*
 * Stands in for a system share sheet by saving the shared picture and text as numbered files in a
 * folder. prepare, addPicture and addText collect the content, and launch writes it at once but
 * holds the result back. The next beginFrame publishes that result for one frame, and the one
 * after clears it. Until then the share counts as open and another launch is refused.
 */
#include "platform/services/share_sheet.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/core/quote.h"
#include "platform/files/safe_write.h"
#include "platform/services/data_dir.h"
#include "platform/services/message_box.h"

namespace plat::services {

namespace fs = std::filesystem;

void DesktopShareSheet::prepare() {
  picture_.clear();
  text_.clear();
}

// A relative name is looked up in the data directory. On failure a picture added earlier stays in
// place.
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
  // Starts as finished but not completed, so each early return below reports that without further
  // work. Only a successful save replaces it.
  pendingResult_ = {0, -1, ""};
  if (picture_.empty() && text_.empty()) return true;
  auto refuse = [&](const fs::path& where, int err) {
    const std::string why = err == ENOTDIR ? "it is not a folder" : std::strerror(err);
    if (messages_)
      messages_->show("Nothing was saved: the folder " + plat::quoted(where.string(), 160) +
                      " cannot be used (" + why + ").");
    return true;
  };
  const files::Folder data(dir_);
  const files::Folder folder(data, kFolder, true);
  if (!folder.ok()) return refuse(folder.path(), folder.error());
  std::optional<std::string> picture;
  if (!picture_.empty() && !(picture = datadir::read(picture_))) {
    if (messages_)
      messages_->show("Nothing was saved: the picture " + plat::quoted(picture_.string(), 160) +
                      " cannot be read.");
    return true;
  }

  // The next free number, so earlier shares are never overwritten; a name taken meanwhile (or
  // planted) moves on to the next.
  for (int n = 1; n < 100000; ++n) {
    char stem[32];
    // Four digits is a minimum width: 7 gives share-0007 and 12345 gives share-12345.
    std::snprintf(stem, sizeof stem, "share-%04d", n);
    const std::string png = std::string(stem) + ".png", txt = std::string(stem) + ".txt";
    // Both names must be free, even when just one will be written, so that a number never mixes
    // two shares.
    if (folder.taken(png) || folder.taken(txt)) continue;
    int err = picture ? folder.create(png, *picture) : 0;
    if (err == 0 && !text_.empty()) {
      err = folder.create(txt, text_ + "\n");
      // A share is saved whole or not at all, so the picture goes again when its text cannot be
      // written, also before moving on to the next number.
      if (err != 0 && picture) folder.remove(png);
    }
    if (err == EEXIST) continue;
    if (err != 0) return refuse(folder.path(), err);
    pendingResult_ = {1, kActivitySavedToFolder, kActivitySavedToFolderText};
    lastSaved_ = folder.path() / (picture ? png : txt);
    if (messages_)
      messages_->show(std::string(picture ? "The picture was saved to " : "The text was saved to ") +
                      plat::quoted(lastSaved_.string(), 160) + ".");
    return true;
  }
  // Reached only when no number could be used; reported like a full disk.
  return refuse(folder.path(), ENOSPC);
}

void DesktopShareSheet::beginFrame() {
  // Cleared first, so a result lasts exactly one frame unless a new share was launched meanwhile.
  shown_ = false;
  result_ = {};
  if (open_) {
    open_ = false;
    result_ = pendingResult_;
    shown_ = true;
  }
}

}  // namespace plat::services
