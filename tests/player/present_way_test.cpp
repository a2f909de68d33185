// How a frame reaches the window, chosen from the facts alone: a row for each way, and the rows
// where a fact that looks alike sends the frame another way. (Every way is compared with drawing
// everything again on the GPU in tests/player/gpu/ and tests/capture/gpu/carry_copied_test.cpp.)
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "player/overlay_changes.h"
#include "player/present_box.h"
#include "player/present_way.h"
#include "stream/draw_record.h"

namespace {

using namespace player;

constexpr auto kBgra = wgpu::TextureFormat::BGRA8Unorm;
constexpr auto kRgba = wgpu::TextureFormat::RGBA8Unorm;

// An overlay's quads as they go to the GPU, each given by its box in the page and a shade.
struct Box {
  float x, y, w, h;
  std::uint8_t shade;
};

Bytes quads_of(const std::vector<Box>& boxes) {
  Bytes bytes;
  for (const Box& b : boxes) {
    for (const int corner : {0, 1, 2, 0, 2, 3}) {
      const stream::QuadVertex vertex{corner == 1 || corner == 2 ? b.x + b.w : b.x, corner >= 2 ? b.y + b.h : b.y,
                                      0.5f, 0.5f, b.shade, b.shade, b.shade, 255};
      const auto* at = reinterpret_cast<const std::uint8_t*>(&vertex);
      bytes.insert(bytes.end(), at, at + sizeof vertex);
    }
  }
  return bytes;
}

// The page is the window's size; its overlay `shown` as the window showed it last, then `now`.
struct Page {
  std::uint32_t width, height;
  std::vector<Box> shown, now;
  OverlayChanges changes;
  OverlayState overlay;

  Page(std::uint32_t w, std::uint32_t h, std::vector<Box> before, std::vector<Box> after)
      : width(w), height(h), shown(std::move(before)), now(std::move(after)) {
    changes.note(quads_of(shown), 0);
    changes.shown();
    changes.note(quads_of(now), 0);
    overlay.sheet = "t1";
    overlay.page_width = static_cast<float>(w);
    overlay.page_height = static_cast<float>(h);
    overlay.vertex_count = static_cast<std::uint32_t>(now.size() * 6);
  }

  // A frame of the window's size and format, a canvas over all of the window, copies taken.
  PresentFacts facts(std::uint64_t frame) const {
    PresentFacts f;
    f.frame = {.drawn = true, .carried = false, .format = kBgra, .width = width, .height = height,
               .held_bytes = 0, .number = frame};
    f.layout.width = width;
    f.layout.height = height;
    f.layout.page_width = static_cast<float>(width);
    f.layout.page_height = static_cast<float>(height);
    f.layout.canvas = CanvasBox{0, 0, static_cast<float>(width), static_cast<float>(height)};
    f.layout.count = overlay.vertex_count;
    f.window = {.format = kBgra, .takes_copies = true};
    f.overlay = &overlay;
    f.changes = &changes;
    return f;
  }
};

// A carried canvas of that size, its pixels held by the processor.
void carried(PresentFacts& f, std::uint32_t width, std::uint32_t height) {
  f.frame.carried = true;
  f.frame.width = width;
  f.frame.height = height;
  f.frame.held_bytes = std::size_t{width} * height * 4;
}

constexpr PresentOptions kCopying{.keeping = false, .layering = false, .copying = true, .processor_lays = false};
constexpr PresentOptions kKeeping{.keeping = true, .layering = true, .copying = false, .processor_lays = false};
constexpr PresentOptions kEverything{.keeping = true, .layering = true, .copying = true, .processor_lays = true};

TEST(PresentWay, EachWayFromItsFacts) {
  // A menu over the whole page, a box of it changed (a quad fills the window: keeping pays), and
  // the same with nothing changed.
  const std::vector<Box> menu{{0, 0, 160, 90, 20}, {10, 10, 30, 10, 60}, {10, 30, 30, 10, 70}};
  std::vector<Box> changed_menu = menu;
  changed_menu[2].shade = 90;
  const Page changed(160, 90, menu, changed_menu);
  const Page still(160, 90, menu, menu);
  const Page none(64, 36, {}, {});
  // Two small boxes at the corners of a larger window: too few pixels for a kept picture or for
  // layers laid by a pass, enough for a layer blended on the processor.
  const Page hud(640, 360, {{0, 0, 50, 50, 30}, {590, 310, 50, 50, 30}}, {{0, 0, 50, 50, 30}, {590, 310, 50, 50, 30}});
  const Page all_changed(160, 90, {{0, 0, 160, 90, 1}}, {{0, 0, 160, 90, 2}});
  // A HUD of two small boxes, one changed.
  const Page score(640, 360, {{4, 4, 12, 8, 30}, {20, 4, 12, 8, 30}}, {{4, 4, 12, 8, 40}, {20, 4, 12, 8, 30}});

  // The kept pictures as the last present left them: its picture drawn with frame 2 and fitting;
  // frame 1 shown before a new picture (2); everything drawn again last time.
  const KeptFacts kept_fits{.picture_fits = true, .picture_frame = 2, .shown_frame = 2, .changed_much = false,
                            .layers_fit = false};
  const KeptFacts new_canvas{.picture_fits = false, .picture_frame = 1, .shown_frame = 1, .changed_much = false,
                             .layers_fit = true};
  KeptFacts changed_much = kept_fits;
  changed_much.changed_much = true;

  // A row: the page, the frame's number, the options and the kept pictures, then what differs from
  // a frame of the window's size and format with a canvas over all of it, copies taken.
  struct Row {
    const char* what;
    const Page* page;
    std::uint64_t frame;
    PresentOptions options;
    KeptFacts kept;
    std::function<void(PresentFacts&)> differs;
    Way way;
    std::optional<std::size_t> boxes = std::nullopt;  // how many boxes drawn again; none: whole
  };
  const auto same = [](PresentFacts&) {};
  const auto carried_at = [](std::uint32_t width, std::uint32_t height) {
    return [=](PresentFacts& f) { carried(f, width, height); };
  };
  PresentOptions no_processor = kEverything;
  no_processor.processor_lays = false;
  PresentOptions no_layers = kKeeping;
  no_layers.layering = false;
  KeptFacts layers_stale = new_canvas;
  layers_stale.layers_fit = false;
  const std::vector<Row> rows = {
      {"no overlay, a frame of another size: the pass", &none, 2, {}, {},
       [](PresentFacts& f) {
         f.overlay = nullptr;
         f.frame.width = 32;
       }, Way::pass},
      {"a frame over the window pixel for pixel: copied", &none, 2, kCopying, {}, same, Way::copy},
      {"the same into a window that takes no copies: the pass", &none, 2, kCopying, {},
       [](PresentFacts& f) { f.window.takes_copies = false; }, Way::pass},
      {"a carried canvas twice the size in the window: scaled", &none, 2, kCopying, {}, carried_at(32, 18),
       Way::scale},
      {"a carried canvas 5/2 the size: pixels' centres on texels' edges, the pass", &none, 2, kCopying, {},
       [](PresentFacts& f) {
         carried(f, 32, 18);
         f.layout.canvas = CanvasBox{0, 0, 20, 18};
       }, Way::pass},
      {"a kept picture that doesn't fit: drawn whole", &changed, 2, kKeeping, {}, same, Way::kept_whole},
      {"a kept picture that fits, one item changed: drawn there", &changed, 2, kKeeping, kept_fits, same,
       Way::kept_changed, 1},
      {"nothing changed: the kept picture as it is", &still, 2, kKeeping, kept_fits, same, Way::kept_as_is, 0},
      {"a new picture of a canvas in part of the window, layers off: the kept picture drawn there", &still, 3,
       no_layers, kept_fits, [](PresentFacts& f) { f.layout.canvas = CanvasBox{40, 20, 40, 30}; }, Way::kept_changed,
       1},
      {"an sRGB window: never kept", &still, 2, kKeeping, kept_fits,
       [](PresentFacts& f) { f.window.format = wgpu::TextureFormat::BGRA8UnormSrgb; }, Way::pass},
      {"everything changed twice running: the kept pictures let go", &all_changed, 2, kKeeping, changed_much, same,
       Way::let_go},
      {"a new canvas picture under the menu: layered, drawn again where it changed", &changed, 2, kKeeping,
       new_canvas, same, Way::layered, 1},
      {"the same where the layers don't fit: layered, drawn whole", &changed, 2, kKeeping, layers_stale, same,
       Way::layered},
      {"layered over a carried canvas's held pixels covering the window: laid on the processor", &still, 2,
       kEverything, new_canvas, carried_at(160, 90), Way::laid_over_held, 0},
      {"layered over a carried canvas scaled to the window: laid over the scaled pixels", &hud, 2, kEverything,
       new_canvas, carried_at(320, 180), Way::laid_over_scaled, 0},
      {"layered over the passes' frame covering the window: laid over it read back", &still, 2, kEverything,
       new_canvas, same, Way::laid_over_frame, 0},
      {"layered over a frame in another format: laid over what the layers and canvas draw, read back", &still, 2,
       kEverything, new_canvas, [](PresentFacts& f) { f.frame.format = kRgba; }, Way::laid_over_drawn, 0},
      {"a HUD at the corners over a new canvas: laid on the processor over its held pixels", &hud, 2, kEverything,
       new_canvas, carried_at(640, 360), Way::laid_over_held, 0},
      {"the same HUD where the processor doesn't lay: copied, the quads drawn over", &hud, 2, no_processor,
       new_canvas, carried_at(640, 360), Way::copy},
      {"a HUD of two small boxes: copied, the quads drawn over (the GPU's layer costs a copy and a wait)", &score, 2,
       kEverything, new_canvas, carried_at(640, 360), Way::copy},
      {"the same into a window in the processor's memory: laid there, drawn again where it changed", &score, 2,
       kEverything, new_canvas,
       [](PresentFacts& f) {
         carried(f, 640, 360);
         f.window.in_memory = true;
       },
       Way::laid_over_held, 1},
      {"the HUD at the corners over a canvas scaled into a box in part of such a window: laid over it scaled", &hud,
       2, kEverything, new_canvas,
       [](PresentFacts& f) {
         carried(f, 160, 90);
         f.layout.canvas = CanvasBox{80, 45, 480, 270};
         f.window.in_memory = true;
       },
       Way::laid_over_scaled, 0},
      {"the same into the GPU's window: scaled, the quads drawn around and over it", &hud, 2, kEverything, new_canvas,
       [](PresentFacts& f) {
         carried(f, 160, 90);
         f.layout.canvas = CanvasBox{80, 45, 480, 270};
       },
       Way::scale},
  };
  for (const Row& row : rows) {
    PresentFacts facts = row.page->facts(row.frame);
    facts.options = row.options;
    facts.kept = row.kept;
    row.differs(facts);
    const PresentWay way = present_way(facts);
    EXPECT_EQ(way.way, row.way) << row.what;
    EXPECT_EQ(way.boxes ? std::optional(way.boxes->size()) : std::nullopt, row.boxes) << row.what;
  }
}

// The overlay's side of each way, as the overlay's tests read it.
TEST(PresentWay, TheOverlaysSideOfEachWay) {
  using How = PresentedOverlay::How;
  const std::vector<PixelBox> boxes{{1, 2, 3, 4}};
  EXPECT_EQ(presented_overlay({.way = Way::copy, .copies_frame = true}).how, How::straight);
  EXPECT_EQ(presented_overlay({.way = Way::let_go, .changed_much = true}).how, How::straight);
  const PresentedOverlay kept = presented_overlay({.way = Way::kept_changed, .boxes = boxes});
  EXPECT_EQ(kept.how, How::kept_changed);
  EXPECT_EQ(kept.boxes, boxes);
  const PresentedOverlay laid = presented_overlay({.way = Way::laid_over_scaled, .boxes = boxes});
  EXPECT_EQ(laid.how, How::layered);
  EXPECT_EQ(laid.boxes, boxes);
  EXPECT_TRUE(presented_overlay({.way = Way::layered, .boxes = std::nullopt}).boxes.empty());
}

}  // namespace
