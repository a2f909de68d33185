// One setup question's choices as a row of option cards.
#include <algorithm>
#include <vector>

#include "common/format.h"
#include "studio/screens.h"
#include "studio/studio.h"
#include "ui/ui.h"

namespace studio {
namespace {

// These questions hold a list of answers, so a card is on when its id is among them; the others
// hold one answer to compare with.
bool is_list_question(std::string_view key) {
  return key == setup::key::kTargets || key == setup::key::kControls || key == setup::key::kLanguages;
}

}  // namespace

float setup_options(Studio& studio, ui::Ui& ui, std::string_view key, float x, float y, float width) {
  const float s = ui.scale;
  const std::vector<setup::SetupChoice> choices = studio.setup.choices(key);
  const float least = key == setup::key::kType ? 6 * 22 * s : 0;
  std::vector<ui::Size> sizes;
  sizes.reserve(choices.size());
  for (const setup::SetupChoice& choice : choices) sizes.push_back(ui.label_size(choice.label, choice.note, least));
  // Sizes go in by the order of the choices, so rects[i] is the place of choices[i].
  const ui::FlowLayout layout = ui::flow(x, y, width, sizes, 2 * s);

  const bool list = is_list_question(key);
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const setup::SetupChoice& choice = choices[i];
    // Read afresh for each card, so after a pick the cards later in the row already show the new
    // answer in this frame.
    const bool on = list ? std::ranges::any_of(studio.setup.list(key),
                                               [&](const val::JsonValue& v) { return val::JsonValue::eq(v, choice.id); })
                         : val::JsonValue::eq(studio.setup.single(key), choice.id);
    // The key keeps cards apart when two questions offer the same choice.
    const std::string id = common::format("{}={}", key, setup::value_text(choice.id));
    if (ui.option_card(id, layout.rects[i], choice.label, choice.note, on, choice.unfit.has_value())) {
      studio.setup.set(key, choice.id);
    }
  }
  return layout.height;
}

}  // namespace studio
