#pragma once
// The share sheet: a picture and a text offered to the system's sharing activities. Its result
// is polled: for one frame after the player is done, finished() is true, with completed(),
// the chosen activity's code and its text.
#include <filesystem>
#include <string>

#include "platform/core/runtime.h"

namespace plat::services {

class MessageBox;

class ShareSheet {
 public:
  struct Region {
    double x = 0, y = 0, width = 0, height = 0;
  };
  virtual ~ShareSheet() = default;
  // Where a sheet shown as a popover points (ignored where sheets are not anchored); the
  // caller hands it to launch().
  void setPopoverRegion(double x, double y, double width, double height) {
    region_ = {x, y, width, height};
  }
  const Region& popoverRegion() const { return region_; }

  // Starts a new share, forgetting anything added before.
  virtual void prepare() = 0;
  // A picture file: a path, or a plain file name in the data directory. False when missing.
  virtual bool addPicture(const std::string& file) = 0;
  virtual void addText(const std::string& text) = 0;
  // Opens the sheet, anchored to a region of the screen (ignored where sheets are not
  // anchored). False when a share is already open.
  virtual bool launch(double x, double y, double width, double height) = 0;

  virtual bool finished() const = 0;
  virtual bool completed() const = 0;
  virtual int activity() const = 0;          // -1 when none
  virtual std::string activityText() const = 0;

 private:
  Region region_;
};

// Desktop: launching copies the picture and the text into "shared/" in the data directory
// ("share-0001.png" and "share-0001.txt", numbered on) and reports a completed share through
// the activity kActivitySavedToFolder, and says in the message box where it saved them. A share
// with nothing to save reports finished without completion; so does one whose files cannot be
// written (a file or a link where the folder belongs, a full disk), saying why in the message box.
// Add it to the runtime's hooks: the result shows from the next frame's start, for that frame.
class DesktopShareSheet final : public ShareSheet, public FrameHooks {
 public:
  static constexpr const char* kFolder = "shared";
  static constexpr int kActivitySavedToFolder = 100;
  static constexpr const char* kActivitySavedToFolderText = "Saved to folder";

  explicit DesktopShareSheet(std::filesystem::path dataDir, MessageBox* messages = nullptr)
      : dir_(std::move(dataDir)), messages_(messages) {}

  void prepare() override;
  bool addPicture(const std::string& file) override;
  void addText(const std::string& text) override;
  bool launch(double x, double y, double width, double height) override;

  bool finished() const override { return shown_ && result_.completed >= 0; }
  bool completed() const override { return finished() && result_.completed == 1; }
  int activity() const override { return finished() ? result_.activity : -1; }
  std::string activityText() const override { return finished() ? result_.activityText : ""; }

  // Where the last completed share was saved (the picture's path, or the text's).
  const std::filesystem::path& lastSaved() const { return lastSaved_; }

  void beginFrame() override;

 private:
  struct Result {
    int completed = -1;  // -1 none, 0 cancelled, 1 completed
    int activity = -1;
    std::string activityText;
  };
  std::filesystem::path dir_;
  MessageBox* messages_;
  std::filesystem::path picture_;
  std::string text_;
  bool open_ = false;
  Result pendingResult_;
  Result result_;
  bool shown_ = false;
  std::filesystem::path lastSaved_;
};

// Test double: records what was shared; the test ends the share.
class FakeShareSheet final : public ShareSheet, public FrameHooks {
 public:
  void prepare() override {
    picture.clear();
    text.clear();
  }
  bool addPicture(const std::string& file) override {
    picture = file;
    return true;
  }
  void addText(const std::string& t) override { text = t; }
  bool launch(double x, double y, double w, double h) override {
    ++launches;
    launchedAt = {x, y, w, h};
    return true;
  }
  bool finished() const override { return finished_; }
  bool completed() const override { return finished_ && completed_; }
  int activity() const override { return finished_ ? activity_ : -1; }
  std::string activityText() const override { return finished_ ? activityText_ : ""; }

  // The result shows for the next frame only, as the desktop sheet's does.
  void finish(bool completed, int activity, const std::string& activityText) {
    next_ = {completed, activity, activityText};
    hasNext_ = true;
  }
  void beginFrame() override {
    finished_ = hasNext_;
    if (hasNext_) {
      completed_ = next_.completed;
      activity_ = next_.activity;
      activityText_ = next_.text;
    }
    hasNext_ = false;
  }

  std::string picture, text;
  int launches = 0;
  Region launchedAt;

 private:
  struct Next {
    bool completed = false;
    int activity = -1;
    std::string text;
  } next_;
  bool hasNext_ = false;
  bool finished_ = false, completed_ = false;
  int activity_ = -1;
  std::string activityText_;
};

}  // namespace plat::services
