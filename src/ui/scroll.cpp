#include "ui/ui.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/saturate.h"
#include "common/utf8.h"

namespace ui {
namespace {

using namespace palette;

// Breaks one paragraph (no line feeds) into lines of at most `most` characters. Every line is
// a piece of the paragraph itself (words keep the single spaces between them, and a line starts
// at a word or where a cut word goes on), so lines are views into the text.
void wrap_paragraph(std::string_view paragraph, std::size_t most, std::vector<std::string_view>& lines) {
  std::size_t line_start = 0;
  std::size_t line_end = 0;
  std::size_t line_chars = 0;
  for (std::size_t start = 0;;) {
    const std::size_t space = paragraph.find(' ', start);
    const std::size_t end = space == std::string_view::npos ? paragraph.size() : space;
    const std::size_t word_chars = common::code_point_count(paragraph.substr(start, end - start));
    if (line_chars > 0 && line_chars + 1 + word_chars > most) {
      lines.push_back(paragraph.substr(line_start, line_end - line_start));
      line_start = start;
      line_chars = word_chars;
    } else if (line_chars > 0) {
      line_chars += 1 + word_chars;
    } else {
      line_start = start;  // spaces before the line's first word vanish
      line_chars = word_chars;
    }
    line_end = end;
    // A line longer than `most` gives `most` characters at a time and keeps the rest.
    while (line_chars > most) {
      std::size_t cut = line_start;
      for (std::size_t k = 0; k < most; ++k) common::next_code_point(paragraph, cut);
      lines.push_back(paragraph.substr(line_start, cut - line_start));
      line_start = cut;
      line_chars -= most;
    }
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  lines.push_back(line_chars == 0 ? std::string_view() : paragraph.substr(line_start, line_end - line_start));
}

// The wrapped lines of the text as views into it.
std::vector<std::string_view> wrap_views(std::string_view text, float width, float s) {
  const std::size_t most =
      std::max<std::size_t>(common::saturate<std::uint32_t>(std::floor((width + s) / (kAdvanceUnits * s))), 1);
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    const std::size_t feed = text.find('\n', start);
    wrap_paragraph(text.substr(start, feed == std::string_view::npos ? feed : feed - start), most, lines);
    if (feed == std::string_view::npos) break;
    start = feed + 1;
  }
  return lines;
}

}  // namespace

float Ui::begin_scroll(std::string_view id, const Rect& area) {
  push_clip(area);
  const auto stored = scroll.find(id_hash(id));
  return stored == scroll.end() ? 0 : stored->second;
}

void Ui::end_scroll(std::string_view id, const Rect& area, float content_height) {
  pop_clip();
  const float s = scale;
  float& offset = scroll[id_hash(id)];
  const float most = std::fmax(content_height - area.height, 0.0f);
  // The wheel goes to one area only: the innermost hovered one that has something to scroll, as
  // inner areas end first; one whose content fits leaves it to the area that holds it.
  if (input.wheel != 0 && most > 0 && hovered(area)) {
    offset += input.wheel * 33 * s;
    input.wheel = 0;
  }
  offset = std::fmin(std::fmax(offset, 0.0f), most);
  if (!(most > 0)) return;
  const float bar_x = area.right() - s;
  solid_quad({bar_x, area.y, area.right(), area.bottom()}, kLine);
  const float thumb = std::fmax(4 * s, area.height * area.height / content_height);
  const float top = area.y + offset * (area.height - thumb) / most;
  solid_quad({bar_x, top, area.right(), top + thumb}, kDim);
}

std::vector<std::string> Ui::wrap_lines(std::string_view text, float line_width) const {
  const std::vector<std::string_view> views = wrap_views(text, line_width, scale);
  return {views.begin(), views.end()};
}

float Ui::wrapped_text(float x, float y, float line_width, std::string_view text, Colour colour) {
  const float step = kLineStepUnits * scale;
  const std::vector<std::string_view> lines = wrap_views(text, line_width, scale);
  for (std::size_t i = 0; i < lines.size(); ++i) this->text(x, y + step * static_cast<float>(i), lines[i], colour);
  return step * static_cast<float>(lines.size());
}

void Ui::log_panel(std::string_view id, const Rect& rect, std::string_view text) {
  const float s = scale;
  fill(rect, kPanel);
  outline(rect, kLine);
  const Rect inner{rect.x + 3 * s, rect.y + 3 * s, std::fmax(rect.width - 6 * s, 0.0f),
                   std::fmax(rect.height - 6 * s, 0.0f)};
  const std::vector<std::string_view> lines = wrap_views(text, inner.width, s);
  const float step = kLineStepUnits * s;
  const float offset = begin_scroll(id, inner);
  for (std::size_t i = 0; i < lines.size(); ++i)
    this->text(inner.x, inner.y - offset + step * static_cast<float>(i), lines[i], kAccent);
  end_scroll(id, inner, step * static_cast<float>(lines.size()));
}

}  // namespace ui
