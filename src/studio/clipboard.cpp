#include "studio/clipboard.h"

#include <SDL3/SDL_clipboard.h>
#include <SDL3/SDL_stdinc.h>

#include <memory>
#include <string_view>

#include "common/utf8.h"

namespace studio {
namespace {

// The text types SDL offers a text under on X11 (UTF8_STRING first, as xclip asks for it).
constexpr const char* kTextTypes[] = {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "TEXT", "STRING"};

const void* SDLCALL give_text(void* held, const char*, size_t* size) {
  const auto* text = static_cast<const std::string*>(held);
  *size = text->size();
  return text->data();
}

void SDLCALL drop_text(void* held) { delete static_cast<std::string*>(held); }

// Whether the clipboard holds a text, an empty one too (SDL_HasClipboardText says no to that).
bool offers_text() {
  if (SDL_HasClipboardText()) return true;
  size_t count = 0;
  const std::unique_ptr<char*, decltype(&SDL_free)> types(SDL_GetClipboardMimeTypes(&count), SDL_free);
  for (size_t i = 0; types && i < count; ++i) {
    for (const char* text_type : kTextTypes) {
      if (std::string_view(types.get()[i]) == text_type) return true;
    }
  }
  return false;
}

}  // namespace

bool set_clipboard_text(std::string_view text) {
  auto held = std::make_unique<std::string>(text);
  // SDL owns the text from here on, and frees it through drop_text even when it refuses.
  return SDL_SetClipboardData(give_text, drop_text, held.release(), kTextTypes, std::size(kTextTypes));
}

std::optional<std::string> clipboard_text() {
  if (!offers_text()) return std::nullopt;
  const std::unique_ptr<char, decltype(&SDL_free)> text(SDL_GetClipboardText(), SDL_free);
  if (text == nullptr) return std::nullopt;
  return common::valid_utf8(text.get());
}

}  // namespace studio
