// The draw-stream decoder: a take's words and byte blocks become draw records, or one error text.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "common/result.h"
#include "stream/draw_record.h"

namespace stream {

// Every command of the words in stream order. Nothing is read past the words or a block; the
// first bad command fails the whole take, with "command {} unknown", "command {} runs past the
// stream", "command {} is shorter than its {} words", "the stream names bytes {} it hasn't" or
// "picture t{} is short of its {}×{} pixels". The records' bytes are views of the blocks, not
// copies: `owner` keeps the blocks alive as long as a record holds them; without one the caller
// keeps them alive as long as the records. A picture whose block is among `blue_first` has its
// bytes in B, G, R, A order (Picture::blue_first).
Result<std::vector<DrawRecord>> decode(std::span<const std::uint32_t> words,
                                       std::span<const std::span<const std::uint8_t>> blocks,
                                       std::shared_ptr<const void> owner = nullptr,
                                       std::span<const std::size_t> blue_first = {});
Result<std::vector<DrawRecord>> decode(std::span<const std::uint32_t> words,
                                       std::span<const std::vector<std::uint8_t>> blocks);

// 16 words from `at` on as one matrix; the caller has checked that they are there.
Matrix read_matrix(std::span<const std::uint32_t> words, std::size_t at);

// The names the renderer keeps meshes and pictures by.
std::string mesh_name(std::uint32_t id);
std::string picture_name(std::uint32_t id);

}  // namespace stream
