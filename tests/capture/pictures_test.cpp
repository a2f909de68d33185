// Pictures made again: a page whose context hands out one texture for every picture, so Mur3D's
// second picture lands on the texture the first one made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "capture/expect_records.h"
#include "js/big_stack.h"
#include "js/page_host.h"
#include "stream/decode.h"

namespace {

using namespace capture_test;

constexpr const char* kSameTexturePage = R"(<canvas id="c" width="4" height="4"></canvas>
<script src="../mur3d.js"></script>
<script>
  const g = new Mur3D.GL(document.getElementById('c'));
  const one = g.gl.createTexture();
  g.gl.createTexture = () => one;
  const c = document.createElement('canvas');
  c.width = 1;
  c.height = 1;
  const first = g.picture(c);
  const second = g.picture(c, { nearest: true });
  same = first === second;
  g.gl.deleteTexture(second);
  g.gl.deleteTexture(second);
</script>)";

// The first picture lets go of its number before the second takes a new one, and deleting the
// texture lets go of that one once.
TEST(CapturePictures, PictureMadeAgainOnOneTextureLetsGoOfItsNumber) {
  js::run_on_big_stack([] {
    js::HostSettings settings = js::HostSettings::make(std::filesystem::path(KESTRUNE_FIXTURES) / "capture", "again");
    settings.html = kSameTexturePage;
    settings.real_clock = false;
    Result<js::PageHost> host = js::PageHost::open(std::move(settings));
    ASSERT_TRUE(host) << host.error();
    EXPECT_EQ(host->ask("same").value_or(""), "true");
    Result<js::PageTake> take = host->tick(1016);
    ASSERT_TRUE(take) << take.error();
    auto records = stream::decode(take->words, take->blobs, take->buffer);
    ASSERT_TRUE(records) << records.error();
    ASSERT_GE(records->size(), 4u);
    const stream::Bytes black{0, 0, 0, 255};  // a canvas without a 2D context, opaque
    const std::vector<stream::DrawRecord> want = {
        stream::Picture{.name = "t1", .pixels = black, .width = 1, .height = 1},
        stream::Unpicture{"t1"},
        stream::Picture{.name = "t2", .pixels = black, .width = 1, .height = 1, .nearest_magnification = true},
        stream::Unpicture{"t2"},
    };
    expect_records(want, std::vector<stream::DrawRecord>(records->begin(), records->begin() + 4), "take 1");
    for (std::size_t k = 4; k < records->size(); ++k) {
      EXPECT_FALSE(std::holds_alternative<stream::Unpicture>((*records)[k])) << "record " << k;
    }
  });
}

}  // namespace
