// Mur2D scenes (fixtures/mur2d_scenes/scenes) drawn the same way in two canvases: Chromium's Canvas
// 2D and the page host's, whose picture is what the capture carries to the player. Scenes drawn in
// whole opaque pixels must match exactly; the others (blending, smoothing, scaled edges, light)
// must be near: at least 40 dB and at most 0.5% of pixels more than 3 levels off. Both pictures
// are written as PNG under the build folder (mur2d_scenes/) to look at.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "browser_frames/frame_compare.h"
#include "js/big_stack.h"
#include "js/page_host.h"
#include "mur2d_scenes/chromium_run.h"
#include "png/png.h"
#include "stream/decode.h"
#include "support/temp_folder.h"

namespace {

struct Scene {
  const char* name;
  bool exact;
};

constexpr Scene kScenes[] = {
    {"sprites", true},      {"tiles", true},        {"font", true},          {"tiles-depth", false},
    {"layers", false},      {"particles", false},   {"light-1", false},      {"light-2", false},
    {"light-4", false},     {"menu-pad", false},    {"menu-touch", false},
};

const std::filesystem::path kSceneGames = std::filesystem::path(KESTRUNE_FIXTURES) / "mur2d_scenes";
const std::filesystem::path kLooks = std::filesystem::path(KESTRUNE_BINARY_DIR) / "mur2d_scenes";

// The page host's picture of the scene: the carried canvas, as RGB.
RgbPicture page_host_picture(const std::string& scene) {
  RgbPicture out;
  js::run_on_big_stack([&] {
    js::HostSettings settings = js::HostSettings::make(kSceneGames, "scenes");
    settings.real_clock = false;
    settings.hash = "scene=" + scene;
    auto host = js::PageHost::open(std::move(settings));
    ASSERT_TRUE(host) << host.error();
    auto take = host->tick(1016);
    ASSERT_TRUE(take) << take.error();
    auto records = stream::decode(take->words, take->blobs, take->buffer);
    ASSERT_TRUE(records) << records.error();
    for (const auto& record : *records) {
      const auto* p = std::get_if<stream::Picture>(&record);
      if (!p || p->name == "t1073741824") continue;
      out.width = p->width;
      out.height = p->height;
      for (std::size_t i = 0; i + 3 < p->pixels.size(); i += 4) out.rgb.insert(out.rgb.end(), p->pixels.begin() + i, p->pixels.begin() + i + 3);
    }
    for (const auto& line : host->state().log) EXPECT_NE(line.kind, "error") << line.text;
  });
  return out;
}

void write_png(const std::filesystem::path& path, const RgbPicture& p) {
  auto file = png::encode_rgb(p.width, p.height, p.rgb);
  ASSERT_TRUE(file) << file.error();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file->data()), static_cast<std::streamsize>(file->size()));
}

TEST(Mur2DScenes, DrawAsChromiumsCanvasDoes) {
  if (!chromium_run::available()) GTEST_SKIP() << "no node or chromium here";
  TempFolder folder;
  std::vector<std::string> args = {"scenes", (kSceneGames / "scenes").string(), folder.path().string()};
  for (const Scene& s : kScenes) args.emplace_back(s.name);
  ASSERT_TRUE(chromium_run::run(args)) << "Chromium drew no scenes";
  std::filesystem::create_directories(kLooks);
  for (const Scene& s : kScenes) {
    SCOPED_TRACE(s.name);
    const auto chromium = read_ppm(folder.path() / (std::string(s.name) + ".ppm"));
    const auto ours = page_host_picture(s.name);
    ASSERT_GT(chromium.width, 0u);
    ASSERT_EQ(ours.width, chromium.width);
    ASSERT_EQ(ours.height, chromium.height);
    write_png(kLooks / (std::string(s.name) + "-chromium.png"), chromium);
    write_png(kLooks / (std::string(s.name) + "-ours.png"), ours);
    const auto d = browser_frames::compare_rgb(ours.rgb, chromium.rgb, 3);
    std::printf("%-12s %6.1f dB, %.3f%% of pixels more than 3 levels off\n", s.name, d.psnr, 100 * d.off_share);
    if (s.exact) {
      EXPECT_EQ(ours.rgb, chromium.rgb) << d.psnr << " dB";
    } else {
      EXPECT_GE(d.psnr, 40.0);
      EXPECT_LE(d.off_share, 0.005);
    }
  }
}

}  // namespace
