/*
 * Turns raw RGB rows into a complete PNG held in memory. encode_rgb checks the sizes, puts a
 * filter byte before each row, wraps the result as a zlib stream and appends the signature and
 * three chunks in file order. The size checks come first because the later casts to 32 bits and
 * the reserves rely on them. The CRC table is built once per picture and handed to every chunk; no
 * state outlives a call.
 */
#include "png/png.h"

#include "common/invariant.h"

namespace png {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr std::size_t kStoredBlockMost = 65'535;
// A PNG length field (and so a side or a chunk's data) must fit in 31 bits.
constexpr std::uint64_t kPngLengthMost = 0x7fff'ffff;

void put_u32_be(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 24));
  out.push_back(static_cast<std::uint8_t>(value >> 16));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

void put_u16_le(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Both sums are reduced once per run, not per byte; a starts at 1, so no bytes at all give 1.
std::uint32_t adler32(std::span<const std::uint8_t> bytes) {
  constexpr std::uint32_t kModulus = 65'521;
  // 5,552 bytes is the longest run whose sums cannot overflow 32 bits before reducing.
  constexpr std::size_t kRun = 5'552;
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  while (!bytes.empty()) {
    const std::size_t run = std::min(bytes.size(), kRun);
    for (std::uint8_t byte : bytes.first(run)) {
      a += byte;
      b += a;
    }
    a %= kModulus;
    b %= kModulus;
    bytes = bytes.subspan(run);
  }
  return b << 16 | a;
}

// Zlib header, the bytes in stored blocks of at most 65,535 bytes (one empty block for no bytes),
// and the Adler-32 of the bytes.
std::vector<std::uint8_t> zlib_stored(std::span<const std::uint8_t> bytes) {
  // Rounds up: 65,535 bytes take one block, 65,536 take two, the second holding a single byte.
  const std::size_t blocks =
      bytes.empty() ? 1 : (bytes.size() + kStoredBlockMost - 1) / kStoredBlockMost;
  std::vector<std::uint8_t> out;
  out.reserve(2 + blocks * 5 + bytes.size() + 4);
  // The two header bytes read as one big-endian number, 0x7801 = 31 · 991, must be a multiple of
  // 31 or inflaters reject the stream.
  out.push_back(0x78);
  out.push_back(0x01);
  for (std::size_t block = 0; block < blocks; ++block) {
    const std::span<const std::uint8_t> part =
        bytes.subspan(block * kStoredBlockMost,
                      std::min(kStoredBlockMost, bytes.size() - block * kStoredBlockMost));
    const auto length = static_cast<std::uint16_t>(part.size());
    // Bit 0 marks the last block and the two type bits are 0 for stored; the rest pads to a byte,
    // so the length can follow directly.
    out.push_back(block + 1 == blocks ? 1 : 0);
    put_u16_le(out, length);
    // The complement lets a reader check the length: 1 is followed by 0xFFFE. The cast drops the
    // high bits that promotion to int sets.
    put_u16_le(out, static_cast<std::uint16_t>(~length));
    out.insert(out.end(), part.begin(), part.end());
  }
  put_u32_be(out, adler32(bytes));
  return out;
}

// Advances a raw CRC state without the starting or final inversion, so calls can be chained over
// separate spans; the caller does both inversions.
std::uint32_t crc32(const CrcTable& table, std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  for (std::uint8_t byte : bytes) crc = table[(crc ^ byte) & 0xff] ^ (crc >> 8);
  return crc;
}

constexpr std::array<std::uint8_t, 4> type_of(const char (&name)[5]) {
  return {static_cast<std::uint8_t>(name[0]), static_cast<std::uint8_t>(name[1]),
          static_cast<std::uint8_t>(name[2]), static_cast<std::uint8_t>(name[3])};
}

}  // namespace

CrcTable crc_table() {
  CrcTable table{};
  for (std::uint32_t n = 0; n < table.size(); ++n) {
    std::uint32_t c = n;
    // Eight steps of one bit each, lowest first, matching the right shift in crc32.
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? 0xEDB8'8320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

void chunk(std::vector<std::uint8_t>& out, const CrcTable& crc, std::span<const std::uint8_t, 4> type,
           std::span<const std::uint8_t> data) {
  if (data.size() > kPngLengthMost) common::broken_invariant("a chunk's data must fit a PNG length");
  put_u32_be(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  // The type's state feeds the data's, giving the CRC of both as if contiguous; the length is left
  // out.
  const std::uint32_t sum = crc32(crc, crc32(crc, 0xffff'ffffu, type), data) ^ 0xffff'ffffu;
  put_u32_be(out, sum);
}

Result<std::vector<std::uint8_t>> encode_rgb(std::uint32_t width, std::uint32_t height,
                                             std::span<const std::uint8_t> rgb) {
  // Computed in 64 bits with a check, so no product wraps.
  const std::uint64_t row = std::uint64_t{width} * 3;
  // Bounds row by division first, so the product on the next line cannot wrap and match by
  // accident.
  if (height != 0 && row > rgb.size() / height + 1) common::broken_invariant("rgb must be width × height × 3 bytes");
  if (row * height != rgb.size()) common::broken_invariant("rgb must be width × height × 3 bytes");
  // Comes after the size check, so a zero side with a non-empty rgb stops the program instead of
  // returning this error.
  if (width == 0 || height == 0) {
    return fail("a picture of {}×{} pixels has no PNG (a side of 0)", width, height);
  }
  const std::uint64_t scan_length = height * (row + 1);
  // Must agree with what zlib_stored writes: a 2×1 picture has 7 scan bytes, so 2 + 5 + 7 + 4 =
  // 18.
  const std::uint64_t zlib_length =
      2 + (scan_length + kStoredBlockMost - 1) / kStoredBlockMost * 5 + scan_length + 4;
  if (width > kPngLengthMost || height > kPngLengthMost || zlib_length > kPngLengthMost) {
    return fail("a picture of {}×{} pixels is too big for one PNG", width, height);
  }

  std::vector<std::uint8_t> scan_lines;
  scan_lines.reserve(scan_length);
  for (std::uint32_t y = 0; y < height; ++y) {
    scan_lines.push_back(0);  // filter type 0: the row as it is
    const auto first = rgb.begin() + static_cast<std::ptrdiff_t>(y * row);
    scan_lines.insert(scan_lines.end(), first, first + static_cast<std::ptrdiff_t>(row));
  }
  const std::vector<std::uint8_t> zlib = zlib_stored(scan_lines);

  std::vector<std::uint8_t> header;
  put_u32_be(header, width);
  put_u32_be(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter set, no interlace

  const CrcTable crc = crc_table();
  std::vector<std::uint8_t> out;
  // 25 is the header chunk, 13 bytes of data plus 12 of length, type and CRC; each 12 is that same
  // overhead for the other two.
  out.reserve(kSignature.size() + 25 + 12 + zlib.size() + 12);
  out.insert(out.end(), kSignature.begin(), kSignature.end());
  chunk(out, crc, type_of("IHDR"), header);
  chunk(out, crc, type_of("IDAT"), zlib);
  chunk(out, crc, type_of("IEND"), {});
  return out;
}

}  // namespace png
