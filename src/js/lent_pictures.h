// Pictures a take borrows from the page's 2D canvas stores instead of copying them on the page's
// thread. Each is copied into its place in the take's buffer (made straight and opaque where
// asked, as the GPU takes it, in the byte order its reader asks) by whoever fills the take first:
// its reader, or the page's runner before it calls into the page again (red first). The stores
// must stay as they are until then, so nothing may run on the page in between.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace js {

// The order of a filled picture's bytes: red, green, blue, alpha as the page reads them, or blue
// first, as a window of that byte order takes them (so the GPU is given them as they are).
enum class PictureOrder { rgba, bgra };

struct LentPicture {
  std::size_t block = 0;               // the take's block it fills
  std::span<const std::uint8_t> from;  // the store, in the page's memory
  std::span<std::uint8_t> into;        // its place in the take's buffer, as long
  bool straight = false;               // premultiplied, made straight and opaque as it is copied
};

class LentPictures {
 public:
  LentPictures(std::vector<LentPicture> pictures, std::shared_ptr<const std::uint32_t[]> buffer);
  // Copies every picture not copied yet in `order`; safe from any thread, and once is enough
  // (a later fill leaves the pictures in the first one's order).
  void fill(PictureOrder order = PictureOrder::rgba);
  // The blocks filled blue first; none before the fill.
  std::vector<std::size_t> blue_first_blocks() const;

 private:
  mutable std::mutex mutex_;
  std::vector<LentPicture> pictures_;           // emptied when filled
  std::vector<std::size_t> blue_first_;         // their blocks, when filled blue first
  std::shared_ptr<const std::uint32_t[]> buffer_;  // what the places are in
};

}  // namespace js
