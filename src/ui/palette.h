// The kit's colours, 0xAABBGGRR (bytes in memory: red, green, blue, alpha), straight alpha.
#pragma once

#include <cstdint>

namespace ui::palette {

using Colour = std::uint32_t;

inline constexpr Colour kBase = 0xff060705;           // field and drop-down backgrounds, text on the accent, the painter's background
inline constexpr Colour kPanel = 0xff080a07;          // text panel background
inline constexpr Colour kList = 0xff0c0f0b;           // drop-down list background
inline constexpr Colour kTrough = 0xff11140e;         // progress bar background
inline constexpr Colour kFlatHover = 0xff141a11;      // flat button under the mouse
inline constexpr Colour kLine = 0xff212a1c;           // outlines at rest, tracks
inline constexpr Colour kMuted = 0xff626a5d;          // notes, placeholders
inline constexpr Colour kDim = 0xff8e968a;            // outlines under the mouse, thumbs, resting labels, arrows
inline constexpr Colour kBright = 0xffe8ede9;         // bright text, a held slider's knob
inline constexpr Colour kAccent = 0xff88ff39;         // selected fills, focus, cursor, progress, panel text
inline constexpr Colour kSelection = 0x4688ff39;      // text selection: the accent at alpha 0x46
inline constexpr Colour kWarning = 0xff882eff;        // warning buttons, a selected plain button, the prompt sign
inline constexpr Colour kSelectedNote = 0xff243a0f;   // the note of a selected option card

inline constexpr std::uint8_t kDisabledAlpha = 0x5a;  // texts of a disabled option card
inline constexpr std::uint8_t kSliderFillAlpha = 0xa0;

// The colour with its alpha byte replaced.
constexpr Colour with_alpha(Colour colour, std::uint8_t alpha) {
  return (colour & 0x00ffffffu) | Colour{alpha} << 24;
}

}  // namespace ui::palette
