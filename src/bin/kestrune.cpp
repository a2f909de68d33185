#include "bin/kestrune.h"

#include <cstdio>
#include <print>

#include "embedded/embedded.h"

namespace kestrune {

std::string_view usage() { return embedded::text("src/bin/usage.txt").value_or(""); }

Result<void> run(std::span<const std::string> args) {
  // The player and studio roads come with their windows; until then every line shows the usage.
  for (const std::string& arg : args) {
    if (arg != "-h" && arg != "--help") {
      return fail("{}: the player and the studio are not in this build yet (--help)", arg);
    }
  }
  std::fwrite(usage().data(), 1, usage().size(), stdout);
  return {};
}

int main(std::span<const std::string> args) {
  const Result<void> outcome = run(args);
  if (outcome) return 0;
  std::println(stderr, "kestrune: {}", outcome.error());
  return 1;
}

}  // namespace kestrune
