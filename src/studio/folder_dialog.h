// The system's folder dialog, through SDL's open-folder dialog: the desktop portal's file
// chooser when the session bus offers one, else zenity. It is modal: the studio window waits
// for its answer on the window thread.
#pragma once

#include <SDL3/SDL_properties.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/result.h"

struct SDL_Window;

namespace studio {

// A folder dialog made but not shown: SDL's dialog properties, let go with it.
class FolderDialog {
 public:
  explicit FolderDialog(SDL_PropertiesID properties) : properties_(properties) {}
  FolderDialog(FolderDialog&& other) noexcept : properties_(std::exchange(other.properties_, 0)) {}
  FolderDialog& operator=(FolderDialog&&) = delete;
  FolderDialog(const FolderDialog&) = delete;
  ~FolderDialog();

  SDL_PropertiesID properties() const { return properties_; }

 private:
  SDL_PropertiesID properties_;
};

// Asks the user for a folder in a dialog owned by the window and titled `title`. None when there
// is no window, the user cancels, the path isn't UTF-8 or the dialog fails; a dialog that can't be
// made or shown says "no folder panel: {}" on standard error. The OK text is not shown: zenity
// refuses an accept label on its folder chooser, so the dialog keeps its own.
std::optional<std::string> pick_folder(SDL_Window* window, std::string_view title, std::string_view ok_text);

// Makes the dialog: folders only, the title set. Fails when SDL can't make its properties.
Result<FolderDialog> create_folder_dialog(std::string_view title, std::string_view ok_text);

// Shows the dialog over the owner (none: no owner) and waits for it, pumping SDL's events so
// that the portal's answer arrives and the clipboard stays served. Input meanwhile is dropped;
// other events (a close request among them) are held and queued again afterwards.
std::optional<std::string> show_folder_dialog(const FolderDialog& dialog, SDL_Window* owner);

}  // namespace studio
