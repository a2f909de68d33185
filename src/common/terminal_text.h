// Texts that came from a page, made safe to print on the user's terminal.
#pragma once

#include <string>
#include <string_view>

namespace common {

// The text with every control character but tab and line feed written out visibly, so that what a
// page says can't drive the terminal (move the cursor, retitle the window, rewrite a line): the
// C0 controls and DEL as "\x1b", "\x00", "\x7f", the C1 controls (which some terminals obey as
// escapes) as "\u009b". The text is taken as valid UTF-8.
std::string terminal_text(std::string_view text);

}  // namespace common
