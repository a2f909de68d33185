#include "js/lent_pictures.h"

#include <algorithm>
#include <utility>

#include "raster/raster.h"

namespace js {

LentPictures::LentPictures(std::vector<LentPicture> pictures, std::shared_ptr<const std::uint32_t[]> buffer)
    : pictures_(std::move(pictures)), buffer_(std::move(buffer)) {}

void LentPictures::fill() {
  std::lock_guard lock(mutex_);
  for (const LentPicture& picture : pictures_) {
    if (picture.straight) {
      raster::straight_rgba(picture.from, picture.into, true);
    } else {
      std::ranges::copy(picture.from.first(std::min(picture.from.size(), picture.into.size())), picture.into.begin());
    }
  }
  pictures_.clear();
  buffer_.reset();
}

}  // namespace js
