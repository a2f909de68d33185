// Pictures a take borrows from the page's 2D canvas stores instead of copying them on the page's
// thread. Each is copied into its place in the take's buffer (made straight and opaque where
// asked, as the GPU takes it) by whoever fills the take first: its reader, or the page's runner
// before it calls into the page again. The stores must stay as they are until then, so nothing
// may run on the page in between.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace js {

struct LentPicture {
  std::span<const std::uint8_t> from;  // the store, in the page's memory
  std::span<std::uint8_t> into;        // its place in the take's buffer, as long
  bool straight = false;               // premultiplied, made straight and opaque as it is copied
};

class LentPictures {
 public:
  LentPictures(std::vector<LentPicture> pictures, std::shared_ptr<const std::uint32_t[]> buffer);
  // Copies every picture not copied yet; safe from any thread, and once is enough.
  void fill();

 private:
  std::mutex mutex_;
  std::vector<LentPicture> pictures_;           // emptied when filled
  std::shared_ptr<const std::uint32_t[]> buffer_;  // what the places are in
};

}  // namespace js
