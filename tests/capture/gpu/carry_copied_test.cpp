// A 2D canvas carried by the capture and laid into a window of its own size by copies (the frame's
// passes and the present's sampling left out), or scaled on the processor into a box a whole
// number of times its size, its bytes filled in the window's order and handed to the GPU as they
// are, shows, byte for byte, what drawing it through those passes shows:
// with and without quads of the overlay over it (drawn over it, or kept as a layer blended over its
// pixels), changed and unchanged from one present to the next, in a box that covers the window
// and one that doesn't; at another scale it is still sampled.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "common/format.h"
#include "js/page_host.h"
#include "js/test_page.h"
#include "player/frame_renderer.h"
#include "player/processor_window.h"
#include "render/gpu_context.h"
#include "stream/decode.h"
#include "support/presented_window.h"

namespace {

// A 64 × 36 canvas over the whole page: scattered colours, some see-through (made straight and
// opaque on their way), and a HUD added over it later.
const std::string full_canvas_page =
    "<style>body { margin: 0; background: #102030; }"
    " canvas { position: absolute; left: 0; top: 0; width: 64px; height: 36px; }"
    " .hud { position: absolute; left: 4px; top: 3px; padding: 2px; background: rgba(200, 40, 90, 0.6);"
    " color: #fff; font-size: 8px; }</style>"
    "<canvas id=\"c\" width=\"64\" height=\"36\"></canvas>"
    "<script src=\"../mur3d.js\"></script><script>"
    "const g = document.getElementById('c').getContext('2d'), img = g.createImageData(64, 36);"
    "for (let i = 0; i < 64 * 36; i++)"
    "  img.data.set([(i * 37) & 255, (i * 91 + 13) & 255, (i * 53 + 200) & 255, i % 5 ? 255 : (i * 29) & 255], i * 4);"
    "g.putImageData(img, 0, 0);"
    "function hud(text) { const d = document.createElement('div'); d.className = 'hud'; d.textContent = text;"
    "  document.body.appendChild(d); return d; }</script>";

struct Step {
  const char* what;
  const char* change;  // run on the page before its tick
};

const Step kSteps[] = {
    {"the first canvas", "0"},
    {"one pixel changed", "(g.fillStyle = '#ff00ff', g.fillRect(63, 35, 1, 1), 0)"},
    {"nothing changed", "0"},
    {"a HUD over it", "(window.h = hud('12 points'), 0)"},
    {"the canvas changed under the HUD", "(g.fillStyle = 'rgba(0, 255, 0, 0.5)', g.fillRect(0, 0, 40, 20), 0)"},
    {"the HUD changed over a still canvas", "(h.textContent = '13 points', 0)"},
    {"the canvas and the HUD changed together",
     "(g.fillStyle = '#0000ff', g.fillRect(10, 10, 30, 20), h.textContent = '14 points', 0)"},
    {"the canvas changed again under the HUD", "(g.fillStyle = 'rgba(255, 255, 0, 0.5)', g.fillRect(2, 5, 30, 25), 0)"},
};

// Whether the step gives the canvas a new picture under the HUD shown before it: the kept overlay
// is then laid over the canvas as a layer.
bool layered_step(const std::string& what) {
  return what == "the canvas and the HUD changed together" || what == "the canvas changed again under the HUD";
}

// A canvas of scattered opaque colours, `width` × `height`, shown at (left, top) in a box of
// `across` × `down` page pixels of a 64 × 36 page.
std::string placed_canvas_page(int width, int height, int left, int top, int across, int down) {
  return common::format(
      "<style>body {{ margin: 0; background: #204060; }}"
      " canvas {{ position: absolute; left: {}px; top: {}px; width: {}px; height: {}px; }}</style>"
      "<canvas id=\"c\" width=\"{}\" height=\"{}\"></canvas>"
      "<script src=\"../mur3d.js\"></script><script>"
      "const g = document.getElementById('c').getContext('2d'), img = g.createImageData({}, {});"
      "for (let i = 0; i < {}; i++) img.data.set([(i * 37) & 255, (i * 91 + 13) & 255, (i * 53 + 200) & 255, 255], i * 4);"
      "g.putImageData(img, 0, 0);</script>",
      left, top, across, down, width, height, width, height, width * height);
}

// The takes of the page through the first `steps` of kSteps, their canvas filled in `order` as the
// player fills it for its renderer.
std::vector<std::vector<stream::DrawRecord>> carried_takes(const std::string& page, std::span<const Step> steps,
                                                           js::PictureOrder order = js::PictureOrder::rgba) {
  std::vector<std::vector<stream::DrawRecord>> out;
  test_page::on_page_thread([&] {
    auto host = js::PageHost::open(test_page::html_settings(page));
    ASSERT_TRUE(host) << host.error();
    host->state().screen = {64, 36, 1};
    for (const Step& step : steps) {
      ASSERT_TRUE(host->ask(step.change)) << step.what;
      auto take = host->tick(1016 + 16.0 * static_cast<double>(out.size()), false);
      ASSERT_TRUE(take) << take.error();
      take->fill(order);
      const std::vector<std::size_t> blue_first = take->blue_first_blocks();
      EXPECT_EQ(blue_first.empty(), order == js::PictureOrder::rgba || take->lent == nullptr) << step.what;
      auto decoded = stream::decode(take->words, take->blobs, take->buffer, blue_first);
      ASSERT_TRUE(decoded) << decoded.error();
      out.push_back(std::move(*decoded));
    }
  });
  return out;
}

render::GpuContext& copied_gpu() {
  static render::GpuContext* made = [] {
    auto context = render::GpuContext::create_offscreen(render::Backends::any);
    EXPECT_TRUE(context) << context.error();
    return context ? new render::GpuContext(std::move(*context)) : nullptr;
  }();
  return *made;
}

// What the renderer lays into a window of that size (BGRA, as a window's picture usually is).
std::vector<std::uint8_t> laid(player::FrameRenderer& r, std::uint32_t width, std::uint32_t height) {
  return test_support::presented_window(copied_gpu(), r, width, height).pixels;
}

// The window's format known from the start, as the player's renderer has it; the overlay drawn
// straight, as a window this small would keep it.
Result<player::FrameRenderer> copying_renderer(player::CanvasCopies copies,
                                               player::OverlayKeeping keeping = player::OverlayKeeping::never) {
  return player::FrameRenderer::create(copied_gpu(), {.present_format = wgpu::TextureFormat::BGRA8Unorm,
                                                      .overlay_keeping = keeping,
                                                      .canvas_copies = copies});
}

// The copying renderer is given the canvas in the window's byte order, as the player fills it for
// it, then red first (a take the page's runner filled before the player could); the drawing one
// red first, and another drawing one blue first (its pictures are kept red first).
TEST(CanvasCarryCopied, ShowsWhatDrawingThroughThePassesShows) {
  const auto red_first = carried_takes(full_canvas_page, kSteps);
  const auto blue_first = carried_takes(full_canvas_page, kSteps, js::PictureOrder::bgra);
  ASSERT_EQ(red_first.size(), std::size(kSteps));
  ASSERT_EQ(blue_first.size(), std::size(kSteps));
  for (const bool window_order : {true, false}) {
    SCOPED_TRACE(window_order ? "copied blue first" : "copied red first");
    const auto& copied_takes = window_order ? blue_first : red_first;
    auto made_copied = copying_renderer(player::CanvasCopies::always);
    auto made_drawn = copying_renderer(player::CanvasCopies::never);
    auto made_drawn_blue = copying_renderer(player::CanvasCopies::never);
    auto made_copied_kept = copying_renderer(player::CanvasCopies::always, player::OverlayKeeping::always);
    auto made_scaled_kept = copying_renderer(player::CanvasCopies::always, player::OverlayKeeping::always);
    ASSERT_TRUE(made_copied && made_drawn && made_drawn_blue && made_copied_kept && made_scaled_kept);
    player::FrameRenderer& copied = *made_copied;
    player::FrameRenderer& drawn = *made_drawn;
    EXPECT_TRUE(copied.keeps_host_pictures_blue_first());
    EXPECT_FALSE(drawn.keeps_host_pictures_blue_first());

    std::vector<std::vector<std::uint8_t>> shown;
    for (std::size_t k = 0; k < red_first.size(); ++k) {
      const char* what = kSteps[k].what;
      ASSERT_TRUE(copied.draw_frame(copied_takes[k])) << what;
      ASSERT_TRUE(drawn.draw_frame(red_first[k])) << what;
      ASSERT_TRUE(made_drawn_blue->draw_frame(blue_first[k])) << what;
      ASSERT_TRUE(made_copied_kept->draw_frame(copied_takes[k])) << what;
      ASSERT_TRUE(made_scaled_kept->draw_frame(copied_takes[k])) << what;
      // The window the canvas's size: copied (from the upload the pixels still wait in, before
      // anything asks for the canvas's texture), then the HUD's quads drawn over the copy.
      shown.push_back(laid(copied, 64, 36));
      EXPECT_EQ(shown.back(), laid(drawn, 64, 36)) << what;
      EXPECT_TRUE(copied.last_present_copied()) << what;
      EXPECT_FALSE(drawn.last_present_copied()) << what;
      // The overlay kept as a picture over the canvas's texture, or as a layer over its pixels.
      EXPECT_EQ(laid(*made_copied_kept, 64, 36), shown.back()) << what;
      if (layered_step(what)) {
        EXPECT_EQ(made_copied_kept->last_present().how, player::PresentedOverlay::How::layered) << what;
      }
      auto frame_copied = copied.read_frame();
      auto frame_drawn = drawn.read_frame();
      auto frame_drawn_blue = made_drawn_blue->read_frame();
      ASSERT_TRUE(frame_copied && frame_drawn && frame_drawn_blue) << what;
      EXPECT_EQ(frame_copied->pixels, frame_drawn->pixels) << what;
      EXPECT_EQ(frame_drawn_blue->pixels, frame_drawn->pixels) << what;
      EXPECT_TRUE(copied.last_frame_carried()) << what;
      EXPECT_FALSE(drawn.last_frame_carried()) << what;

      EXPECT_EQ(laid(copied, 64, 36), shown.back()) << what;
      // Twice the size: scaled on the processor, the kept HUD's layer laid over the scaled pixels.
      // One and a half times: still sampled.
      EXPECT_EQ(laid(*made_scaled_kept, 128, 72), laid(drawn, 128, 72)) << what;
      if (layered_step(what)) {
        EXPECT_EQ(made_scaled_kept->last_present().how, player::PresentedOverlay::How::layered) << what;
      }
      EXPECT_EQ(laid(copied, 128, 72), laid(drawn, 128, 72)) << what;
      EXPECT_TRUE(copied.last_present_copied()) << what;
      EXPECT_EQ(laid(copied, 96, 54), laid(drawn, 96, 54)) << what;
      EXPECT_FALSE(copied.last_present_copied()) << what;
    }
    // Each change shows, the HUD's among them; nothing changed shows as before.
    for (std::size_t k = 1; k < shown.size(); ++k)
      EXPECT_EQ(shown[k] == shown[k - 1], std::string(kSteps[k].what) == "nothing changed") << kSteps[k].what;
  }
  const auto errors = copied_gpu().errors->take();
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// A canvas scaled into its box on the processor where no pixel's centre lies on a texel's edge,
// in part of the window (the page's colour around it) or over all of it; sampled elsewhere.
TEST(CanvasCarryCopied, AScaledCanvasShowsAsDrawn) {
  struct Case {
    const char* what;
    int width, height, left, top, across, down;  // the canvas, and its box in the page
    std::uint32_t window_width, window_height;
    bool scaled;
  };
  const Case cases[] = {
      {"4 times, in part of the window", 16, 8, 8, 4, 32, 16, 128, 72, true},
      {"3 times, in part of the window", 16, 8, 8, 4, 32, 16, 96, 54, true},
      {"twice, a width no multiple of four", 15, 9, 8, 4, 30, 18, 64, 36, true},
      {"twice over the window", 32, 18, 0, 0, 64, 36, 64, 36, true},
      {"its own size, in part of the window", 16, 8, 8, 4, 16, 8, 64, 36, true},
      {"a box of parts of pixels", 16, 8, 8, 4, 32, 16, 100, 50, false},
      {"4/3 times over the window", 48, 27, 0, 0, 64, 36, 64, 36, true},
      {"5/2 times across, centres on texels' edges", 16, 8, 8, 4, 20, 16, 64, 36, false},
  };
  for (const Case& c : cases) {
    const std::string page = placed_canvas_page(c.width, c.height, c.left, c.top, c.across, c.down);
    const auto takes = carried_takes(page, std::span(kSteps).first(1));
    const auto blue_first_takes = carried_takes(page, std::span(kSteps).first(1), js::PictureOrder::bgra);
    ASSERT_FALSE(takes.empty() || blue_first_takes.empty()) << c.what;
    auto copied = copying_renderer(player::CanvasCopies::always);
    auto drawn = copying_renderer(player::CanvasCopies::never);
    ASSERT_TRUE(copied && drawn);
    ASSERT_TRUE(copied->draw_frame(blue_first_takes.front())) << c.what;
    ASSERT_TRUE(drawn->draw_frame(takes.front())) << c.what;
    EXPECT_EQ(laid(*copied, c.window_width, c.window_height), laid(*drawn, c.window_width, c.window_height)) << c.what;
    EXPECT_EQ(copied->last_present_copied(), c.scaled) << c.what;
  }
}

// A game's HUD at two corners of a canvas that covers the window, the canvas new every frame: the
// HUD is kept as a layer and blended over the canvas's pixels on the processor, where the box
// around its quads (the whole window) would cost more than drawing them, as it does laid by a pass.
// A game's HUD at two corners of a canvas, and the canvas new every frame under it.
const std::string hud_corners_page = full_canvas_page +
                                     "<style>.hud { font-size: 6px; } #low { left: 44px; top: 26px; }</style>"
                                     "<script>window.h = hud('score 120'); hud('lives 3').id = 'low';</script>";
const Step kHudCornersSteps[] = {
    {"the first canvas", "0"},
    {"the canvas changed", "(g.fillStyle = '#00ff00', g.fillRect(5, 5, 20, 10), 0)"},
    {"the canvas and the score changed", "(g.fillStyle = '#0000ff', g.fillRect(30, 9, 20, 10), h.textContent = 'score 130', 0)"},
    {"the canvas changed again", "(g.fillStyle = 'rgba(255, 0, 0, 0.5)', g.fillRect(0, 20, 64, 10), 0)"},
};

// The same HUD over a canvas scaled into a box in part of the window, one of its labels beside the
// box, over the page's colour.
const std::string hud_beside_box_page =
    placed_canvas_page(32, 24, 8, 4, 32, 24) +
    "<style>.hud { position: absolute; left: 1px; top: 1px; padding: 1px; background: rgba(200, 40, 90, 0.6);"
    " color: #fff; font-size: 6px; } #low { left: 42px; top: 28px; }</style>"
    "<script>function hud(text) { const d = document.createElement('div'); d.className = 'hud';"
    " d.textContent = text; document.body.appendChild(d); return d; }"
    " window.h = hud('score 120'); hud('lv 3').id = 'low';</script>";

// The HUD beside the box moved and shortened over a new canvas: where it was, the page's colour
// shows again.
const Step kHudMovedSteps[] = {
    {"the first canvas", "0"},
    {"the canvas changed", "(g.fillStyle = '#00ff00', g.fillRect(5, 5, 20, 10), 0)"},
    {"the label beside the box moved", "(g.fillStyle = '#0000ff', g.fillRect(3, 9, 20, 10),"
                                       " document.getElementById('low').style.left = '48px', 0)"},
    {"the score shortened", "(g.fillStyle = 'rgba(255, 0, 0, 0.5)', g.fillRect(0, 12, 32, 6), h.textContent = 's 1', 0)"},
};

TEST(CanvasCarryCopied, AHudAtTheCornersOverANewCanvasIsKeptAsALayer) {
  const auto& steps = kHudCornersSteps;
  const auto red_first = carried_takes(hud_corners_page, steps);
  const auto blue_first = carried_takes(hud_corners_page, steps, js::PictureOrder::bgra);
  ASSERT_EQ(blue_first.size(), std::size(steps));
  auto kept = copying_renderer(player::CanvasCopies::always, player::OverlayKeeping::always);
  auto drawn = copying_renderer(player::CanvasCopies::never);
  ASSERT_TRUE(kept && drawn);
  for (std::size_t k = 0; k < std::size(steps); ++k) {
    const char* what = steps[k].what;
    ASSERT_TRUE(kept->draw_frame(blue_first[k])) << what;
    ASSERT_TRUE(drawn->draw_frame(red_first[k])) << what;
    // The window the canvas's size (copied under the layer) and four times it (scaled there).
    for (const std::uint32_t times : {1u, 4u}) {
      if (k > 0) {
        ASSERT_TRUE(kept->draw_frame(blue_first[k])) << what;  // a new picture for each window
      }
      EXPECT_EQ(laid(*kept, 64 * times, 36 * times), laid(*drawn, 64 * times, 36 * times)) << what << " ×" << times;
      if (k > 0) {
        EXPECT_EQ(kept->last_present().how, player::PresentedOverlay::How::layered) << what << " ×" << times;
      }
    }
  }
  const auto errors = copied_gpu().errors->take();
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// A window's picture in the processor's memory, its rows `padding` bytes longer than its pixels,
// filled with a mark where nothing is written; numbered where it is kept from one present to the
// next.
struct MemoryWindow {
  std::uint32_t width, height;
  std::size_t stride;
  bool blue_first;
  std::vector<std::uint8_t> bytes;
  std::uint64_t number = 0;

  MemoryWindow(std::uint32_t w, std::uint32_t h, std::size_t padding, bool blue = true)
      : width(w), height(h), stride(std::size_t{w} * 4 + padding), blue_first(blue), bytes(stride * h, 0x5a) {}
  player::ProcessorWindow picture() {
    return {.bytes = bytes.data(),
            .stride = stride,
            .width = width,
            .height = height,
            .blue_first = blue_first,
            .number = number};
  }
  // What it shows, each pixel's three colour bytes in its order, as a window's picture of that
  // order is read back.
  std::vector<std::uint8_t> shown() const {
    std::vector<std::uint8_t> colours;
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint8_t* p = bytes.data() + y * stride + std::size_t{x} * 4;
        colours.insert(colours.end(), p, p + 3);
      }
    }
    return colours;
  }
};

// A carried canvas presented into a window's picture in the processor's memory shows what the GPU's
// present shows: copied or scaled (the page's colour around its box), and with a HUD's layer
// blended over a new canvas there. Frames it can't present there (a HUD over a still canvas, a box
// the GPU samples, a window red first) are left to the GPU with nothing written. The pixels the
// processor present reads are the same the GPU's present, the frame's texture and a shot read in
// the frames after, whichever went before. A window's picture kept from one present to the next
// (the page's colour around the box written whole only once) shows the same.
TEST(CanvasCarryCopied, PresentedOnTheProcessorShowsAsDrawn) {
  struct Case {
    const char* what;
    std::string page;
    std::span<const Step> steps;
    std::uint32_t window_width, window_height;
    std::size_t padding;
    bool blue_first;
    std::vector<bool> on_processor;  // for each step
    bool kept_picture = false;       // one window's picture through the steps, not a new one each
  };
  const Case cases[] = {
      {"the canvas's size, then a HUD over it", full_canvas_page, kSteps, 64, 36, 0, true,
       {true, true, true, false, true, false, true, true}},
      {"a HUD at the corners, twice the size", hud_corners_page, kHudCornersSteps, 128, 72, 0, true,
       {false, true, true, true}},
      {"rows apart by more than their pixels", full_canvas_page, std::span(kSteps).first(3), 64, 36, 12, true,
       {true, true, true}},
      {"twice the size", full_canvas_page, std::span(kSteps).first(3), 128, 72, 0, true, {true, true, true}},
      {"a box in part of the window", placed_canvas_page(16, 8, 8, 4, 32, 16), std::span(kSteps).first(2), 96, 54, 4,
       true, {true, true}},
      {"its own size in part of the window", placed_canvas_page(24, 12, 20, 10, 24, 12), std::span(kSteps).first(1),
       64, 36, 0, true, {true}},
      {"a box of parts of pixels", placed_canvas_page(16, 8, 8, 4, 32, 16), std::span(kSteps).first(1), 100, 50, 0,
       true, {false}},
      {"a HUD beside and over a box in part of the window", hud_beside_box_page, kHudCornersSteps, 128, 72, 4,
       true, {false, true, true, true}},
      {"a HUD moved beside a box, the window's picture kept", hud_beside_box_page, kHudMovedSteps, 128, 72, 4, true,
       {false, true, true, true}, true},
      {"a window red first", full_canvas_page, std::span(kSteps).first(2), 64, 36, 0, false, {false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto red_first = carried_takes(c.page, c.steps);
    const auto blue_first = carried_takes(c.page, c.steps, js::PictureOrder::bgra);
    ASSERT_EQ(blue_first.size(), c.steps.size());
    auto on_processor = copying_renderer(player::CanvasCopies::always, player::OverlayKeeping::always);
    auto drawn = copying_renderer(player::CanvasCopies::never);
    ASSERT_TRUE(on_processor && drawn);
    MemoryWindow kept(c.window_width, c.window_height, c.padding, c.blue_first);
    kept.number = 7;
    for (std::size_t k = 0; k < c.steps.size(); ++k) {
      const char* what = c.steps[k].what;
      ASSERT_TRUE(on_processor->draw_frame(blue_first[k])) << what;
      ASSERT_TRUE(drawn->draw_frame(red_first[k])) << what;
      const std::vector<std::uint8_t> expected = laid(*drawn, c.window_width, c.window_height);
      MemoryWindow fresh(c.window_width, c.window_height, c.padding, c.blue_first);
      MemoryWindow& window = c.kept_picture ? kept : fresh;
      const std::vector<std::uint8_t> before = window.bytes;
      const bool presented = on_processor->present_on_processor(window.picture());
      EXPECT_EQ(presented, c.on_processor[k]) << what;
      if (presented) {
        EXPECT_EQ(window.shown(), expected) << what;
        // (the HUD's layer drawn here, not by the GPU)
        if (on_processor->last_present().how == player::PresentedOverlay::How::layered) {
          EXPECT_TRUE(on_processor->layer_drawn_on_processor()) << what;
        }
        for (std::uint32_t y = 0; y < c.window_height && c.padding > 0; ++y)
          EXPECT_EQ(window.bytes[y * window.stride + std::size_t{c.window_width} * 4], 0x5a) << what << " row " << y;
      } else {
        EXPECT_EQ(window.bytes, before) << what;
      }
      // The GPU's present of the same frame after it, then the frame as a shot reads it.
      EXPECT_EQ(laid(*on_processor, c.window_width, c.window_height), expected) << what;
      auto frame = on_processor->read_frame();
      auto frame_drawn = drawn->read_frame();
      ASSERT_TRUE(frame && frame_drawn) << what;
      EXPECT_EQ(frame->pixels, frame_drawn->pixels) << what;
    }
  }
  const auto errors = copied_gpu().errors->take();
  EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace

namespace processor_quads {

// A 16 × 16 sheet: its left half opaque white, its right half an alpha that changes texel by texel
// (letters' edges).
stream::Picture sheet(bool nearest) {
  stream::Bytes pixels;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int alpha = x < 8 ? 255 : (x * 37 + y * 11 + 53) % 256;
      pixels.insert(pixels.end(), {255, 255, 255, static_cast<std::uint8_t>(alpha)});
    }
  }
  return stream::Picture{
      .name = "quads sheet", .pixels = std::move(pixels), .width = 16, .height = 16, .nearest_magnification = nearest};
}

struct Quad {
  float x, y, w, h;
  float u0, v0, u1, v1;  // in the sheet
  std::array<std::uint8_t, 4> rgba;
  bool turned = false;  // its corners turned a little about its first
};

// A box of a see-through colour (from the sheet's opaque half), and a letter of the sheet's other
// half a texel a page pixel.
Quad box(float x, float y, float w, float h, std::array<std::uint8_t, 4> rgba) {
  return {x, y, w, h, 0.1f, 0.1f, 0.4f, 0.4f, rgba};
}
Quad letter(float x, float y, std::uint8_t shade = 240) {
  return {x, y, 6, 8, 9 / 16.0f, 4 / 16.0f, 15 / 16.0f, 12 / 16.0f, {shade, 237, 232, 255}};
}

stream::SharedBytes vertices_of(const std::vector<Quad>& quads) {
  stream::Bytes bytes;
  for (const Quad& q : quads) {
    float corners[6][4] = {{q.x, q.y, q.u0, q.v0},         {q.x + q.w, q.y, q.u1, q.v0},
                           {q.x + q.w, q.y + q.h, q.u1, q.v1}, {q.x, q.y, q.u0, q.v0},
                           {q.x + q.w, q.y + q.h, q.u1, q.v1}, {q.x, q.y + q.h, q.u0, q.v1}};
    if (q.turned) {
      for (auto& c : corners) {
        const float dx = c[0] - q.x, dy = c[1] - q.y;
        c[0] = q.x + dx * 0.98f - dy * 0.2f;
        c[1] = q.y + dx * 0.2f + dy * 0.98f;
      }
    }
    for (const auto& c : corners) {
      const stream::QuadVertex vertex{c[0], c[1], c[2], c[3], q.rgba[0], q.rgba[1], q.rgba[2], q.rgba[3]};
      const auto* at = reinterpret_cast<const std::uint8_t*>(&vertex);
      bytes.insert(bytes.end(), at, at + sizeof vertex);
    }
  }
  return stream::SharedBytes(std::move(bytes));
}

// The take with the overlay's quads in place of the page's own (over the canvas), and the sheet
// sent with the first.
std::vector<stream::DrawRecord> with_quads(std::vector<stream::DrawRecord> take, const std::vector<Quad>& quads,
                                           const stream::Picture* sheet, bool dimmed) {
  stream::Overlay overlay;
  overlay.canvas = stream::CanvasPlace{0, 0, 64, 36};
  overlay.page_width = 64;
  overlay.page_height = 36;
  std::erase_if(take, [&](const stream::DrawRecord& record) {
    if (const auto* own = std::get_if<stream::Overlay>(&record)) {
      overlay = *own;
      return true;
    }
    return false;
  });
  // (a dimmed page first, where asked: the quads cost a GPU's pass more than its layers)
  std::vector<Quad> all;
  if (dimmed) all.push_back(box(1, 1, 62, 34, {0, 0, 30, 40}));
  all.insert(all.end(), quads.begin(), quads.end());
  overlay.vertices = vertices_of(all);
  overlay.vertex_count = static_cast<std::uint32_t>(all.size() * 6);
  overlay.under_canvas = 0;
  overlay.sheet = "quads sheet";
  if (sheet != nullptr) take.push_back(*sheet);
  take.push_back(std::move(overlay));
  return take;
}

const Step kCanvasSteps[] = {
    {"the first canvas", "0"},
    {"the canvas changed", "(g.fillStyle = '#00ff00', g.fillRect(5, 5, 20, 10), 0)"},
    {"the canvas changed again", "(g.fillStyle = 'rgba(255, 0, 0, 0.5)', g.fillRect(0, 20, 64, 10), 0)"},
};

}  // namespace processor_quads

// The layer over a new canvas drawn on the processor shows what the GPU's drawing of the same
// quads shows, byte for byte, drawn whole and again at the boxes of quads that changed, at the
// canvas's size and scaled twice: see-through boxes over each other, letters sampled from a
// sheet (linear, or nearest) at whole and fractional places, a quad past the window's edge. A quad
// the processor doesn't draw (turned) is left to the GPU, with the same bytes.
TEST(CanvasCarryCopied, QuadsDrawnOnTheProcessorShowAsTheGpuDrawsThem) {
  using namespace processor_quads;
  using Quads = std::vector<Quad>;
  struct Case {
    const char* what;
    Quads before, after;  // the quads of the first two canvases, then of the third
    bool nearest;
    bool on_processor_before, on_processor_after;  // the layer drawn on the processor at the second and third
    // Letters sampled between texels at places the driver's sums round either way: a channel may
    // be a step off, at a few pixels.
    bool within_a_step = false;
    // Under a page dimmed by a see-through box. A HUD of a few small quads alone is kept as a
    // layer where the processor draws it, but drawn straight over the canvas by the GPU's present,
    // each quad's blend rounded to bytes: a channel may then be a step off.
    bool dimmed = true;
  };
  const Quads boxes = {box(4, 3, 30, 12, {200, 40, 90, 153}), box(20, 8, 30, 14, {30, 200, 60, 100}),
                       box(2, 20, 12, 10, {250, 250, 10, 255})};
  const Quads letters = {letter(4, 4), letter(10, 4), letter(16, 4), letter(30, 20, 90)};
  // (the last from the sheet's corner: its texels past the edge are the edge's)
  const Quads fractions = {box(3.3f, 2.6f, 20.45f, 9.8f, {90, 40, 200, 170}), letter(5.25f, 3.5f),
                           letter(11.7f, 3.33f), letter(40.1f, 22.9f, 20),
                           Quad{30.5f, 14.25f, 7.5f, 6.25f, 0.75f, 0.75f, 1.0f, 1.0f, {250, 120, 30, 230}}};
  Quads moved = letters;
  moved[1] = letter(11, 5, 60);
  const Quads cut = {box(2, 2, 40, 20, {20, 30, 40, 180}), letter(6, 6), letter(12, 6), letter(18, 6),
                     box(10, 10, 20, 8, {200, 100, 0, 120})};
  Quads cut_after = cut;
  cut_after[2] = letter(13, 7, 30);
  const Quads edges = {box(50, -5, 30, 20, {10, 220, 220, 200}), box(-6, 30, 20, 10, {220, 10, 220, 140}),
                       letter(60, 31)};
  Quads scattered;  // letters at many fractional places, some stretched
  for (int i = 0; i < 12; ++i) {
    Quad q = letter(1.5f + static_cast<float>(i) * 4.83f, 1.2f + static_cast<float>(i) * 2.37f,
                    static_cast<std::uint8_t>(40 + i * 17));
    q.w = 3.5f + static_cast<float>(i % 4) * 1.9f;
    q.h = 4.25f + static_cast<float>(i % 3) * 2.6f;
    scattered.push_back(q);
  }
  Quad turned = letter(20, 10);
  turned.turned = true;
  const Case cases[] = {
      {"see-through boxes over each other", boxes, boxes, false, true, true},
      {"letters at whole places, one changed", letters, moved, false, true, true},
      {"letters at whole places, nearest", letters, moved, true, true, true},
      {"boxes and letters at fractional places", fractions, fractions, false, true, true},
      {"letters stretched at fractional places", scattered, scattered, false, true, true, true},
      {"a HUD of two letters alone", Quads{letter(20, 10), letter(26, 10)}, Quads{letter(20, 10), letter(26, 10, 90)},
       false, true, true, true, false},
      {"letters stretched at fractional places, nearest", scattered, scattered, true, true, true},
      {"a changed letter's box cuts the quads around it", cut, cut_after, false, true, true},
      {"quads past the window's edges", edges, boxes, false, true, true},
      {"a turned quad, then gone", [&] {
         Quads with_turned = boxes;
         with_turned.push_back(turned);
         return with_turned;
       }(),
       boxes, false, false, true},
      {"a turned quad comes after", boxes, Quads{box(4, 3, 30, 12, {200, 40, 90, 153}), turned}, false, true, false},
  };
  const auto red_first = carried_takes(full_canvas_page, kCanvasSteps);
  const auto blue_first = carried_takes(full_canvas_page, kCanvasSteps, js::PictureOrder::bgra);
  ASSERT_EQ(blue_first.size(), std::size(kCanvasSteps));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const stream::Picture quads_sheet = sheet(c.nearest);
    for (const std::uint32_t times : {1u, 2u}) {
      SCOPED_TRACE(times == 1 ? "the canvas's size" : "twice its size");
      const std::uint32_t width = 64 * times, height = 36 * times;
      auto held = copying_renderer(player::CanvasCopies::always, player::OverlayKeeping::always);
      auto by_gpu = copying_renderer(player::CanvasCopies::always, player::OverlayKeeping::always);
      ASSERT_TRUE(held && by_gpu);
      for (std::size_t k = 0; k < std::size(kCanvasSteps); ++k) {
        const char* what = kCanvasSteps[k].what;
        const Quads& quads = k < 2 ? c.before : c.after;
        const stream::Picture* with_sheet = k == 0 ? &quads_sheet : nullptr;
        ASSERT_TRUE(held->draw_frame(with_quads(blue_first[k], quads, with_sheet, c.dimmed))) << what;
        ASSERT_TRUE(by_gpu->draw_frame(with_quads(blue_first[k], quads, with_sheet, c.dimmed))) << what;
        const std::vector<std::uint8_t> expected = laid(*by_gpu, width, height);
        MemoryWindow window(width, height, 0);
        if (k == 0) {
          // (the first canvas under the quads is kept as a picture: the GPU draws it)
          laid(*held, width, height);
          continue;
        }
        ASSERT_TRUE(held->present_on_processor(window.picture())) << what;
        EXPECT_EQ(held->layer_drawn_on_processor(), k == 1 ? c.on_processor_before : c.on_processor_after) << what;
        if (c.dimmed) {
          EXPECT_EQ(by_gpu->last_present().how, player::PresentedOverlay::How::layered) << what;
        }
        const std::vector<std::uint8_t> shown = window.shown();
        ASSERT_EQ(shown.size(), expected.size());
        std::size_t differ = 0, first = shown.size();
        int most = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) {
          const int d = std::abs(shown[i] - expected[i]);
          if (d != 0 && first == shown.size()) first = i;
          differ += d != 0;
          most = std::max(most, d);
        }
        const std::string where = common::format("{}: most {}, first at pixel ({}, {})", what, most, first / 3 % width,
                                                 first / 3 / width);
        if (c.within_a_step) {
          EXPECT_LE(most, 1) << where;
          if (c.dimmed) {
            EXPECT_LE(differ * 1000, shown.size()) << where;
          }
        } else {
          EXPECT_EQ(differ, 0u) << where;
        }
      }
    }
  }
  const auto errors = copied_gpu().errors->take();
  EXPECT_TRUE(errors.empty()) << errors.front();
}
