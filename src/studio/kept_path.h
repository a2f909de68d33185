// Where the studio keeps its files on this machine: the application folder, and a page's kept
// values inside it.
#pragma once

#include <filesystem>
#include <string_view>

namespace studio {

// The kept-values file of the page named name: "{name}.kept" in the application folder. That
// folder's base is APPDATA when it is set to valid UTF-8 (even empty), else HOME, else
// USERPROFILE (on the same terms), else ".". Makes no folder; never fails.
std::filesystem::path kept_path(std::string_view name);

// The application folder, "Kestrune" in that base: where recent.json and the kept-values files
// lie. Makes no folder; never fails.
std::filesystem::path app_folder();

}  // namespace studio
