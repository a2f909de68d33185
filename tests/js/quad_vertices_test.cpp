// The overlay's quads written as vertices natively (KRQuads): the layout the renderer reads, and
// nothing written outside the block whatever the script passes.
#include "js/quad_vertices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <array>
#include <optional>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/format.h"
#include "js/page_host.h"
#include "js/test_page.h"

namespace {

// A quad is 16 floats: four corners as x, y pairs, the sheet's rectangle as left, top, right,
// bottom, then a colour and an opacity at 12 and 13. It becomes six vertices of 20 bytes, each x,
// y, u, v as floats and four colour bytes, so 120 bytes a quad.
TEST(QuadVertices, WritesSixCornersWithTheColourAsBytesAtTheQuadsPlace) {
  std::vector<float> quads(2 * js::kQuadFloats, 0);
  const std::array<float, 16> second = {10, 20, 30, 20, 30, 40, 10, 40, 2, 42, 6, 46, 0x336699, 0.5, 0, 0};
  std::copy(second.begin(), second.end(), quads.begin() + js::kQuadFloats);
  std::vector<std::uint8_t> block(2 * js::kQuadVertexBytes, 0xee);
  // Quad 1 goes to byte 120, its own place in the block, not to the start: the block is laid out
  // like the list, so a caller can rewrite a range alone.
  ASSERT_TRUE(js::write_quad_vertices(quads, 1, 2, block, 256, 128));
  EXPECT_EQ(block[0], 0xee) << "quads before `first` are left as they were";
  const std::uint8_t* v = block.data() + js::kQuadVertexBytes;
  const auto corner = [&](int k) {
    std::array<float, 4> xyuv;
    // The vertices lie in a byte block, so the floats are copied out rather than read through a
    // cast pointer.
    std::memcpy(xyuv.data(), v + k * 20, 16);
    return xyuv;
  };
  // The sheet's pixels become shares of its size: with a sheet 256 x 128, the left edge 2 becomes
  // 2/256 and the top 42 becomes 42/128.
  const float u0 = 2.0f / 256, v0 = 42.0f / 128, u1 = 6.0f / 256, v1 = 46.0f / 128;
  EXPECT_EQ(corner(0), (std::array<float, 4>{10, 20, u0, v0}));
  EXPECT_EQ(corner(1), (std::array<float, 4>{30, 20, u1, v0}));
  EXPECT_EQ(corner(2), (std::array<float, 4>{30, 40, u1, v1}));
  // Corners 0, 1, 2 make one triangle and 0, 2, 3 of the quad the other, so vertices 3 and 4
  // repeat the first and third corners.
  EXPECT_EQ(corner(3), corner(0));
  EXPECT_EQ(corner(4), corner(2));
  EXPECT_EQ(corner(5), (std::array<float, 4>{10, 40, u0, v1}));
  for (int k = 0; k < 6; ++k) {
    // The bytes lie in the order red, green, blue, alpha whatever the machine's byte order. An
    // opacity of 0.5 is 127.5 of 255 and its fraction is dropped, giving 127.
    EXPECT_EQ((std::array<std::uint8_t, 4>{v[k * 20 + 16], v[k * 20 + 17], v[k * 20 + 18], v[k * 20 + 19]}),
              (std::array<std::uint8_t, 4>{0x33, 0x66, 0x99, 127}))
        << "corner " << k;
  }
}

// A refused range must leave the block as it was, while a bad number inside a good range still
// gives a whole vertex with defined bytes.
TEST(QuadVertices, OutOfRangeOrNotANumberWritesNothingOrZero) {
  std::vector<float> quads(js::kQuadFloats, 0);
  std::vector<std::uint8_t> block(js::kQuadVertexBytes, 0xee);
  EXPECT_FALSE(js::write_quad_vertices(quads, 0, 2, block, 1, 1)) << "past the quads";
  // 100 bytes hold five vertices of 20; the quad's sixth would end at byte 120.
  EXPECT_FALSE(js::write_quad_vertices(quads, 0, 1, std::span(block).first(100), 1, 1)) << "past the block";
  EXPECT_FALSE(js::write_quad_vertices(quads, 1, 0, block, 1, 1)) << "first after end";
  EXPECT_EQ(block[0], 0xee);
  // Turning a NaN into an integer is undefined in C++, so colour and opacity need a check before
  // they become bytes; both come out as 0.
  quads[12] = NAN;
  quads[13] = NAN;
  ASSERT_TRUE(js::write_quad_vertices(quads, 0, 1, block, 1, 1));
  EXPECT_EQ((std::array<std::uint8_t, 4>{block[16], block[17], block[18], block[19]}), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  // An opacity of 3 would be 765 and not fit a byte, so it is held to 1 first. The colour is still
  // NaN here, and the opacity's byte doesn't depend on it.
  quads[13] = 3;
  ASSERT_TRUE(js::write_quad_vertices(quads, 0, 1, block, 1, 1));
  EXPECT_EQ(block[19], 255) << "alpha clamped";
}

TEST(QuadVertices, TheScriptsCallTakesOnlyAFloatListAndAByteBlock) {
  test_page::on_page_thread([] {
    auto host = js::PageHost::open(test_page::html_settings("<p></p>"));
    ASSERT_TRUE(host) << host.error();
    // 16 floats and 120 bytes are exactly one quad, so this is the smallest call that passes;
    // those below each spoil one argument.
    EXPECT_EQ(host->ask("KRQuads.vertices(new Float32Array(16), 0, 1, new Uint8Array(120), 1, 1)"), "true");
    EXPECT_EQ(host->ask("KRQuads.vertices([0], 0, 1, new Uint8Array(120), 1, 1)"), "false");
    // The buffer has the right size, but only a view of bytes is taken, not the bare buffer.
    EXPECT_EQ(host->ask("KRQuads.vertices(new Float32Array(16), 0, 1, new ArrayBuffer(120), 1, 1)"), "false");
    // Places must be whole and not negative: -1 would start before the list and 1.5 names no quad.
    EXPECT_EQ(host->ask("KRQuads.vertices(new Float32Array(16), -1, 1.5, new Uint8Array(120), 1, 1)"), "false");
    EXPECT_EQ(host->ask("KRQuads.vertices(new Float32Array(16), 0, 2, new Uint8Array(120), 1, 1)"), "false");
    // A box's rectangles: a background alone drawn at (1, 2), 4 x 3, gives its notes; other lists give null.
    const char* ink = "(() => { const ink = new Float64Array(20); ink[3] = 1; ink[5] = 1; return ink; })()";
    // In the ink, 3 is the background's switch and 5 its opacity. The six notes are two parts of
    // the x offset, two of the y offset, the width and the height, so a background at the box's
    // own corner gives four zeros, then 4 and 3.
    EXPECT_EQ(host->ask(common::format("String(KRQuads.rects(new Float32Array(96), 0, 1, 2, 4, 3, 0, 0, 0, 0, {}, 1, "
                                    "new Float64Array(6)))", ink)),
              "\"0,0,0,0,4,3\"");
    // The failure is null, not an empty list, since an empty list is a good answer: a box that
    // draws nothing.
    EXPECT_EQ(host->ask(common::format("KRQuads.rects([0], 0, 1, 2, 4, 3, 0, 0, 0, 0, {}, 1, new Float64Array(6))", ink)),
              "null");
    EXPECT_EQ(host->ask(common::format("KRQuads.rects(new Float32Array(96), 0, 1, 2, 4, 3, 0, 0, 0, 0, {}, 1, [0, 0])", ink)),
              "null");
    // Given the list it gave last and a state that keeps its notes: the same notes give that list
    // back, other notes (another height, then none at opacity 0) a new one, and so on from there.
    EXPECT_EQ(host->ask(common::format("((ink) => {{ const q = new Float32Array(96), state = new Float64Array(43);"
                                    " state[6] = -1; const r = (h, op, last) => KRQuads.rects(q, 0, 1, 2, 4, h, 0, 0, 0,"
                                    " 0, ink, op, state, last); const a = r(3, 1, null), b = r(3, 1, a), c = r(5, 1, b),"
                                    " d = r(5, 1, c), e = r(5, 0, d), f = r(3, 1, e);"
                                    " return [a === b, b === c, c === d, String(c), e === d, e.length, f === a, String(f)]"
                                    ".join(' '); }})({})",
                                    ink)),
              "\"true false true 0,0,0,0,4,5 false 0 false 0,0,0,0,4,3\"");
  });
}

// Bits and == differ both ways: a NaN isn't == to itself though its bits match, and 0 == -0 though
// their sign bits differ.
TEST(QuadVertices, SameTellsFloatListsOfTheSameBitsAlone) {
  // Lists alike (NaNs of one kind, and empty ones), then 0 and -0 either way (bits, not ==), two
  // lengths, a view of other numbers, and arrays that are not Float32Arrays.
  const char* calls =
      "((f) => [KRQuads.same(f([1, 2.5, NaN]), f([1, 2.5, NaN])), KRQuads.same(f([]), f([])),"
      " KRQuads.same(f([0]), f([-0])), KRQuads.same(f([-0]), f([0])), KRQuads.same(f([1, 2]), f([1, 2, 0])),"
      " KRQuads.same(f([1, 2]), f([1, 3]).subarray(0, 2)), KRQuads.same([1], [1])].join())"
      "((a) => new Float32Array(a))";
  EXPECT_EQ(test_page::ask_html("<p></p>", calls).value_or("error"), "\"true,true,false,false,false,false,false\"");
}

// A table where 'A' is a 3 x 7 letter at (12, 0) of the sheet moving the pen 4, and every other
// code a blank moving it 4.
std::vector<double> glyph_table() {
  std::vector<double> table(js::kGlyphCodes * js::kGlyphFields, 0);
  for (std::size_t code = 0; code < js::kGlyphCodes; ++code) {
    // A width of -1 marks a blank, which moves the pen by field 6 and makes no quad.
    table[code * js::kGlyphFields] = -1;
    table[code * js::kGlyphFields + 6] = 4;
  }
  // The fields are width, height, the sheet's left, top, right and bottom, then the pen's move.
  const std::array<double, 7> a = {3, 7, 12, 0, 15, 7, 4};
  std::copy(a.begin(), a.end(), table.begin() + 'A' * js::kGlyphFields);
  return table;
}

TEST(QuadVertices, GlyphsAreWrittenAtThePenScaledWithBlanksMovingItAlone) {
  const std::vector<double> table = glyph_table();
  // Filled with -5, which no expected quad holds, so a stray write shows.
  std::vector<float> quads(4 * js::kQuadFloats, -5);
  const std::optional<std::size_t> end = js::write_glyph_quads(quads, 1, "A A", 10, 20, 2, 0x336699, 0.5, table);
  // The answer is the place after the last quad, not a count: from 1, two letters end at 3, the
  // blank taking no place.
  ASSERT_EQ(end, 3u);
  EXPECT_EQ(quads[0], -5) << "quads before `first` are left as they were";
  const auto quad = [&](std::size_t k) { return std::vector<float>(quads.begin() + k * 16, quads.begin() + k * 16 + 16); };
  // At scale 2 the 3 x 7 letter is 6 x 14, so it runs from 10 to 16 and from 20 to 34; the sheet's
  // rectangle is not scaled.
  EXPECT_EQ(quad(1), (std::vector<float>{10, 20, 16, 20, 16, 34, 10, 34, 12, 0, 15, 7, 0x336699, 0.5, 0, 0}));
  EXPECT_EQ(quad(2), (std::vector<float>{26, 20, 32, 20, 32, 34, 26, 34, 12, 0, 15, 7, 0x336699, 0.5, 0, 0}))
      << "the pen moved 4 x 2 by the letter and 4 x 2 by the blank";
  EXPECT_EQ(quads[3 * 16], -5) << "nothing written after the last letter";
}

TEST(QuadVertices, GlyphsOutsideTheTableOrWithoutRoomWriteNothing) {
  const std::vector<double> table = glyph_table();
  std::vector<float> quads(2 * js::kQuadFloats, -5);
  // The text is read byte by byte: the first byte of this two-byte character is 195, past the
  // table's codes.
  EXPECT_EQ(js::write_glyph_quads(quads, 0, "A\xc3\xa9", 0, 0, 1, 0, 1, table), std::nullopt) << "a code of 128 or above";
  std::vector<double> without_tab = table;
  // A NaN for the pen's move marks a code the table doesn't hold, unlike a blank, whose move is a
  // number.
  without_tab['\t' * js::kGlyphFields + 6] = NAN;
  EXPECT_EQ(js::write_glyph_quads(quads, 0, "A\tA", 0, 0, 1, 0, 1, without_tab), std::nullopt) << "a code not held";
  EXPECT_EQ(js::write_glyph_quads(quads, 0, "AAA", 0, 0, 1, 0, 1, table), std::nullopt) << "no room";
  // The start is checked even when there is nothing to write: 3 lies past a list of two quads.
  EXPECT_EQ(js::write_glyph_quads(quads, 3, "", 0, 0, 1, 0, 1, table), std::nullopt) << "first past the list";
  EXPECT_EQ(js::write_glyph_quads(quads, 0, "A", 0, 0, 1, 0, 1, std::span(table).first(100)), std::nullopt)
      << "a short table";
  // Several of the refused texts begin with a letter that had room, so the whole text must be
  // found good before its first quad is written.
  EXPECT_TRUE(std::ranges::all_of(quads, [](float v) { return v == -5; }));
  // The letter takes the list's last quad and the pen goes on over two blanks, so room is counted
  // by letters, not by the text's length.
  EXPECT_EQ(js::write_glyph_quads(quads, 1, "A  ", 0, 0, 1, 0, 1, table), 2u) << "blanks need no room";
}

// A look drawing a shadow moved (-2, 3), a background and borders, but a see-through left one.
std::vector<double> box_ink() {
  std::vector<double> ink(js::kBoxInkFields, 0);
  // Threes of switch, colour and opacity, in the order shadow, background, top, bottom, left,
  // right. The left comes before the right, and it is the one switched off.
  const std::array<double, 18> drawn = {1, 0x111111, 0.5, 1, 0x222222, 1,  1, 0x333333, 1,
                                        1, 0x444444, 1,   0, 0,        0, 1, 0x666666, 0.25};
  std::copy(drawn.begin(), drawn.end(), ink.begin());
  ink[18] = -2;
  ink[19] = 3;
  return ink;
}

TEST(QuadVertices, BoxRectsAreItsShadowBackgroundAndBordersWithTheirNotes) {
  const std::vector<double> ink = box_ink();
  std::vector<float> quads(7 * js::kQuadFloats, -5);
  // Top and left start at 100, beyond every rectangle, so both have to be lowered.
  js::RectInk at{{1, 2, 3, 4}, 100, 100};
  std::array<double, js::kBoxRects * js::kRectNotes> notes{};
  // At (10.5, 20), 40 x 30, borders 1 at the top, 2 right, 3 at the bottom, 0 left.
  const std::optional<std::size_t> made =
      js::write_box_rects(quads, 1, {10.5, 20, 40, 30, 1, 2, 3, 0}, ink, 0.5, at, notes);
  // This is a count of rectangles, not an end as the glyphs' writer gives: from 1, five fill the
  // places 1 to 5.
  ASSERT_EQ(made, 5u) << "no left border: no width, and see-through";
  EXPECT_EQ(quads[0], -5) << "quads before `first` are left as they were";
  const auto quad = [&](std::size_t k) { return std::vector<float>(quads.begin() + k * 16, quads.begin() + k * 16 + 16); };
  // The shadow is the box moved by (-2, 3), and its opacity is the look's times the box's: 0.5 x
  // 0.5 = 0.25.
  EXPECT_EQ(quad(1), (std::vector<float>{8.5, 23, 48.5, 23, 48.5, 53, 8.5, 53, 1, 2, 3, 4, 0x111111, 0.25, 0, 0}));
  EXPECT_EQ(quad(2), (std::vector<float>{10.5, 20, 50.5, 20, 50.5, 50, 10.5, 50, 1, 2, 3, 4, 0x222222, 0.5, 0, 0}));
  EXPECT_EQ(quad(3), (std::vector<float>{10.5, 20, 50.5, 20, 50.5, 21, 10.5, 21, 1, 2, 3, 4, 0x333333, 0.5, 0, 0}));
  EXPECT_EQ(quad(4), (std::vector<float>{10.5, 47, 50.5, 47, 50.5, 50, 10.5, 50, 1, 2, 3, 4, 0x444444, 0.5, 0, 0}));
  // Top and bottom borders span the whole width and the sides fit between them, so no corner is
  // painted twice: the right one runs from 20 + 1 = 21 to 50 - 3 = 47, 26 high.
  EXPECT_EQ(quad(5), (std::vector<float>{48.5, 21, 50.5, 21, 50.5, 47, 48.5, 47, 1, 2, 3, 4, 0x666666, 0.125, 0, 0}));
  EXPECT_EQ(quads[6 * 16], -5) << "nothing written after the last rectangle";
  // Offsets stay in two parts (the right border's x is 40 and -2) so that placing the box again
  // can add them in the same order and round to the same numbers.
  EXPECT_EQ(std::vector<double>(notes.begin(), notes.begin() + 30),
            (std::vector<double>{-2, 0, 3, 0, 40, 30, 0, 0, 0, 0, 40, 30, 0, 0, 0, 0, 40, 1, 0, 0, 30, -3, 40, 3,
                                 40, -2, 1, 0, 2, 26}));
  // The two come from different rectangles: the top from the background at 20, as the shadow
  // starts at 23, and the left from the shadow at 8.5.
  EXPECT_EQ(at.top, 20) << "the ink's top and left lowered to the rectangles'";
  EXPECT_EQ(at.left, 8.5);
}

TEST(QuadVertices, BoxRectsWithoutOpacityRoomOrSizeWriteNothing) {
  const std::vector<double> ink = box_ink();
  std::vector<float> quads(6 * js::kQuadFloats, -5);
  js::RectInk at{{0, 0, 0, 0}, 0, 0};
  std::array<double, js::kBoxRects * js::kRectNotes> notes{};
  // Nothing to draw is a success with a count of 0, kept apart from a refusal, which gives no
  // number.
  EXPECT_EQ(js::write_box_rects(quads, 0, {0, 0, 40, 30, 1, 1, 1, 1}, ink, 0, at, notes), 0u) << "opacity 0";
  EXPECT_EQ(js::write_box_rects(quads, 0, {0, 0, 0, 30, 1, 1, 1, 1}, ink, 1, at, notes), 1u)
      << "no width: only the right border, its own width";
  // This look draws five rectangles and five places are left, yet the call is refused: room is
  // asked for all six a box can have, whichever are drawn.
  EXPECT_EQ(js::write_box_rects(quads, 1, {0, 0, 40, 30, 1, 1, 1, 1}, ink, 1, at, notes), std::nullopt)
      << "no room for six";
  EXPECT_EQ(js::write_box_rects(quads, 0, {0, 0, 40, 30, 1, 1, 1, 1}, std::span(ink).first(10), 1, at, notes),
            std::nullopt)
      << "a short table";
}

// Quads copied and moved natively (KRQuads.move) as the overlay's script moves them: each x and
// y a float of the double sum, no sum where a move is 0 (a -0 stays), ranges that overlap copied
// as a move, and nothing written outside the list.
TEST(QuadVertices, MovedQuadsAreTheScriptsSumsCopiedWhereTheyGo) {
  std::vector<float> from(2 * js::kQuadFloats);
  // Steps of 0.1 rarely fit a float exactly, so a sum made in floats instead of doubles would show
  // in the last bit.
  for (std::size_t i = 0; i < from.size(); ++i) from[i] = 0.1f * static_cast<float>(i) + 3;
  // Adding 0 to -0 gives 0, so this y keeps its sign only if a move of 0 skips the sum.
  from[1] = -0.0f;
  std::vector<float> to(4 * js::kQuadFloats, -5);
  ASSERT_EQ(js::move_quads(to, 1, from, 0, 2, 0.3, 0), 3u);
  EXPECT_EQ(to[0], -5) << "quads before `at` are left as they were";
  EXPECT_EQ(to[3 * 16], -5) << "nothing written after the last quad";
  for (std::size_t i = 0; i < from.size(); ++i) {
    const std::size_t c = i % 16;
    // The first eight floats are corners, x at the even places; the rest are copied. The sum is
    // rounded to a float once, at its end.
    const float want = c < 8 && c % 2 == 0 ? static_cast<float>(double{from[i]} + 0.3) : from[i];
    // Compared by bits, since == would take 0 for -0.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(to[16 + i]), std::bit_cast<std::uint32_t>(want)) << "float " << i;
  }
  std::vector<float> one(3 * js::kQuadFloats);
  for (std::size_t i = 0; i < one.size(); ++i) one[i] = static_cast<float>(i);
  // Quads 0 and 1 go to 1 and 2. Copied front to back, quad 1 would be overwritten before it was
  // read.
  ASSERT_EQ(js::move_quads(one, 1, one, 0, 2, 0, -1.5), 3u) << "the same list, the ranges overlapping";
  EXPECT_EQ(one[16 + 1], 1 - 1.5f);
  // This float was 23 in quad 1, so 21.5 shows it was read before quad 0 landed there; the other
  // order would give quad 0's 7 moved twice.
  EXPECT_EQ(one[16 + 16 + 7], 16 + 7 - 1.5f);
  EXPECT_EQ(one[16 + 2], 2) << "x not moved";
  EXPECT_EQ(one[16 + 9], 9) << "the sheet's rectangle not moved";
  EXPECT_EQ(js::move_quads(one, 2, one, 0, 2, 1, 1), std::nullopt) << "no room";
  EXPECT_EQ(js::move_quads(one, 0, one, 2, 4, 1, 1), std::nullopt) << "a range past the list";
  EXPECT_EQ(js::move_quads(one, 0, one, 2, 1, 1, 1), std::nullopt) << "a range turned round";
  // The script gets -1 for a refusal: an ordinary array, a move that is NaN and a place of 1.5
  // here. The good call ends at 2 and turns the corner (1, 1) into (3, 4).
  EXPECT_EQ(test_page::ask_html("<p></p>",
                                "((q) => [KRQuads.move(q, 1, q, 0, 1, 2, 3), q[16], q[17], q[18],"
                                " KRQuads.move(q, 1, [0], 0, 1, 2, 3), KRQuads.move(q, 0, q, 0, 1, NaN, 0),"
                                " KRQuads.move(q, 1.5, q, 0, 1, 0, 0)].join())(new Float32Array([1, 1, 1, 1, 1, 1, 1, 1,"
                                " 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]))")
                .value_or("error"),
            "\"2,3,4,3,-1,-1,-1\"");
}

// A box's own rectangles placed again natively (KRQuads.place) by the script's sums, the rest of
// each quad as it was, the ink's top and left lowered to their corners.
TEST(QuadVertices, PlacedRectsAreTheScriptsSumsAndLowerTheInk) {
  std::vector<float> quads(3 * js::kQuadFloats, 7);
  // Two rectangles of six notes each; the second has both offset parts in use, with 0.1 and 0.2 to
  // make the order of the sums matter.
  const std::vector<double> notes = {0, 0, 0, 0, 40, 30, 40, -2, 0.1, 0.2, 2, 29.9};
  js::RectInk at{{0, 0, 0, 0}, 100, 100};
  ASSERT_TRUE(js::place_box_rects(quads, 1, notes, 10.25, 20.5, at));
  EXPECT_EQ(quads[0], 7) << "quads before `first` are left as they were";
  const auto corners = [&](std::size_t k) { return std::vector<float>(quads.begin() + k * 16, quads.begin() + k * 16 + 8); };
  EXPECT_EQ(corners(1), (std::vector<float>{10.25f, 20.5f, 50.25f, 20.5f, 50.25f, 50.5f, 10.25f, 50.5f}));
  // Added from left to right in doubles. The far edges are then added to these unrounded sums, and
  // only the results become floats.
  const double rx = 10.25 + 40.0 + -2.0, ry = 20.5 + 0.1 + 0.2;
  const auto f = [](double v) { return static_cast<float>(v); };
  EXPECT_EQ(corners(2), (std::vector<float>{f(rx), f(ry), f(rx + 2), f(ry), f(rx + 2), f(ry + 29.9), f(rx), f(ry + 29.9)}));
  EXPECT_EQ(quads[16 + 8], 7) << "the sheet's rectangle and the colour left as they were";
  EXPECT_EQ(at.top, 20.5);
  EXPECT_EQ(at.left, 10.25);
  EXPECT_FALSE(js::place_box_rects(quads, 2, notes, 0, 0, at)) << "no room";
  EXPECT_FALSE(js::place_box_rects(quads, 0, std::span(notes).first(5), 0, 0, at)) << "not whole rectangles";
  // The corner is 10 + 1 + 2 = 13 and 20 + 3 + 4 = 27, and 5 x 6 more reaches 18 and 33. In the
  // state, 4 is the top, lowered from 99 to 27, and 5 the left, which stays 5 as 13 is no lower.
  EXPECT_EQ(test_page::ask_html("<p></p>",
                                "((q, s) => [KRQuads.place(q, 0, [1, 2, 3, 4, 5, 6], 10, 20, s), q[0], q[1], q[2], q[5],"
                                " s[4], s[5], KRQuads.place(q, 0, [1, 2, 3], 0, 0, s), KRQuads.place(q, 0, [1, 2, 3, 4, 5, 'x'],"
                                " 0, 0, s), KRQuads.place(q, 1, [1, 2, 3, 4, 5, 6], 0, 0, s)].join())(new Float32Array(16),"
                                " new Float64Array([0, 0, 0, 0, 99, 5]))")
                .value_or("error"),
            "\"true,13,27,18,33,27,5,false,false,false\"");
  // A list whose reading lets go of the quads' memory (a getter moving their buffer away) places
  // nothing in memory no longer theirs.
  EXPECT_EQ(test_page::ask_html("<p></p>",
                                "((q, s) => { const notes = [1, 2, 3, 4, 5, 6]; let moved = null;"
                                " Object.defineProperty(notes, 5, { get() { moved = q.buffer.transfer(); return 6; } });"
                                " return [KRQuads.place(q, 0, notes, 10, 20, s), q.length, new Float32Array(moved)[0]].join(); })"
                                "(new Float32Array(16), new Float64Array([0, 0, 0, 0, 99, 5]))")
                .value_or("error"),
            "\"false,0,0\"");
}

// Numbers rounded as the script's Math.round rounds them.
TEST(QuadVertices, ScriptRoundRoundsHalvesUpAndKeepsMinusZero) {
  // The C library's round would take -2.5 to -3. Adding a half and rounding down fails on
  // 0.49999999999999994, where the sum itself rounds to 1.
  for (const auto& [v, want] : std::vector<std::pair<double, double>>{
           {2.5, 3}, {-2.5, -2}, {2.4999, 2}, {-2.6, -3}, {0.49999999999999994, 0}, {1e300, 1e300}, {-7, -7}}) {
    EXPECT_EQ(js::script_round(v), want) << v;
  }
  // The table above can't tell 0 from -0 with ==, so the sign is asked for: -0.4 rounds to -0.
  EXPECT_TRUE(std::signbit(js::script_round(-0.4)));
  EXPECT_TRUE(std::signbit(js::script_round(-0.0)));
  EXPECT_FALSE(std::signbit(js::script_round(0.4)));
  EXPECT_TRUE(std::isnan(js::script_round(NAN)));
}

// A run's words moved natively with their box (KRQuads.words) as the overlay's script moves them:
// each word's quads by its whole pixels, its record brought up and held, the ink lowered; blanks
// and words with no record passed over; nothing changed where a word has a text shadow, its quads
// lie past the list or an entry is not one.
TEST(QuadVertices, WordsMovedAreTheScriptsMovesOfEachWord) {
  // Each float of the list starts as its own index, so a moved one tells how far it went. The run
  // holds two words with records, and between them a blank that has one and a word that has none.
  const std::string run =
      "const rec = (x, y, first, end, shadow) => ({ paint: 4, look: { textShadow: shadow }, x, y, first, end });"
      "const run = (w0, w1) => [{ blank: false, x: 10.25, y: 2, h: 10, word: { k: 1 }, drawn: w0 },"
      " { blank: true, x: 0, y: 0, h: 0, word: { k: 1 }, drawn: rec(0, 0, 0, 0, null) }, { blank: false, drawn: null },"
      " { blank: false, x: 30.5, y: 2, h: 12, word: { k: 2 }, drawn: w1 }];"
      "const q = new Float32Array(4 * 16).map((v, i) => i);";
  // The records' places shift by 1, then the quads there move in place. The first word's x is 10.5
  // + 10.25 = 20.75, rounded to 21. Its y centres letters 7 high in 10: 5.25 + 2 + 1.5 = 8.75, so
  // 9. From (20, 7) that is a move of (1, 2), and float 17 becomes 19. Holding starts at 1, so two
  // words bring the count to 3.
  EXPECT_EQ(test_page::ask_html("<p></p>",
                                "(() => {" + run +
                                " const w0 = rec(20, 7, 0, 1, null), w1 = rec(41, 9, 1, 3, 0);"
                                " const held = ['x'], ink = new Float64Array([100, 15]);"
                                " const n = KRQuads.words(q, run(w0, w1), 10.5, 5.25, 1, 9, held, 1, ink);"
                                " return [n, held.length, held[1] === w0, held[2] === w1, w0.paint, w0.first, w0.end, w0.x, w0.y,"
                                " w1.first, w1.end, w1.x, w1.y, q[16], q[17], q[18], q[26], q[32], q[33], q[48], ink[0], ink[1]].join();"
                                "})()")
                .value_or("error"),
            "\"3,3,true,true,9,1,2,21,9,2,4,41,6,17,19,19,26,32,30,48,5,15\"");
  // In the first two calls the first word is sound and only the second is refused, yet neither its
  // quad nor the held list nor the ink has changed: the whole run is checked before anything is
  // written. The last call's ink has one number where two are needed.
  EXPECT_EQ(test_page::ask_html("<p></p>",
                                "(() => {" + run +
                                " const held = [], ink = new Float64Array([100, 100]);"
                                " return [KRQuads.words(q, run(rec(20, 7, 0, 1, null), rec(41, 9, 1, 3, { x: 1, y: 1 })), 10.5,"
                                " 5.25, 0, 9, held, 0, ink), KRQuads.words(q, run(rec(20, 7, 0, 1, null), rec(41, 9, 3, 5, null)),"
                                " 10.5, 5.25, 0, 9, held, 0, ink), KRQuads.words(q, [7], 0, 0, 0, 9, held, 0, ink),"
                                " KRQuads.words(q, run(rec(20, 7, 0, 1, null), rec(41, 9, 1, 3, null)), 10.5, 5.25, 0, 9, held, 0,"
                                " new Float64Array(1)), held.length, q[0], q[17], ink[0]].join();"
                                "})()")
                .value_or("error"),
            "\"-1,-1,-1,-1,0,0,17,100\"");
}

}  // namespace
