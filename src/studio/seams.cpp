#include "studio/seams.h"

namespace studio {

Result<void> Studio::play() { return fail("play in the studio isn't built yet"); }

void Studio::play_key(std::string_view, std::string_view, std::string_view, bool) {}

void Studio::stop_play() {}

void Studio::pump_play_sound() {}

Result<void> Studio::export_game(std::string_view, const std::filesystem::path&) {
  return fail("exports from the studio aren't built yet");
}

}  // namespace studio
