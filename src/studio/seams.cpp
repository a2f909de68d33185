#include "studio/seams.h"


namespace studio {

Result<std::optional<js::PageHost>> bench_start(const std::filesystem::path&) { return std::nullopt; }

void show_game_on_bench(Studio&) {}

void reopen_game_on_bench(Studio&) {}

void take_scene_as_saved(Studio&) {}

void Studio::bench_do(std::string_view) {}

}  // namespace studio
