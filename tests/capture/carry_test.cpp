// A page that draws into a 2D canvas (as Mur2D and Mur3D's 2D renderer do) has that canvas carried
// by the capture: at a take in which it changed and no Mur3D frame began, a frame of its size, a
// view that draws nothing, its pixels as a picture and one quad over the whole picture. The page
// is the real page host with the carried Mur3D; each tick's take is decoded as the player does.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "js/page_host.h"
#include "js/page_runner.h"
#include "js/test_page.h"
#include "stream/decode.h"
#include "val/read.h"

namespace {

using Records = std::vector<stream::DrawRecord>;

// The game's canvas at the left of a 64 x 32 page, the 2D canvas 8 x 4 pixels shown at twice that.
const std::string page_head =
    "<style>body { margin: 0; background: #204060; } canvas { position: absolute; }"
    " #c { left: 8px; top: 4px; width: 16px; height: 8px; }"
    " #gl { left: 32px; top: 0; width: 32px; height: 32px; }</style>"
    "<script src=\"../mur3d.js\"></script>";

class Page {
 public:
  explicit Page(const std::string& body) {
    test_page::on_page_thread([&] {
      auto host = js::PageHost::open(test_page::html_settings(page_head + body));
      ASSERT_TRUE(host) << host.error();
      host->state().screen = {64, 32, 1};
      host_.emplace(std::move(*host));
    });
  }
  ~Page() {
    test_page::on_page_thread([&] { host_.reset(); });
  }

  // The records of the next tick, and whether it began a frame.
  Records tick(bool* frame = nullptr) {
    Records records;
    test_page::on_page_thread([&] {
      ASSERT_TRUE(host_);
      auto take = host_->tick(1000 + 16 * ++ticks_);
      ASSERT_TRUE(take) << take.error();
      if (frame) *frame = take->frame;
      auto decoded = stream::decode(take->words, take->blobs, take->buffer);
      ASSERT_TRUE(decoded) << decoded.error();
      records = std::move(*decoded);
    });
    return records;
  }

  std::string ask(const std::string& expression) {
    std::string answer;
    test_page::on_page_thread([&] { answer = host_->ask(expression).value_or("(no answer)"); });
    return answer;
  }

  // The bytes of a typed array the page holds, as the page sees them.
  stream::Bytes bytes(const std::string& expression) {
    stream::Bytes out;
    auto parsed = val::parse(ask("Array.from(" + expression + ")"));
    if (!parsed || !parsed->as_array()) return out;
    for (const auto& v : *parsed->as_array()) out.push_back(static_cast<std::uint8_t>(v.as_number().value_or(-1)));
    return out;
  }

 private:
  std::optional<js::PageHost> host_;
  int ticks_ = 0;
};

template <class T>
std::vector<T> all(const Records& records) {
  std::vector<T> out;
  for (const auto& r : records)
    if (const auto* x = std::get_if<T>(&r)) out.push_back(*x);
  return out;
}

// The records that carry a canvas, by kind: frame, begin, picture, ui, in that order.
std::string kinds(const Records& records) {
  std::string out;
  for (const auto& r : records) {
    if (std::holds_alternative<stream::Frame>(r)) out += "frame ";
    if (std::holds_alternative<stream::Begin>(r)) out += "begin ";
    if (const auto* p = std::get_if<stream::Picture>(&r); p && p->name != "t1073741824") out += "picture ";
    if (std::holds_alternative<stream::Ui>(r)) out += "ui ";
    if (std::holds_alternative<stream::Unpicture>(r)) out += "unpicture ";
  }
  return out;
}

stream::Picture carried(const Records& records) {
  for (const auto& p : all<stream::Picture>(records))
    if (p.name != "t1073741824") return p;
  return {};
}

TEST(CanvasCarry, SendsTheGamesCanvasOnlyWhenItChanges) {
  Page page("<canvas id=\"c\" width=\"8\" height=\"4\"></canvas><script>"
            "const c = document.getElementById('c'), g = c.getContext('2d', { alpha: false });"
            "g.fillStyle = '#ff8000'; g.fillRect(0, 0, 3, 4); g.fillStyle = 'rgba(0, 255, 0, 0.5)'; g.fillRect(2, 1, 4, 2);"
            "</script>");
  bool frame = false;
  Records first = page.tick(&frame);
  EXPECT_TRUE(frame);
  EXPECT_EQ(kinds(first), "frame begin picture ui ");
  const auto frames = all<stream::Frame>(first);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].canvas_width, 8u);
  EXPECT_EQ(frames[0].canvas_height, 4u);
  EXPECT_FALSE(frames[0].antialias);
  const auto begin = all<stream::Begin>(first).at(0);
  EXPECT_EQ(begin.view_height, 4);
  EXPECT_EQ(begin.view_projection, stream::Matrix{});
  EXPECT_EQ(begin.fog_colour, stream::Vec3{});

  // The picture is the canvas, opaque, sampled nearest and clamped; the quad covers the picture.
  const stream::Picture picture = carried(first);
  EXPECT_EQ(picture.width, 8u);
  EXPECT_EQ(picture.height, 4u);
  EXPECT_TRUE(picture.nearest_magnification);
  EXPECT_FALSE(picture.repeat_across || picture.repeat_down || picture.mipmapped_minification);
  EXPECT_EQ(picture.pixels, page.bytes("g.getImageData(0, 0, 8, 4).data"));
  EXPECT_EQ(picture.pixels[4 * (1 * 8 + 2)], 128) << "the translucent green over orange, made opaque";
  const auto ui = all<stream::Ui>(first).at(0);
  EXPECT_EQ(ui.sheet, picture.name);
  EXPECT_EQ(ui.vertex_count, 6u);
  EXPECT_EQ(ui.view, (std::array<float, 4>{2.0f / 8, -2.0f / 4, -1, 1}));
  ASSERT_EQ(ui.vertices.size(), 6 * stream::kVertexBytes);
  const auto* v = reinterpret_cast<const stream::QuadVertex*>(ui.vertices.data());
  EXPECT_EQ((std::array<float, 4>{v[2].x, v[2].y, v[2].u, v[2].v}), (std::array<float, 4>{8, 4, 1, 1}));
  EXPECT_EQ((std::array<int, 4>{v[5].r, v[5].g, v[5].b, v[5].a}), (std::array<int, 4>{255, 255, 255, 255}));

  // The overlay places the 2D canvas as the game's, with the body's background under it.
  const auto overlay = all<stream::Overlay>(first).at(0);
  ASSERT_TRUE(overlay.canvas);
  EXPECT_EQ(overlay.canvas->x, 8);
  EXPECT_EQ(overlay.canvas->width, 16);
  EXPECT_EQ(overlay.under_canvas, 6u);

  // An idle tick writes nothing at all.
  Records idle = page.tick(&frame);
  EXPECT_TRUE(idle.empty());
  EXPECT_FALSE(frame);

  // A change sends the picture again under the same name.
  page.ask("g.fillStyle = '#0000ff', g.fillRect(7, 3, 1, 1)");
  Records changed = page.tick();
  EXPECT_EQ(kinds(changed), "frame begin picture ui ");
  EXPECT_EQ(carried(changed).name, picture.name);
  EXPECT_EQ(carried(changed).pixels, page.bytes("g.getImageData(0, 0, 8, 4).data"));

  // A new size sends the new size, the store cleared to opaque black.
  page.ask("c.width = 10");
  Records resized = page.tick();
  ASSERT_EQ(all<stream::Frame>(resized).size(), 1u);
  EXPECT_EQ(all<stream::Frame>(resized)[0].canvas_width, 10u);
  stream::Bytes black(10 * 4 * 4, 0);
  for (std::size_t i = 3; i < black.size(); i += 4) black[i] = 255;
  EXPECT_EQ(carried(resized).width, 10u);
  EXPECT_EQ(carried(resized).pixels, black);
}

TEST(CanvasCarry, ACanvasWithAlphaIsSentStraightAndOpaque) {
  Page page("<canvas id=\"c\" width=\"2\" height=\"1\"></canvas><script>"
            "const g = document.getElementById('c').getContext('2d');"
            "g.fillStyle = 'rgba(200, 100, 50, 0.4)'; g.fillRect(0, 0, 1, 1);</script>");
  const stream::Picture picture = carried(page.tick());
  EXPECT_EQ(picture.pixels, (stream::Bytes{200, 100, 50, 255, 0, 0, 0, 255}));
  EXPECT_EQ(picture.pixels, page.bytes("g.__rgba(true)"));
}

// A played page (on its runner) lends the canvas's store to the take, which its reader fills.
class PlayedPage {
 public:
  PlayedPage() {
    auto opened = js::PageRunner::open(test_page::html_settings(
        page_head + "<canvas id=\"c\" width=\"2\" height=\"1\"></canvas><script>"
                    "const c = document.getElementById('c'), g = c.getContext('2d');"
                    "g.fillStyle = 'rgba(200, 100, 50, 0.4)'; g.fillRect(0, 0, 1, 1);</script>"));
    EXPECT_TRUE(opened) << opened.error();
    if (!opened) return;
    opened->state().screen = {64, 32, 1};
    runner.emplace(std::move(*opened));
  }

  // The picture a take carries, once filled.
  static stream::Bytes pixels(const js::PageTake& take) {
    take.fill();
    auto records = stream::decode(take.words, take.blobs, take.buffer);
    EXPECT_TRUE(records) << records.error();
    if (!records) return {};
    const stream::SharedBytes kept = carried(*records).pixels;
    return stream::Bytes(kept.begin(), kept.end());
  }

  std::optional<js::PageRunner> runner;
};

// Whatever the caller does between a tick and filling its take, the take shows the canvas as it
// was at the tick.
TEST(CanvasCarry, APlayedPagesTakeShowsTheCanvasAsItWasAtItsTick) {
  struct Case {
    const char* what;
    const char* between;  // asked of the page before the take is filled
    bool closed;          // the page closed before the take is filled
  };
  const Case cases[] = {
      {"filled at once", "", false},
      {"drawn over before the fill", "g.fillStyle = '#00ff00', g.fillRect(0, 0, 2, 1), 1", false},
      {"resized before the fill", "c.width = 5", false},
      {"closed before the fill", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayedPage page;
    ASSERT_TRUE(page.runner);
    Result<js::PageTake> take = page.runner->tick(1016, false);
    ASSERT_TRUE(take) << take.error();
    if (*c.between) {
      ASSERT_TRUE(page.runner->ask(c.between));
    }
    if (c.closed) page.runner.reset();
    EXPECT_EQ(PlayedPage::pixels(*take), (stream::Bytes{200, 100, 50, 255, 0, 0, 0, 255}));
  }
}

// A frame that draws part of the canvas shows the rest as kept, and the page reads its own pixels
// back as it drew them.
TEST(CanvasCarry, APlayedPagesNextTakeShowsWhatTheCanvasKept) {
  PlayedPage page;
  ASSERT_TRUE(page.runner);
  Result<js::PageTake> first = page.runner->tick(1016, false);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(PlayedPage::pixels(*first), (stream::Bytes{200, 100, 50, 255, 0, 0, 0, 255}));
  const char* drawn = "(g.fillStyle = '#0000ff', g.fillRect(1, 0, 1, 1), Array.from(g.getImageData(1, 0, 1, 1).data))";
  EXPECT_EQ(page.runner->ask(drawn), "[0,0,255,255]");
  Result<js::PageTake> next = page.runner->tick(1032, false);
  ASSERT_TRUE(next) << next.error();
  EXPECT_EQ(PlayedPage::pixels(*next), (stream::Bytes{200, 100, 50, 255, 0, 0, 255, 255}));
  EXPECT_EQ(page.runner->ask("g.getImageData(0, 0, 1, 1).data[3]"), "102");
}

TEST(CanvasCarry, TheGamesCanvasIsTheFirstShownWebGLCanvasElseTheFirstShown2D) {
  Page page("<canvas id=\"gl\"></canvas><canvas id=\"c\" width=\"8\" height=\"4\"></canvas><script>"
            "const gl = document.getElementById('gl'), c = document.getElementById('c');"
            "const E = new Mur3D.GL(gl), g = c.getContext('2d', { alpha: false }); g.fillRect(0, 0, 1, 1);"
            "let drawing = false;"
            "requestAnimationFrame(function frame() { requestAnimationFrame(frame); if (drawing) E.begin(0, 1, -5, 0, 0, 0, 1, 0.5, 50); });"
            "</script>");
  // A shown WebGL canvas is the game's: the 2D canvas is not carried.
  Records records = page.tick();
  EXPECT_EQ(kinds(records), "");
  ASSERT_TRUE(all<stream::Overlay>(records).at(0).canvas);
  EXPECT_EQ(all<stream::Overlay>(records).at(0).canvas->x, 32);

  // Hidden, it gives way to the 2D canvas.
  page.ask("gl.style.display = 'none'");
  records = page.tick();
  EXPECT_EQ(all<stream::Overlay>(records).at(0).canvas->x, 8);
  EXPECT_EQ(kinds(records), "frame begin picture ui ");
  const std::string name = carried(records).name;

  // In a take where Mur3D began a frame, the 2D canvas is left for the next one.
  page.ask("drawing = true, g.fillRect(1, 0, 1, 1)");
  records = page.tick();
  EXPECT_EQ(kinds(records), "frame begin ");
  EXPECT_EQ(all<stream::Frame>(records).at(0).canvas_width, 300u) << "Mur3D's own frame";
  page.ask("drawing = false");
  EXPECT_EQ(kinds(page.tick()), "frame begin picture ui ");

  // Shown again, the WebGL canvas is the game's, and the 2D canvas's picture is let go.
  page.ask("gl.style.display = 'block'");
  records = page.tick();
  const auto gone = all<stream::Unpicture>(records);
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].name, name);
  EXPECT_EQ(all<stream::Overlay>(records).at(0).canvas->x, 32);
  page.ask("g.fillRect(2, 0, 1, 1)");
  EXPECT_EQ(kinds(page.tick()), "");
}

// Mur3D's grid renderer shows its picture on WebGL with a context of its own, which the capture
// can't read: each present writes the picture under one kept name with a quad over the whole
// canvas, in a frame that draws nothing, and the list shown after it lands on top.
TEST(ScreenCarry, APresentOnWebGLWritesThePictureUnderTheList) {
  Page page("<canvas id=\"gl\" width=\"16\" height=\"8\"></canvas><canvas id=\"c\"></canvas><script>"
            "const s = new Mur3D.Screen(document.getElementById('c'), document.getElementById('gl'), true);"
            "const ui = new Mur3D.UI();"
            "s.size(4, 2, 16, 8);"
            "for (let i = 0; i < 8; i++) s.u32[i] = (0xff000000 | (i * 0x1f2d3b)) >>> 0;"
            "function show(text) { s.present(0, 0); ui.begin(16, 8); if (text) ui.text(text, 1, 1, 1, 0xffffff); s.show(ui); }"
            "show('A');</script>");
  ASSERT_EQ(page.ask("!!s.gl"), "true");
  bool frame = false;
  Records first = page.tick(&frame);
  EXPECT_TRUE(frame);
  EXPECT_EQ(kinds(first), "frame begin picture ui picture ui ");
  const auto frames = all<stream::Frame>(first);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].canvas_width, 16u);
  EXPECT_EQ(frames[0].canvas_height, 8u);
  EXPECT_EQ(all<stream::Begin>(first).at(0).view_projection, stream::Matrix{});

  const stream::Picture picture = carried(first);
  EXPECT_EQ(picture.width, 4u);
  EXPECT_EQ(picture.height, 2u);
  EXPECT_TRUE(picture.nearest_magnification);
  EXPECT_FALSE(picture.repeat_across || picture.repeat_down || picture.mipmapped_minification);
  EXPECT_EQ(picture.pixels, page.bytes("s.u8"));
  const auto uis = all<stream::Ui>(first);
  ASSERT_EQ(uis.size(), 2u);
  EXPECT_EQ(uis[0].sheet, picture.name);
  EXPECT_EQ(uis[0].view, (std::array<float, 4>{2.0f / 16, -2.0f / 8, -1, 1}));
  const auto* v = reinterpret_cast<const stream::QuadVertex*>(uis[0].vertices.data());
  EXPECT_EQ((std::array<float, 4>{v[2].x, v[2].y, v[2].u, v[2].v}), (std::array<float, 4>{16, 8, 1, 1}));
  EXPECT_NE(uis[1].sheet, picture.name) << "the list over its own letter sheet";

  // Nothing presented, nothing written; a new picture and a smooth screen go under the same name.
  EXPECT_EQ(kinds(page.tick()), "");
  page.ask("s.u32[0] = 0xff0000ff, s.crisp = false, show('')");
  Records changed = page.tick();
  EXPECT_EQ(kinds(changed), "frame begin picture ui ");
  EXPECT_EQ(carried(changed).name, picture.name);
  EXPECT_EQ(carried(changed).pixels, page.bytes("s.u8"));
  EXPECT_FALSE(carried(changed).nearest_magnification);

  page.ask("s.size(2, 2, 8, 8), show('')");
  Records resized = page.tick();
  EXPECT_EQ(all<stream::Frame>(resized).at(0).canvas_width, 8u);
  EXPECT_EQ(carried(resized).width, 2u);
  EXPECT_EQ(carried(resized).name, picture.name);
}

// In 2D the screen's canvas is carried as any game canvas: the take's picture is the canvas, each
// picture pixel a whole block of it.
TEST(ScreenCarry, OnTheTwoDCanvasTheTakeIsTheCanvasInWholeBlocks) {
  Page page("<canvas id=\"gl\"></canvas><canvas id=\"c\"></canvas><style>.hidden { display: none; }</style><script>"
            "const s = new Mur3D.Screen(document.getElementById('c'), document.getElementById('gl'), false);"
            "s.size(4, 2, 12, 6);"
            "for (let i = 0; i < 8; i++) s.u32[i] = (0xff000000 | (i * 0x1f2d3b)) >>> 0;"
            "s.present(0, 0);</script>");
  ASSERT_EQ(page.ask("s.gl === null && s.ctx.canvas.id"), "\"c\"");
  const stream::Picture picture = carried(page.tick());
  ASSERT_EQ(picture.width, 12u);
  ASSERT_EQ(picture.height, 6u);
  EXPECT_EQ(picture.pixels, page.bytes("s.ctx.getImageData(0, 0, 12, 6).data"));
  const stream::Bytes source = page.bytes("s.u8");
  ASSERT_EQ(source.size(), 32u);
  int off = 0;
  for (std::size_t y = 0; y < 6; ++y)
    for (std::size_t x = 0; x < 12; ++x)
      for (std::size_t c = 0; c < 4; ++c) off += picture.pixels[(y * 12 + x) * 4 + c] != source[((y / 3) * 4 + x / 3) * 4 + c];
  EXPECT_EQ(off, 0);
}

}  // namespace
