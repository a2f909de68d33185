/*
 * Builds command streams word by word and checks what stream::decode makes of them: typed records
 * in stream order, or one error text for the whole stream. Tests write commands with put, pass
 * them with numbered byte blocks through run, and take a lone record out with only; those that
 * need a buffer owner or blue-first blocks call stream::decode directly. The later tests turn to
 * odd sizes, bad headers and randomly damaged streams.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <utility>

#include "common/format.h"
#include "stream/decode.h"

namespace {

using stream::DrawRecord;
using Words = std::vector<std::uint32_t>;
using Blocks = std::vector<std::vector<std::uint8_t>>;

// Keeps the exact bits, so most checks can compare floats for equality without a tolerance.
std::uint32_t fw(float f) { return std::bit_cast<std::uint32_t>(f); }

// A command as the capture writes it: header (op + length * 256) and its words.
void put(Words& words, std::uint32_t op, const Words& fields) {
  // The op fills the low 8 bits and the word count the 24 above. Op 5 with two words gives 5 + 2 *
  // 256 = 517.
  words.push_back(op + static_cast<std::uint32_t>(fields.size()) * 256u);
  words.insert(words.end(), fields.begin(), fields.end());
}

// Sixteen values rising by one from first, so a shifted or swapped element shows. matrix_from
// builds the matching expected value.
Words matrix_words(float first) {
  Words m;
  for (int k = 0; k < 16; ++k) m.push_back(fw(first + static_cast<float>(k)));
  return m;
}

Words cat(std::initializer_list<Words> parts) {
  Words all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A command names a block by its place in this list, from 0. With no blocks given, a command that
// names one fails.
Result<std::vector<DrawRecord>> run(const Words& words, const Blocks& blocks = {}) {
  return stream::decode(std::span<const std::uint32_t>(words),
                        std::span<const std::vector<std::uint8_t>>(blocks));
}

// Returns a copy, because got is often a temporary that dies with the caller's statement. On an
// error, a wrong count or a wrong kind it records a failure and returns an empty T, so the
// caller's later checks still have something to read.
template <class T>
T only(const Result<std::vector<DrawRecord>>& got) {
  EXPECT_TRUE(got.has_value()) << (got ? "" : got.error());
  const T none{};
  if (!got || got->size() != 1 || !std::holds_alternative<T>(got->front())) {
    ADD_FAILURE() << "not one record of the kind expected";
    return none;
  }
  return std::get<T>(got->front());
}

stream::Matrix matrix_from(float first) {
  stream::Matrix m{};
  for (int k = 0; k < 16; ++k) m[static_cast<std::size_t>(k)] = first + static_cast<float>(k);
  return m;
}

TEST(Decode, EmptyTakeGivesNoRecords) {
  const auto got = run({});
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->empty());
}

// Ops 1 to 22 are written in order, so record k comes from op k + 1. Most fields hold distinct
// values, so that reading a neighbouring word shows up.
TEST(Decode, EveryCommandKindRoundTrips) {
  Words w;
  put(w, 1, {1280, 720, 1, 0});
  // Forty words: two matrices of 16, the eye, the fog colour, the field of view as a float and the
  // view height as a signed integer. Read as unsigned, -720 would come out as 4294966576.
  put(w, 2, cat({matrix_words(1), matrix_words(100), {fw(1), fw(2), fw(3)},
                 {fw(0.5f), fw(0.6f), fw(0.7f)}, {fw(0.9f), std::bit_cast<std::uint32_t>(-720)}}));
  Words air;
  // Each of the 28 words holds its own position, so the expected values below double as a map of
  // the layout.
  for (int k = 1; k <= 28; ++k) air.push_back(fw(static_cast<float>(k)));
  put(w, 3, air);
  put(w, 4, {7, 3, fw(0.25f)});
  put(w, 5, {12});
  put(w, 6, cat({{4}, matrix_words(10), {1}, {fw(0.1f), fw(0.2f), fw(0.3f), fw(0.4f)}}));
  put(w, 7, cat({{5}, matrix_words(9), {0}, {fw(1), fw(2), fw(3), fw(4), fw(5)}}));
  put(w, 8, {1});
  put(w, 9, {6, 1, fw(3.5f), 10, 100});
  put(w, 10, cat({{512}, matrix_words(20), {fw(0.58f), fw(0.001f), fw(1)}}));
  put(w, 11, {});
  put(w, 12, cat({{8}, matrix_words(30), {1}}));
  put(w, 13, {1});
  put(w, 14, {fw(0.62f), fw(0.95f), fw(-1), fw(0), fw(0.8f), fw(0.25f), fw(0.5f)});
  put(w, 15, {fw(1), fw(0.5f), fw(1.2f), fw(0.1f), fw(1), fw(0.9f), fw(0.8f), fw(0.7f), fw(0.8f),
              fw(0.9f)});
  put(w, 16, {0, 6, 2, fw(0.01f), fw(-0.02f), fw(-1), fw(1)});
  // Mesh 9 takes block 1, with 2 vertices and the dynamic flag set.
  put(w, 17, {9, 1, 2, 1});
  put(w, 18, {9});
  // In order: picture 5, block 2, width 2, height 1, repeat across, repeat down, nearest
  // magnification, and a minification word whose value 2 gives mipmaps.
  put(w, 19, {5, 2, 2, 1, 1, 0, 1, 2});
  put(w, 20, {5});
  put(w, 21, {7});
  put(w, 22, {3, 12, 1073741824, 6, fw(1280), fw(720), fw(10), fw(20), fw(640), fw(360)});
  // Each block has its own fill value, so a record given the wrong block fails the comparison.
  const Blocks blocks = {std::vector<std::uint8_t>(120, 1), std::vector<std::uint8_t>(45, 2),
                         std::vector<std::uint8_t>(16, 3), std::vector<std::uint8_t>(240, 4)};

  const auto got = run(w, blocks);
  ASSERT_TRUE(got) << got.error();
  ASSERT_EQ(got->size(), 22u);
  // Op n gives the record of its kind.
  const std::array<std::size_t, 22> kind_of_op = {15, 0, 1, 5, 2, 3, 4, 7, 6, 10, 11,
                                                  12, 13, 8, 9, 20, 16, 17, 18, 19, 14, 21};
  // index() is the kind's position in the DrawRecord variant, so reordering the variant's types
  // means changing this table too.
  for (std::size_t k = 0; k < 22; ++k) EXPECT_EQ((*got)[k].index(), kind_of_op[k]) << "op " << k + 1;

  const auto& frame = std::get<stream::Frame>((*got)[0]);
  EXPECT_TRUE(frame.antialias);
  EXPECT_EQ(frame.canvas_width, 1280u);
  EXPECT_EQ(frame.canvas_height, 720u);
  EXPECT_EQ(frame.samples, 1u);  // 0 is read as 1

  const auto& begin = std::get<stream::Begin>((*got)[1]);
  EXPECT_EQ(begin.view_projection, matrix_from(1));
  EXPECT_EQ(begin.sky_view_projection, matrix_from(100));
  EXPECT_EQ(begin.eye, (stream::Vec3{1, 2, 3}));
  EXPECT_EQ(begin.fog_colour, (stream::Vec3{0.5f, 0.6f, 0.7f}));
  // The stream holds a float that the record widens. 0.9f widened isn't the double 0.9, so the
  // expected value goes through float as well.
  EXPECT_EQ(begin.field_of_view, static_cast<double>(0.9f));
  EXPECT_EQ(begin.view_height, -720.0);

  const auto& a = std::get<stream::Air>((*got)[2]);
  EXPECT_EQ(a.sun, (stream::Vec3{1, 2, 3}));
  EXPECT_EQ(a.sun_colour, (stream::Vec3{4, 5, 6}));
  EXPECT_EQ(a.ambient, (stream::Vec3{7, 8, 9}));
  EXPECT_EQ(a.ground, (stream::Vec3{10, 11, 12}));
  EXPECT_EQ(a.fog_colour, (stream::Vec3{13, 14, 15}));
  EXPECT_EQ(a.fog_sun, (stream::Vec3{16, 17, 18}));
  EXPECT_EQ(a.fog_near, 19);
  EXPECT_EQ(a.fog_far, 20);
  EXPECT_EQ(a.held, 21);
  EXPECT_EQ(a.tint, (stream::Vec3{22, 23, 24}));
  EXPECT_EQ(a.flip, 25);
  EXPECT_EQ(a.wind_time, 26);
  EXPECT_EQ(a.wind_reach, 27);
  EXPECT_EQ(a.wind_gusts, 28);

  const auto& dome = std::get<stream::Dome>((*got)[3]);
  EXPECT_EQ(dome.mesh, "h7");
  EXPECT_EQ(dome.picture, "t3");
  EXPECT_EQ(dome.turn, 0.25f);
  EXPECT_EQ(std::get<stream::Still>((*got)[4]).mesh, "h12");

  const auto& lit = std::get<stream::Lit>((*got)[5]);
  EXPECT_EQ(lit.mesh, "h4");
  EXPECT_EQ(lit.model, matrix_from(10));
  EXPECT_EQ(lit.r, 0.1f);
  EXPECT_EQ(lit.glow, 0.4f);

  const auto& moved = std::get<stream::Moved>((*got)[6]);
  EXPECT_FALSE(moved.model);  // flag 0: no matrix, whatever the words hold
  EXPECT_EQ(moved.rim, 5);
  EXPECT_TRUE(std::get<stream::Through>((*got)[7]).on);

  const auto& fx = std::get<stream::Fx>((*got)[8]);
  EXPECT_EQ(fx.mesh, "h6");
  EXPECT_TRUE(fx.as_points);
  EXPECT_EQ(fx.dot_size, 3.5f);
  EXPECT_EQ(fx.first_vertex, 10u);
  EXPECT_EQ(fx.vertex_count, 100u);

  const auto& shadows = std::get<stream::Shadows>((*got)[9]);
  EXPECT_EQ(shadows.side, 512u);
  EXPECT_EQ(shadows.sun_view_projection, matrix_from(20));
  EXPECT_EQ(shadows.dark, 0.58f);
  EXPECT_EQ(shadows.k, 1);

  const auto& caster = std::get<stream::Caster>((*got)[11]);
  EXPECT_EQ(caster.mesh, "h8");
  EXPECT_EQ(caster.model, matrix_from(30));
  EXPECT_TRUE(std::get<stream::ShadowsDone>((*got)[12]).on);

  const auto& bloom = std::get<stream::Bloom>((*got)[13]);
  EXPECT_EQ(bloom.pure_from, -1);
  EXPECT_EQ(bloom.size, static_cast<double>(0.25f));
  EXPECT_EQ(bloom.wide, static_cast<double>(0.5f));

  const auto& grade = std::get<stream::Grade>((*got)[14]);
  EXPECT_EQ(grade.colour, 1.2f);
  EXPECT_EQ(grade.warm, (stream::Vec3{1, 0.9f, 0.8f}));
  EXPECT_EQ(grade.cool, (stream::Vec3{0.7f, 0.8f, 0.9f}));

  const auto& ui = std::get<stream::Ui>((*got)[15]);
  EXPECT_EQ(ui.vertex_count, 6u);
  EXPECT_EQ(ui.sheet, "t2");
  EXPECT_EQ(ui.vertices, blocks[0]);
  EXPECT_EQ(ui.view, (std::array<float, 4>{0.01f, -0.02f, -1, 1}));

  const auto& mesh = std::get<stream::Mesh>((*got)[16]);
  EXPECT_EQ(mesh.name, "h9");
  EXPECT_TRUE(mesh.dynamic);
  // At 20 bytes a vertex, 2 vertices use 40 bytes and the last 5 are dropped.
  EXPECT_EQ(mesh.vertices.size(), 40u);  // 2 vertices of a 45-byte block
  EXPECT_EQ(std::get<stream::Free>((*got)[17]).mesh, "h9");

  const auto& picture = std::get<stream::Picture>((*got)[18]);
  EXPECT_EQ(picture.name, "t5");
  EXPECT_EQ(picture.pixels, blocks[2]);
  EXPECT_TRUE(picture.repeat_across);
  EXPECT_FALSE(picture.repeat_down);
  EXPECT_TRUE(picture.nearest_magnification);
  EXPECT_EQ(picture.width, 2u);
  EXPECT_EQ(picture.height, 1u);
  EXPECT_TRUE(picture.mipmapped_minification);
  EXPECT_EQ(std::get<stream::Unpicture>((*got)[19]).name, "t5");

  const auto& overlay = std::get<stream::Overlay>((*got)[21]);
  EXPECT_EQ(overlay.sheet, "t1073741824");
  EXPECT_EQ(overlay.vertex_count, 12u);
  EXPECT_EQ(overlay.under_canvas, 6u);
  EXPECT_EQ(overlay.page_width, 1280);
  // The canvas place is optional, so it must be known to be there before its fields are read.
  ASSERT_TRUE(overlay.canvas);
  EXPECT_EQ(overlay.canvas->x, 10);
  EXPECT_EQ(overlay.canvas->height, 360);
  EXPECT_EQ(overlay.vertices.size(), 240u);
}

TEST(Decode, SmallCommands) {
  only<stream::ShadowsOff>(run({11}));
  {
    Words w;
    put(w, 21, {7});
    only<stream::Unsupported>(run(w));
  }
  {
    // Words beyond an op's fields are skipped.
    Words w;
    // The header's length decides where the next command starts. Moving on by op 5's one field
    // instead would take 99 for a header.
    put(w, 5, {3, 99, 98});
    put(w, 8, {0});
    const auto got = run(w);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), 2u);
    EXPECT_EQ(std::get<stream::Still>((*got)[0]).mesh, "h3");
    EXPECT_FALSE(std::get<stream::Through>((*got)[1]).on);
  }
  {
    // Ids are written as unsigned numbers.
    Words w;
    put(w, 18, {0xffffffffu});
    EXPECT_EQ(only<stream::Free>(run(w)).mesh, "h4294967295");
  }
}

// A vertex is 20 bytes and the block has 100. Three vertices keep 60 bytes; ten would need 200 and
// get the 100 there are. A count too large for the block shortens the mesh and is no error.
TEST(Decode, MeshKeepsAtMostItsVertices) {
  for (const auto& [count, kept] : {std::pair{3u, 60u}, {10u, 100u}, {0u, 0u}, {0xffffffffu, 100u}}) {
    Words w;
    put(w, 17, {1, 0, count, 0});
    const auto mesh = only<stream::Mesh>(run(w, {std::vector<std::uint8_t>(100, 7)}));
    EXPECT_EQ(mesh.vertices.size(), kept) << count;
    EXPECT_FALSE(mesh.dynamic);
  }
}

// A record's bytes are a view of the take's buffer, which the record keeps alive, not a copy.
TEST(Decode, RecordsShareTheBufferTheirBytesAreViewsOf) {
  auto buffer = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3, 4});
  const std::weak_ptr<std::vector<std::uint8_t>> watch = buffer;
  const std::span<const std::uint8_t> block(*buffer);
  Words w;
  put(w, 19, {5, 0, 1, 1, 0, 0, 0, 0});
  auto got = stream::decode(w, std::span(&block, 1), buffer);
  // Drops the test's own hold, leaving the record as the only owner. The vector itself doesn't
  // move, so block still points at its bytes.
  buffer.reset();
  ASSERT_TRUE(got) << got.error();
  const auto& picture = std::get<stream::Picture>(got->front());
  EXPECT_EQ(picture.pixels.data(), block.data()) << "a view, not a copy";
  EXPECT_FALSE(watch.expired()) << "the record holds the buffer";
  EXPECT_EQ(picture.pixels, (stream::Bytes{1, 2, 3, 4}));
  // Destroys the record that picture refers to, so picture mustn't be read after this.
  got->clear();
  EXPECT_TRUE(watch.expired()) << "and lets it go with the last record";
}

// A picture is blue first only where its block is named so (a canvas filled in a window's order).
TEST(Decode, APictureIsBlueFirstWhereItsBlockIsNamedSo) {
  const std::vector<std::vector<std::uint8_t>> bytes = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  const std::span<const std::uint8_t> blocks[] = {bytes[0], bytes[1]};
  Words w;
  put(w, 19, {5, 0, 1, 1, 0, 0, 0, 0});
  put(w, 19, {6, 1, 1, 1, 0, 0, 0, 0});
  // The number is a block's place, not a picture's id: block 1 is the one picture 6 uses.
  const std::size_t named[] = {1};
  for (const auto& [blue_first, expected] : {std::pair{std::span<const std::size_t>{}, std::array{false, false}},
                                             std::pair{std::span<const std::size_t>(named), std::array{false, true}}}) {
    // No owner is passed, so the records don't keep the bytes alive; here the local vectors
    // outlive them.
    auto got = stream::decode(w, blocks, nullptr, blue_first);
    ASSERT_TRUE(got) << got.error();
    ASSERT_EQ(got->size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) EXPECT_EQ(std::get<stream::Picture>((*got)[k]).blue_first, expected[k]) << k;
  }
}

// A pixel takes 4 bytes, so 2×2 needs 16: 15 are refused, 16 are enough, and a block of 20 is kept
// whole. Unlike a mesh, a picture isn't cut to its size.
TEST(Decode, PictureNeedsItsPixels) {
  Words w;
  put(w, 19, {5, 0, 2, 2, 0, 0, 1, 0});
  EXPECT_EQ(run(w, {std::vector<std::uint8_t>(15)}).error(), "picture t5 is short of its 2×2 pixels");
  const auto picture = only<stream::Picture>(run(w, {std::vector<std::uint8_t>(16)}));
  EXPECT_TRUE(picture.nearest_magnification);
  EXPECT_FALSE(picture.repeat_across);
  EXPECT_EQ(only<stream::Picture>(run(w, {std::vector<std::uint8_t>(20)})).pixels.size(), 20u);

  // Sides whose product wraps in 32 (or 64) bits are still short.
  for (const auto& [width, height] : {std::pair{0x80000000u, 2u}, {0xffffffffu, 0xffffffffu},
                                      {0x40000000u, 4u}}) {
    // In 32 bits the byte counts of these three would wrap to 0, 4 and 0, and the 64-byte block
    // would seem large enough.
    Words huge;
    put(huge, 19, {1, 0, width, height, 0, 0, 0, 0});
    EXPECT_EQ(run(huge, {std::vector<std::uint8_t>(64)}).error(),
              common::format("picture t1 is short of its {}×{} pixels", width, height));
  }
  // A zero side needs no bytes.
  Words empty;
  // The block must still exist, though it may be empty, which is why one empty block is passed.
  put(empty, 19, {1, 0, 0, 4, 0, 0, 0, 0});
  EXPECT_EQ(only<stream::Picture>(run(empty, {{}})).height, 4u);
}

// A canvas place with a width of -1, 0 or NaN gives an overlay without a canvas. NaN has its own
// case because it is neither above zero nor at or below it.
TEST(Decode, OverlayCanvasPlace) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const float width : {-1.0f, 0.0f, nan}) {
    Words w;
    put(w, 22, {0, 0, 1, 0, fw(1280), fw(720), fw(-1), fw(-1), fw(width), fw(-1)});
    EXPECT_FALSE(only<stream::Overlay>(run(w, {{}})).canvas) << width;
  }
}

TEST(Decode, Errors) {
  // blocks is how many 8-byte blocks go with the words, so a case can name an index just past the
  // last one.
  struct Case {
    const char* what;
    Words words;
    std::size_t blocks;
    std::string error;
  };
  // The header promises 40 words, but the stream holds 40 with the header counted, so only 39
  // follow it.
  Words begin_short = {2 + 40 * 256};
  begin_short.resize(40, 0);  // the last word lies past the end
  // An unknown op is reported before its length is looked at, as op 23 with the largest length
  // shows. A length too small for the fields is refused even when more words follow. In the last
  // case a valid command comes first, yet the result is only the error.
  const std::vector<Case> cases = {
      {"op 0", {0}, 0, "command 0 unknown"},
      {"op 23 claiming everything", {23 + 0xffffffu * 256}, 0, "command 23 unknown"},
      {"op 255", {255, 1, 2}, 0, "command 255 unknown"},
      {"begin one word short", begin_short, 0, "command 2 runs past the stream"},
      {"huge length", {5 + 0xffffffu * 256, 1}, 0, "command 5 runs past the stream"},
      {"header alone", {5 + 1 * 256}, 0, "command 5 runs past the stream"},
      {"length short of the fields", {6 + 2 * 256, 1, 2, 5 + 256, 1}, 0,
       "command 6 is shorter than its 22 words"},
      {"frame of no words", {1}, 0, "command 1 is shorter than its 4 words"},
      {"ui naming a missing block", {16 + 7 * 256, 1, 6, 2, 0, 0, 0, 0}, 1,
       "the stream names bytes 1 it hasn't"},
      {"mesh with no blocks", {17 + 4 * 256, 1, 0, 3, 0}, 0, "the stream names bytes 0 it hasn't"},
      {"picture naming a huge index", {19 + 8 * 256, 1, 0xffffffffu, 1, 1, 0, 0, 0, 0}, 1,
       "the stream names bytes 4294967295 it hasn't"},
      {"overlay naming a missing block", {22 + 10 * 256, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 2,
       "the stream names bytes 2 it hasn't"},
      {"good then bad", {11, 8 + 256, 1, 99}, 0, "command 99 unknown"},
  };
  for (const auto& c : cases) {
    const Blocks blocks(c.blocks, std::vector<std::uint8_t>(8));
    const auto got = run(c.words, blocks);
    ASSERT_FALSE(got) << c.what;
    EXPECT_EQ(got.error(), c.error) << c.what;
  }
}

// Random and mutated streams: whatever the words say, decoding ends with records or an error,
// never a read outside the words or the blocks (run under AddressSanitizer to see it).
TEST(Decode, HostileStreamsNeverReadOutside) {
  // The fixed seed gives the same streams on each run, so a failure can be repeated.
  std::mt19937 random(20261214);
  // Undamaged, this stream names blocks 0, 1 and 2, and its 2×2 picture needs 16 bytes in block 1.
  // The random blocks below often fall short of that, which exercises the refusals too.
  Words good;
  put(good, 1, {64, 32, 0, 1});
  put(good, 17, {1, 0, 3, 0});
  put(good, 19, {1, 1, 2, 2, 0, 0, 0, 0});
  put(good, 16, {2, 6, 1, 0, 0, 0, 0});
  put(good, 6, cat({{1}, matrix_words(0), {1}, {0, 0, 0, 0}}));
  put(good, 22, {2, 6, 1, 6, 0, 0, 0, 0, 0, 0});
  std::size_t decoded = 0;
  for (int round = 0; round < 20000; ++round) {
    Words w = good;
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int k = 0; k < changes; ++k) {
      const std::size_t at = random() % w.size();
      // The four kinds of damage are a new random word, one flipped bit, a cut that drops this
      // word and all after it, and a new upper 24 bits over the same low byte. On a header the
      // last keeps the op and changes only its length.
      switch (random() % 4) {
        case 0: w[at] = static_cast<std::uint32_t>(random()); break;
        case 1: w[at] ^= 1u << (random() % 32); break;
        case 2: w.resize(at); break;
        default: w[at] = (w[at] & 255u) | (static_cast<std::uint32_t>(random()) & 0xffffff00u);
      }
      // A cut at 0 leaves no words, and the next change would then take a remainder by zero.
      if (w.empty()) break;
    }
    Blocks blocks;
    const std::size_t count = random() % 4;
    for (std::size_t b = 0; b < count; ++b) blocks.emplace_back(random() % 80, std::uint8_t{9});
    const auto got = run(w, blocks);
    if (got) ++decoded;
  }
  // Shows that not every stream was refused. A cut just after the first command, for example,
  // leaves five words that decode without any block.
  EXPECT_GT(decoded, 0u);
}

}  // namespace
