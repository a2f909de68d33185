// Where a machine has no GPU device, only a software Vulkan driver can give an adapter, yet the
// Vulkan loader still loads every installed driver to ask it (nine of them on a stock desktop
// system: the longest step of a start there). There the loader is pointed at the installed
// software drivers alone. Nothing changes where any GPU device exists, where no software driver
// is installed, or where the user chose the drivers through the loader's own variables.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace render {

struct DriverLookup {
  std::filesystem::path devices = "/dev";
  // The folders the loader reads driver manifests from, in its order.
  std::vector<std::filesystem::path> manifest_folders;
  // The environment: a variable's value, none when unset.
  std::function<std::optional<std::string>(const char*)> variable;
};

// The loader's manifest folders and this process's environment.
DriverLookup system_driver_lookup();

// The value for VK_DRIVER_FILES naming the software drivers' manifests, ':'-separated; none when
// the drivers are to be left as they are.
std::optional<std::string> software_driver_files(const DriverLookup& lookup);

// Where the software drivers alone draw, the number of threads lavapipe rasterises with
// (LP_NUM_THREADS): half the processors, at least one. By default it takes every processor, and
// a frame rasterised beside the page's next tick then slows the tick several times over, which
// makes the next frame late too: a game that once falls behind stays behind. None where a GPU
// device exists or the user set the number.
std::optional<std::string> software_raster_threads(const DriverLookup& lookup, unsigned processors);

// Sets VK_DRIVER_FILES from software_driver_files and LP_NUM_THREADS from software_raster_threads
// for the system, once a process, before the first GPU instance is made.
void narrow_vulkan_drivers_without_gpu();

// Whether the Vulkan loader the GPU layer opens (libvulkan.so.1) is on this machine; without it
// the layer finds no adapter, and says so in a warning of its own first.
bool vulkan_loader_present();

}  // namespace render
