#include "js/leaving.h"

namespace js {
namespace {

constinit Closing program{};

}  // namespace

Closing& program_closing() { return program; }

}  // namespace js
