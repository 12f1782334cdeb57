#pragma once
// Outside data (a token from an input file, a settings key, a notification tag, a file or folder
// name) quoted for a message: bounded, so a huge token cannot make a huge message, and escaped,
// so control and escape bytes never reach a terminal or the message box.
#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// At most `limit` bytes of text between double quotes, followed by "..." when it was cut.
// Bytes outside printable ASCII are written as \n, \r, \t or \xHH; '"' and '\' are escaped.
std::string quoted(std::string_view text, std::size_t limit = 40);

}  // namespace plat
