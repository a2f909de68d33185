// The overlay's quads kept as layers over and under a canvas with a new picture every frame show
// what a renderer drawing every quad again every present shows, through a page's usual changes,
// but for the rounding of see-through colours: a step a channel, two at a few pixels where
// see-through quads lie over each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

#include "overlay_fixture.h"
#include "player/overlay_layers.h"

namespace layers_test {

using namespace overlay_fixture;
using How = PresentedOverlay::How;

// The largest difference of a channel between two windows' bytes, the first pixel that has it,
// and how many channels differ by more than a step.
struct Difference {
  int most = 0;
  std::size_t at = 0;
  std::size_t past_a_step = 0;
};
Difference difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  Difference found;
  for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k) {
    const int d = std::abs(a[k] - b[k]);
    if (d > found.most) {
      found.most = d;
      found.at = k / 3;
    }
    if (d > 1) ++found.past_a_step;
  }
  return found;
}

int largest_seen = 0;  // over every test here, said at the end of each

struct Pair {
  // The layered renderer draws its frames in the window's format, as the player's does on a
  // processor, so that a canvas over the whole window is copied there under the layer, and blends
  // the layer over the canvas on the processor or, as on a GPU, by a pass; the straight one samples
  // every frame as before.
  explicit Pair(bool on_processor = true) : past_a_step_in(on_processor ? 10000 : 1000) {
    auto made_layered = FrameRenderer::create(gpu(), {.present_format = wgpu::TextureFormat::BGRA8Unorm,
                                                      .overlay_keeping = OverlayKeeping::always,
                                                      .canvas_copies = CanvasCopies::always,
                                                      .layers_on_processor = on_processor});
    auto made_straight = FrameRenderer::create(gpu(), {.overlay_keeping = OverlayKeeping::never,
                                                       .canvas_copies = CanvasCopies::never});
    EXPECT_TRUE(made_layered && made_straight);
    if (made_layered) layered.emplace(std::move(*made_layered));
    if (made_straight) straight.emplace(std::move(*made_straight));
  }
  // Draws the records in both, presents both, and checks how the layered one drew and that the
  // two windows differ by a step a channel, two at a few pixels (a fault in the layers shows at
  // many): fewer than one channel in a thousand where a pass blends the layer (the driver rounds
  // the layer to bytes first), one in ten thousand where the processor does (the straight
  // drawing's own rounding of each quad's blend).
  void step(const std::string& what, const Records& records, How how, std::uint32_t width, std::uint32_t height) {
    for (FrameRenderer* r : {&*layered, &*straight}) {
      const auto drawn = r->draw_frame(records);
      ASSERT_TRUE(drawn) << what << ": " << drawn.error();
    }
    const auto format = wgpu::TextureFormat::BGRA8Unorm;
    EXPECT_EQ(layered->shows_as_last_present(format, width, height), how == How::kept_as_is) << what;
    const auto from_layered = presented(*layered, width, height);
    const auto from_straight = presented(*straight, width, height);
    EXPECT_EQ(layered->last_present().how, how) << what;
    ASSERT_EQ(from_layered.size(), from_straight.size()) << what;
    const Difference d = difference(from_layered, from_straight);
    EXPECT_LE(d.most, 2) << what << ": at pixel (" << d.at % width << ", " << d.at / width << ")";
    EXPECT_LE(d.past_a_step * past_a_step_in, from_layered.size()) << what;
    largest_seen = std::max(largest_seen, d.most);
  }
  std::size_t past_a_step_in;
  std::optional<FrameRenderer> layered, straight;
};

Records with(Records records, const Records& more) {
  records.insert(records.end(), more.begin(), more.end());
  return records;
}

void show_over_a_new_canvas(Pair& pair) {
  ASSERT_TRUE(pair.layered && pair.straight);
  const stream::CanvasPlace canvas{40, 20, 80, 50};
  std::vector<Quad> quads = menu();
  std::uint32_t width = 320, height = 180;
  float red = 0.1f;
  const auto new_canvas = [&] { return canvas_frame(red += 0.07f); };
  const auto menu_now = [&] { return Records{overlay(quads, 10, canvas)}; };

  pair.step("the first frame", with({sheet(0), overlay(quads, 10, canvas)}, new_canvas()), How::kept_whole, width,
            height);
  pair.step("the canvas's first new picture", new_canvas(), How::layered, width, height);
  for (int frame = 0; frame < 3; ++frame)
    pair.step("a still menu over a new picture", new_canvas(), How::layered, width, height);
  EXPECT_TRUE(pair.layered->last_present().boxes.empty());
  for (int k : {20, 5, 62}) {
    quads[k].rgba = {57, 255, 136, static_cast<std::uint8_t>(k * 3)};
    pair.step("one see-through item changed with a new picture", with(menu_now(), new_canvas()), How::layered,
              width, height);
    EXPECT_FALSE(pair.layered->last_present().boxes.empty());
  }
  quads.insert(quads.begin() + 6, Quad{quads[5].x + 7, quads[5].y, 5, 8, 0.6f, 0.2f, 0.8f, 0.5f, {233, 237, 232, 255}});
  quads.erase(quads.begin() + 41, quads.begin() + 44);
  pair.step("an item added and one removed", with(menu_now(), new_canvas()), How::layered, width, height);
  pair.step("the canvas stopped", {}, How::kept_whole, width, height);
  pair.step("nothing changed", {}, How::kept_as_is, width, height);
  pair.step("the canvas drew again", new_canvas(), How::layered, width, height);
  pair.step("a new sheet picture", with({sheet(3)}, new_canvas()), How::layered, width, height);
  width = 250;
  height = 140;
  pair.step("a canvas not on whole pixels in a resized window", new_canvas(), How::layered, width, height);
  pair.step("and its next picture", new_canvas(), How::layered, width, height);
  quads = menu(120);
  pair.step("every item changed", with(menu_now(), new_canvas()), How::layered, width, height);
  quads = menu(10);
  pair.step("every item changed again", with(menu_now(), new_canvas()), How::straight, width, height);
  quads[8].rgba = {200, 0, 0, 255};
  pair.step("one item after the window was drawn straight", with(menu_now(), new_canvas()), How::layered, width,
            height);

  std::cout << "the largest difference of a channel from drawing every quad: " << largest_seen << "\n";
  const auto errors = gpu().errors->take();
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST(OverlayLayers, ShowWhatDrawingEverythingAgainShowsOverANewCanvas) {
  for (const bool on_processor : {true, false}) {
    SCOPED_TRACE(on_processor ? "the layer blended on the processor" : "the layer blended by a pass");
    Pair pair(on_processor);
    show_over_a_new_canvas(pair);
  }
}

// A canvas drawn at the window's size over the whole page: copied into the window under the
// layer (nothing under it shows), as a world under a menu is on a processor, where the layer is
// blended over it on the processor.
TEST(OverlayLayers, ShowWhatDrawingEverythingAgainShowsOverACanvasCopiedIntoTheWindow) {
  Pair pair;
  ASSERT_TRUE(pair.layered && pair.straight);
  const auto step = [&](const std::string& what, const Records& records, How how) {
    pair.step(what, records, how, 320, 180);
  };
  const stream::CanvasPlace canvas{0, 0, 160, 90};
  std::vector<Quad> quads = menu();
  float red = 0.1f;
  const auto new_canvas = [&] {
    Records records = canvas_frame(red += 0.07f);
    records.front() = scene::frame(320, 180);
    return records;
  };
  step("the first frame", with({sheet(0), overlay(quads, 10, canvas)}, new_canvas()), How::kept_whole);
  for (int frame = 0; frame < 3; ++frame) step("a still menu over a new picture", new_canvas(), How::layered);
  quads[20].rgba = {57, 255, 136, 60};
  step("a see-through item changed with a new picture", with({overlay(quads, 10, canvas)}, new_canvas()),
       How::layered);
  quads[3].rgba = {0, 0, 0, 0};
  quads[40].rgba = {250, 20, 20, 255};
  step("an item made clear and another opaque", with({overlay(quads, 10, canvas)}, new_canvas()), How::layered);
  step("and the next picture under them", new_canvas(), How::layered);
  const auto errors = gpu().errors->take();
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// A side panel an eighth of the page wide, the panel's items one under another.
std::vector<Quad> side_panel() {
  std::vector<Quad> quads;
  quads.push_back({0, 0, 20, 90, 0.1f, 0.1f, 0.4f, 0.4f, {10, 20, 30, 170}});
  for (int i = 0; i < 6; ++i) put_item(quads, 1, static_cast<float>(i) * 14 + 2, static_cast<std::uint8_t>(40 * i), 0);
  return quads;
}

TEST(OverlayLayers, ShowWhatDrawingEverythingAgainShowsInEveryPlaceOfTheCanvas) {
  struct Case {
    std::string what;
    std::vector<Quad> quads;
    std::uint32_t under;  // quads under the canvas
    stream::CanvasPlace canvas;
    How first = How::kept_whole;  // a few quads are drawn straight, but for a canvas that changes
  };
  const std::vector<Case> cases = {
      {"a side panel over a canvas of the whole page", side_panel(), 0, {0, 0, 160, 90}, How::straight},
      {"a menu with no quads under the canvas", menu(), 0, {40, 20, 80, 50}},
      {"every quad under the canvas", menu(), static_cast<std::uint32_t>(menu().size()), {40, 20, 80, 50}},
      {"a canvas partly off the page", menu(), 10, {100, 50, 100, 60}},
  };
  for (const Case& c : cases) {
    Pair pair;
    ASSERT_TRUE(pair.layered && pair.straight);
    std::vector<Quad> quads = c.quads;
    float red = 0.2f;
    pair.step(c.what, with({sheet(1), overlay(quads, c.under, c.canvas)}, canvas_frame(red)), c.first, 320,
              180);
    for (int frame = 0; frame < 3; ++frame)
      pair.step(c.what + ", a new picture", canvas_frame(red += 0.1f), How::layered, 320, 180);
    quads[3].rgba = {250, 10, 10, 140};
    pair.step(c.what + ", an item changed", with({overlay(quads, c.under, c.canvas)}, canvas_frame(red += 0.1f)),
              How::layered, 320, 180);
  }
  std::cout << "the largest difference of a channel from drawing every quad: " << largest_seen << "\n";
  const auto errors = gpu().errors->take();
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST(OverlayLayers, LayTheLayerUnderTheCanvasOnlyWhereTheCanvasMayNotCover) {
  const auto layout = [](std::optional<CanvasBox> canvas) {
    PresentLayout made;
    made.width = 320;
    made.height = 180;
    made.canvas = canvas;
    return made;
  };
  struct Case {
    std::string what;
    std::optional<CanvasBox> canvas;
    std::vector<PixelBox> around;
  };
  const std::vector<Case> cases = {
      {"no canvas", std::nullopt, {{0, 0, 320, 180}}},
      {"the whole window", CanvasBox{0, 0, 320, 180}, {}},
      {"whole pixels", CanvasBox{80, 40, 160, 100}, {{0, 0, 320, 40}, {0, 140, 320, 180}, {0, 40, 80, 140}, {240, 40, 320, 140}}},
      // A pixel on the canvas's edge, its centre outside the box or not, is left to the layer.
      {"parts of pixels", CanvasBox{62.5f, 31.1f, 125.2f, 77.8f},
       {{0, 0, 320, 32}, {0, 108, 320, 180}, {0, 32, 63, 108}, {187, 32, 320, 108}}},
      {"partly off the window", CanvasBox{200, -20, 200, 100}, {{0, 80, 320, 180}, {0, 0, 200, 80}}},
      {"wholly off the window", CanvasBox{400, 0, 100, 100}, {{0, 0, 320, 180}}},
  };
  for (const Case& c : cases) EXPECT_EQ(around_canvas(layout(c.canvas)), c.around) << c.what;
}

}  // namespace layers_test
