// Rendering the graph a block at a time: sweep, order, nodes, delays, output.
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "audio/mixer.h"
#include "audio/render_nodes.h"

namespace audio {

namespace {

// 64 blocks of 128. It must stay a multiple of the block size, or the remainder test in
// render_block() would hit less often.
constexpr uint64_t kSweepEvery = 8192;  // frames

float clamp_sample(float x) {
  // clamp() would let NaN through, since its comparisons with NaN are false.
  if (!(x == x)) return 0;  // NaN
  return std::clamp(x, -1.0f, 1.0f);
}

bool is_delay(const Node& node) { return node.kind == NodeKind::delay; }

const Block kSilence{};  // what a node no other writes into reads

[[gnu::target_clones("arch=x86-64-v3", "default")]]
void add_into(Block& sum, const Block& more) {
  for (size_t k = 0; k < kBlockFrames; ++k) {
    sum.left[k] += more.left[k];
    sum.right[k] += more.right[k];
  }
}

// Denormal numbers are read and made as zero while a block renders: a filter dying away would
// otherwise crawl through them. The caller's setting comes back after.
class FlushDenormals {
 public:
  // The register belongs to the thread, so the object must be destroyed on the thread that made
  // it. The two bits are added to the saved value, leaving the other modes alone.
  FlushDenormals() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | kFlushToZero | kDenormalsAreZero); }
  FlushDenormals(const FlushDenormals&) = delete;
  FlushDenormals& operator=(const FlushDenormals&) = delete;
  ~FlushDenormals() { _mm_setcsr(saved_); }

 private:
  static constexpr unsigned kFlushToZero = 0x8000;
  static constexpr unsigned kDenormalsAreZero = 0x0040;
  unsigned saved_;
};

}  // namespace

// Passes repeat until one erases nothing, because an erased node's outputs no longer count. With
// dropped gains 2 and 3, where 2 feeds 3, the first pass erases 2 and the second 3.
void Mixer::sweep() {
  for (;;) {
    std::unordered_map<uint32_t, size_t> listed;
    for (const auto& [id, node] : nodes_) {
      for (uint32_t to : node.outputs) ++listed[to];
    }
    bool removed = false;
    for (auto it = nodes_.begin(); it != nodes_.end();) {
      const auto& [id, node] = *it;
      bool gone = false;
      if (id != 0 && node.dropped) {
        if (node.kind == NodeKind::osc || node.kind == NodeKind::source) {
          // A dropped sound plays on to its end; one that was never started has no end to wait
          // for.
          gone = node.ended || !node.started;
        } else {
          gone = !listed.contains(id);
        }
      }
      if (gone) {
        it = nodes_.erase(it);
        removed = true;
      } else {
        ++it;
      }
    }
    if (!removed) return;
    changed_ = true;
  }
}

// A topological sort: a node joins the order once the nodes feeding it have. Connections into a
// delay are not counted, since its output comes from earlier blocks; this lets a loop through a
// delay be ordered. Nodes on a loop without a delay never get down to 0 and stay out of the order.
void Mixer::rebuild_order() {
  std::unordered_map<uint32_t, size_t> in_count;
  for (const auto& [id, node] : nodes_) in_count[id] = 0;
  auto counted = [this](uint32_t id) {
    auto found = nodes_.find(id);
    return found != nodes_.end() && !is_delay(found->second);
  };
  for (const auto& [id, node] : nodes_) {
    for (uint32_t to : node.outputs) {
      if (counted(to)) ++in_count[to];
    }
  }
  std::vector<uint32_t> stack;
  // Pushed from the highest id down, so the lowest is popped first and the same graph gives the
  // same order.
  for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
    if (in_count[it->first] == 0) stack.push_back(it->first);
  }
  order_.clear();
  while (!stack.empty()) {
    const uint32_t id = stack.back();
    stack.pop_back();
    order_.push_back(id);
    for (uint32_t to : nodes_.at(id).outputs) {
      if (!counted(to)) continue;
      size_t& count = in_count[to];
      if (count > 0 && --count == 0) stack.push_back(to);
    }
  }
  // Who writes into each node, in order. A node with one writer reads that writer's output as
  // it stands; one with several gets them summed into its own input.
  std::unordered_map<Node*, std::vector<Node*>> writers;
  // Following order_ leaves out writers that are not rendered, and puts the first to run at the
  // front of each list, which the `first` flag below relies on.
  for (uint32_t id : order_) {
    Node& node = nodes_.at(id);
    for (uint32_t to : node.outputs) {
      auto found = nodes_.find(to);
      if (found != nodes_.end()) writers[&found->second].push_back(&node);
    }
  }
  std::unordered_map<Node*, std::vector<Target>> sums;  // by writer
  delays_.clear();
  for (auto& [id, node] : nodes_) {
    if (is_delay(node) && !node.ring_left.empty()) delays_.push_back(&node);
    auto found = writers.find(&node);
    const size_t count = found == writers.end() ? 0 : found->second.size();
    node.has_input = count > 0;
    if (count == 0) {
      node.in = &kSilence;
    } else if (count == 1) {
      // Pointers into the map hold because its elements do not move. Adding or erasing a node sets
      // changed_, so they are renewed before the next block uses them.
      node.in = &found->second.front()->output;
    } else {
      node.in = &node.input;
      for (Node* writer : found->second) sums[writer].push_back({.input = &node.input, .first = writer == found->second.front()});
    }
  }
  steps_.clear();
  targets_.clear();
  for (uint32_t id : order_) {
    Node& node = nodes_.at(id);
    const size_t first = targets_.size();
    // Each writer's targets become one stretch of a flat array. If A and then B feed M, A's
    // stretch holds M with `first` set and B's holds M with it clear.
    if (auto found = sums.find(&node); found != sums.end()) targets_.insert(targets_.end(), found->second.begin(), found->second.end());
    steps_.push_back({.node = &node, .first_target = first, .targets = targets_.size() - first});
  }
  changed_ = false;
}

void Mixer::render_block() {
  // Sweeping comes before the rebuild, since it may erase nodes that steps_ still points to and
  // sets changed_ when it does.
  if (frames_ % kSweepEvery == 0) sweep();
  if (changed_) rebuild_order();
  const FlushDenormals flush;

  const double dt = 1 / rate_;
  // Taken from the frame count rather than added up block by block, so rounding errors do not
  // gather.
  const double t0 = static_cast<double>(frames_) / rate_;
  const BlockTimes times{
      .t0 = t0,
      .dt = dt,
      .step = static_cast<double>(kBlockFrames) * dt,
      .last = t0 + static_cast<double>(kBlockFrames - 1) * dt,
      .end = t0 + static_cast<double>(kBlockFrames) * dt,
      .top = 0.499 * rate_,
  };
  for (const Step& step : steps_) {
    Node& node = *step.node;
    switch (node.kind) {
      case NodeKind::destination:
        node.output = *node.in;
        break;
      case NodeKind::gain:
        render_gain(node, times);
        break;
      case NodeKind::osc:
        render_osc(node, times, rate_);
        break;
      case NodeKind::biquad:
        render_biquad(node, times, rate_);
        break;
      case NodeKind::delay:
        render_delay(node, times, rate_);
        break;
      case NodeKind::source:
        render_source(node, times, buffers_);
        break;
      case NodeKind::pan:
        render_pan(node, times);
        break;
    }
    // The first writer overwrites the last block's sum, so inputs need no clearing. Those that
    // read the sum run after its last writer, except delays, which read it below.
    for (const Target& target : std::span(targets_).subspan(step.first_target, step.targets)) {
      if (target.first) {
        *target.input = node.output;
        continue;
      }
      add_into(*target.input, node.output);
    }
  }

  // Delays are fed after all the steps, as their writers may run later than they do. With a ring
  // of 610 and a position of 580, the block fills 580 to 609, then 0 to 97, and the position
  // becomes 98.
  for (Node* node : delays_) {
    const uint64_t length = node->ring_left.size();
    for (uint64_t k = 0; k < kBlockFrames; ++k) {
      const uint64_t at = (node->write_position + k) % length;
      node->ring_left[at] = finite_sample(node->in->left[k]);
      node->ring_right[at] = finite_sample(node->in->right[k]);
    }
    node->write_position = (node->write_position + kBlockFrames) % length;
  }

  const Node& destination = nodes_.at(0);
  const size_t at = out_.size();
  // Appended, so blocks rendered ahead wait in line behind what is not yet taken.
  out_.resize(at + 2 * kBlockFrames);
  for (size_t k = 0; k < kBlockFrames; ++k) {
    out_[at + 2 * k] = clamp_sample(destination.output.left[k]);
    out_[at + 2 * k + 1] = clamp_sample(destination.output.right[k]);
  }
  frames_ += kBlockFrames;
}

void Mixer::take(std::span<float> stereo) {
  size_t taken = 0;
  // Asked for 200 samples with none waiting, this renders 256 and leaves 56. The next 200 are
  // those 56 and 144 from a new block.
  while (taken < stereo.size()) {
    if (out_from_ == out_.size()) {
      // Clearing keeps the vector's capacity, so rendering the next block into it need not
      // allocate again.
      out_.clear();
      out_from_ = 0;
      render_block();
    }
    const size_t count = std::min(out_.size() - out_from_, stereo.size() - taken);
    std::copy_n(out_.begin() + static_cast<std::ptrdiff_t>(out_from_), count,
                stereo.begin() + static_cast<std::ptrdiff_t>(taken));
    out_from_ += count;
    taken += count;
  }
}

}  // namespace audio
