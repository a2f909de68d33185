/*
 * Works out, on a machine without a GPU device node, which software Vulkan drivers are installed,
 * and sets environment variables so that the loader looks at those alone and the rasteriser uses
 * half the processors. system_driver_lookup gathers the variables and manifest folders,
 * software_driver_files and software_raster_threads decide from them without changing anything,
 * and narrow_vulkan_drivers_without_gpu applies both answers once per process. A driver choice
 * already in the environment turns both off.
 */
#include "render/vulkan_drivers.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <ranges>
#include <string_view>
#include <system_error>
#include <thread>

namespace render {
namespace {

namespace fs = std::filesystem;

// Device nodes through which a GPU driver reaches its hardware: DRM (Mesa's drivers, AMD's),
// NVIDIA's own, and WSL's GPU paravirtualisation.
bool has_gpu_device(const fs::path& devices) {
  std::error_code error;
  if (fs::is_directory(devices / "dri", error) && !fs::is_empty(devices / "dri", error)) return true;
  if (fs::exists(devices / "dxg", error)) return true;
  // If the folder can't be opened, the iterator is already at its end and the loop is skipped. The
  // prefix takes in nvidia0 and nvidiactl alike.
  for (const fs::directory_entry& entry : fs::directory_iterator(devices, error)) {
    if (entry.path().filename().string().starts_with("nvidia")) return true;
  }
  return false;
}

// Mesa's lavapipe and Google's SwiftShader, by their manifests' usual names.
bool is_software_manifest(const fs::path& manifest) {
  const std::string name = manifest.filename().string();
  return manifest.extension() == ".json" && (name.starts_with("lvp_icd") || name.find("swiftshader") != std::string::npos);
}

// lavapipe's number of rasterising threads.
constexpr const char* kRasterThreads = "LP_NUM_THREADS";

// Variables through which a user picks or drops the loader's drivers.
constexpr const char* kUserChoices[] = {"VK_DRIVER_FILES", "VK_ICD_FILENAMES", "VK_ADD_DRIVER_FILES",
                                        "VK_LOADER_DRIVERS_SELECT", "VK_LOADER_DRIVERS_DISABLE"};

// An empty list takes the fallback, and empty parts are dropped: "/a::/b" gives /a and /b.
std::vector<fs::path> folders_of(std::string_view list, std::string_view fallback) {
  std::vector<fs::path> folders;
  for (const auto part : std::views::split(list.empty() ? fallback : list, ':')) {
    const std::string_view folder(part.begin(), part.end());
    if (!folder.empty()) folders.emplace_back(folder);
  }
  return folders;
}

}  // namespace

DriverLookup system_driver_lookup() {
  DriverLookup lookup;
  lookup.variable = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  const std::string home = lookup.variable("HOME").value_or("");
  // value_or replaces only an unset variable: one set to nothing leaves the string empty and its
  // folder out, as does a missing HOME.
  const std::string config_home = lookup.variable("XDG_CONFIG_HOME").value_or(home.empty() ? "" : home + "/.config");
  const std::string data_home = lookup.variable("XDG_DATA_HOME").value_or(home.empty() ? "" : home + "/.local/share");
  // Order matters, as earlier folders shadow later ones: configuration before data, and within
  // each the user's own folder before the system's.
  std::vector<fs::path> bases;
  if (!config_home.empty()) bases.emplace_back(config_home);
  std::ranges::copy(folders_of(lookup.variable("XDG_CONFIG_DIRS").value_or(""), "/etc/xdg"), std::back_inserter(bases));
  bases.emplace_back("/etc");
  if (!data_home.empty()) bases.emplace_back(data_home);
  std::ranges::copy(folders_of(lookup.variable("XDG_DATA_DIRS").value_or(""), "/usr/local/share:/usr/share"),
                    std::back_inserter(bases));
  for (const fs::path& base : bases) lookup.manifest_folders.push_back(base / "vulkan/icd.d");
  return lookup;
}

std::optional<std::string> software_driver_files(const DriverLookup& lookup) {
  for (const char* name : kUserChoices) {
    // Being set is enough, even to an empty string.
    if (lookup.variable(name)) return std::nullopt;
  }
  if (has_gpu_device(lookup.devices)) return std::nullopt;
  std::vector<fs::path> manifests;
  for (const fs::path& folder : lookup.manifest_folders) {
    std::error_code error;
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
      if (is_software_manifest(entry.path())) found.push_back(entry.path());
    }
    // Directory order is unspecified; sorting within a folder keeps the list the same from run to
    // run, while the order of the folders stays.
    std::ranges::sort(found);
    // A manifest of the same name in a later folder is the same driver, shadowed as the loader does.
    for (const fs::path& manifest : found) {
      if (std::ranges::none_of(manifests, [&](const fs::path& kept) { return kept.filename() == manifest.filename(); }))
        manifests.push_back(manifest);
    }
  }
  if (manifests.empty()) return std::nullopt;
  std::string files;
  for (const fs::path& manifest : manifests) {
    if (!files.empty()) files += ':';
    files += manifest.string();
  }
  return files;
}

std::optional<std::string> software_raster_threads(const DriverLookup& lookup, unsigned processors) {
  if (lookup.variable(kRasterThreads)) return std::nullopt;
  if (!software_driver_files(lookup)) return std::nullopt;
  // 8 processors give 4 threads; 1 halves to 0, and hardware_concurrency may itself report 0, so
  // at least one is kept.
  return std::to_string(std::max(1U, processors / 2));
}

bool vulkan_loader_present() {
  // Opened once and kept: the layer opens the same library again.
  static const bool present = ::dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL) != nullptr;
  return present;
}

void narrow_vulkan_drivers_without_gpu() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DriverLookup lookup = system_driver_lookup();
    // Comes before the driver files are set: software_raster_threads calls software_driver_files,
    // which reads the live environment and gives none once VK_DRIVER_FILES is there, so the other
    // order would leave the threads unset.
    if (const auto threads = software_raster_threads(lookup, std::thread::hardware_concurrency())) {
      ::setenv(kRasterThreads, threads->c_str(), 0);
    }
    if (const auto files = software_driver_files(lookup)) ::setenv("VK_DRIVER_FILES", files->c_str(), 0);
  });
}

}  // namespace render
