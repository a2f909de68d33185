// Internal to raster: one colour laid over runs of pixels through a table.
// Laying one colour by source-over makes each byte of a pixel from that byte alone, so the 256
// bytes each channel can become are worked out once by the exact per-pixel arithmetic and a run
// is then only looked up, 16 pixels at a time where the processor has byte permutes over 64-byte
// registers.
#pragma once

#include <array>
#include <cstdint>

namespace raster {

// For each channel (r, g, b, a), the byte each byte under the colour becomes.
struct OverTable {
  alignas(64) std::array<std::array<std::uint8_t, 256>, 4> bytes{};
};

// Whether lay_by_table can run on this processor.
bool table_lay_available();

// Each of `count` pixels from px on replaced by its table bytes; only when table_lay_available().
void lay_by_table(std::uint8_t* px, std::int64_t count, const OverTable& table);

}  // namespace raster
