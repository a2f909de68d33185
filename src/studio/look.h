// The studio screens' colours (0xAABBGGRR) and the width of a line of text.
#pragma once

#include <string_view>

#include "common/utf8.h"
#include "ui/metrics.h"
#include "ui/palette.h"

namespace studio {

using ui::palette::Colour;

inline constexpr Colour kBackground = ui::palette::kBase;
inline constexpr Colour kPanel = ui::palette::kList;
inline constexpr Colour kLine = ui::palette::kLine;
inline constexpr Colour kDim = ui::palette::kDim;
inline constexpr Colour kText = ui::palette::kBright;
inline constexpr Colour kAccent = ui::palette::kAccent;
inline constexpr Colour kWarning = ui::palette::kWarning;
inline constexpr Colour kRowHover = ui::palette::kFlatHover;
inline constexpr Colour kPathText = ui::palette::kMuted;

// The width of the text in pixels at scale s, counting characters as the kit draws them.
inline float text_width(std::string_view text, float s) { return ui::text_width(common::code_point_count(text), s); }

}  // namespace studio
