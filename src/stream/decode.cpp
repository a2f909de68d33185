/*
 * Turns a stream of 32-bit words into a list of draw records, one for each command. A command is a
 * header word followed by as many field words as the header says; decode_blocks checks that
 * length, then reads the fields by number through Fields. Vertices and pixels aren't in the
 * stream: a command names a block by its index, and the record gets a SharedBytes made from that
 * block. The first error ends the decoding and drops the records made so far.
 */
#include "stream/decode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "common/format.h"
#include "stream/op.h"

namespace stream {
namespace {

// One command's words after its header; every read is inside them (the length was checked).
class Fields {
 public:
  Fields(std::span<const std::uint32_t> words) : words_(words) {}
  // Fields are numbered from 1, so u(1) is the first word after the header. n must not be 0, where
  // n - 1 would wrap.
  std::uint32_t u(std::size_t n) const { return words_[n - 1]; }
  std::int32_t i(std::size_t n) const { return std::bit_cast<std::int32_t>(u(n)); }
  // The word's bits are taken as they are, not converted: 0x3F800000 reads as 1.0.
  float f(std::size_t n) const { return std::bit_cast<float>(u(n)); }
  bool flag(std::size_t n) const { return u(n) != 0; }
  Vec3 vec3(std::size_t n) const { return {f(n), f(n + 1), f(n + 2)}; }
  Matrix matrix(std::size_t n) const { return read_matrix(words_, n - 1); }
  // 16 matrix words from n, then the flag that says whether they were given.
  std::optional<Matrix> optional_matrix(std::size_t n) const {
    // The 16 words are in the stream even when the flag is 0, so the fields behind them keep their
    // numbers: with n = 2 the matrix fills 2 to 17, the flag is 18 and the next field 19.
    if (!flag(n + 16)) return std::nullopt;
    return matrix(n);
  }

 private:
  std::span<const std::uint32_t> words_;
};

template <class Block>
Result<std::vector<DrawRecord>> decode_blocks(std::span<const std::uint32_t> words,
                                              std::span<const Block> blocks,
                                              const std::shared_ptr<const void>& owner,
                                              std::span<const std::size_t> blue_first) {
  const auto block = [&](std::uint32_t index) -> Result<SharedBytes> {
    if (index >= blocks.size()) return fail("the stream names bytes {} it hasn't", index);
    const auto& b = blocks[index];
    return SharedBytes(owner, std::span<const std::uint8_t>(b.data(), b.size()));
  };

  std::vector<DrawRecord> records;
  std::size_t at = 0;
  while (at < words.size()) {
    const std::uint32_t header = words[at];
    // The low 8 bits are the command's number and the upper 24 its length in words without the
    // header: 0x00000305 is command 5 with 3 words, and the next header lies 4 words on.
    const std::uint32_t number = header & 255u;
    const std::uint64_t length = header >> 8;
    const std::optional<Op> op = op_of(number);
    if (!op) return fail("command {} unknown", number);
    // at < size, so size - at - 1 cannot wrap; no sum that could overflow is formed.
    if (length > words.size() - at - 1) return fail("command {} runs past the stream", number);
    // Extra words are allowed and skipped. For the reads below to stay inside, field_words must
    // give at least the highest field a case reads, such as 40 for begin and 28 for air.
    if (length < field_words(*op))
      return fail("command {} is shorter than its {} words", number, field_words(*op));
    const Fields w(words.subspan(at + 1, static_cast<std::size_t>(length)));

    switch (*op) {
      case Op::frame: {
        const std::uint32_t samples = w.u(4);
        records.emplace_back(Frame{.antialias = w.flag(3),
                                   .canvas_width = w.u(1),
                                   .canvas_height = w.u(2),
                                   .samples = samples == 0 ? 1u : samples});
        break;
      }
      // Designated initialisers must follow the order of the struct's members, so the field
      // numbers jump. The matrices fill 1 to 16 and 17 to 32, eye 33 to 35 and fog_colour 36 to
      // 38; view_height in 40 is a signed integer, not a float like field 39.
      case Op::begin:
        records.emplace_back(Begin{.view_projection = w.matrix(1),
                                   .sky_view_projection = w.matrix(17),
                                   .field_of_view = static_cast<double>(w.f(39)),
                                   .view_height = static_cast<double>(w.i(40)),
                                   .eye = w.vec3(33),
                                   .fog_colour = w.vec3(36)});
        break;
      case Op::air:
        records.emplace_back(Air{.fog_near = w.f(19),
                                 .fog_far = w.f(20),
                                 .sun = w.vec3(1),
                                 .sun_colour = w.vec3(4),
                                 .ambient = w.vec3(7),
                                 .ground = w.vec3(10),
                                 .fog_colour = w.vec3(13),
                                 .fog_sun = w.vec3(16),
                                 .held = w.f(21),
                                 .tint = w.vec3(22),
                                 .flip = w.f(25),
                                 .wind_time = w.f(26),
                                 .wind_reach = w.f(27),
                                 .wind_gusts = w.f(28)});
        break;
      case Op::dome:
        records.emplace_back(
            Dome{.turn = w.f(3), .mesh = mesh_name(w.u(1)), .picture = picture_name(w.u(2))});
        break;
      case Op::still:
        records.emplace_back(Still{.mesh = mesh_name(w.u(1))});
        break;
      case Op::lit:
        records.emplace_back(Lit{.model = w.optional_matrix(2),
                                 .r = w.f(19),
                                 .g = w.f(20),
                                 .b = w.f(21),
                                 .glow = w.f(22),
                                 .mesh = mesh_name(w.u(1))});
        break;
      case Op::moved:
        records.emplace_back(Moved{.model = w.optional_matrix(2),
                                   .r = w.f(19),
                                   .g = w.f(20),
                                   .b = w.f(21),
                                   .glow = w.f(22),
                                   .rim = w.f(23),
                                   .mesh = mesh_name(w.u(1))});
        break;
      case Op::through:
        records.emplace_back(Through{.on = w.flag(1)});
        break;
      case Op::fx:
        records.emplace_back(Fx{.as_points = w.flag(2),
                                .dot_size = w.f(3),
                                .first_vertex = w.u(4),
                                .vertex_count = w.u(5),
                                .mesh = mesh_name(w.u(1))});
        break;
      // This matrix has no flag behind it, so it fills 2 to 17 and dark is already field 18, where
      // lit and moved have their flag.
      case Op::shadows:
        records.emplace_back(Shadows{.side = w.u(1),
                                     .sun_view_projection = w.matrix(2),
                                     .dark = w.f(18),
                                     .bias = w.f(19),
                                     .k = w.f(20)});
        break;
      case Op::shadows_off:
        records.emplace_back(ShadowsOff{});
        break;
      case Op::caster:
        records.emplace_back(Caster{.model = w.optional_matrix(2), .mesh = mesh_name(w.u(1))});
        break;
      case Op::shadows_done:
        records.emplace_back(ShadowsDone{.on = w.flag(1)});
        break;
      case Op::bloom:
        records.emplace_back(Bloom{.from = w.f(1),
                                   .to = w.f(2),
                                   .pure_from = w.f(3),
                                   .pure_to = w.f(4),
                                   .power = w.f(5),
                                   .size = static_cast<double>(w.f(6)),
                                   .wide = static_cast<double>(w.f(7))});
        break;
      case Op::grade:
        records.emplace_back(Grade{.gain = w.f(1),
                                   .curve = w.f(2),
                                   .colour = w.f(3),
                                   .edge = w.f(4),
                                   .warm = w.vec3(5),
                                   .cool = w.vec3(8)});
        break;
      case Op::ui: {
        SharedBytes bytes = TRY(block(w.u(1)));
        records.emplace_back(Ui{.vertex_count = w.u(2),
                                .view = {w.f(4), w.f(5), w.f(6), w.f(7)},
                                .vertices = std::move(bytes),
                                .sheet = picture_name(w.u(3))});
        break;
      }
      case Op::mesh: {
        const SharedBytes bytes = TRY(block(w.u(2)));
        // A count whose bytes would not fit in 64 bits certainly exceeds the block.
        const std::uint64_t wanted = std::uint64_t{w.u(3)} * kVertexBytes;
        // A count that asks for more than the block holds is cut down to the block, not refused:
        // of 100 bytes, a wish for 120 keeps 100 and one for 80 keeps 80.
        const std::size_t kept =
            wanted < bytes.size() ? static_cast<std::size_t>(wanted) : bytes.size();
        records.emplace_back(Mesh{.dynamic = w.flag(4), .name = mesh_name(w.u(1)), .vertices = bytes.first(kept)});
        break;
      }
      case Op::free:
        records.emplace_back(Free{.mesh = mesh_name(w.u(1))});
        break;
      case Op::picture: {
        SharedBytes bytes = TRY(block(w.u(2)));
        const std::uint32_t width = w.u(3), height = w.u(4);
        // Two 32-bit sides times 4 fit in 66 bits: compare in two steps so nothing wraps.
        const std::uint64_t pixels = std::uint64_t{width} * height;
        // A 2×2 picture has 4 pixels and needs 16 bytes: with 15, the division gives 3 and the
        // picture is refused. Spare bytes are accepted, and so is a side of 0.
        if (pixels > bytes.size() / 4)
          return fail("picture t{} is short of its {}×{} pixels", w.u(1), width, height);
        // The options are on only at the exact value tested, 2 for mipmapped_minification and 1
        // for the three before it; other values read as false. host covers the ids from
        // kHostPictures up to, but not including, kHostPictures + kHostPictureCount. blue_first
        // lists block indexes, so it is compared with field 2, not with the picture's id.
        records.emplace_back(Picture{.name = picture_name(w.u(1)),
                                     .pixels = std::move(bytes),
                                     .width = width,
                                     .height = height,
                                     .repeat_across = w.u(5) == 1,
                                     .repeat_down = w.u(6) == 1,
                                     .nearest_magnification = w.u(7) == 1,
                                     .mipmapped_minification = w.u(8) == 2,
                                     .host = w.u(1) >= kHostPictures && w.u(1) < kHostPictures + kHostPictureCount,
                                     .blue_first = std::ranges::contains(blue_first, std::size_t{w.u(2)})});
        break;
      }
      case Op::unpicture:
        records.emplace_back(Unpicture{.name = picture_name(w.u(1))});
        break;
      case Op::unsupported:
        records.emplace_back(Unsupported{});
        break;
      case Op::overlay: {
        SharedBytes bytes = TRY(block(w.u(1)));
        // The width in field 9 alone decides whether there is a canvas; at 0 or below, fields 7, 8
        // and 10 are ignored.
        std::optional<CanvasPlace> canvas;
        if (w.f(9) > 0.0f)  // false for NaN as well
          canvas = CanvasPlace{.x = w.f(7), .y = w.f(8), .width = w.f(9), .height = w.f(10)};
        records.emplace_back(Overlay{.vertex_count = w.u(2),
                                     .under_canvas = w.u(4),
                                     .canvas = canvas,
                                     .page_width = w.f(5),
                                     .page_height = w.f(6),
                                     .vertices = std::move(bytes),
                                     .sheet = picture_name(w.u(3))});
        break;
      }
    }
    // length was held to the words left, so at ends at most on words.size(). It grows by at least
    // 1, for the header, so a command of length 0 can't stall the loop.
    at += 1 + static_cast<std::size_t>(length);
  }
  return records;
}

}  // namespace

// Takes 16 words from at, counted from 0, in the order they come. Nothing is checked here: the
// caller must have made sure that all 16 are there.
Matrix read_matrix(std::span<const std::uint32_t> words, std::size_t at) {
  Matrix m{};
  for (std::size_t k = 0; k < 16; ++k) m[k] = std::bit_cast<float>(words[at + k]);
  return m;
}

// The letter keeps meshes and pictures with the same id apart: 7 gives "h7" here and "t7" from
// picture_name.
std::string mesh_name(std::uint32_t id) { return common::format("h{}", id); }
std::string picture_name(std::uint32_t id) { return common::format("t{}", id); }

Result<std::vector<DrawRecord>> decode(std::span<const std::uint32_t> words,
                                       std::span<const std::span<const std::uint8_t>> blocks,
                                       std::shared_ptr<const void> owner,
                                       std::span<const std::size_t> blue_first) {
  return decode_blocks(words, blocks, owner, blue_first);
}

Result<std::vector<DrawRecord>> decode(std::span<const std::uint32_t> words,
                                       std::span<const std::vector<std::uint8_t>> blocks) {
  // A null owner goes along, so nothing passed on here keeps the blocks alive; with the empty list
  // no picture is marked blue_first.
  return decode_blocks(words, blocks, nullptr, {});
}

}  // namespace stream
