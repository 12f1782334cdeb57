/*
 * Turns typed or scripted answers into the events that report a number dialog's outcome. The
 * desktop dialog queues its questions and gives each key to the front one; Enter or Escape posts
 * that dialog's result and lets the next one take the typing. The test double pairs the oldest
 * waiting question with the oldest scripted answer at the start of a frame. Both build their
 * events with the same two functions, so a listener sees the same fields from either.
 */
#include "platform/services/number_dialog.h"

#include <charconv>
#include <cmath>

namespace plat::services {

namespace {
std::string numberText(double v) {
  if (!std::isfinite(v)) return "";
  // The size limit keeps the cast to long long in range. Whole numbers print without a decimal
  // point, 50 as "50", while 2.5 becomes "2.500000", which ask() then refuses as a default.
  if (v == std::floor(v) && std::abs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  return std::to_string(v);
}
}  // namespace

json numberAnsweredData(int id, const std::string& text) {
  json d{{"type", "number"}, {"id", id}, {"status", 1}, {"result", text}};
  double v = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  const auto r = std::from_chars(b, e, v);
  // Text that is not wholly a number answers with no value.
  if (!text.empty() && r.ec == std::errc() && r.ptr == e && std::isfinite(v)) d["value"] = v;
  return d;
}

json numberCancelledData(int id) {
  return json{{"type", "number"}, {"id", id}, {"status", 0}, {"result", ""}};
}

bool isNumberDialogEvent(const json& data) {
  if (!data.is_object()) return false;
  auto t = data.find("type");
  return t != data.end() && t->is_string() && t->get<std::string>() == "number";
}

int DesktopNumberDialog::ask(const std::string& caption, double defaultValue) {
  const int id = nextId_++;
  std::string text = numberText(defaultValue);
  // Only digits can be typed; a default that is not a whole number starts empty.
  if (text.find_first_not_of("0123456789") != std::string::npos || text.size() > kMaxDigits)
    text.clear();
  open_.push_back({id, caption, text});
  return id;
}

bool DesktopNumberDialog::type(input::Key key) {
  if (open_.empty()) return false;
  Open& d = open_.front();
  const bool selected = d.selected;
  // Cleared up front because every key the dialog takes ends the selection; the default branch
  // puts it back. With "50" selected, 7 gives "7" and Backspace gives an empty text.
  d.selected = false;
  const int k = static_cast<int>(key);
  if (k >= static_cast<int>(input::Key::Num0) && k <= static_cast<int>(input::Key::Num9)) {
    if (selected) d.text.clear();
    // At the limit a further digit is dropped but still counts as taken, so it does not reach the
    // game.
    if (d.text.size() < kMaxDigits) d.text += static_cast<char>('0' + (k - static_cast<int>(input::Key::Num0)));
    return true;
  }
  switch (key) {
    case input::Key::Backspace:
      if (selected) d.text.clear();
      else if (!d.text.empty()) d.text.pop_back();
      return true;
    case input::Key::Enter:
      outbox_.post(AsyncKind::Dialog, numberAnsweredData(d.id, d.text));
      open_.pop_front();
      return true;
    case input::Key::Escape:
      outbox_.post(AsyncKind::Dialog, numberCancelledData(d.id));
      open_.pop_front();
      return true;
    default:
      d.selected = selected;  // not the dialog's key: nothing changes
      return false;
  }
}

int FakeNumberDialog::ask(const std::string& caption, double defaultValue) {
  const int id = static_cast<int>(asked.size()) + 1;
  asked.push_back({id, caption, defaultValue});
  waiting_.push_back(id);
  return id;
}

void FakeNumberDialog::beginFrame() {
  // Stops when either queue runs out, so unanswered dialogs and unused answers both wait for a
  // later frame. Flushing afterwards sends these results in this same frame.
  while (!waiting_.empty() && !answers_.empty()) {
    const int id = waiting_.front();
    waiting_.pop_front();
    auto a = std::move(answers_.front());
    answers_.pop_front();
    outbox_.post(AsyncKind::Dialog, a ? numberAnsweredData(id, *a) : numberCancelledData(id));
  }
  outbox_.flush();
}

}  // namespace plat::services
