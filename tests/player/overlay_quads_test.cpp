// The overlay's quads that a page can show: those wholly outside it are not sent to the GPU.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "player/overlay_quads.h"
#include "stream/draw_record.h"

namespace {

using player::Bytes;

// One quad from (x, y) to (x + w, y + h), its red byte `tag`, as the overlay's six vertices; its
// sheet place from (u, v) to (u + 4, v + 4) texels of a 16 × 16 sheet.
void put_quad(Bytes& out, float x, float y, float w, float h, std::uint8_t tag, std::uint8_t alpha = 255,
              float u = 0, float v = 0) {
  const float corners[6][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y}, {x + w, y + h}, {x, y + h}};
  const float places[6][2] = {{u, v}, {u + 4, v}, {u + 4, v + 4}, {u, v}, {u + 4, v + 4}, {u, v + 4}};
  for (int k = 0; k < 6; ++k) {
    const auto& c = corners[k];
    const stream::QuadVertex vertex{c[0], c[1], places[k][0] / 16, places[k][1] / 16, tag, 0, 0, alpha};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&vertex);
    out.insert(out.end(), bytes, bytes + sizeof vertex);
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
  const player::ShownQuads shown = player::shown_quads(overlay, 24, 1280, 720, nullptr, kept);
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
    const player::ShownQuads shown = player::shown_quads(overlay, 6, width, width > 0 ? 720 : 0, nullptr, kept);
    EXPECT_EQ(shown.vertices.data(), overlay.data()) << "no copy, width " << width;
    EXPECT_EQ(shown.count, 12u);
    EXPECT_EQ(shown.under, 6u);
  }
  Bytes far;
  put_quad(far, 0, 900, 10, 10, 3);
  EXPECT_EQ(player::shown_quads(far, 0, 0, 0, nullptr, kept).count, 6u) << "drawn at the window's size: kept";
  EXPECT_EQ(player::shown_quads(far, 0, 1280, 720, nullptr, kept).count, 0u);
}

// A 16 × 16 sheet whose texels are opaque from (2, 2) to (10, 10), see-through elsewhere.
player::SheetAlpha test_sheet() {
  std::vector<std::uint8_t> rgba(16 * 16 * 4, 255);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) rgba[(y * 16 + x) * 4 + 3] = x >= 2 && x < 10 && y >= 2 && y < 10 ? 255 : 0;
  return *player::SheetAlpha::of("sheet", rgba, 16, 16);
}

TEST(OverlayQuads, QuadsUnderOneCoveringThePageWithAnOpaqueColourAreLeftOut) {
  const player::SheetAlpha sheet = test_sheet();
  struct Case {
    const char* what;
    std::vector<std::uint8_t> tags;  // the quads sent
    std::uint32_t under;
    std::optional<std::uint8_t> backdrop;  // its red byte
    bool hides_canvas;
  };
  // Quads 1 and 2 under the canvas; 1 a page background, 2 a body background of another colour
  // (each over the whole page), 3 an item under the canvas, 4 one over it.
  const auto overlay = [](float left, std::uint8_t alpha, float u) {
    Bytes out;
    put_quad(out, 0, 0, 1280, 720, 1, 255, 3, 3);
    put_quad(out, left, -1, 1290, 730, 2, alpha, u, 3);
    put_quad(out, 10, 10, 5, 5, 3);
    put_quad(out, 20, 20, 5, 5, 4);
    return out;
  };
  const Case cases[] = {
      {"the second background hides the first", {3, 4}, 6, 2, false},
      {"it doesn't reach the left edge: the first one does", {2, 3, 4}, 12, 1, false},
      {"it is see-through: the first one does", {2, 3, 4}, 12, 1, false},
      {"its sheet place reaches see-through texels: the first one does", {2, 3, 4}, 12, 1, false},
  };
  const Bytes overlays[] = {overlay(-5, 255, 3), overlay(5, 255, 3), overlay(-5, 254, 3), overlay(-5, 255, 6)};
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    Bytes kept;
    const player::ShownQuads shown = player::shown_quads(overlays[k], 18, 1280, 720, &sheet, kept);
    EXPECT_EQ(tags(shown.vertices), cases[k].tags) << cases[k].what;
    EXPECT_EQ(shown.under, cases[k].under) << cases[k].what;
    ASSERT_TRUE(shown.backdrop.has_value()) << cases[k].what;
    EXPECT_EQ((*shown.backdrop)[0], *cases[k].backdrop) << cases[k].what;
    EXPECT_EQ(shown.hides_canvas, cases[k].hides_canvas) << cases[k].what;
  }

  // Over the canvas, a covering quad hides the canvas's picture too; without the sheet's alpha or
  // with a quad that isn't solid, nothing is left out.
  Bytes over;
  put_quad(over, 10, 10, 5, 5, 3);
  put_quad(over, 0, 0, 1280, 720, 5, 255, 4, 4);
  put_quad(over, 20, 20, 5, 5, 4);
  Bytes kept;
  const player::ShownQuads hidden = player::shown_quads(over, 6, 1280, 720, &sheet, kept);
  EXPECT_EQ(tags(hidden.vertices), (std::vector<std::uint8_t>{4}));
  EXPECT_EQ(hidden.under, 0u);
  EXPECT_TRUE(hidden.hides_canvas);
  const player::ShownQuads unknown = player::shown_quads(over, 6, 1280, 720, nullptr, kept);
  EXPECT_EQ(tags(unknown.vertices), (std::vector<std::uint8_t>{3, 5, 4}));
  EXPECT_FALSE(unknown.backdrop.has_value());
  Bytes letter;
  put_quad(letter, 0, 0, 1280, 720, 5, 255, 8, 8);  // reaches see-through texels
  EXPECT_FALSE(player::shown_quads(letter, 0, 1280, 720, &sheet, kept).backdrop.has_value());
}

}  // namespace
