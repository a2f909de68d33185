#include "player/overlay_changes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>

#include "stream/draw_record.h"

namespace player {
namespace {

constexpr std::size_t kQuadBytes = 6 * stream::kVertexBytes;
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
// More places than this waiting to be drawn again (a renderer drawing frames that no window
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

// Positions of one list by hash, each hash's from the walk's place on: `first[h]` the first not
// yet passed, `next[p]` the next of the same hash after p.
struct Positions {
  std::unordered_map<std::uint64_t, std::uint32_t> first;
  std::vector<std::uint32_t> next;

  Positions(const std::vector<std::uint64_t>& hashes, std::size_t from) : next(hashes.size(), kNone) {
    first.reserve(hashes.size() - from);
    for (std::size_t p = hashes.size(); p-- > from;) {
      auto [it, made] = first.try_emplace(hashes[p], static_cast<std::uint32_t>(p));
      if (!made) {
        next[p] = it->second;
        it->second = static_cast<std::uint32_t>(p);
      }
    }
  }

  // The first position at or after `from` whose quad is the one asked for (`same`); the walk
  // only goes forward, so positions passed are dropped for good.
  template <typename Same>
  std::optional<std::uint32_t> find(std::uint64_t hash, std::size_t from, const Same& same) {
    const auto it = first.find(hash);
    if (it == first.end()) return std::nullopt;
    while (it->second != kNone && it->second < from) it->second = next[it->second];
    for (std::uint32_t p = it->second; p != kNone; p = next[p])
      if (same(p)) return p;
    return std::nullopt;
  }
};

}  // namespace

void OverlayChanges::note(std::span<const std::uint8_t> vertices, std::uint32_t under) {
  vertices = vertices.first(vertices.size() / stream::kVertexBytes * stream::kVertexBytes);
  under = static_cast<std::uint32_t>(std::min<std::size_t>(under, vertices.size() / stream::kVertexBytes));
  if (under == under_ && std::ranges::equal(vertices, vertices_)) return;

  const std::size_t quads = quad_count(vertices.size());
  std::vector<std::uint64_t> hashes(quads);
  std::vector<PageBox> boxes(quads);
  for (std::size_t q = 0; q < quads; ++q) {
    const auto quad = quad_at(vertices, q);
    hashes[q] = hash_of(quad, under_of(q, under));
    boxes[q] = box_of(quad);
  }
  if (!whole_) compare(hashes, vertices, under, boxes);
  vertices_.assign(vertices.begin(), vertices.end());
  under_ = under;
  hashes_ = std::move(hashes);
  quad_boxes_ = std::move(boxes);
}

void OverlayChanges::compare(const std::vector<std::uint64_t>& hashes, std::span<const std::uint8_t> vertices,
                             std::uint32_t under, const std::vector<PageBox>& boxes) {
  const std::size_t old_quads = hashes_.size(), new_quads = hashes.size();
  const auto same = [&](std::size_t o, std::size_t n) {
    return hashes_[o] == hashes[n] && under_of(o, under_) == under_of(n, under) &&
           std::ranges::equal(quad_at(vertices_, o), quad_at(vertices, n));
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

  std::optional<Positions> old_at, new_at;  // made at the first difference
  std::size_t o = 0, n = 0;
  while (o < old_quads && n < new_quads) {
    if (same(o, n)) {
      flush();
      ++o;
      ++n;
      continue;
    }
    if (!old_at) {
      old_at.emplace(hashes_, o);
      new_at.emplace(hashes, n);
    }
    // The nearer of: the new quad found further on among the old (those between are gone), or
    // the old quad found further on among the new (those between are new).
    const auto in_old = old_at->find(hashes[n], o, [&](std::size_t p) { return same(p, n); });
    const auto in_new = new_at->find(hashes_[o], n, [&](std::size_t p) { return same(o, p); });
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
