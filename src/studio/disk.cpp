// The studio's writes, done on its disk thread while the window waits and hears its close.
#include <optional>
#include <utility>

#include "js/leaving.h"
#include "studio/studio.h"

namespace studio {

bool Studio::wait_on_disk(std::function<void()> work) {
  return disk.run(std::move(work), [&] {
    const bool closing = (while_disk_works && while_disk_works()) || js::program_closing().leaving();
    if (closing && !closed_at) closed_at = Clock::now();
    return !closed_at || Clock::now() - *closed_at < common::kDiskGrace;
  });
}

void Studio::close_begins() {
  if (!closed_at) closed_at = Clock::now();
  disk.leave_by(*closed_at + common::kDiskGrace);
}

std::unexpected<std::string> Studio::disk_given_up() {
  return fail(
      "the disk didn't answer before the close; the write goes on alone and leaves the file whole or as it was");
}

}  // namespace studio
