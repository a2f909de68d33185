#include "js/leaving.h"

namespace js {
namespace {

static_assert(std::atomic<bool>::is_always_lock_free);
// Constant-initialised, so a signal handler may be the first to touch it.
constinit std::atomic<bool> leaving{false};

}  // namespace

std::atomic<bool>& program_leaving() { return leaving; }

}  // namespace js
