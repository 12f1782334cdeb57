/*
 * Keeps the list of open message boxes and reports their closing. show() adds a box under a fresh
 * id; either dismiss() or the countdown in beginFrame() removes it and posts one Dialog event.
 */
#include "platform/services/message_box.h"

#include <algorithm>
#include <iostream>

namespace plat::services {

json dialogClosedData(int id) { return json{{"id", id}, {"status", 1}}; }

DesktopMessageBox::DesktopMessageBox(int framesOnScreen, std::ostream* messages, Outbox::Sink sink)
    : framesOnScreen_(std::max(1, framesOnScreen)),
      messages_(messages ? messages : &std::cerr),
      outbox_(std::move(sink)) {}

int DesktopMessageBox::show(const std::string& text) {
  const int id = nextId_++;
  shown_.push_back({id, text, framesOnScreen_, framesOnScreen_});
  *messages_ << "[message] " << text << '\n';
  return id;
}

bool DesktopMessageBox::dismiss(int id) {
  auto it = std::find_if(shown_.begin(), shown_.end(), [&](const Shown& s) { return s.id == id; });
  if (it == shown_.end()) return false;
  // Removing the box here keeps beginFrame() from posting a second closing for the same id.
  shown_.erase(it);
  outbox_.post(AsyncKind::Dialog, dialogClosedData(id));
  return true;
}

void DesktopMessageBox::beginFrame() {
  for (auto it = shown_.begin(); it != shown_.end();) {
    // Counts down before testing, so a box with 1 frame left closes now.
    if (--it->framesLeft <= 0) {
      outbox_.post(AsyncKind::Dialog, dialogClosedData(it->id));
      it = shown_.erase(it);
    } else {
      ++it;
    }
  }
  // Flushed after the loop, so boxes that ran out this frame are reported in the same call.
  outbox_.flush();
}

}  // namespace plat::services
