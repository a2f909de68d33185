// The folders screen: the studio's start, where a games folder is chosen.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "common/format.h"
#include "studio/commands.h"
#include "studio/look.h"
#include "studio/paths.h"
#include "studio/screens.h"
#include "studio/studio.h"
#include "ui/ui.h"

namespace studio {
namespace {

// Each frame, folders_screen lays its widgets out from top to bottom, and each part's y comes from
// the height of what stands above it. What the user does is handed on: a typed path, a recent row
// and the open button go to the studio's commands, and the button for a new folder goes to
// browse_for_games_folder. recent_rows only reports the row clicked, so the list isn't changed
// while it is being walked.
constexpr std::string_view kAboutStudio =
    "Our game studio. Open a games folder, set a game up, pose its bodies, try the kit, and play it right here.";
constexpr std::string_view kAboutGamesFolder =
    "A folder with a folder for each game (its index.html), and the engines beside them: mur3d.js, mur2d.js, "
    "pad.js. A new one gets the engines Kestrune carries. The games folder of a Tumble Box checkout, its "
    "deploy/tumble-box/games folder, is a games folder too.";

// The recent folders, one row each; gives the row clicked, if any, and moves y past the rows.
std::optional<std::filesystem::path> recent_rows(const Studio& studio, ui::Ui& ui, float x0, float col, float& y) {
  const float s = ui.scale;
  std::optional<std::filesystem::path> clicked;
  ui.prompt_line(x0, y, "recent games folders");
  float top = y + 13 * s;
  for (const RecentFolder& entry : studio.recent) {
    const ui::Rect row{x0, top, col, 28 * s};
    // The id comes from the path and not from the row's place, so it follows the folder when
    // opening one reorders the list.
    const ui::Press press = ui.press_and_release(common::format("recent:{}", entry.path.string()), row);
    if (press.hovered) ui.fill(row, kRowHover);
    ui.text(x0 + 4 * s, top + 3 * s, folder_name(entry.path), press.hovered ? kAccent : kText);
    ui.text(x0 + 4 * s, top + 14 * s, tilde_path(entry.path), kPathText);
    if (press.clicked) clicked = entry.path;
    // Rows are 28 units high on a step of 30, so a click in the 2 units between them picks
    // nothing.
    top += 30 * s;
  }
  y = top + 11 * s;
  return clicked;
}

}  // namespace

void folders_screen(Studio& studio, ui::Ui& ui, ui::Rect area) {
  const float s = ui.scale, w = area.width, h = area.height;
  // At scale 1 a window 1000 wide gives a column of 540 starting at 230; one 500 wide gives 476
  // starting at 12.
  const float col = std::min(540 * s, w - 24 * s);
  const float x0 = std::floor((w - col) / 2);
  const float y0 = area.y + std::floor(0.12f * h);

  constexpr std::string_view kPrompt = "harrow@mere:~#";
  ui.text(x0, y0, kPrompt, kAccent);
  ui.text(x0 + text_width(kPrompt, s) + 6 * s, y0, "kestrune", kWarning);
  ui.text(x0, y0 + 22 * s, "KESTRUNE", kText, 6, 4 * s);
  const float about = ui.wrapped_text(x0, y0 + 88 * s, col, kAboutStudio, kDim);

  const float buttons = y0 + 88 * s + about + 16.5f * s;
  if (ui.button("picker.open", {x0, buttons, 127 * s, 17 * s}, "open a games folder…", ui::ButtonStyle::choice, true)) {
    choose_games_folder_command(studio);
  }
  if (ui.button("picker.new", {x0 + 133 * s, buttons, 151 * s, 17 * s}, "make a new games folder…", ui::ButtonStyle::plain, false)) {
    studio.browse_for_games_folder(FolderMode::make);
  }

  const float path_row = buttons + 23 * s;
  // The 37 units are the 6 of the gap and the 31 of the button after the field. Under 157 units of
  // column the field stays at 120, and the button then ends past the column.
  const float field = std::max(col - 37 * s, 120 * s);
  ui.text_field("picker.path", {x0, path_row, field, 17 * s}, studio.typed_folder, "or type a folder's path here");
  if (ui.button("picker.go", {x0 + field + 6 * s, path_row, 31 * s, 17 * s}, "open", ui::ButtonStyle::plain, false)) {
    open_typed_folder_command(studio, studio.typed_folder);
  }

  float y = path_row + 17 * s + 16.5f * s;
  // Without recent folders y stays where it is, so the help text moves up into their place.
  if (!studio.recent.empty()) {
    // Opened after the rows are drawn: opening reorders the list they are drawn from.
    if (auto clicked = recent_rows(studio, ui, x0, col, y)) open_games_folder_command(studio, *clicked);
  }
  ui.prompt_line(x0, y, "a games folder");
  ui.wrapped_text(x0, y + 13 * s, col, kAboutGamesFolder, kDim);

  if (studio.status) {
    ui.wrapped_text(x0, area.y + h - 44 * s, col, *studio.status, studio.status_warning ? kWarning : kDim);
  }
}

}  // namespace studio
