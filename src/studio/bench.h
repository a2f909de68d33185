// The bench: a hidden page of the open games folder where the folder's own Mur3D draws the kit,
// a game's bodies and the scene for the studio's screens (host/bench.js is its script). The
// studio asks it expressions, reads the answers as JSON and ticks it once a frame of a screen
// that shows it, drawing its frames into a picture of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/result.h"
#include "js/page_runner.h"
#include "studio/bench_calls.h"
#include "val/json_value.h"
#include "ui/rect.h"

namespace ui {
class Ui;
}

namespace studio {

struct Studio;

// The page every bench runs, whatever the folder: its one script is the folder's mur3d.js, or
// the carried one when the folder has none.
inline constexpr std::string_view kBenchPage = "kestrune-bench";
inline constexpr std::string_view kBenchHtml =
    "<!doctype html><html><head><title>bench</title></head><body><script src=\"../mur3d.js\"></script></body></html>";

// Starts the bench of a games folder. Fails with the page's open error, the error of asking it,
// or "Mur3D gave the bench no GL" when its Mur3D got no WebGL context. Its calls have the script
// limit of a page that plays from its load on: the bench readies nothing of a game's as it opens.
Result<js::PageRunner> bench_start(const std::filesystem::path& games_folder);

// "the maker's bench wouldn't start: {why}".
std::string bench_wont_start(std::string_view why);

// One expression asked of the bench, an undefined answer read as null. Fails with the page's
// exception text or the JSON reader's error; without a bench, "no bench".
Result<val::JsonValue> bench_ask(js::PageRunner& bench, std::string_view expression);
Result<val::JsonValue> bench_ask(Studio& studio, std::string_view expression);

// The call that sends a game's marked blocks to a bench (what bench_open_game asks); the blocks
// named in `left_out` are sent as missing, and a profile named there is not read for its floor.
std::string bench_open_expression(std::string_view name, std::string_view page, bool keep_edits,
                                  std::string_view floor, std::span<const std::string> left_out = {});

// Sends a game's marked blocks (models, poses, bodies, but those left out; its profile's floor,
// else `floor`) to the bench; gives the poses state it answers.
Result<val::JsonValue> bench_open_game(js::PageRunner& bench, std::string_view name, std::string_view page,
                                       bool keep_edits, std::string_view floor,
                                       std::span<const std::string> left_out = {});

// Opening a game sends it to the bench and reads back its poses, its own models' names and the
// kit's state; after a save the bench hears of it and opens the game again keeping its edits.
// The game's unreadable blocks are left out (a loop would stop the bench for good), and the poses
// state is then why ({ ok: false, none: why }); a bench that fails to open the game notes its
// bodies as unreadable with "Couldn't read {}'s bodies: {}". A game's code that stops the bench
// (runs past the script limit) stops it for that game alone: the bench starts anew, the game
// sent again without its bodies, and a bench found stopped is started anew before a game is
// sent; one that won't start leaves the studio without a bench ("the maker's bench wouldn't
// start: {}" in the status). Nothing without a bench.
void show_game_on_bench(Studio& studio);
void reopen_game_on_bench(Studio& studio);

// One bench frame of a view (the scene, kit or poses screen's; none for no view) of that size:
// the page ticks, its frame is drawn into the studio's picture, and the view's cached state is
// asked again. The poses view's state also records the "poses" change: the bench's changed
// block text, or none (removing the change) when the poses are back to the page's. A failed
// question leaves the change list as it was. Nothing without a bench.
void bench_frame(Studio& studio, std::optional<StudioScreen> view, std::uint32_t width, std::uint32_t height);

// The size of the picture the bench draws into; none before it has drawn one.
std::optional<std::pair<float, float>> bench_picture_size(const Studio& studio);

// The kit and poses screens' 3D view: the bench's picture in the rect, turned by dragging, with
// the hud text over it.
void bench_view(Studio& studio, ui::Ui& ui, const ui::Rect& rect, StudioScreen screen, std::string_view hud);

// The floor the setup answers name, as text.
std::string setup_floor(const Studio& studio);

}  // namespace studio
