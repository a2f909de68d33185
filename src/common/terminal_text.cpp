/*
 * Walks the text byte by byte, copying printable ASCII, tab and line feed and spelling out control
 * characters.
 */
#include "common/terminal_text.h"

#include "common/format.h"


namespace common {

std::string terminal_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\t' || byte == '\n' || (byte >= 0x20 && byte < 0x7f)) {
      out += text[i];
    } else if (byte < 0x20 || byte == 0x7f) {
      out += common::format("\\x{:02x}", byte);
    } else if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) < 0xa0) {
      // U+0080 to U+009F: two bytes, C2 and 80 to 9F.
      out += common::format("\\u{:04x}", static_cast<unsigned char>(text[++i]));
    } else {
      // The bytes of other characters pass through one at a time: for C3 A9, neither byte matches
      // a test above, so both are copied here.
      out += text[i];
    }
  }
  return out;
}

}  // namespace common
