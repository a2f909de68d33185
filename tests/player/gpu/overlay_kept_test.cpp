// The window's picture of the page overlay kept from one present to the next and drawn again only
// where it changed shows, byte for byte, what a renderer drawing every quad again every present
// shows, through a page's usual changes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/format.h"
#include "overlay_fixture.h"

namespace {

using namespace overlay_fixture;
using How = PresentedOverlay::How;

TEST(OverlayKept, ShowsWhatDrawingEverythingAgainShows) {
  // The canvas's new pictures drawn into the kept picture too, not under kept layers.
  auto made_kept =
      FrameRenderer::create(gpu(), {.overlay_keeping = OverlayKeeping::always, .overlay_layers = false});
  auto made_straight = FrameRenderer::create(gpu(), {.overlay_keeping = OverlayKeeping::never});
  ASSERT_TRUE(made_kept && made_straight);
  FrameRenderer& kept = *made_kept;
  FrameRenderer& straight = *made_straight;

  const stream::CanvasPlace canvas{40, 20, 80, 50};
  std::vector<Quad> quads = menu();
  std::uint32_t width = 320, height = 180;
  struct Step {
    std::string what;
    Records records;
    How how;  // how the kept renderer drew
  };
  const auto with_quads = [&](const std::string& what, How how, stream::CanvasPlace place = {40, 20, 80, 50}) {
    return Step{what, {overlay(quads, 10, place)}, how};
  };
  std::vector<Step> steps;
  Records first = {sheet(0), overlay(quads, 10, canvas)};
  for (auto& record : canvas_frame(0.1f)) first.push_back(std::move(record));
  steps.push_back({"the first frame", first, How::kept_whole});
  steps.push_back({"nothing changed", {}, How::kept_as_is});

  const std::vector<std::function<Step()>> changes = {
      [&] {
        quads[5] = {quads[5].x, quads[5].y, 6, 8, 0.7f, 0.2f, 0.9f, 0.5f, {233, 237, 232, 255}};
        quads.insert(quads.begin() + 6, Quad{quads[5].x + 7, quads[5].y, 5, 8, 0.6f, 0.2f, 0.8f, 0.5f, {233, 237, 232, 255}});
        return with_quads("an item's text", How::kept_changed);
      },
      [&] {
        for (int k = 20; k < 23; ++k) quads[k].rgba = {57, 255, 136, 255};
        return with_quads("an item's class", How::kept_changed);
      },
      [&] {
        for (int k = 29; k < 32; ++k) quads[k].x += 3.5f;
        return with_quads("a moved item, over its neighbour", How::kept_changed);
      },
      [&] {
        quads.erase(quads.begin() + 41, quads.begin() + 44);
        return with_quads("a removed item", How::kept_changed);
      },
      [&] { return Step{"a new canvas picture", canvas_frame(0.8f), How::kept_changed}; },
      [&] {
        width = 240;
        height = 135;
        return Step{"a resized window", {}, How::kept_whole};
      },
      [&] { return Step{"nothing changed in the resized window", {}, How::kept_as_is}; },
      [&] { return Step{"a new sheet picture", {sheet(3)}, How::kept_whole}; },
      [&] { return with_quads("a moved canvas", How::kept_whole, {20, 10, 100, 60}); },
      [&] {
        quads = menu(120);
        return with_quads("every item changed", How::kept_whole, {20, 10, 100, 60});
      },
      [&] {
        quads = menu(10);
        return with_quads("every item changed again", How::straight, {20, 10, 100, 60});
      },
      [&] {
        quads[8].rgba = {200, 0, 0, 255};
        return with_quads("one item after the window was drawn straight", How::kept_whole, {20, 10, 100, 60});
      },
      [&] {
        quads[2].rgba = {0, 0, 200, 255};
        return with_quads("one more item", How::kept_changed, {20, 10, 100, 60});
      },
  };
  for (std::size_t at = 0; at < steps.size() + changes.size(); ++at) {
    const Step step = at < steps.size() ? steps[at] : changes[at - steps.size()]();
    for (FrameRenderer* r : {&kept, &straight}) {
      const auto drawn = r->draw_frame(step.records);
      ASSERT_TRUE(drawn) << step.what << ": " << drawn.error();
    }
    // Only a present that would lay the kept picture as it is may be left out by the window.
    const auto format = wgpu::TextureFormat::BGRA8Unorm;
    EXPECT_EQ(kept.shows_as_last_present(format, width, height), step.how == How::kept_as_is) << step.what;
    EXPECT_FALSE(straight.shows_as_last_present(format, width, height)) << step.what;
    const auto from_kept = presented(kept, width, height);
    const auto from_straight = presented(straight, width, height);
    EXPECT_EQ(kept.last_present().how, step.how) << step.what;
    EXPECT_EQ(straight.last_present().how, How::straight) << step.what;
    ASSERT_EQ(from_kept.size(), from_straight.size());
    std::size_t differing = 0, first_differing = from_kept.size();
    for (std::size_t k = 0; k < from_kept.size(); ++k) {
      if (from_kept[k] == from_straight[k]) continue;
      if (differing++ == 0) first_differing = k;
    }
    EXPECT_EQ(differing, 0u) << step.what << ": the first differing byte at pixel " << first_differing / 3
                             << common::format(" ({}, {})", first_differing / 3 % width, first_differing / 3 / width);
  }
  const auto errors = gpu().errors->take();
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST(OverlayKept, DrawsAgainOnlyWhereTheOverlayChanged) {
  auto made = FrameRenderer::create(gpu(), {.overlay_keeping = OverlayKeeping::always});
  ASSERT_TRUE(made);
  FrameRenderer& r = *made;
  std::vector<Quad> quads = menu();
  ASSERT_TRUE(r.draw_frame(Records{sheet(0), overlay(quads, 1, {0, 0, 160, 90})}));
  presented(r, 320, 180);
  // Item 23 (the last, at 129, 66) recoloured: its box, twice the page, a pixel more each side.
  for (int k = 70; k < 73; ++k) quads[k].rgba[0] = 1;
  ASSERT_TRUE(r.draw_frame(Records{overlay(quads, 1, {0, 0, 160, 90})}));
  presented(r, 320, 180);
  ASSERT_EQ(r.last_present().how, How::kept_changed);
  EXPECT_EQ(r.last_present().boxes, (std::vector<PixelBox>{{257, 131, 313, 161}}));

  // A few quads over part of the page are cheaper drawn than the kept picture laid into the
  // window: six items, without the dimmed page.
  quads.erase(quads.begin(), quads.begin() + 55);
  ASSERT_TRUE(r.draw_frame(Records{overlay(quads, 0, {0, 0, 160, 90})}));
  presented(r, 320, 180);
  EXPECT_EQ(r.last_present().how, How::straight);
}

}  // namespace
