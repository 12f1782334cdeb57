#pragma once
// The asynchronous message box: shows a text over the game without blocking it.
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/core/runtime.h"
#include "platform/services/outbox.h"

namespace plat::services {

class MessageBox {
 public:
  virtual ~MessageBox() = default;
  // Returns an id for the box; its closing arrives later as an AsyncKind::Dialog event.
  virtual int show(const std::string& text) = 0;
};

// The Dialog event's map: "id" (the box), "status" 1 (closed by the player or by time).
json dialogClosedData(int id);

// Desktop: each box stays on screen for a number of frames (or until dismissed), then closes
// with a Dialog event. The renderer draws what shown() lists; the text is also printed once to
// the message stream. Add it to the runtime's hooks: beginFrame counts the frames down.
class DesktopMessageBox final : public MessageBox, public FrameHooks {
 public:
  struct Shown {
    int id;
    std::string text;
    int framesLeft;
    int framesTotal;
  };

  explicit DesktopMessageBox(int framesOnScreen = 300, std::ostream* messages = nullptr,
                             Outbox::Sink sink = {});

  int show(const std::string& text) override;
  // The player tapped it away. False for a box that is not showing.
  bool dismiss(int id);
  // Oldest first.
  const std::vector<Shown>& shown() const { return shown_; }

  void beginFrame() override;

 private:
  int framesOnScreen_;
  std::ostream* messages_;
  Outbox outbox_;
  int nextId_ = 1;
  std::vector<Shown> shown_;
};

// Test double: records the texts; the test decides when a box closes.
class FakeMessageBox final : public MessageBox, public FrameHooks {
 public:
  explicit FakeMessageBox(Outbox::Sink sink = {}) : outbox_(std::move(sink)) {}
  int show(const std::string& text) override {
    texts.push_back(text);
    return static_cast<int>(texts.size());
  }
  void close(int id) { outbox_.post(AsyncKind::Dialog, dialogClosedData(id)); }
  void beginFrame() override { outbox_.flush(); }

  std::vector<std::string> texts;  // box i + 1 is texts[i]

 private:
  Outbox outbox_;
};

}  // namespace plat::services
