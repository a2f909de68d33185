#include "ui/ui.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/saturate.h"
#include "common/utf8.h"

namespace ui {
namespace {

using namespace palette;

// Breaks one paragraph (no line feeds) into lines of at most `most` characters.
void wrap_paragraph(std::string_view paragraph, std::size_t most, std::vector<std::string>& lines) {
  std::string line;
  std::size_t line_chars = 0;
  // Emits `most` characters at a time while the line is longer, in one pass over it.
  const auto cut_long_line = [&] {
    std::size_t from = 0;
    while (line_chars > most) {
      std::size_t to = from;
      for (std::size_t k = 0; k < most; ++k) common::next_code_point(line, to);
      lines.emplace_back(line, from, to - from);
      from = to;
      line_chars -= most;
    }
    line.erase(0, from);
  };
  for (std::size_t start = 0;;) {
    const std::size_t space = paragraph.find(' ', start);
    const std::string_view word = paragraph.substr(start, space == std::string_view::npos ? space : space - start);
    const std::size_t word_chars = common::code_point_count(word);
    if (line_chars > 0 && line_chars + 1 + word_chars > most) {
      lines.push_back(std::move(line));
      line.assign(word);
      line_chars = word_chars;
    } else {
      if (line_chars > 0) {
        line += ' ';
        ++line_chars;
      }
      line += word;
      line_chars += word_chars;
    }
    if (line_chars > most) cut_long_line();
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  lines.push_back(std::move(line));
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
  // The wheel goes to one area only: the innermost hovered one, as inner areas end first.
  if (input.wheel != 0 && hovered(area)) {
    offset += input.wheel * 33 * s;
    input.wheel = 0;
  }
  const float most = std::fmax(content_height - area.height, 0.0f);
  offset = std::fmin(std::fmax(offset, 0.0f), most);
  if (!(most > 0)) return;
  const float bar_x = area.right() - s;
  solid_quad({bar_x, area.y, area.right(), area.bottom()}, kLine);
  const float thumb = std::fmax(4 * s, area.height * area.height / content_height);
  const float top = area.y + offset * (area.height - thumb) / most;
  solid_quad({bar_x, top, area.right(), top + thumb}, kDim);
}

std::vector<std::string> Ui::wrap_lines(std::string_view text, float line_width) const {
  const float s = scale;
  const std::size_t most =
      std::max<std::size_t>(common::saturate<std::uint32_t>(std::floor((line_width + s) / (kAdvanceUnits * s))), 1);
  std::vector<std::string> lines;
  for (std::size_t start = 0;;) {
    const std::size_t feed = text.find('\n', start);
    wrap_paragraph(text.substr(start, feed == std::string_view::npos ? feed : feed - start), most, lines);
    if (feed == std::string_view::npos) break;
    start = feed + 1;
  }
  return lines;
}

float Ui::wrapped_text(float x, float y, float line_width, std::string_view text, Colour colour) {
  const float step = kLineStepUnits * scale;
  const std::vector<std::string> lines = wrap_lines(text, line_width);
  for (std::size_t i = 0; i < lines.size(); ++i) this->text(x, y + step * static_cast<float>(i), lines[i], colour);
  return step * static_cast<float>(lines.size());
}

void Ui::log_panel(std::string_view id, const Rect& rect, std::string_view text) {
  const float s = scale;
  fill(rect, kPanel);
  outline(rect, kLine);
  const Rect inner{rect.x + 3 * s, rect.y + 3 * s, std::fmax(rect.width - 6 * s, 0.0f),
                   std::fmax(rect.height - 6 * s, 0.0f)};
  const std::vector<std::string> lines = wrap_lines(text, inner.width);
  const float step = kLineStepUnits * s;
  const float offset = begin_scroll(id, inner);
  for (std::size_t i = 0; i < lines.size(); ++i)
    this->text(inner.x, inner.y - offset + step * static_cast<float>(i), lines[i], kAccent);
  end_scroll(id, inner, step * static_cast<float>(lines.size()));
}

}  // namespace ui
