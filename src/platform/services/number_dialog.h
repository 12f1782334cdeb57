#pragma once
// The asynchronous number dialog: asks the player for a number without blocking the game.
// The answer (or a cancel) arrives later as an AsyncKind::Dialog event whose map holds
//   "type" "number", "id" (the dialog), "status" 1 answered or 0 cancelled,
//   "result" the text as typed and, when answered, "value" that text as a number.
// (Message boxes send Dialog events too, without "type": the two never mix up.)
#include <deque>
#include <optional>
#include <string>

#include "platform/core/runtime.h"
#include "platform/input/input.h"
#include "platform/services/outbox.h"

namespace plat::services {

class NumberDialog {
 public:
  virtual ~NumberDialog() = default;
  // Returns the dialog's id.
  virtual int ask(const std::string& caption, double defaultValue) = 0;
};

json numberAnsweredData(int id, const std::string& text);
json numberCancelledData(int id);
// True for a number dialog's event (of any dialog).
bool isNumberDialogEvent(const json& data);

// Desktop: the dialogs wait in turn; the first one takes the typing (digits, Backspace,
// Enter to answer, Escape to cancel) and the engine's overlay draws it. The text starts as the
// default's, selected: the first digit replaces it and a first Backspace clears it, so Enter
// alone answers the default. It holds at most kMaxDigits digits. Add it to the runtime's hooks:
// its answers go out at the next frame's start.
class DesktopNumberDialog final : public NumberDialog, public FrameHooks {
 public:
  static constexpr std::size_t kMaxDigits = 9;
  struct Open {
    int id;
    std::string caption;
    std::string text;
    bool selected = true;  // the default, still untouched
  };

  explicit DesktopNumberDialog(Outbox::Sink sink = {}) : outbox_(std::move(sink)) {}

  int ask(const std::string& caption, double defaultValue) override;
  // The dialog that takes the typing, or null.
  const Open* current() const { return open_.empty() ? nullptr : &open_.front(); }
  // A key that went down: true when the dialog took it (the game then does not see it).
  bool type(input::Key key);

  void beginFrame() override { outbox_.flush(); }

 private:
  Outbox outbox_;
  int nextId_ = 1;
  std::deque<Open> open_;
};

// Test double: each dialog takes the next scripted answer at the next frame's start: a text
// typed and confirmed, or a cancel (nullopt). Without a scripted answer the dialog stays open.
class FakeNumberDialog final : public NumberDialog, public FrameHooks {
 public:
  explicit FakeNumberDialog(Outbox::Sink sink = {}) : outbox_(std::move(sink)) {}
  int ask(const std::string& caption, double defaultValue) override;
  void answer(std::optional<std::string> text) { answers_.push_back(std::move(text)); }
  void beginFrame() override;

  struct Asked {
    int id;
    std::string caption;
    double defaultValue;
  };
  std::vector<Asked> asked;

 private:
  Outbox outbox_;
  std::deque<std::optional<std::string>> answers_;
  std::deque<int> waiting_;
};

}  // namespace plat::services
