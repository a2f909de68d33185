// Which Vulkan drivers the loader is pointed at: the software ones only where no GPU device can
// be reached and the user left the choice to the loader; otherwise nothing is changed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "render/vulkan_drivers.h"

namespace {

namespace fs = std::filesystem;

// A pretend computer. lookup_for turns it into files and a variable function, so the real devices
// and environment have no say in the result.
struct Machine {
  std::vector<std::string> devices;                // entries made under dev/ ("dri/" a folder)
  std::vector<std::string> manifests;              // "folder/name.json", folder 0 or 1
  std::map<std::string, std::string> environment;  // variables set
};

struct Case {
  const char* what;
  Machine machine;
  // nullopt means the loader must be left as it is.
  std::optional<std::string> files;  // relative to the machine's folder, "{0}" / "{1}" for its folders
};

// Gives each test an empty folder of its own to build a machine in, removed afterwards.
class VulkanDrivers : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kestrune-drivers-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place, so pattern is the folder's path from
    // here on. A failure here keeps the test's body from running.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    top_ = pattern;
  }
  void TearDown() override { fs::remove_all(top_); }

  // Builds the machine's files under top_ and returns a lookup that points there. Files are only
  // added, so a second call in the same test also sees the devices and manifests of the first.
  render::DriverLookup lookup_for(const Machine& machine) const {
    fs::create_directories(top_ / "dev");
    for (const std::string& entry : machine.devices) {
      // A trailing slash asks for an empty folder; any other entry becomes a file, with the
      // folders above it made first.
      if (entry.ends_with('/')) {
        fs::create_directories(top_ / "dev" / entry);
      } else {
        fs::create_directories((top_ / "dev" / entry).parent_path());
        std::ofstream(top_ / "dev" / entry).put('\n');
      }
    }
    for (const std::string& manifest : machine.manifests) {
      const fs::path path = top_ / manifest;
      fs::create_directories(path.parent_path());
      // The manifests have no content of use, so the expected drivers can be told apart by file
      // name alone.
      std::ofstream(path) << "{}";
    }
    render::DriverLookup lookup;
    lookup.devices = top_ / "dev";
    // "missing" is never made: a folder that isn't there must be passed over without harm to the
    // others.
    lookup.manifest_folders = {top_ / "0", top_ / "1", top_ / "missing"};
    // The variables are copied into the function, so the lookup doesn't depend on the machine it
    // was made from.
    lookup.variable = [environment = machine.environment](const char* name) -> std::optional<std::string> {
      const auto found = environment.find(name);
      if (found == environment.end()) return std::nullopt;
      return found->second;
    };
    return lookup;
  }

  // Replaces each three character mark by the folder's full path: "{1}/lvp_icd.json" becomes top_
  // followed by "/1/lvp_icd.json". The search starts from the front again each time, so the path
  // put in must hold no brace of its own.
  std::string placed(std::string text) const {
    for (std::string::size_type at = text.find('{'); at != std::string::npos; at = text.find('{')) {
      text.replace(at, 3, (top_ / text.substr(at + 1, 1)).string());
    }
    return text;
  }

  fs::path top_;
};

TEST_P(VulkanDrivers, PointsTheLoaderAtSoftwareDriversOnlyWithoutAGpu) {
  const Case& c = GetParam();
  const std::optional<std::string> files = render::software_driver_files(lookup_for(c.machine));
  if (!c.files) {
    EXPECT_EQ(files, std::nullopt) << c.what;
  } else {
    EXPECT_EQ(files, placed(*c.files)) << c.what;
  }
}

Machine drivers(std::vector<std::string> manifests) { return {.devices = {}, .manifests = std::move(manifests), .environment = {}}; }

// Its device entries are no GPUs, though hardware drivers are installed beside lavapipe: a
// manifest alone doesn't count as a GPU.
const Machine kStock{.devices = {"null", "tty0"},
                     .manifests = {"1/intel_icd.json", "1/lvp_icd.json", "1/radeon_icd.json", "1/nouveau_icd.json"},
                     .environment = {}};

// Adds the devices to the machine's own but replaces its environment whole. The machine is a copy,
// so kStock stays as it was.
Machine with(Machine machine, std::vector<std::string> devices, std::map<std::string, std::string> environment = {}) {
  machine.devices.insert(machine.devices.end(), devices.begin(), devices.end());
  machine.environment = std::move(environment);
  return machine;
}

// The last case has lavapipe's manifest in both folders: the one in folder 0 hides the one of the
// same name in folder 1, the .txt file is no manifest, and the rest is joined with colons in
// folder order. Tests are named by index because googletest takes only letters, digits and
// underscores there; what tells them apart in a failure.
INSTANTIATE_TEST_SUITE_P(
    Machines, VulkanDrivers,
    testing::Values(
        Case{"no GPU device: lavapipe alone", kStock, "{1}/lvp_icd.json"},
        Case{"a DRM render node", with(kStock, {"dri/renderD128"}), std::nullopt},
        Case{"a DRM card alone", with(kStock, {"dri/card0"}), std::nullopt},
        Case{"an empty dri folder is no device", with(kStock, {"dri/"}), "{1}/lvp_icd.json"},
        Case{"NVIDIA's driver", with(kStock, {"nvidia0", "nvidiactl"}), std::nullopt},
        Case{"WSL's GPU", with(kStock, {"dxg"}), std::nullopt},
        Case{"the user chose drivers", with(kStock, {}, {{"VK_DRIVER_FILES", "/x.json"}}), std::nullopt},
        Case{"the user chose drivers the old way", with(kStock, {}, {{"VK_ICD_FILENAMES", "/x.json"}}), std::nullopt},
        Case{"the user added a driver", with(kStock, {}, {{"VK_ADD_DRIVER_FILES", "/x.json"}}), std::nullopt},
        Case{"the user selects drivers", with(kStock, {}, {{"VK_LOADER_DRIVERS_SELECT", "*lvp*"}}), std::nullopt},
        Case{"no software driver installed", drivers({"1/intel_icd.json"}), std::nullopt},
        Case{"no drivers at all", drivers({}), std::nullopt},
        Case{"SwiftShader and lavapipe, a shadowed copy left out",
             drivers({"0/lvp_icd.x86_64.json", "1/lvp_icd.x86_64.json", "1/vk_swiftshader_icd.json", "1/lvp_icd.txt"}),
             "{0}/lvp_icd.x86_64.json:{1}/vk_swiftshader_icd.json"}),
    [](const testing::TestParamInfo<Case>& param) { return "Case" + std::to_string(param.index); });

// lavapipe rasterises with half the processors where it alone draws, so a page's tick keeps a
// processor beside a frame being rasterised; elsewhere, and where the user set it, nothing changes.
class RasterThreads : public VulkanDrivers {};

// Halves are rounded down and never fall below one: 8 gives 4, 3 gives 1, and 1 and 0 are raised
// to 1. A count of 0 is what the standard library may report when it can't tell.
TEST_F(RasterThreads, HalfTheProcessorsWhereTheSoftwareDriversAloneDraw) {
  EXPECT_EQ(render::software_raster_threads(lookup_for(kStock), 8), "4");
  EXPECT_EQ(render::software_raster_threads(lookup_for(kStock), 3), "1");
  EXPECT_EQ(render::software_raster_threads(lookup_for(kStock), 1), "1");
  EXPECT_EQ(render::software_raster_threads(lookup_for(kStock), 0), "1");
  // With the user's own thread count set, the same 8 processors that gave "4" above give nothing
  // to set.
  EXPECT_EQ(render::software_raster_threads(lookup_for(with(kStock, {}, {{"LP_NUM_THREADS", "8"}})), 8), std::nullopt);
  EXPECT_EQ(render::software_raster_threads(lookup_for(with(kStock, {}, {{"VK_DRIVER_FILES", "/x.json"}})), 8),
            std::nullopt);
  // last: the device stays in the machine's folder
  EXPECT_EQ(render::software_raster_threads(lookup_for(with(kStock, {"dri/renderD128"})), 8), std::nullopt);
}

// The system's lookup reads the loader's folders in its order: configuration before data, the
// user's own before the system's.
TEST(VulkanDriverFolders, FollowTheLoadersOrder) {
  // Reads the real system's lookup, so only the order of the folders is checked, not what lies in
  // them.
  const render::DriverLookup lookup = render::system_driver_lookup();
  std::vector<std::string> folders;
  for (const fs::path& folder : lookup.manifest_folders) folders.push_back(folder.string());
  // A folder that isn't listed gets the index folders.size(). The last check below therefore
  // proves that the /usr/share folder is listed, and with the one before it that the /etc folder
  // is too.
  const auto at = [&](std::string_view folder) { return std::ranges::find(folders, folder) - folders.begin(); };
  EXPECT_LT(at("/etc/vulkan/icd.d"), at("/usr/share/vulkan/icd.d"));
  EXPECT_LT(at("/usr/share/vulkan/icd.d"), static_cast<long>(folders.size()));
}

}  // namespace
