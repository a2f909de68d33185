/*
 * Gives the bench calls their answers: bench_ask sends the expression to the studio's bench and
 * parses the text that comes back, failing when there is no bench, while the others return nothing
 * or do nothing.
 */
#include "studio/seams.h"

#include "maker/val/read.h"

namespace studio {

Result<std::optional<js::PageHost>> bench_start(const std::filesystem::path&) { return std::nullopt; }

void show_game_on_bench(Studio&) {}

void reopen_game_on_bench(Studio&) {}

Result<val::JsonValue> bench_ask(Studio& studio, std::string_view expression) {
  if (!studio.bench) return fail("no bench");
  const std::string answer = TRY(studio.bench->ask(expression));
  return val::parse(answer);
}

void bench_frame(Studio&, std::string_view, std::uint32_t, std::uint32_t) {}

std::optional<std::pair<float, float>> bench_picture_size(const Studio&) { return std::nullopt; }

void Studio::bench_do(std::string_view) {}

}  // namespace studio
