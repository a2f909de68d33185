// The system clipboard's text, through SDL (on X11 the CLIPBOARD selection as UTF8_STRING and
// its older names). SDL's video must be running on the calling thread, which also serves the
// copied text to other programs while it pumps events: on an X server without a clipboard
// manager a copied text goes when the studio ends.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace studio {

// Offers the text as the clipboard's text (an empty text too: SDL_SetClipboardText("") would
// clear the clipboard instead). False when SDL refuses it.
bool set_clipboard_text(std::string_view text);

// The clipboard's text, which may be empty; none when the clipboard offers no text (nothing, or
// only a picture). Bytes that aren't UTF-8 become U+FFFD.
std::optional<std::string> clipboard_text();

}  // namespace studio
