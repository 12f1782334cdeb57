#pragma once
// The asynchronous message box: shows a text over the game without blocking it.
#include <string>

namespace plat::services {

class MessageBox {
 public:
  virtual ~MessageBox() = default;
  // Returns an id for the box; its closing arrives later as an AsyncKind::Dialog event.
  virtual int show(const std::string& text) = 0;
};

}  // namespace plat::services
