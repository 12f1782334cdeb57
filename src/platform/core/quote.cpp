/*
 * Builds the quoted text byte by byte; the limit counts bytes of input, so escapes, the quotes and
 * the dots can make the result longer than the limit.
 */
#include "platform/core/quote.h"

namespace plat {

std::string quoted(std::string_view text, std::size_t limit) {
  static const char* hex = "0123456789abcdef";
  std::string out = "\"";
  const std::size_t n = text.size() < limit ? text.size() : limit;
  for (std::size_t i = 0; i < n; ++i) {
    // Unsigned, so bytes from 0x80 up give valid hex indexes: 0xe9 is written with the digits e
    // and 9.
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c >= 0x7f) {
          out += "\\x";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  if (n < text.size()) out += "...";
  return out;
}

}  // namespace plat
