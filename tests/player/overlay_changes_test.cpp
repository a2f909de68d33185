// Where the overlay's quads changed from one frame to the next, and the window pixels and quads
// the present pass draws again for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <tuple>
#include <random>
#include <vector>

#include "common/format.h"
#include "player/overlay_changes.h"
#include "player/pixel_boxes.h"
#include "stream/draw_record.h"

namespace {

using player::Bytes;
using player::OverlayChanges;
using player::PageBox;

struct Quad {
  float x = 0, y = 0, w = 0, h = 0;
  std::uint8_t colour = 0;
};

Bytes bytes_of(const std::vector<Quad>& quads) {
  Bytes out;
  for (const Quad& q : quads) {
    const float corners[6][2] = {{q.x, q.y}, {q.x + q.w, q.y}, {q.x + q.w, q.y + q.h},
                                 {q.x, q.y}, {q.x + q.w, q.y + q.h}, {q.x, q.y + q.h}};
    for (const auto& c : corners) {
      const stream::QuadVertex vertex{c[0], c[1], 0, 0, q.colour, 0, 0, 200};
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(&vertex);
      out.insert(out.end(), bytes, bytes + sizeof vertex);
    }
  }
  return out;
}

// The changes from `before` to `after` (the first `under_*` quads under the canvas).
OverlayChanges changes(const std::vector<Quad>& before, std::size_t under_before, const std::vector<Quad>& after,
                       std::size_t under_after) {
  OverlayChanges changes;
  changes.note(bytes_of(before), static_cast<std::uint32_t>(under_before * 6));
  changes.shown();
  changes.note(bytes_of(after), static_cast<std::uint32_t>(under_after * 6));
  return changes;
}

bool inside(const PageBox& box, float x, float y) {
  return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
}

// What a pixel centre shows: the quads covering it in order, each with its side of the canvas.
std::vector<std::pair<int, std::size_t>> covering(const std::vector<Quad>& quads, std::size_t under, float x, float y) {
  std::vector<std::pair<int, std::size_t>> out;
  for (std::size_t i = 0; i < quads.size(); ++i) {
    const Quad& q = quads[i];
    if (x >= q.x && x <= q.x + q.w && y >= q.y && y <= q.y + q.h)
      out.emplace_back(q.colour + 1000 * static_cast<int>(q.x + 100 * q.y + 10000 * q.w + 1000000 * q.h),
                       i < under ? 0 : 1);
  }
  return out;
}

// Every pixel whose quads differ lies in a marked box.
void expect_marks_cover(const std::vector<Quad>& before, std::size_t under_before, const std::vector<Quad>& after,
                        std::size_t under_after, const char* what) {
  const OverlayChanges found = changes(before, under_before, after, under_after);
  if (found.whole()) return;
  for (float y = 0.5f; y < 100; y += 1) {
    for (float x = 0.5f; x < 100; x += 1) {
      if (covering(before, under_before, x, y) == covering(after, under_after, x, y)) continue;
      ASSERT_TRUE(std::ranges::any_of(found.boxes(), [&](const PageBox& box) { return inside(box, x, y); }))
          << what << ": the pixel at " << x << ", " << y << " changed and is not marked";
    }
  }
}

std::vector<Quad> items() {
  std::vector<Quad> quads;
  for (int i = 0; i < 40; ++i) {
    const float x = static_cast<float>(i % 8) * 12, y = static_cast<float>(i / 8) * 12;
    quads.push_back({x, y, 10, 10, static_cast<std::uint8_t>(i)});              // the item's background
    quads.push_back({x + 2, y + 2, 3, 5, static_cast<std::uint8_t>(100 + i)});  // its letters
    quads.push_back({x + 5, y + 2, 3, 5, static_cast<std::uint8_t>(150 + i)});
  }
  return quads;
}

TEST(OverlayChanges, MarksOnlyWhereTheQuadsDiffer) {
  const std::vector<Quad> base = items();
  struct Case {
    const char* what;
    std::vector<Quad> after;
    std::size_t under_after;
    std::vector<PageBox> marked;  // the boxes expected, in any order
  };
  std::vector<Case> cases;
  cases.push_back({"nothing changed", base, 12, {}});
  {
    auto after = base;
    after[16].colour = 7;  // a letter of item 5 (at 60, 0)
    after.insert(after.begin() + 18, Quad{68, 2, 2, 5, 9});  // and one more after it
    cases.push_back({"an item's text", after, 12, {{62, 2, 65, 7}, {62, 2, 65, 7}, {68, 2, 70, 7}}});
  }
  {
    auto after = base;
    for (int k = 30; k < 33; ++k) after[k].colour ^= 0x55;  // item 10, at 24, 12
    cases.push_back({"an item's class", after, 12, {{24, 12, 34, 22}, {24, 12, 34, 22}}});
  }
  {
    auto after = base;
    after.erase(after.begin() + 60, after.begin() + 63);  // item 20, at 48, 24
    cases.push_back({"an item removed", after, 12, {{48, 24, 58, 34}}});
  }
  {
    auto after = base;
    after[0].colour = 1;   // item 0's background
    after[119].x += 1;     // item 39's last letter moved, at the other end
    cases.push_back(
        {"two changes far apart", after, 12, {{0, 0, 10, 10}, {0, 0, 10, 10}, {89, 50, 92, 55}, {90, 50, 93, 55}}});
  }
  for (const Case& c : cases) {
    const OverlayChanges found = changes(base, 12, c.after, c.under_after);
    ASSERT_FALSE(found.whole()) << c.what;
    auto got = found.boxes();
    auto want = c.marked;
    const auto order = [](const PageBox& a, const PageBox& b) {
      return std::tie(a.left, a.top, a.right, a.bottom) < std::tie(b.left, b.top, b.right, b.bottom);
    };
    std::ranges::sort(got, order);
    std::ranges::sort(want, order);
    ASSERT_EQ(got.size(), want.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(std::tie(got[i].left, got[i].top, got[i].right, got[i].bottom),
                std::tie(want[i].left, want[i].top, want[i].right, want[i].bottom))
          << c.what << ", box " << i;
    }
  }
}

TEST(OverlayChanges, OrderAndTheCanvasSideAreChangesToo) {
  const std::vector<Quad> base = items();
  auto swapped = base;
  swapped.push_back({20, 20, 30, 30, 1});
  swapped.push_back({35, 35, 30, 30, 2});
  auto unswapped = swapped;
  std::swap(unswapped[120], unswapped[121]);
  expect_marks_cover(swapped, 12, unswapped, 12, "two overlapping quads trading places");
  EXPECT_FALSE(changes(swapped, 12, unswapped, 12).boxes().empty());
  // Quads that go from over the canvas to under it, their bytes the same.
  const OverlayChanges moved = changes(base, 12, base, 15);
  EXPECT_FALSE(moved.whole());
  ASSERT_EQ(moved.boxes().size(), 2u);
  EXPECT_EQ(moved.boxes()[0].left, 48);  // item 4's quads
}

TEST(OverlayChanges, ManyChangesOrNothingKeptDrawEverything) {
  OverlayChanges fresh;
  fresh.note(bytes_of(items()), 0);
  EXPECT_TRUE(fresh.whole()) << "nothing shown yet";
  auto recoloured = items();
  for (Quad& q : recoloured) q.colour ^= 1;
  EXPECT_TRUE(changes(items(), 0, recoloured, 0).whole());
  OverlayChanges sheet = changes(items(), 0, items(), 0);
  sheet.everything();
  EXPECT_TRUE(sheet.whole()) << "a new sheet picture";
  EXPECT_EQ(sheet.quad_boxes().size(), 120u);
}

TEST(OverlayChanges, RandomEditsLeaveNoChangedPixelUnmarked) {
  std::mt19937 random(55);
  const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 60; ++round) {
    std::vector<Quad> before;
    for (int i = 0; i < 60; ++i)
      before.push_back({static_cast<float>(below(90)), static_cast<float>(below(90)), static_cast<float>(1 + below(30)),
                        static_cast<float>(1 + below(30)), static_cast<std::uint8_t>(below(4))});
    auto after = before;
    for (int edit = 0; edit < 1 + below(4); ++edit) {
      const auto at = static_cast<std::size_t>(below(static_cast<int>(after.size()) - 1));
      switch (below(5)) {
        case 0: after.erase(after.begin() + static_cast<std::ptrdiff_t>(at)); break;
        case 1: after.insert(after.begin() + static_cast<std::ptrdiff_t>(at), after[at + 1]); break;  // a copy, earlier
        case 2: after[at].colour = static_cast<std::uint8_t>(below(4)); break;
        case 3: after[at].x += 3; break;
        default: std::swap(after[at], after[at + 1]); break;
      }
    }
    const std::size_t under_before = static_cast<std::size_t>(below(60));
    const std::size_t under_after = std::min(after.size(), under_before + static_cast<std::size_t>(below(2)));
    expect_marks_cover(before, under_before, after, under_after, common::format("round {}", round).c_str());
  }
}

TEST(PixelBoxes, PageBoxesInTheWindowJoinedAndTheQuadsTouchingThem) {
  // A page of 640 × 360 in a window of 1280 × 720: twice, a pixel more each side, cut to the window.
  EXPECT_EQ(player::window_box({10.2f, 0, 20, 5}, 2, 2, 1280, 720), (player::PixelBox{19, 0, 41, 11}));
  EXPECT_EQ(player::window_box({-50, 700, 2000, 800}, 1, 1, 1280, 720), (player::PixelBox{0, 699, 1280, 720}));
  EXPECT_FALSE(player::window_box({0, 730, 10, 740}, 1, 1, 1280, 720));

  const auto joined = player::joined_boxes({{0, 0, 10, 10}, {100, 100, 110, 110}, {14, 0, 20, 4}, {5, 5, 50, 6}}, 4, 8);
  EXPECT_EQ(joined, (std::vector<player::PixelBox>{{0, 0, 50, 10}, {100, 100, 110, 110}}));
  EXPECT_EQ(player::joined_boxes({{0, 0, 1, 1}, {100, 0, 101, 1}, {200, 0, 201, 1}}, 0, 2),
            (std::vector<player::PixelBox>{{0, 0, 201, 1}}));

  // Quads 0, 1 and 5 touch the box; a gap of four quads joins their ranges.
  const std::vector<PageBox> quads = {{0, 0, 5, 5}, {8, 8, 9, 9}, {50, 50, 60, 60}, {50, 0, 60, 5},
                                      {70, 70, 80, 80}, {9, 0, 11, 2}};
  const player::PixelBox box{5, 0, 12, 12};
  using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  EXPECT_EQ(player::quads_touching(quads, box, 1, 1, 0, 36, 0), (Ranges{{0, 12}, {30, 36}}));
  EXPECT_EQ(player::quads_touching(quads, box, 1, 1, 0, 36, 4), (Ranges{{0, 36}}));
  // Cut at the canvas: the vertices from 9 on lie over it.
  EXPECT_EQ(player::quads_touching(quads, box, 1, 1, 9, 34, 0), (Ranges{{9, 12}, {30, 34}}));
}

}  // namespace

namespace {

// Figures, not a check: what telling the changes apart costs a frame on a menu of 400 items of
// ten quads each, a few items changed and every item changed.
//   tools/in-root build/tests/test_player --gtest_also_run_disabled_tests --gtest_filter='*ChangesBenchmark*'
TEST(ChangesBenchmark, DISABLED_AMenuOf400Items) {
  std::vector<Quad> quads;
  for (int i = 0; i < 400; ++i) {
    for (int k = 0; k < 10; ++k)
      quads.push_back({static_cast<float>(i % 20) * 60 + static_cast<float>(k) * 5, static_cast<float>(i / 20) * 34, 5, 8,
                       static_cast<std::uint8_t>(k)});
  }
  auto few = quads;
  few[1234].colour = 99;
  few.insert(few.begin() + 2000, Quad{1, 2, 3, 4, 5});
  auto every = quads;
  for (Quad& q : every) q.colour ^= 0x40;
  const Bytes base = bytes_of(quads);
  for (const auto& [what, after] : {std::pair{"nothing changed", base}, std::pair{"three quads changed", bytes_of(few)},
                                    std::pair{"every quad changed", bytes_of(every)}}) {
    constexpr int kRounds = 200;
    double total_us = 0;
    OverlayChanges changes;  // one renderer's, frame after frame: the menu and its change in turns
    for (int round = 0; round < kRounds; ++round) {
      changes.note(base, 600);
      changes.shown();
      const auto start = std::chrono::steady_clock::now();
      changes.note(after, 600);
      total_us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      changes.shown();
    }
    common::println(stdout, "{}: {:.0f} µs a frame", what, total_us / kRounds);
  }
}

}  // namespace
