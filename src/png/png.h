// A small PNG writer for shots: 8-bit RGB, no filter, zlib stored blocks (no compression), which is
// fast at a game canvas's sizes and needs no library.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"

namespace png {

using CrcTable = std::array<std::uint32_t, 256>;

// The table of the CRC-32 that PNG chunks carry (reflected polynomial 0xEDB88320).
CrcTable crc_table();

// The PNG file of a picture of width x height pixels, rows top to bottom, three bytes a pixel.
// rgb must hold exactly width x height x 3 bytes: anything else stops the program. A picture
// with a zero side, or too large for one PNG, gives an error text instead of an invalid file.
Result<std::vector<std::uint8_t>> encode_rgb(std::uint32_t width, std::uint32_t height,
                                             std::span<const std::uint8_t> rgb);

// Appends one chunk: the data's length, the four type bytes, the data, and the CRC-32 of the
// type and the data, all big-endian.
void chunk(std::vector<std::uint8_t>& out, const CrcTable& crc, std::span<const std::uint8_t, 4> type,
           std::span<const std::uint8_t> data);

}  // namespace png
