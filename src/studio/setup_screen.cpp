// The setup screen: the setup questions on the left; on the right what the maker makes of the
// answers, and what follows from them (exports, the games site, the answers put into the page,
// a new game).
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "common/format.h"
#include "maker/setup/game_setup.h"
#include "studio/look.h"
#include "studio/screens.h"
#include "studio/studio.h"
#include "ui/ui.h"

namespace studio {
namespace {

constexpr ui::palette::Colour kRungFill = 0xff11140e;
constexpr ui::palette::Colour kBudget = 0xff747c6f;
constexpr ui::palette::Colour kUnfit = 0xffd1b3ff;
constexpr float kPromptHeight = 13;  // a prompt line, in units

struct Question {
  std::string_view prompt, key;
};
struct QuestionRow {
  Question left;
  std::optional<Question> right;  // a row of two halves
};
// Rows are drawn from top to bottom in this order, and each key is handed to setup_options as it
// stands, so it must be one the answers know.
constexpr QuestionRow kQuestions[] = {
    {{"what are you making", "type"}, std::nullopt},
    {{"how it looks", "look"}, std::nullopt},
    {{"players", "players"}, Question{"controls", "controls"}},
    {{"the floor: the weakest it must run on", "floor"}, std::nullopt},
    {{"the ceiling: the strongest it should use", "ceiling"}, std::nullopt},
    {{"frames a second", "fps"}, Question{"ship to", "targets"}},
    {{"the camera", "camera"}, std::nullopt},
    {{"languages", "languages"}, std::nullopt},
};

// An entry that isn't text counts as no match: the pointer is tested before it is read.
bool targets_hold(const setup::GameSetup& answers, std::string_view target) {
  return std::ranges::any_of(answers.list("targets"),
                             [&](const val::JsonValue& value) { return value.as_string() && *value.as_string() == target; });
}

float button_width(std::string_view label, float s) { return text_width(label, s) + 8 * s; }

// Draws the rows at a running y that starts above the area's top by the scroll offset. Each row
// moves it on by its taller cell and a gap, since a row's height is known only once its cards have
// been laid out.
void questions(Studio& studio, ui::Ui& ui, float top, float right_edge, float height) {
  const float s = ui.scale;
  // A window smaller than the margins gives an area of zero size, not a negative one: at scale 1 a
  // right edge of 15 gives 0, not -5.
  const ui::Rect area{10 * s, top + 10 * s, std::max(right_edge - 20 * s, 0.0f), std::max(height - 20 * s, 0.0f)};
  const float offset = ui.begin_scroll("setup.q", area);
  // The halves share what a 10-unit gap leaves: at scale 1 an area 214 wide has a full width of
  // 210 and halves of 100, the second starting 110 in.
  const float full = area.width - 4 * s, half = (full - 10 * s) / 2;
  float y = area.y - offset;
  for (const QuestionRow& row : kQuestions) {
    const float width = row.right ? half : full;
    ui.prompt_line(area.x, y, row.left.prompt);
    float below = kPromptHeight * s + setup_options(studio, ui, row.left.key, area.x, y + kPromptHeight * s, width);
    if (row.right) {
      const float x = area.x + half + 10 * s;
      ui.prompt_line(x, y, row.right->prompt);
      below = std::max(below, kPromptHeight * s + setup_options(studio, ui, row.right->key, x, y + kPromptHeight * s, half));
    }
    y += below + 10 * s;
  }
  // Taking the start off again leaves the content's height whatever the offset: in an area at 50
  // scrolled by 30, y starts at 20, and 400 of rows end at 420, so the height is 410 at scale 1.
  ui.end_scroll("setup.q", area, y - (area.y - offset) + 10 * s);
}

// The rows of facts, the rungs and the four lists; gives where the next item starts.
float notes_column(const setup::SetupNotes& notes, ui::Ui& ui, float x, float y, float width) {
  const float s = ui.scale;
  y += ui.prompt_line(x, y, "the maker sets it up");
  for (const auto& [label, value] : {std::pair<std::string_view, const std::string&>{"runtime", notes.runtime},
                                     {"starts from", notes.starts_from},
                                     {"camera", notes.camera_line}}) {
    ui.text(x, y, label, kDim);
    y += ui.wrapped_text(x + 84 * s, y, width - 84 * s, value, kText) + 2 * s;
  }
  y += 6 * s;
  y += ui.prompt_line(x, y, "from the floor to the ceiling");
  for (const setup::FloorRow& rung : notes.floor_rows) {
    // The box is filled before its text is drawn, so the lines are counted first. The wrap width
    // must match that of the wrapped_text calls below, or the box won't fit its text.
    const auto n1 = static_cast<float>(ui.wrap_lines(rung.detail, width - 12 * s).size());
    const auto n2 = static_cast<float>(ui.wrap_lines(rung.budget, width - 12 * s).size());
    // One line for the label plus the wrapped ones: a detail of 2 lines and a budget of 1 give 11
    // * 4 + 6 = 50 units.
    const float box = 11 * s * (n1 + n2 + 1) + 6 * s;
    ui.fill({x, y, width, box}, kRungFill);
    // A rung that is both floor and ceiling shows as the floor.
    ui.fill({x, y, 3 * s, box}, rung.is_floor ? kWarning : rung.is_ceiling ? kAccent : kLine);
    float inside = y + 3 * s;
    ui.text(x + 8 * s, inside, rung.label, kText);
    inside += 11 * s;
    inside += ui.wrapped_text(x + 8 * s, inside, width - 12 * s, rung.detail, kDim);
    ui.wrapped_text(x + 8 * s, inside, width - 12 * s, rung.budget, kBudget);
    y += box + 2 * s;
  }
  const struct {
    std::string_view prompt;
    const std::vector<std::string>& lines;
    ui::palette::Colour colour;
  } lists[] = {
      {"in the maker for it", notes.maker_lines, kDim},
      {"it tells you", notes.advice, notes.fits ? kAccent : kUnfit},
      {"lettering to draw", notes.lettering, kDim},
      {"to ship, you'll need", notes.ship_lines, kDim},
  };
  for (const auto& list : lists) {
    y += 6 * s;
    y += ui.prompt_line(x, y, list.prompt);
    for (const std::string& line : list.lines) {
      ui.text(x, y, "·", list.colour);
      y += ui.wrapped_text(x + 12 * s, y, width - 12 * s, line, list.colour) + s;
    }
  }
  return y;
}

// The export buttons the targets ask for; gives where the next item starts.
float export_buttons(Studio& studio, ui::Ui& ui, float x, float y, float width) {
  const float s = ui.scale;
  const struct {
    std::string_view kind, target, id, label;
  } kinds[] = {{"app", "desktop", "setup.export-app", "export its own app…"},
               {"web", "web", "setup.export-web", "export a web folder…"}};
  // bx and row are where the next button goes; y stays put, to be returned unchanged when no
  // target asks for a button.
  float bx = x, row = y;
  bool shown = false;
  for (const auto& kind : kinds) {
    if (!targets_hold(studio.setup, kind.target)) continue;
    const float w = button_width(kind.label, s);
    // Only a button after the first can wrap, so one wider than the column still starts on the
    // first row instead of leaving it empty.
    if (shown && bx + w > x + width) {
      bx = x;
      row += 19 * s;
    }
    if (ui.button(kind.id, {bx, row, w, 15 * s}, kind.label, ui::ButtonStyle::choice, false)) studio.browse_for_export(kind.kind);
    bx += w + 6 * s;
    shown = true;
  }
  return shown ? row + 25 * s : y;
}

// Check, send, the version and the site's report; gives where the next item starts.
float site_area(Studio& studio, ui::Ui& ui, float x, float y, float width) {
  const float s = ui.scale;
  // Polled first, so a reply that has come shows in this frame or, if it belongs to another game,
  // goes with the state dropped below.
  studio.poll_site_job();
  if (studio.site.report_game != studio.game->id) {
    // The version text and the last check's result go back to their defaults as well, so nothing
    // found for one game carries over to the next.
    studio.site = SiteState{};  // a job of the other game is dropped, its reply never shown
    studio.site.report_game = studio.game->id;
  }
  const bool running = studio.site.job.has_value();
  const std::string_view check = running ? "the site is answering…" : "check for Harrowmere";
  const float check_width = button_width(check, s);
  if (ui.button("setup.hm-check", {x, y, check_width, 15 * s}, check, ui::ButtonStyle::plain, false) && !running) {
    studio.start_site_job("check");
  }
  if (!running && studio.site.last_check_passed) {
    constexpr std::string_view kSend = "send to Harrowmere";
    const float w = button_width(kSend, s);
    ui::Rect place{x + check_width + 6 * s, y, w, 15 * s};
    if (place.x + w > x + width) place = {x, y + 19 * s, w, 15 * s};
    if (ui.button("setup.hm-send", place, kSend, ui::ButtonStyle::warning, false)) studio.start_site_job("send");
  }
  ui.text(x, y + 23 * s, "version", kDim);
  ui.text_field("setup.hm-version", {x + 48 * s, y + 21 * s, std::min(84 * s, width - 48 * s), 15 * s},
                studio.site.version, "as its profile says (1.0.0)");
  float line_y = y + 40 * s;
  // The report's first line in green when it is good news: the check passed, or the game was sent.
  for (size_t k = 0; k < studio.site.report_lines.size(); ++k) {
    const bool good = k == 0 && studio.site.good_news;
    line_y += ui.wrapped_text(x, line_y, width, studio.site.report_lines[k], good ? kAccent : kDim);
  }
  return line_y + 8 * s;
}

// The box has a fixed height of 89 units, so the offsets inside must stay within it: the button,
// lowest of all, ends at 19 + 40 + 15 = 74.
float new_game_box(Studio& studio, ui::Ui& ui, float x, float y, float width) {
  const float s = ui.scale;
  ui.outline({x, y, width, 89 * s}, kLine);
  const float xi = x + 6 * s, y1 = y + 19 * s;
  ui.prompt_line(xi, y + 6 * s, "a new game, in the folder");
  ui.text(xi, y1 + 2 * s, "id", kDim);
  ui.text_field("setup.new-id", {xi + 42 * s, y1, width - 54 * s, 15 * s}, studio.new_game_id, "my-game");
  ui.text(xi, y1 + 21 * s, "name", kDim);
  ui.text_field("setup.new-name", {xi + 42 * s, y1 + 19 * s, width - 54 * s, 15 * s}, studio.new_game_name, "My Game");
  if (ui.button("setup.make", {xi, y1 + 40 * s, 49 * s, 15 * s}, "make it", ui::ButtonStyle::plain, false)) {
    if (auto made = studio.make_game(); !made) studio.set_status(common::format("Couldn't make the game: {}", made.error()), true);
  }
  return y + 89 * s + 8 * s;
}

// Stacks the parts downwards: each takes the y it starts at and gives either the next one or a
// height to add. The parts that read studio.game are drawn only with a game open, as they don't
// test for it themselves.
void output_column(Studio& studio, ui::Ui& ui, float left, float top, float width, float height) {
  const float s = ui.scale;
  // The notes may put the type's own camera in place of one that doesn't fit it.
  const setup::SetupNotes notes = studio.setup.notes();
  const ui::Rect area{left + 10 * s, top + 10 * s, std::max(width - 20 * s, 0.0f), std::max(height - 20 * s, 0.0f)};
  const float offset = ui.begin_scroll("setup.out", area);
  const float x = area.x, c = area.width - 4 * s, start = area.y - offset;
  float y = notes_column(notes, ui, x, start, c);
  if (studio.game) {
    y += 6 * s;
    y = export_buttons(studio, ui, x, y, c);
    y = site_area(studio, ui, x, y, c);
  }
  y += ui.prompt_line(x, y, "written into the game");
  const auto lines = static_cast<float>(ui.wrap_lines(notes.blocks, c - 6 * s).size());
  const float panel = 11 * s * lines + 6 * s;
  ui.log_panel("setup.block", {x, y, c, panel}, notes.blocks);
  ui.note_rect("setup.block", {x, y, c, panel});
  y += panel + 8 * s;
  if (studio.game) {
    const std::string put = common::format("put into {}", studio.game->id);
    if (ui.button("setup.put", {x, y, button_width(put, s), 15 * s}, put, ui::ButtonStyle::plain, false)) studio.put_setup();
    y += 23 * s;
  }
  if (!studio.games_folder) {
    y += ui.wrapped_text(x, y, c, "Open a games folder (folders, at the top) to put this into a game or start a new one.",
                         kDim);
  } else {
    y = new_game_box(studio, ui, x, y, c);
  }
  ui.end_scroll("setup.out", area, y - start);
}

}  // namespace

// Splits the width at 55%, rounded down to a whole number: 1001 gives 550 for the questions and
// 451 for the output. The split is counted from 0, not from area.x, so the area must start at the
// left edge.
void setup_screen(Studio& studio, ui::Ui& ui, ui::Rect area) {
  const float right = std::floor(0.55f * area.width);
  ui.fill({right, area.y, area.width - right, area.height}, kPanel);
  ui.fill({right - 1, area.y, 1, area.height}, kLine);
  // The questions go first, so a card picked in this frame is already in the answers when the
  // notes are worked out.
  questions(studio, ui, area.y, right, area.height);
  output_column(studio, ui, right, area.y, area.width - right, area.height);
}

}  // namespace studio
