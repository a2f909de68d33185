// The open game's changes not saved, kept aside when the studio is ended by a signal, which can't
// wait for an answer: a copy of the page with the changes goes into the application folder's
// "unsaved" folder, never in the page's place (the page is written only when the user saves), and
// the studio says so when that game is opened next.
#pragma once

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "maker/text/blocks.h"

namespace studio {

// A game's changes not saved: its page as last read or saved, and the changes.
struct UnsavedGame {
  std::filesystem::path games_folder;
  std::string id;
  std::vector<text::PageChange> changes;
  std::string page;
};

// The open game's changes as the window thread last recorded them, for a thread that keeps them
// at a close the window thread may not carry out. Safe from any thread.
class UnsavedSnapshot {
 public:
  // Replaces what is recorded; none when there is nothing to lose.
  void record(std::optional<UnsavedGame> game);
  std::optional<UnsavedGame> recorded() const;

 private:
  mutable std::mutex mutex_;
  std::optional<UnsavedGame> game_;
};

// The folder the copies go into: "unsaved" in the application folder.
std::filesystem::path unsaved_folder(const std::filesystem::path& app_folder);

// Writes the page with the changes into a new file of the unsaved folder (made when missing) and
// gives its path. The name tells the game, its games folder and the moment apart,
// "{id}-{digest of the games folder}-{YYYYMMDD-HHMMSS}.html", with "-2", "-3" … before ".html"
// when that is taken; nothing there is ever replaced. Changes that can't be written into the
// page (text::write_blocks refuses) are kept as they are instead, each block between its markers,
// in a ".txt" of the same name. Fails with "{path}: {reason}".
Result<std::filesystem::path> write_unsaved_copy(const std::filesystem::path& app_folder, const UnsavedGame& game,
                                                 std::chrono::system_clock::time_point now);

// The copies kept for that game of that games folder, newest first.
std::vector<std::filesystem::path> unsaved_copies(const std::filesystem::path& app_folder,
                                                  const std::filesystem::path& games_folder, std::string_view id);

// What the terminal is told once the copy is written or has failed.
std::string kept_aside_line(const UnsavedGame& game, const Result<std::filesystem::path>& copy);

// The status that says where the game's copies are; none without copies.
std::optional<std::string> kept_aside_status(const std::vector<std::filesystem::path>& copies);

}  // namespace studio
