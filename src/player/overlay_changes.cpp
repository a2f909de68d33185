#include "player/overlay_changes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "stream/draw_record.h"

namespace player {
namespace {

constexpr std::size_t kQuadBytes = 6 * stream::kVertexBytes;
// More boxes than this waiting to be drawn again (a renderer drawing frames that no window
// shows) are not worth telling apart: everything is drawn again.
constexpr std::size_t kMostBoxes = 256;

std::size_t quad_count(std::size_t bytes) { return (bytes + kQuadBytes - 1) / kQuadBytes; }

std::span<const std::uint8_t> quad_at(std::span<const std::uint8_t> vertices, std::size_t q) {
  const std::size_t at = q * kQuadBytes;
  return vertices.subspan(at, std::min(kQuadBytes, vertices.size() - at));
}

// How many of the quad's vertices lie under the canvas.
std::uint64_t under_of(std::size_t q, std::uint32_t under) {
  const std::uint64_t first = std::uint64_t{q} * 6;
  return under <= first ? 0 : std::min<std::uint64_t>(6, under - first);
}

std::uint64_t hash_of(std::span<const std::uint8_t> quad, std::uint64_t under) {
  std::uint64_t h = 0x9e3779b97f4a7c15ull ^ (under << 56) ^ quad.size();
  std::size_t at = 0;
  const auto mix = [&](std::uint64_t word) {
    h ^= word;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  };
  for (; at + 8 <= quad.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, quad.data() + at, 8);
    mix(word);
  }
  if (at < quad.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, quad.data() + at, quad.size() - at);
    mix(word);
  }
  return h;
}

// The rectangle the quad's vertices span; everything when a coordinate is not finite.
PageBox box_of(std::span<const std::uint8_t> quad) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  PageBox box{kInf, kInf, -kInf, -kInf};
  for (std::size_t at = 0; at + stream::kVertexBytes <= quad.size(); at += stream::kVertexBytes) {
    float xy[2];
    std::memcpy(xy, quad.data() + at, sizeof xy);
    if (!std::isfinite(xy[0]) || !std::isfinite(xy[1])) return {-kInf, -kInf, kInf, kInf};
    box.left = std::min(box.left, xy[0]);
    box.right = std::max(box.right, xy[0]);
    box.top = std::min(box.top, xy[1]);
    box.bottom = std::max(box.bottom, xy[1]);
  }
  return box;
}

PageBox joined(const PageBox& a, const PageBox& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// How far on the walk looks for a quad in the other list when the two differ. A change of more
// quads in a row than this (an item grown by many letters) marks a few more quads than it needs
// to; looking no further keeps the walk over a page whose every quad changed short.
constexpr std::size_t kLookAhead = 128;

bool same_bytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

}  // namespace

void OverlayChanges::note(std::span<const std::uint8_t> vertices, std::uint32_t under) {
  vertices = vertices.first(vertices.size() / stream::kVertexBytes * stream::kVertexBytes);
  under = static_cast<std::uint32_t>(std::min<std::size_t>(under, vertices.size() / stream::kVertexBytes));
  if (under == under_ && same_bytes(vertices, vertices_)) return;

  const std::size_t quads = quad_count(vertices.size());
  new_hashes_.resize(quads);
  new_boxes_.resize(quads);
  for (std::size_t q = 0; q < quads; ++q) {
    const auto quad = quad_at(vertices, q);
    new_hashes_[q] = hash_of(quad, under_of(q, under));
    new_boxes_[q] = box_of(quad);
  }
  if (!whole_) compare(vertices, under);
  vertices_.assign(vertices.begin(), vertices.end());
  under_ = under;
  std::swap(hashes_, new_hashes_);
  std::swap(quad_boxes_, new_boxes_);
}

void OverlayChanges::compare(std::span<const std::uint8_t> vertices, std::uint32_t under) {
  const std::vector<std::uint64_t>& hashes = new_hashes_;
  const std::vector<PageBox>& boxes = new_boxes_;
  const std::size_t old_quads = hashes_.size(), new_quads = hashes.size();
  const auto same = [&](std::size_t o, std::size_t n) {
    return hashes_[o] == hashes[n] && under_of(o, under_) == under_of(n, under) &&
           same_bytes(quad_at(vertices_, o), quad_at(vertices, n));
  };
  // The first place at or after `from`, within the look-ahead, where `matches` holds.
  const auto ahead = [](std::size_t from, std::size_t size, const auto& matches) -> std::optional<std::size_t> {
    for (std::size_t p = from; p < std::min(size, from + kLookAhead); ++p)
      if (matches(p)) return p;
    return std::nullopt;
  };
  // Runs of unmatched quads in a row are marked as one rectangle (an item's quads lie together).
  std::optional<PageBox> gone, come;
  std::size_t unmatched = 0;
  const auto flush = [&] {
    if (gone) mark(*gone);
    if (come) mark(*come);
    gone.reset();
    come.reset();
  };
  const auto lose = [&](std::size_t o) {
    gone = gone ? joined(*gone, quad_boxes_[o]) : quad_boxes_[o];
    ++unmatched;
  };
  const auto gain = [&](std::size_t n) {
    come = come ? joined(*come, boxes[n]) : boxes[n];
    ++unmatched;
  };

  std::size_t o = 0, n = 0;
  while (o < old_quads && n < new_quads) {
    if (same(o, n)) {
      flush();
      ++o;
      ++n;
      continue;
    }
    // The nearer of: the new quad found further on among the old (those between are gone), or
    // the old quad found further on among the new (those between are new).
    const auto in_old = ahead(o + 1, old_quads, [&](std::size_t p) { return same(p, n); });
    const auto in_new = ahead(n + 1, new_quads, [&](std::size_t p) { return same(o, p); });
    if (!in_old && !in_new) {
      lose(o++);
      gain(n++);
    } else if (in_old && (!in_new || *in_old - o <= *in_new - n)) {
      while (o < *in_old) lose(o++);
    } else {
      while (n < *in_new) gain(n++);
    }
    if (unmatched * 2 > old_quads + new_quads) {
      everything();
      return;
    }
  }
  while (o < old_quads) lose(o++);
  while (n < new_quads) gain(n++);
  flush();
  if (unmatched * 2 > old_quads + new_quads) everything();
}

void OverlayChanges::mark(const PageBox& box) {
  if (whole_) return;
  if (boxes_.size() >= kMostBoxes) {
    everything();
    return;
  }
  boxes_.push_back(box);
}

void OverlayChanges::everything() {
  whole_ = true;
  boxes_.clear();
}

void OverlayChanges::shown() {
  whole_ = false;
  boxes_.clear();
}

}  // namespace player
