// The calls the scene page does not make: a split screen's two begins with view rectangles, the
// mirror, what is not drawn natively, see-through drawing, shadows switched off, and handles
// that have no vertices or no number. One tick of a small page, compared record by record.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "capture/expect_records.h"
#include "capture/matrices.h"
#include "js/big_stack.h"
#include "js/page_host.h"
#include "stream/decode.h"

namespace {

using namespace capture_test;
using stream::DrawRecord;

constexpr const char* kSplitPage = R"(<canvas id="c" width="200" height="100"></canvas>
<script src="../mur3d.js"></script>
<script>
  const { GL, Mesh } = Mur3D;
  const g = new GL(document.getElementById('c'), { antialias: true });
  const tri = new Mesh(4);
  tri.put(0, 0, 0, 0, 1, 0, 9, 8, 7, 255, 0);
  tri.put(1, 0, 0, 0, 1, 0, 9, 8, 7, 255, 0);
  tri.put(0, 0, 1, 0, 1, 0, 9, 8, 7, 255, 0);
  const h = g.upload(tri);
  const empty = g.upload(new Mesh(4));
  const late = { buf: null, n: 0, vao: null, cap: 0 };
  g.update(late, tri);
  requestAnimationFrame(() => {
    g.shadows(null);
    g.shadowsDone();
    g.begin(0, 1, 5, 0, 0, 0, 1, 0.5, 50, 0, [0, 0, 100, 100]);
    g.mirror(true);
    g.mirror(false);
    g.lit(empty);
    g.lit({ n: 3 });
    g.glow(h, null, 1, 1, 1, 1, 'add');
    g.through(true);
    g.begin(0, 1, 5, 0, 0, 0, 1, 0.5, 50, 0, [100, 0, 100, 100]);
    g.sky(true);
    g.fx(h, null, 0, 1, 2);
    g.through(false);
  });
</script>)";

stream::Air initial_air(float flip) {
  stream::Air a;
  a.sun = {0.4F, 0.8F, 0.3F};
  a.sun_colour = {1, 0.95F, 0.85F};
  a.ambient = {0.42F, 0.47F, 0.55F};
  a.ground = {0.25F, 0.22F, 0.2F};
  a.fog_colour = {0.7F, 0.8F, 0.9F};
  a.fog_sun = {0.7F, 0.8F, 0.9F};
  a.fog_near = 60;
  a.fog_far = 200;
  a.held = 8;
  a.tint = {1, 1, 1};
  a.flip = flip;
  a.wind_gusts = 1.6F;
  return a;
}

// Each view is 100 x 100: square, 100 pixels high.
stream::Begin view_begin() {
  const M view = look_at({0, 1, 5}, {0, 0, 0}, {0, 1, 0});
  const M projection = perspective(1, 1, 0.5, 50);
  stream::Begin b;
  b.view_projection = floats(times(projection, view));
  b.sky_view_projection = floats(times(projection, turned(view)));
  b.field_of_view = 1;
  b.view_height = 100;
  b.eye = {0, 1, 5};
  b.fog_colour = {0.7F, 0.8F, 0.9F};
  return b;
}

TEST(CaptureCalls, SplitScreenMirrorAndWhatIsNotDrawn) {
  js::run_on_big_stack([] {
    js::HostSettings settings = js::HostSettings::make(std::filesystem::path(KESTRUNE_FIXTURES) / "capture", "split");
    settings.html = kSplitPage;
    settings.real_clock = false;
    Result<js::PageHost> host = js::PageHost::open(std::move(settings));
    ASSERT_TRUE(host) << host.error();
    Result<js::PageTake> take = host->tick(1016);
    ASSERT_TRUE(take) << take.error();
    EXPECT_TRUE(take->frame);
    auto records = stream::decode(take->words, take->blobs, take->buffer);
    ASSERT_TRUE(records) << records.error();
    // The overlay's sheet and the overlay end the take. The body has no background and the
    // canvas no CSS size: nothing is drawn, and a place 0 wide is no place.
    ASSERT_GE(records->size(), 2u);
    const auto* overlay = std::get_if<stream::Overlay>(&records->back());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->vertex_count, 0u);
    EXPECT_FALSE(overlay->canvas.has_value());
    records->pop_back();
    const auto* sheet = std::get_if<stream::Picture>(&records->back());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->name, stream::picture_name(1u << 30));
    records->pop_back();

    stream::Bytes vertices;
    for (std::array<float, 3> at : {std::array<float, 3>{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}) {
      put_mesh_vertex(vertices, at, {0, 1, 0}, {9, 8, 7, 255}, 0);
    }
    const std::vector<DrawRecord> want = {
        stream::Mesh{.dynamic = false, .name = "h1", .vertices = vertices},
        stream::Mesh{.dynamic = false, .name = "h2", .vertices = {}},
        stream::Mesh{.dynamic = true, .name = "h3", .vertices = vertices},  // updated before any upload
        stream::ShadowsOff{},
        stream::ShadowsDone{.on = false},
        stream::Frame{.antialias = true, .canvas_width = 200, .canvas_height = 100, .samples = 4},
        stream::Unsupported{},  // begin-rect
        view_begin(),
        initial_air(0),
        stream::Unsupported{},  // mirror
        initial_air(1),
        initial_air(0),
        stream::Unsupported{},  // glow; the two lit calls wrote nothing
        stream::Through{.on = true},
        stream::Unsupported{},  // begin-rect: the second view, with no second frame
        view_begin(),
        initial_air(0),
        stream::Unsupported{},  // sky
        stream::Fx{.as_points = false, .dot_size = 0, .first_vertex = 1, .vertex_count = 2, .mesh = "h1"},
        stream::Through{.on = false},
    };
    expect_records(want, *records, "split screen");
    EXPECT_TRUE(std::get<stream::Mesh>((*records)[1]).vertices.empty());

    // What is not drawn natively says which it is: begin-rect 5, mirror 6, glow 1, sky 3.
    std::vector<std::uint32_t> unsupported;
    for (std::size_t i = 0; i < take->words.size(); i += 1 + (take->words[i] >> 8)) {
      if ((take->words[i] & 255) == 21) unsupported.push_back(take->words[i + 1]);
    }
    EXPECT_EQ(unsupported, (std::vector<std::uint32_t>{5, 6, 1, 5, 3}));
    for (const js::ConsoleLine& line : host->state().log) EXPECT_NE(line.kind, "error") << line.text;
  });
}

}  // namespace

namespace {

// A frame of more words than the stream's first buffer holds (65,536): the buffer grows and the
// page host hands over every word, the matrices of the last draws included.
TEST(CaptureCalls, AFrameBiggerThanTheFirstBufferArrivesWhole) {
  js::run_on_big_stack([] {
    js::HostSettings settings = js::HostSettings::make(std::filesystem::path(KESTRUNE_FIXTURES) / "capture", "many");
    settings.html = R"(<canvas id="c" width="64" height="64"></canvas>
<script src="../mur3d.js"></script>
<script>
  const g = new Mur3D.GL(document.getElementById('c'), { antialias: false });
  const m = new Mur3D.Mesh(4);
  m.put(0, 0, 0, 0, 1, 0, 1, 2, 3, 255, 0);
  m.put(1, 0, 0, 0, 1, 0, 1, 2, 3, 255, 0);
  m.put(0, 0, 1, 0, 1, 0, 1, 2, 3, 255, 0);
  const h = g.upload(m);
  const place = new Float32Array(16);
  requestAnimationFrame(() => {
    g.begin(0, 1, 5, 0, 0, 0, 1, 0.5, 50);
    for (let i = 0; i < 3000; i++) {
      place.set([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, i, 0, 0, 1]);
      g.moved(h, place, 1, 1, 1, 0, i);
    }
  });
</script>)";
    settings.real_clock = false;
    Result<js::PageHost> host = js::PageHost::open(std::move(settings));
    ASSERT_TRUE(host) << host.error();
    Result<js::PageTake> take = host->tick(1016);
    ASSERT_TRUE(take) << take.error();
    EXPECT_GT(take->words.size(), 65536u);
    auto records = stream::decode(take->words, take->blobs, take->buffer);
    ASSERT_TRUE(records) << records.error();
    std::vector<const stream::Moved*> moved;
    for (const DrawRecord& r : *records) {
      if (const auto* m = std::get_if<stream::Moved>(&r)) moved.push_back(m);
    }
    ASSERT_EQ(moved.size(), 3000u);
    for (std::size_t i : {std::size_t{0}, std::size_t{2849}, std::size_t{2999}}) {
      ASSERT_TRUE(moved[i]->model.has_value());
      EXPECT_EQ((*moved[i]->model)[12], static_cast<float>(i));
      EXPECT_EQ(moved[i]->rim, static_cast<float>(i));
      EXPECT_EQ(moved[i]->mesh, "h1");
    }
  });
}

}  // namespace
