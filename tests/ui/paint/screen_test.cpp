// The fixed screen painted on the GPU and compared with the same quads drawn by Chromium's 2D
// canvas (tests/fixtures/ui/screen.rle, remade by tests/ui/remake_reference.cjs from the quads
// this test writes to build/ui-screen/screen.json). The painted picture goes to
// build/ui-screen/painted.png for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/format.h"
#include "gpu_target.h"
#include "png/png.h"
#include "screen.h"
#include "support/temp_folder.h"
#include "ui/paint/painter.h"

namespace {

using paint_test::gpu;

const std::filesystem::path kOut = std::filesystem::path(KESTRUNE_BINARY_DIR) / "ui-screen";
const std::filesystem::path kReference = std::filesystem::path(KESTRUNE_FIXTURES) / "ui" / "screen.rle";

// Takes three bytes at a time as one 24-bit number and writes it as four 6-bit digits, highest
// first. A single byte 0x4D gives n = 0x4D0000, whose digits are 19, 16, 0 and 0, so the answer is
// "TQ==". No bytes give an empty string.
std::string base64(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Bytes past the end count as zero here. The size checks also keep the reads inside the span
    // when the last group has only one or two bytes.
    const std::uint32_t n = std::uint32_t{bytes[i]} << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                            (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += kDigits[n >> 18 & 63];
    out += kDigits[n >> 12 & 63];
    out += i + 1 < bytes.size() ? kDigits[n >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  return out;
}

// A quad as the browser draws it: its box, its texture box and its colour's bytes.
struct BrowserQuad {
  float x0, y0, x1, y1, u0, v0, u1, v1;
  std::uint32_t colour;
};

struct BrowserBatch {
  ui::paint::Scissor scissor;
  ui::UiFill fill;
  std::vector<BrowserQuad> quads;
};

// The batches the painter draws (skipped ones left out), in order.
std::vector<BrowserBatch> drawn_batches(const ui::DrawList& list, std::size_t pictures) {
  std::vector<BrowserBatch> out;
  // The batches' first and count index the joined vertices, not one layer's own, so the vertices
  // have to come from join_vertices. They arrive as plain bytes and are copied into real UiVertex
  // objects before being read.
  const std::vector<std::uint8_t> bytes = ui::paint::join_vertices(list);
  std::vector<ui::UiVertex> vertices(bytes.size() / sizeof(ui::UiVertex));
  std::memcpy(vertices.data(), bytes.data(), bytes.size());
  for (const ui::UiBatch& batch : ui::paint::join_batches(list)) {
    const auto scissor = ui::paint::scissor_for(batch.clip, screen::kWidth, screen::kHeight);
    if (!scissor || batch.count == 0) continue;
    // Besides matching what is painted, this keeps every picture number in the answer below
    // `pictures`; rounding_pixels indexes `nearest` with it unchecked.
    if (batch.fill.kind == ui::UiFill::Picture && batch.fill.picture >= pictures) continue;
    BrowserBatch drawn{*scissor, batch.fill, {}};
    // Each quad is six vertices, two triangles. Vertices 0 and 2 are opposite corners, and the
    // check below ties 1 and 5 to the other two, so a and b are enough to describe the whole box.
    for (std::uint32_t v = batch.first; v < batch.first + batch.count; v += 6) {
      const ui::UiVertex& a = vertices[v];
      const ui::UiVertex& b = vertices[v + 2];
      // The browser draws rectangles: every quad of the screen is one.
      EXPECT_TRUE(vertices[v + 1].x == b.x && vertices[v + 1].y == a.y && vertices[v + 5].x == a.x &&
                  vertices[v + 5].y == b.y);
      drawn.quads.push_back({a.x, a.y, b.x, b.y, a.u, a.v, b.u, b.v, a.colour});
    }
    out.push_back(std::move(drawn));
  }
  return out;
}

// The test hashes this text and compares it with the hash stored in the reference, so a change of
// spacing, key order or number format asks for a new reference just as a moved quad does.
std::string screen_json(const std::vector<BrowserBatch>& batches, const std::vector<bool>& nearest) {
  std::string json = common::format("{{\"width\":{},\"height\":{},\"clear\":[5,7,6],\"atlas\":\"{}\",\"pictures\":[",
                                 screen::kWidth, screen::kHeight, base64(ui::font::atlas(ui::font::glyph_tables())));
  // Both pictures hold the same checker pixels and differ only in how they are sampled. Their
  // order is the one that the batches' picture numbers refer to.
  for (std::size_t i = 0; i < nearest.size(); ++i)
    json += common::format("{}{{\"width\":2,\"height\":2,\"rgba\":\"{}\",\"nearest\":{}}}", i ? "," : "",
                        base64(screen::kChecker), nearest[i]);
  json += "],\"batches\":[";
  for (std::size_t b = 0; b < batches.size(); ++b) {
    const BrowserBatch& batch = batches[b];
    // A picture number of -1 means the quads sample the font atlas; others index the "pictures"
    // list above.
    json += common::format("{}\n{{\"scissor\":[{},{},{},{}],\"picture\":{},\"quads\":[", b ? "," : "", batch.scissor.x,
                        batch.scissor.y, batch.scissor.width, batch.scissor.height,
                        batch.fill.kind == ui::UiFill::Atlas ? -1 : static_cast<int>(batch.fill.picture));
    for (std::size_t q = 0; q < batch.quads.size(); ++q) {
      const BrowserQuad& quad = batch.quads[q];
      // Twelve numbers a quad: the box, the texture box, then the colour's bytes from lowest to
      // highest. A colour of 0x80332211 is written as 17,34,51,128, with the opacity last.
      json += common::format("{}[{},{},{},{},{},{},{},{},{},{},{},{}]", q ? "," : "", quad.x0, quad.y0, quad.x1, quad.y1,
                          quad.u0, quad.v0, quad.u1, quad.v1, quad.colour & 0xff, quad.colour >> 8 & 0xff,
                          quad.colour >> 16 & 0xff, quad.colour >> 24);
    }
    json += "]}";
  }
  json += "]}\n";
  return json;
}

// Pixels whose colour comes from blending or linear sampling, where rounding may differ by a
// level: covered (by the pixel-centre rule, within the scissor) by a quad that isn't opaque or
// samples a picture linearly.
std::vector<bool> rounding_pixels(const std::vector<BrowserBatch>& batches, const std::vector<bool>& nearest) {
  std::vector<bool> mask(std::size_t{screen::kWidth} * screen::kHeight, false);
  // Pixel i has its centre at i + 0.5, so this is the first pixel whose centre lies at or past the
  // edge. Used for both ends, with the far one excluded, it makes a box from 10.5 to 12.5 cover
  // pixels 10 and 11, and two boxes sharing an edge never both claim a pixel.
  const auto first_centre = [](float edge) { return static_cast<long>(std::ceil(edge - 0.5f)); };
  for (const BrowserBatch& batch : batches) {
    const bool linear = batch.fill.kind == ui::UiFill::Picture && !nearest[batch.fill.picture];
    for (const BrowserQuad& q : batch.quads) {
      // An opaque quad that isn't sampled linearly adds no rounding of its own. It doesn't clear
      // marks either: a pixel marked by an earlier quad stays marked when a later one covers it.
      if (!linear && q.colour >> 24 == 255) continue;
      // The box is cut to the scissor, right and bottom excluded. A quad wholly outside ends up
      // with x1 <= x0 or y1 <= y0, and the loops below don't run.
      const long x0 = std::max<long>(first_centre(q.x0), batch.scissor.x);
      const long x1 = std::min<long>(first_centre(q.x1), batch.scissor.x + batch.scissor.width);
      const long y0 = std::max<long>(first_centre(q.y0), batch.scissor.y);
      const long y1 = std::min<long>(first_centre(q.y1), batch.scissor.y + batch.scissor.height);
      for (long y = y0; y < y1; ++y)
        for (long x = x0; x < x1; ++x) mask[static_cast<std::size_t>(y * screen::kWidth + x)] = true;
    }
  }
  return mask;
}

// When the header can't be parsed the hash stays empty. That never equals the test's 16 digits, so
// the test stops there and doesn't go on to compare pixels.
struct Reference {
  std::uint32_t width = 0, height = 0;
  std::string quads_hash;
  std::vector<std::uint8_t> rgb;
};

// "KUIRLE1 {width} {height} {hash of screen.json}\n", then runs of (count 1 to 255, R, G, B).
Reference read_reference(const std::filesystem::path& path) {
  const std::string bytes = read_file_text(path);
  Reference reference;
  const std::size_t line_end = bytes.find('\n');
  if (line_end == std::string::npos) return reference;
  // Sixteen hex digits and the closing zero; the %16s below keeps sscanf within it.
  char hash[17] = {};
  if (std::sscanf(bytes.substr(0, line_end).c_str(), "KUIRLE1 %u %u %16s", &reference.width, &reference.height, hash) != 3)
    return reference;
  reference.quads_hash = hash;
  // The bytes 3, 5, 7, 6 unfold to three pixels of (5, 7, 6), nine bytes of rgb. A cut-off run at
  // the end is ignored, and the size check in the test then shows the shortfall.
  for (std::size_t at = line_end + 1; at + 4 <= bytes.size(); at += 4) {
    // Plain char may be signed, which would turn counts above 127 negative.
    const auto count = static_cast<unsigned char>(bytes[at]);
    for (unsigned i = 0; i < count; ++i)
      for (std::size_t c = 1; c <= 3; ++c) reference.rgb.push_back(static_cast<std::uint8_t>(bytes[at + c]));
  }
  return reference;
}

TEST(UiScreen, PaintedAsChromiumDrawsTheSameQuads) {
  ui::Ui ui(2);
  screen::build(ui);
  auto painter = ui::paint::UiPainter::create(gpu(), ui.font);
  ASSERT_TRUE(painter) << painter.error();
  const wgpu::Texture checker = paint_test::picture(2, 2, screen::kChecker);
  // Has to agree, entry by entry, with the flags in `pictures` below: the painter follows those,
  // while the JSON and the rounding mask follow this list.
  const std::vector<bool> nearest = {true, false};
  const std::vector<ui::paint::UiPicture> pictures = {{checker.CreateView(), true}, {checker.CreateView(), false}};
  const wgpu::Texture texture = paint_test::target(screen::kWidth, screen::kHeight);
  // The same clear colour is written into screen_json's header by hand; the two must change
  // together, or the pixels no quad covers will differ.
  paint_test::paint(*painter, texture, ui.draw_list, pictures, ui::paint::ClearColour{5, 7, 6});
  const std::vector<std::uint8_t> painted = paint_test::pixels(texture);
  ASSERT_EQ(painted.size(), std::size_t{screen::kWidth} * screen::kHeight * 3);
  EXPECT_TRUE(gpu().errors->take().empty());

  // Both files are written before the reference is checked, because a failed ASSERT ends the test,
  // and that is just when the picture and the new quads are needed.
  std::filesystem::create_directories(kOut);
  const auto png = png::encode_rgb(screen::kWidth, screen::kHeight, painted);
  ASSERT_TRUE(png) << png.error();
  std::ofstream(kOut / "painted.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  const std::vector<BrowserBatch> batches = drawn_batches(ui.draw_list, pictures.size());
  const std::string json = screen_json(batches, nearest);
  std::ofstream(kOut / "screen.json", std::ios::binary) << json;

  const Reference reference = read_reference(kReference);
  const std::string hash = common::format("{:016x}", ui::id_hash(json));
  // Comparing pixels means something only if both pictures come from the same quads, so a stale
  // reference stops the test here and isn't reported as thousands of wrong pixels.
  ASSERT_EQ(reference.quads_hash, hash)
      << "the screen's quads changed since " << kReference << " was made: look at " << kOut / "painted.png"
      << " and remake it with `tools/in-root node tests/ui/remake_reference.cjs`";
  ASSERT_EQ(reference.rgb.size(), painted.size());

  const std::vector<bool> rounds = rounding_pixels(batches, nearest);
  std::size_t exact_off = 0, rounding_off = 0, rounding_pixels_seen = 0;
  std::string first_off;
  for (std::size_t p = 0; p < rounds.size(); ++p) {
    rounding_pixels_seen += rounds[p] ? 1 : 0;
    for (std::size_t c = 0; c < 3; ++c) {
      const int difference = std::abs(int{painted[p * 3 + c]} - int{reference.rgb[p * 3 + c]});
      // Unmarked pixels must match exactly. On a marked one, 120 against 121 passes and 120
      // against 122 counts as off.
      if (difference == 0 || (rounds[p] && difference <= 1)) continue;
      (rounds[p] ? rounding_off : exact_off) += 1;
      if (first_off.empty())
        first_off = common::format("({}, {}) channel {}: painted {}, Chromium {}", p % screen::kWidth,
                                p / screen::kWidth, c, painted[p * 3 + c], reference.rgb[p * 3 + c]);
      // One wrong channel is enough: the counts are of pixels, not channels.
      break;
    }
  }
  // Guards the mask itself, since with hardly any pixels marked the blending check below would
  // prove little.
  EXPECT_GT(rounding_pixels_seen, 1000u);  // the selection, the disabled card, the slider, the checker
  EXPECT_EQ(exact_off, 0u) << "pixels where the maths is exact differ, the first at " << first_off;
  EXPECT_EQ(rounding_off, 0u) << "blended pixels differ by more than a level, the first at " << first_off;
}

}  // namespace
