// Where a page's kept values live on this machine.
#pragma once

#include <filesystem>
#include <string_view>

namespace studio {

// The kept-values file of the page named name: "{name}.kept" in the "Kestrune" folder of the
// application folder. That folder's base is APPDATA when it is set to valid UTF-8 (even empty),
// else HOME, else USERPROFILE (on the same terms), else ".". Makes no folder; never fails.
std::filesystem::path kept_path(std::string_view name);

}  // namespace studio
