/*
 * Draws a drop-down box and, while its list is open, the list over the base layer. The click that
 * opens the list only stores the popup; later calls find it by owner, draw the rows as flat
 * buttons in a scroll area and answer the picked index. The popup is shared by the whole context,
 * so opening one list replaces another.
 */
#include "ui/ui.h"

#include <cmath>

#include "common/format.h"
#include "common/utf8.h"

namespace ui {

using namespace palette;

std::optional<std::size_t> Ui::select(std::string_view id, const Rect& rect, std::span<const std::string> items,
                                      std::size_t current) {
  const IdHash h = id_hash(id);
  const bool open = popup && popup->owner == h;
  // Tells the next `begin` that the list's owner is still on screen; without it the list would be
  // closed.
  if (open) popup_owner_drawn_ = true;
  const Press press = press_and_release(id, rect);
  const float s = scale;

  fill(rect, kBase);
  outline(rect, press.hovered || open ? kDim : kLine);
  const float label_y = rect.y + std::floor((rect.height - kGlyphHeightUnits * s) / 2);
  // An index past the end leaves the box without a label.
  if (current < items.size()) {
    push_clip(rect);
    text(rect.x + 3 * s, label_y, items[current], kBright);
    pop_clip();
  }
  text(rect.right() - 8 * s, label_y, "\u2193", kDim);

  if (press.clicked && !open) {
    float widest = 0;
    for (const std::string& item : items) widest = std::fmax(widest, text_width(common::code_point_count(item), s));
    const float count = static_cast<float>(items.size());
    // At scale 1, ten items want 132 pixels but get 96 when 100 remain below the box.
    const float below = rect.bottom();
    // fmin passes over a NaN room below, leaving the list's full height.
    const float list_height =
        std::fmax(std::fmin(13 * s * count + 2 * s, height - below - 4 * s), 44 * s);
    popup = UiPopup{h, Rect{rect.x, below, 8 * s + std::fmax(rect.width, widest), list_height}};
    popup_owner_drawn_ = true;
    return std::nullopt;  // the list shows from the next frame on
  }
  if (!open) return std::nullopt;

  const Rect list = popup->rect;
  // On layer 0 the open list itself would keep its rows from being hovered.
  layer = 1;
  clips.push_back(Rect{0, 0, width, height});  // the whole window: the list isn't cut by its panel
  fill(list, kList);
  outline(list, kDim);
  const Rect inner{list.x + s, list.y + s, std::fmax(list.width - 2 * s, 0.0f), std::fmax(list.height - 2 * s, 0.0f)};
  const std::string scroll_id = common::format("{}\u00b7list", id);
  const float offset = begin_scroll(scroll_id, inner);
  std::optional<std::size_t> picked;
  std::string item_id;
  for (std::size_t i = 0; i < items.size(); ++i) {
    item_id.clear();
    std::format_to(std::back_inserter(item_id), "{}={}", id, i);
    const Rect row{inner.x, inner.y - offset + 13 * s * static_cast<float>(i), inner.width, 13 * s};
    // Rows scrolled out of view are still called, but the clip from `begin_scroll` keeps the mouse
    // off them.
    if (button(item_id, row, items[i], ButtonStyle::flat, i == current)) picked = i;
  }
  end_scroll(scroll_id, inner, 13 * s * static_cast<float>(items.size()));
  pop_clip();
  layer = 0;

  if (picked) {
    popup.reset();
    closed_list_ = list;
    return picked;
  }
  if (input.left_released && !list.contains(input.mouse) && !rect.contains(input.mouse)) popup.reset();
  return std::nullopt;
}

}  // namespace ui
