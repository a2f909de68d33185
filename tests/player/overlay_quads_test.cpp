// The overlay's quads that a page can show: those wholly outside it are not sent to the GPU.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "player/overlay_quads.h"
#include "stream/draw_record.h"

namespace {

using player::Bytes;

// One quad from (x, y) to (x + w, y + h), its red byte `tag`, as the overlay's six vertices.
void put_quad(Bytes& out, float x, float y, float w, float h, std::uint8_t tag) {
  const float corners[6][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y}, {x + w, y + h}, {x, y + h}};
  for (const auto& c : corners) {
    stream::QuadVertex v{c[0], c[1], 0, 0, tag, 0, 0, 255};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&v);
    out.insert(out.end(), bytes, bytes + sizeof v);
  }
}

std::vector<std::uint8_t> tags(std::span<const std::uint8_t> vertices) {
  std::vector<std::uint8_t> out;
  for (std::size_t at = 0; at + 120 <= vertices.size(); at += 120) out.push_back(vertices[at + 16]);
  return out;
}

TEST(OverlayQuads, QuadsWhollyOutsideThePageAreLeftOutInOrder) {
  Bytes overlay;
  put_quad(overlay, -10, 0, 10, 5, 1);    // left of the page, touching its edge
  put_quad(overlay, -5, 715, 10, 10, 2);  // across a corner
  put_quad(overlay, 0, 2000, 50, 50, 3);  // far below (a long menu's item)
  put_quad(overlay, 10, 10, 5, 5, 4);     // inside
  put_quad(overlay, 1280, 0, 5, 5, 5);    // right of the page
  put_quad(overlay, 0, 720, 5, 5, 6);     // just below
  put_quad(overlay, 1275, -5, 10, 10, 7); // across the top right corner
  Bytes kept;
  // The first four quads' vertices lie under the canvas: of them, 2 and 4 show.
  const player::ShownQuads shown = player::shown_quads(overlay, 24, 1280, 720, kept);
  EXPECT_EQ(tags(shown.vertices), (std::vector<std::uint8_t>{2, 4, 7}));
  EXPECT_EQ(shown.count, 18u);
  EXPECT_EQ(shown.under, 12u);
}

TEST(OverlayQuads, AllShownOrAPageOfNoSizeSendTheBytesAsTheyCame) {
  Bytes overlay;
  put_quad(overlay, 0, 0, 10, 10, 1);
  put_quad(overlay, 100, 700, 10, 30, 2);
  Bytes kept;
  for (float width : {1280.0f, 0.0f}) {
    const player::ShownQuads shown = player::shown_quads(overlay, 6, width, width > 0 ? 720 : 0, kept);
    EXPECT_EQ(shown.vertices.data(), overlay.data()) << "no copy, width " << width;
    EXPECT_EQ(shown.count, 12u);
    EXPECT_EQ(shown.under, 6u);
  }
  Bytes far;
  put_quad(far, 0, 900, 10, 10, 3);
  EXPECT_EQ(player::shown_quads(far, 0, 0, 0, kept).count, 6u) << "drawn at the window's size: kept";
  EXPECT_EQ(player::shown_quads(far, 0, 1280, 720, kept).count, 0u);
}

}  // namespace
