/*
 * Fills in a page's default settings, leaving the others at their initial values.
 */
#include "js/host_settings.h"

#include <thread>

namespace js {

HostSettings HostSettings::make(std::filesystem::path games, std::string page) {
  HostSettings settings;
  settings.games = std::move(games);
  settings.page = std::move(page);
  settings.gpu = "Kestrune";
  unsigned processors = std::thread::hardware_concurrency();
  // hardware_concurrency gives 0 when it can't tell.
  settings.cores = processors == 0 ? 4 : processors;
  return settings;
}

}  // namespace js
