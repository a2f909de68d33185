// Where later work joins the studio. Each function here stands in for something not built yet
// and says who builds it; that work replaces the stand-in (and its line here) with the real
// thing, and the callers stay as they are. The member functions of `Studio` that are still
// stand-ins are listed too; they are defined in seams.cpp.
//
// [bench] (the hidden bench page, the kit and poses screens):
//   bench_start, show_game_on_bench, reopen_game_on_bench, Studio::bench_do, bench_ask,
//   bench_frame, bench_picture_size, kit_screen, poses_screen.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>
#include <filesystem>
#include <optional>

#include "common/result.h"
#include "js/page_host.h"
#include "studio/studio.h"
#include "ui/rect.h"

namespace ui {
class Ui;
namespace paint {
class UiPainter;
}
}  // namespace ui

namespace studio {

// [bench] The bench page of a games folder; none for now, so no folder has one. Fails with the
// page's open error once there is one. Its settings, as a played game's, take the studio's
// `closing` flag.
Result<std::optional<js::PageHost>> bench_start(const std::filesystem::path& games_folder);

// [bench] Opening a game sends it to the bench and reads back its poses, its own models' names
// and the kit's state. Nothing without a bench.
void show_game_on_bench(Studio& studio);

// [bench] After a save the bench hears of it and opens the game again, keeping its edits.
void reopen_game_on_bench(Studio& studio);

// [bench] One expression asked of the bench, its answer read as JSON. For now the page's own
// answer, read as it comes; an error without a bench.
Result<val::JsonValue> bench_ask(Studio& studio, std::string_view expression);

// [bench] The bench ticks and draws its frame of a view ("scene", "kit", "poses") of that size
// into the studio's picture, and refreshes that view's cached state. Nothing for now.
void bench_frame(Studio& studio, std::string_view view, std::uint32_t width, std::uint32_t height);

// [bench] The size of the picture the bench draws into; none before it has drawn one.
std::optional<std::pair<float, float>> bench_picture_size(const Studio& studio);

// The screens still to come: each says so in the content area.
void kit_screen(Studio& studio, ui::Ui& ui, ui::Rect area);    // [bench]
void poses_screen(Studio& studio, ui::Ui& ui, ui::Rect area);  // [bench]

}  // namespace studio
