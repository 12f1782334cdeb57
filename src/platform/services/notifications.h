#pragma once
// Local notifications: scheduled at a date-time with a title, a text and a data tag; the
// pending ones can be walked and cancelled. When the player opens one, an AsyncKind::Notification
// event arrives with "type" "local", "status" 1 and "data" the tag.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/runtime.h"
#include "platform/services/outbox.h"
#include "platform/time/datetime.h"

namespace plat::services {

struct Notification {
  int id = -1;
  time::DateTime at = 0;
  std::string title;
  std::string text;
  std::string tag;
};

json notificationOpenedData(const std::string& tag);

class Notifications {
 public:
  virtual ~Notifications() = default;
  // The new notification's id (1 or more), or -1 when it cannot be kept.
  virtual int schedule(time::DateTime at, const std::string& title, const std::string& text,
                       const std::string& tag) = 0;
  // Pending notifications in the order they were scheduled.
  virtual std::vector<Notification> pending() const = 0;
  virtual bool cancel(int id) = 0;

  // Every pending notification, from the first to the last. False when one could not be
  // cancelled.
  virtual bool cancelAll() {
    bool ok = true;
    for (const auto& n : pending()) ok = cancel(n.id) && ok;
    return ok;
  }
};

// Desktop: the schedule is kept in "notifications.json" in the data directory, so it survives
// a restart; nothing pops up on the desktop. With a clock, notifications whose time has come
// are no longer pending (on a phone they have been shown). Launching the game with
// `--notification TAG` stands for the player opening one: the binary calls opened(TAG).
// Add it to the runtime's hooks (the opened result goes out at the next frame's start).
class DesktopNotifications final : public Notifications, public FrameHooks {
 public:
  // What opened() did. Only a notification that was shown can be opened, as on a phone.
  enum class Open {
    Opened,        // delivered; it left the schedule
    BadTag,        // too long or with control characters
    NotScheduled,  // no notification with this tag (never scheduled, cancelled or opened)
    NotDue,        // scheduled, but its time has not come: it has not been shown yet
  };
  // One line for the player saying why nothing was opened ("" for Opened).
  static std::string why(Open result, const std::string& tag);

  static constexpr const char* kScheduleFile = "notifications.json";
  static constexpr std::size_t kMaxTagLength = 256;
  // The largest id handed out; a schedule file holding larger ids is damaged.
  static constexpr int kMaxId = 2147483646;

  explicit DesktopNotifications(std::filesystem::path dataDir, const time::Clock* clock = nullptr,
                                Outbox::Sink sink = {});

  int schedule(time::DateTime at, const std::string& title, const std::string& text,
               const std::string& tag) override;
  std::vector<Notification> pending() const override;
  bool cancel(int id) override;
  // One write of the schedule, however many were pending.
  bool cancelAll() override;

  // The player opened the shown notification with this tag (the earliest when several are):
  // it leaves the schedule and its result is delivered. Anything else delivers nothing.
  Open opened(const std::string& tag);

  void beginFrame() override { outbox_.flush(); }

 private:
  void load();
  bool save() const;
  bool due(const Notification& n) const;

  std::filesystem::path file_;
  const time::Clock* clock_;
  Outbox outbox_;
  std::vector<Notification> list_;
  int nextId_ = 1;
};

// Test double: an in-memory schedule; open() sends the opened result.
class FakeNotifications final : public Notifications, public FrameHooks {
 public:
  explicit FakeNotifications(Outbox::Sink sink = {}) : outbox_(std::move(sink)) {}

  int schedule(time::DateTime at, const std::string& title, const std::string& text,
               const std::string& tag) override {
    list.push_back({nextId_, at, title, text, tag});
    return nextId_++;
  }
  std::vector<Notification> pending() const override { return list; }
  bool cancel(int id) override;

  void open(const std::string& tag) { outbox_.post(AsyncKind::Notification, notificationOpenedData(tag)); }
  void send(json data) { outbox_.post(AsyncKind::Notification, std::move(data)); }
  void beginFrame() override { outbox_.flush(); }

  std::vector<Notification> list;
  int cancelCalls = 0;

 private:
  Outbox outbox_;
  int nextId_ = 1;
};

}  // namespace plat::services
