// The open game's change list, the leave guard in front of the steps that drop it, and saving.
#include <algorithm>
#include <chrono>

#include "common/format.h"
#include "maker/page.h"
#include "maker/text/setup_text.h"
#include "studio/bench.h"
#include "studio/studio.h"

namespace studio {
namespace {

// How long after a warning the same step is let through.
constexpr std::chrono::duration<double> kLeaveWindow{6.0};

}  // namespace

const UnreadBlock* OpenGame::unread(std::string_view name) const {
  const auto found = std::ranges::find(unreadable, name, &UnreadBlock::name);
  return found == unreadable.end() ? nullptr : &*found;
}

// A text adds the block's change or replaces the one it has, so a name isn't added twice; none
// drops it. The early returns skip the recording, as nothing changed.
void Studio::set_change(std::string_view name, std::optional<std::string> text) {
  // What was read of a block that didn't run is no ground for a new text of it.
  if (!game || game->unread(name)) return;
  std::vector<text::PageChange>& changes = game->changes;
  const auto entry = std::ranges::find(changes, name, &text::PageChange::name);
  if (entry == changes.end()) {
    if (!text) return;
    changes.push_back({std::string(name), std::move(*text)});
  } else if (text) {
    if (entry->text == *text) return;
    entry->text = std::move(*text);
  } else {
    changes.erase(entry);
  }
  record_unsaved();
}

// Hands over the whole change list with the page it belongs to; an empty list, or no open game or
// folder, is recorded as none.
void Studio::record_unsaved() const {
  if (!unsaved) return;
  if (!games_folder || !game || game->changes.empty()) {
    unsaved->record(std::nullopt);
    return;
  }
  unsaved->record(UnsavedGame{.games_folder = games_folder->path, .id = game->id, .changes = game->changes, .page = game->page});
}

// The first ask warns and starts the window; a second one inside it passes and clears the warning,
// so a later step is warned about anew. Warned at 10 s, an ask at 15.9 s passes, while one at 16 s
// warns again and restarts the window.
bool Studio::may_leave() {
  if (may_leave_now()) {
    leave_warning.reset();
    return true;
  }
  set_status(common::format("There are changes not saved ({}). Save them, or do that again to leave them.",
                         change_names()),
             true);
  leave_warning = now();
  return false;
}

bool Studio::may_leave_now() const {
  if (!game || game->changes.empty()) return true;
  // A clock that went backwards counts as no time at all.
  return leave_warning && std::max(now() - *leave_warning, Clock::duration::zero()) < kLeaveWindow;
}

Result<void> Studio::save() {
  if (!games_folder || !game || game->changes.empty()) return {};
  // Read while the changes still stand, for the status written after they are cleared.
  const std::string names = change_names();
  // The work holds its own copies, since it can go on after the wait is given up. A failure
  // returns here, before the changes are cleared, so they stay to be saved again.
  game->page = TRY(on_disk<std::string>(
      [folder = games_folder->path, id = game->id, page = game->page, changes = game->changes] {
        return maker::save_page(folder, id, page, changes);
      }));
  game->changes.clear();
  // Comes after the clearing, so it finds an empty list and records none.
  record_unsaved();
  scene.saved = editor::things_to_vec(scene.things);  // the page holds the things now
  reopen_game_on_bench(*this);
  reload_setup();
  set_status(common::format("Saved {} into {}/index.html.", names, game->id), false);
  return {};
}

void Studio::put_setup() {
  if (!game) return;
  const std::vector<text::PageBlock> blocks = text::read_blocks(game->page);
  const UnreadBlock* kept = nullptr;
  // None means no new text: the page's block already has it, or the block couldn't be read. For a
  // readable block, set_change then drops an earlier pending change; for an unread one it returns
  // before touching anything.
  const auto change_for = [&](std::string_view name, std::string text) -> std::optional<std::string> {
    if (const UnreadBlock* unread = game->unread(name)) {
      kept = unread;
      return std::nullopt;
    }
    const auto block = std::ranges::find(blocks, name, &text::PageBlock::name);
    if (block != blocks.end() && block->text == text) return std::nullopt;
    return text;
  };
  std::optional<std::string> profile =
      change_for("profile", text::profile_block(setup.profile_value()));
  std::optional<std::string> camera = change_for("camera", text::camera_block(setup.camera_value()));
  const bool unchanged = !profile && !camera;
  set_change("profile", std::move(profile));
  set_change("camera", std::move(camera));
  // When neither block could be read, kept is the camera's, asked for last, so the status gives
  // its reason.
  if (kept != nullptr) {
    set_status(common::format("{} · it's left as it is until the page is mended and opened again", kept->why), true);
    return;
  }
  set_status(unchanged ? common::format("{} already has these answers.", game->id)
                       : common::format("The profile and camera blocks are ready to save into {}.", game->id),
             false);
}

}  // namespace studio
