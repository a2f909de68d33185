/*
 * The first fill copies everything while holding the mutex, so a second caller waits for whole
 * pictures, then finds none left.
 */
#include "js/lent_pictures.h"

#include <algorithm>
#include <utility>

#include "raster/raster.h"

namespace js {

LentPictures::LentPictures(std::vector<LentPicture> pictures, std::shared_ptr<const std::uint32_t[]> buffer)
    : pictures_(std::move(pictures)), buffer_(std::move(buffer)) {}

void LentPictures::fill(PictureOrder order) {
  std::lock_guard lock(mutex_);
  const bool blue_first = order == PictureOrder::bgra;
  for (const LentPicture& picture : pictures_) {
    if (picture.straight) {
      (blue_first ? raster::straight_bgra : raster::straight_rgba)(picture.from, picture.into, true);
    } else if (blue_first) {
      raster::trade_red_and_blue(picture.from, picture.into);
    } else {
      // The shorter length bounds the copy: 16 bytes lent to a 12-byte place give 12.
      std::ranges::copy(picture.from.first(std::min(picture.from.size(), picture.into.size())), picture.into.begin());
    }
    if (blue_first) blue_first_.push_back(picture.block);
  }
  pictures_.clear();
  // Let go only after the copying, since this may be the last reference keeping the places' memory
  // alive.
  buffer_.reset();
}

std::vector<std::size_t> LentPictures::blue_first_blocks() const {
  std::lock_guard lock(mutex_);
  return blue_first_;
}

}  // namespace js
