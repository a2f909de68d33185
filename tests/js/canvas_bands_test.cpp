// A page's 2D canvas and the raster's band worker: a page stopped in the middle of a frame of large
// calls leaves no worker behind.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "js/test_page.h"
#include "raster/band_settings.h"
#include "raster/bands.h"

namespace {

TEST(CanvasBands, APageStoppedMidFrameLeavesNoThreadBehind) {
  const int one = std::thread::hardware_concurrency() > 1 ? 1 : 0;
  const band_settings::Threshold every(0);
  test_page::on_page_thread([&] {
    js::HostSettings settings = test_page::html_settings(
        std::string(test_page::kEmptyTap) +
        "<script>const g = document.createElement('canvas').getContext('2d'); g.canvas.width = 300;"
        "g.fillStyle = 'rgba(200, 10, 10, 0.5)'; g.fillRect(0, 0, 300, 150);"
        "requestAnimationFrame(function frame() { for (;;) g.fillRect(1, 1, 298, 148); });</script>");
    settings.script_limit = settings.opening_limit = std::chrono::milliseconds(300);
    auto host = js::PageHost::open(std::move(settings));
    ASSERT_TRUE(host) << host.error();
    EXPECT_EQ(band_settings::workers_becoming(one), one);
    const auto ticked = host->tick(1016);
    ASSERT_FALSE(ticked);
    EXPECT_NE(ticked.error().find("the page's script ran for more than"), std::string::npos) << ticked.error();
    EXPECT_GT(raster::band_counts().split_calls, 0);
  });
  EXPECT_EQ(raster::band_workers(), 0);
}

}  // namespace
