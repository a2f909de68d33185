/*
 * Shows the system's folder dialog and waits for its answer, so the caller gets a plain path or
 * none. The properties are made first and then shown for a window; the callback fills an Answer on
 * the waiting function's stack and raises its flag. Meanwhile the wait loop drops input events and
 * keeps the others to put back afterwards. A cancel and an error both give none, and an error is
 * also printed.
 */
#include "studio/folder_dialog.h"

#include <SDL3/SDL_dialog.h>
#include <SDL3/SDL_error.h>
#include <SDL3/SDL_events.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "common/format.h"
#include "common/utf8.h"

namespace studio {
namespace {

// What the dialog answered (zenity cancelled gives an empty path, which names no folder). SDL may call back on a thread of its own (zenity's), so the answer
// is written under a lock and its arrival is flagged last.
struct Answer {
  std::mutex lock;
  std::optional<std::string> folder;
  std::optional<std::string> error;
  std::atomic<bool> done{false};
};

void SDLCALL answered(void* userdata, const char* const* files, int) {
  auto& answer = *static_cast<Answer*>(userdata);
  {
    const std::scoped_lock hold(answer.lock);
    // Null files mean an error; a null or empty first entry is a cancel and leaves both fields
    // unset, as does a path that isn't UTF-8.
    if (files == nullptr) {
      answer.error = SDL_GetError();  // the error lives on the thread that called back
    } else if (files[0] != nullptr && files[0][0] != '\0' && common::is_valid_utf8(files[0])) {
      answer.folder = files[0];
    }
  }
  // Must be the last touch of the answer: once the flag is seen, the waiting function can return
  // and its stack frame goes.
  answer.done.store(true, std::memory_order_release);
}

bool is_input(Uint32 type) {
  return (type >= SDL_EVENT_KEY_DOWN && type < SDL_EVENT_JOYSTICK_AXIS_MOTION) ||
         (type >= SDL_EVENT_FINGER_DOWN && type < SDL_EVENT_CLIPBOARD_UPDATE) ||
         (type >= SDL_EVENT_PEN_PROXIMITY_IN && type < SDL_EVENT_CAMERA_DEVICE_ADDED);
}

}  // namespace

FolderDialog::~FolderDialog() {
  if (properties_ != 0) SDL_DestroyProperties(properties_);
}

std::optional<std::string> pick_folder(SDL_Window* window, std::string_view title, std::string_view ok_text) {
  if (window == nullptr) return std::nullopt;
  Result<FolderDialog> dialog = create_folder_dialog(title, ok_text);
  if (!dialog) {
    common::println(stderr, "no folder panel: {}", dialog.error());
    return std::nullopt;
  }
  return show_folder_dialog(*dialog, window);
}

Result<FolderDialog> create_folder_dialog(std::string_view title, std::string_view) {
  FolderDialog dialog(SDL_CreateProperties());
  if (dialog.properties() == 0) return fail("{}", SDL_GetError());
  if (!SDL_SetStringProperty(dialog.properties(), SDL_PROP_FILE_DIALOG_TITLE_STRING, std::string(title).c_str()) ||
      !SDL_SetBooleanProperty(dialog.properties(), SDL_PROP_FILE_DIALOG_MANY_BOOLEAN, false)) {
    return fail("{}", SDL_GetError());
  }
  return dialog;
}

std::optional<std::string> show_folder_dialog(const FolderDialog& dialog, SDL_Window* owner) {
  SDL_SetPointerProperty(dialog.properties(), SDL_PROP_FILE_DIALOG_WINDOW_POINTER, owner);
  Answer answer;
  SDL_ShowFileDialogWithProperties(SDL_FILEDIALOG_OPENFOLDER, answered, &answer, dialog.properties());

  std::vector<SDL_Event> held;
  while (!answer.done.load(std::memory_order_acquire)) {
    SDL_Event event;
    // The timeout has the flag looked at again after about 20 ms even when no event comes.
    if (!SDL_WaitEventTimeout(&event, 20)) continue;
    // Held until the loop ends, since an event pushed back at once would be taken out again here.
    if (!is_input(event.type)) held.push_back(event);
  }
  for (SDL_Event& event : held) SDL_PushEvent(&event);

  const std::scoped_lock hold(answer.lock);
  if (answer.error) common::println(stderr, "no folder panel: {}", *answer.error);
  return answer.folder;
}

}  // namespace studio
