// The studio's frame: the background, the header with its tabs, the status bar, and the current
// screen in the area left under them.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/format.h"
#include "studio/commands.h"
#include "studio/look.h"
#include "studio/paths.h"
#include "studio/scene_screen/scene_screen.h"
#include "studio/screens.h"
#include "studio/studio.h"
#include "ui/ui.h"

namespace studio {
namespace {

// Studio::ui draws one whole frame: it finishes a pending play, gives the frame to the play screen
// when that is showing, and otherwise stacks the header, the status bar and the current screen.
// Each part returns its height, and the next one starts there. Clicks act at once, in the middle
// of the frame, so the header can change the screen, the game or the status, and what is drawn
// after it reads the new values. The header itself goes on with the widths and titles it measured
// at its start.
constexpr StudioScreen kTabs[] = {StudioScreen::scene, StudioScreen::setup, StudioScreen::poses, StudioScreen::kit};

// The header's row: its top, and where its texts and buttons stand.
struct Row {
  float top = 0;
  float text_y(float s) const { return top + std::floor(7 * s); }
  float button_y(float s) const { return top + std::floor(4 * s); }
};

// The game drop-down: every listed game's title; the open game's place, else the first.
struct GameList {
  std::vector<std::string> titles;
  std::size_t current = 0;
  float width = 0;
};

GameList game_list(const Studio& studio, float s) {
  GameList list;
  // No folder leaves the titles empty, and the header then draws no drop-down.
  if (!studio.games_folder) return list;
  float widest = 0;
  for (const maker::GameEntry& entry : studio.games_folder->games) {
    list.titles.push_back(entry.title);
    widest = std::max(widest, text_width(entry.title, s));
  }
  if (studio.game) {
    const auto& games = studio.games_folder->games;
    const auto open = std::ranges::find(games, studio.game->id, &maker::GameEntry::id);
    // An open game that isn't in the listing leaves the first title showing.
    if (open != games.end()) list.current = static_cast<std::size_t>(open - games.begin());
  }
  // 16 units go to the box around the text, up to 180 in all: at scale 1 a widest title of 100
  // gives 116, and one of 200 gives 180.
  list.width = std::min(16 * s + widest, 180 * s);
  return list;
}

// Picks a game in the header: the open one does nothing; another asks the leave guard first.
void pick_game(Studio& studio, std::size_t index) {
  // Copied, because opening a game may change what the entry belongs to while the id is still
  // needed for the message.
  const std::string id = studio.games_folder->games[index].id;
  if (studio.game && studio.game->id == id) return;
  if (!studio.may_leave()) return;
  if (auto opened = studio.open_game(id); !opened) {
    studio.set_status(common::format("Couldn't read {}: {}", id, opened.error()), true);
  }
}

// Draws the header; gives its height.
float header(Studio& studio, ui::Ui& ui) {
  const float s = ui.scale, w = ui.width, h = ui.height;
  const std::string folder = studio.games_folder ? folder_name(studio.games_folder->path) : std::string();
  const GameList games = game_list(studio, s);
  const std::string changed = studio.game && !studio.game->changes.empty()
                                  ? common::format("changed: {}", studio.change_names())
                                  : std::string();

  // The widths here must match the drawing below. 205 is where the folder's name starts, 199, plus
  // the 6 after it; 38 is the 30 up to the drop-down and the 8 after it; 57 is the play button's
  // 43 with its gaps, counted even when no game is open.
  float first = 205 * s + text_width(folder, s);
  if (!games.titles.empty()) first += 38 * s + games.width;
  float second = 6 * s + 57 * s;
  for (StudioScreen tab : kTabs) second += text_width(screen_name(tab), s) + 10 * s;
  if (!changed.empty()) second += text_width(changed, s) + 8 * s;
  // 37 is the save button with its margin. The text of changes counts as well, so an edit can push
  // a narrow header onto two rows.
  const int rows = first + second + 37 * s > w ? 2 : 1;
  const float height = std::min(23 * s * static_cast<float>(rows), h);

  ui.fill({0, 0, w, height}, kPanel);
  ui.fill({0, height - 1, w, 1}, kLine);

  Row row{0};
  ui.text(6 * s, row.text_y(s), "KESTRUNE", kAccent, 1, s);
  ui.text(68 * s, row.text_y(s), "/", kWarning);
  ui.text(80 * s, row.text_y(s), screen_name(studio.screen), kText);
  if (ui.button("header.folders", {116 * s, row.button_y(s), 49 * s, 15 * s}, "folders", ui::ButtonStyle::plain, false)) {
    studio.screen = StudioScreen::folders;
  }
  ui.text(169 * s, row.text_y(s), "from", kDim);
  ui.text(199 * s, row.text_y(s), folder, kText);
  float x = 199 * s + text_width(folder, s) + 6 * s;

  if (!games.titles.empty()) {
    ui.text(x, row.text_y(s), "game", kDim);
    const ui::Rect box{x + 30 * s, row.button_y(s), games.width, 15 * s};
    // Picking opens the game right here, while `games` and `changed` still describe the one
    // before; the next frame measures anew.
    if (const auto picked = ui.select("header.game", box, games.titles, games.current)) pick_game(studio, *picked);
    x = box.right() + 8 * s;
  }

  // Moving row.top is enough to put all that follows on the second row, since the y places are
  // worked out from it. The line lies on the first row's last pixel.
  if (rows == 2) {
    ui.fill({0, 23 * s - 1, w, 1}, kLine);
    row.top = 23 * s;
    x = 6 * s;
  }
  float tabs_end = x;
  for (StudioScreen tab : kTabs) {
    const std::string_view name = screen_name(tab);
    const float width = text_width(name, s) + 8 * s;
    if (ui.button(common::format("tab.{}", name), {x, row.button_y(s), width, 15 * s}, name, ui::ButtonStyle::tab, studio.screen == tab)) {
      studio.screen = tab;
    }
    // Kept apart from x, which already includes the gap to a next tab, so that play stands 8 units
    // after the last tab's edge.
    tabs_end = x + width;
    x = tabs_end + 2 * s;
  }
  if (studio.game) {
    if (ui.button("header.play", {tabs_end + 8 * s, row.button_y(s), 43 * s, 15 * s}, "▶ play", ui::ButtonStyle::choice, true)) {
      play_command(studio);
    }
  }
  const float save_x = w - 37 * s;
  const bool has_changes = !changed.empty();
  // Drawn whether or not there is something to save, since the button call comes first in the
  // condition; a click without changes does nothing.
  if (ui.button("header.save", {save_x, row.button_y(s), 31 * s, 15 * s}, "save", has_changes ? ui::ButtonStyle::warning : ui::ButtonStyle::plain, false) &&
      has_changes) {
    save_command(studio);
  }
  if (has_changes) ui.text(save_x - 8 * s - text_width(changed, s), row.text_y(s), changed, kWarning);
  return height;
}

// Draws the status bar under the header; gives its height.
float status_bar(const Studio& studio, ui::Ui& ui, float top) {
  // Reads the status without checking it, so it may be called only when there is one.
  const float s = ui.scale, w = ui.width;
  const std::size_t lines = ui.wrap_lines(*studio.status, w - 24 * s).size();
  // 8 units of margin and 11 for each wrapped line, so two lines take 30 at scale 1, cut to what
  // the window has left.
  const float height = std::min(8 * s + 11 * s * static_cast<float>(lines), std::max(ui.height - top, 0.0f));
  ui.fill({0, top, w, height}, kBackground);
  ui.fill({0, top + height - 1, w, 1}, kLine);
  ui.wrapped_text(12 * s, top + 4 * s, w - 24 * s, *studio.status, studio.status_warning ? kWarning : kDim);
  return height;
}

}  // namespace

void Studio::ui(ui::Ui& ui) {
  finish_play_command(*this);
  // When play_screen gives false the frame ends here; when it gives true the studio is drawn in
  // the same frame, on whatever screen is set by then.
  if (screen == StudioScreen::play && !play_screen(*this, ui)) return;

  ui.fill({0, 0, ui.width, ui.height}, kBackground);
  const float top = screen == StudioScreen::folders ? 0 : header(*this, ui);
  // The status is looked at after the header has run, so a message set by a click there shows in
  // this same frame.
  const float below = status ? top + status_bar(*this, ui, top) : top;
  const ui::Rect area{0, below, ui.width, std::max(ui.height - below, 0.0f)};
  switch (screen) {  // read again: the header may have changed it in this frame
    case StudioScreen::folders: folders_screen(*this, ui, area); break;
    case StudioScreen::scene: scene_screen::show(*this, ui, area); break;
    case StudioScreen::setup: setup_screen(*this, ui, area); break;
    case StudioScreen::poses: poses_screen(*this, ui, area); break;
    case StudioScreen::kit: kit_screen(*this, ui, area); break;
    case StudioScreen::play: break;  // play began in the header: the game's frame comes next
  }
}

}  // namespace studio
