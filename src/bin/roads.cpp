#include "bin/roads.h"

// These stand where the exports and the site client join the command line; each is replaced by a call into its module once that module is in the tree.

namespace kestrune {

Result<void> run_site_road(const SiteOptions& options) {
  const char* road = options.send ? "--send-game" : "--check-game";
  return fail("{}: packing and sending games isn't built yet", road);
}

Result<void> run_export_road(const ExportOptions& options) {
  return fail("--export {}: exporting games isn't built yet", options.kind);
}

// To become the exports' finder of the game beside the program, its store named with
// app_store_path and the game name made safe for a file.
std::optional<AppDefaults> find_app_defaults() { return std::nullopt; }

}  // namespace kestrune
