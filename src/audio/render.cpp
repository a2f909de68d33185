// Rendering the graph a block at a time: sweep, order, nodes, delays, output.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "audio/biquad.h"
#include "audio/mixer.h"
#include "audio/wave.h"

namespace audio {

namespace {

constexpr uint64_t kSweepEvery = 8192;  // frames

float clamp_sample(float x) {
  if (!(x == x)) return 0;  // NaN
  return std::clamp(x, -1.0f, 1.0f);
}

float finite_sample(double x) { return std::isfinite(x) ? static_cast<float>(x) : 0.0f; }

bool is_delay(const Node& node) { return node.kind == NodeKind::delay; }

struct BlockTimes {
  double t0, dt, step, last, end, top;
  double at(size_t k) const { return t0 + static_cast<double>(k) * dt; }
};

void render_gain(Node& node, const BlockTimes& times) {
  Param& gain = node.params[0];
  if (!node.has_input) {
    gain.value_at(times.last, times.step);
    node.output = Block{};
    return;
  }
  if (gain.moving()) {
    for (size_t k = 0; k < kBlockFrames; ++k) {
      const auto g = static_cast<float>(gain.value_at(times.at(k), times.dt));
      node.output.left[k] = node.input.left[k] * g;
      node.output.right[k] = node.input.right[k] * g;
    }
    return;
  }
  const auto g = static_cast<float>(gain.value);
  for (size_t k = 0; k < kBlockFrames; ++k) {
    node.output.left[k] = node.input.left[k] * g;
    node.output.right[k] = node.input.right[k] * g;
  }
}

void render_osc(Node& node, const BlockTimes& times, double rate) {
  Param& frequency = node.params[0];
  Param& detune = node.params[1];
  // Parameters without a schedule read the same every frame: work out the step once.
  const bool steady = !frequency.moving() && !detune.moving();
  auto increment_of = [rate](double f, double cents) { return (cents == 0 ? f : f * std::exp2(cents / 1200)) / rate; };
  double increment = steady ? increment_of(frequency.value, detune.value) : 0;
  for (size_t k = 0; k < kBlockFrames; ++k) {
    const double t = times.at(k);
    if (!steady) {
      const double f = frequency.value_at(t, times.dt);
      increment = increment_of(f, detune.value_at(t, times.dt));
    }
    const bool sounds = node.started && t >= node.start_time && !(node.stopping && t >= node.stop_time);
    if (!sounds) {
      node.output.left[k] = 0;
      node.output.right[k] = 0;
      continue;
    }
    const double d = std::min(std::abs(increment), 0.5);
    const double p = node.phase;
    const float v = finite_sample(wave_sample(node.type, p, d));
    node.output.left[k] = v;
    node.output.right[k] = v;
    // The remainder by 1 with the sign of the sum; the whole part is exact, so this is fmod's answer.
    const double sum = p + increment;
    double next = sum - std::trunc(sum);
    if (next < 0) next += 1;
    if (!(next >= 0 && next < 1)) next = 0;  // rounding up to 1, or a frequency beyond range
    node.phase = next;
  }
  if (node.stopping && times.end >= node.stop_time) node.ended = true;
}

void render_biquad(Node& node, const BlockTimes& times, double rate) {
  const double f = node.params[0].value_at(times.last, times.step);
  const double q = node.params[1].value_at(times.last, times.step);
  const double cents = node.params[2].value;
  double fc = f * std::exp2(cents / 1200);
  fc = std::isnan(fc) ? 1 : std::clamp(fc, 1.0, times.top);
  const BiquadCoefficients k = biquad_coefficients(node.type, fc, q, rate);
  // Both channels in one pass: their recursions are independent, so they overlap in the CPU.
  Node::History& hl = node.history[0];
  Node::History& hr = node.history[1];
  auto step = [&k](double x, Node::History& h) {
    const double y = k.b0 * x + k.b1 * h.x1 + k.b2 * h.x2 - k.a1 * h.y1 - k.a2 * h.y2;
    h.x2 = h.x1;
    h.x1 = x;
    h.y2 = h.y1;
    // Denormals and anything not finite leave the history as silence.
    h.y1 = (std::abs(y) < 1e-30 || !std::isfinite(y)) ? 0 : y;
    return static_cast<float>(y);
  };
  for (size_t i = 0; i < kBlockFrames; ++i) {
    node.output.left[i] = step(node.input.left[i], hl);
    node.output.right[i] = step(node.input.right[i], hr);
  }
}

void render_delay(Node& node, const BlockTimes& times, double rate) {
  const uint64_t length = node.ring_left.size();
  if (length < kBlockFrames + 2) {
    node.output = Block{};
    return;
  }
  double n = node.params[0].value_at(times.last, times.step) * rate;
  n = std::isnan(n) ? static_cast<double>(kBlockFrames)
                    : std::clamp(n, static_cast<double>(kBlockFrames), static_cast<double>(length - 2));
  const auto i = static_cast<uint64_t>(n);
  const auto r = static_cast<float>(n - static_cast<double>(i));
  for (uint64_t k = 0; k < kBlockFrames; ++k) {
    const uint64_t a = (node.write_position + length - i + k) % length;
    const uint64_t b = (a + length - 1) % length;
    node.output.left[k] = node.ring_left[a] * (1 - r) + node.ring_left[b] * r;
    node.output.right[k] = node.ring_right[a] * (1 - r) + node.ring_right[b] * r;
  }
}

void render_source(Node& node, const BlockTimes& times, const std::map<uint32_t, Samples>& buffers) {
  const std::vector<float>* samples = nullptr;
  if (node.buffer != 0) {
    auto found = buffers.find(node.buffer);
    if (found != buffers.end() && found->second) samples = found->second.get();
  }
  const double step = std::max(node.params[0].value, 0.0);
  for (size_t k = 0; k < kBlockFrames; ++k) {
    const double t = times.at(k);
    float sample = 0;
    const bool plays = node.started && t >= node.start_time && !(node.stopping && t >= node.stop_time) &&
                       samples != nullptr && !node.ended && !samples->empty();
    if (plays) {
      const auto length = static_cast<double>(samples->size());
      bool sounding = true;
      if (!(node.position < length)) {
        if (node.loop) {
          node.position = std::isfinite(node.position) ? std::fmod(std::trunc(node.position), length) : 0;
        } else {
          node.ended = true;
          sounding = false;
        }
      }
      if (sounding) {
        sample = (*samples)[static_cast<size_t>(node.position)];
        node.position += step;
      }
    }
    node.output.left[k] = sample;
    node.output.right[k] = sample;
  }
  if (node.stopping && times.end >= node.stop_time) node.ended = true;
}

void render_pan(Node& node, const BlockTimes& times) {
  Param& pan = node.params[0];
  const bool moving = pan.moving();
  double left_gain = 0, right_gain = 0;
  auto place = [&](double p) {
    p = std::isnan(p) ? 0 : std::clamp(p, -1.0, 1.0);
    const double theta = (p + 1) * std::numbers::pi / 4;
    left_gain = std::cos(theta);
    right_gain = std::sin(theta);
  };
  if (!moving) place(pan.value);
  for (size_t k = 0; k < kBlockFrames; ++k) {
    if (moving) place(pan.value_at(times.at(k), times.dt));
    const double m = (static_cast<double>(node.input.left[k]) + node.input.right[k]) * 0.5;
    node.output.left[k] = static_cast<float>(left_gain * m);
    node.output.right[k] = static_cast<float>(right_gain * m);
  }
}

}  // namespace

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
  order_nodes_.clear();
  for (uint32_t id : order_) order_nodes_.push_back(&nodes_.at(id));
  changed_ = false;
}

void Mixer::render_block() {
  if (frames_ % kSweepEvery == 0) sweep();
  if (changed_) rebuild_order();

  const double dt = 1 / rate_;
  const double t0 = static_cast<double>(frames_) / rate_;
  const BlockTimes times{
      .t0 = t0,
      .dt = dt,
      .step = static_cast<double>(kBlockFrames) * dt,
      .last = t0 + static_cast<double>(kBlockFrames - 1) * dt,
      .end = t0 + static_cast<double>(kBlockFrames) * dt,
      .top = 0.499 * rate_,
  };
  for (auto& [id, node] : nodes_) {
    if (node.has_input) {
      node.input = Block{};
      node.has_input = false;
    }
  }

  for (Node* node : order_nodes_) {
    switch (node->kind) {
      case NodeKind::destination:
        node->output = node->input;
        break;
      case NodeKind::gain:
        render_gain(*node, times);
        break;
      case NodeKind::osc:
        render_osc(*node, times, rate_);
        break;
      case NodeKind::biquad:
        render_biquad(*node, times, rate_);
        break;
      case NodeKind::delay:
        render_delay(*node, times, rate_);
        break;
      case NodeKind::source:
        render_source(*node, times, buffers_);
        break;
      case NodeKind::pan:
        render_pan(*node, times);
        break;
    }
    for (uint32_t to : node->outputs) {
      auto found = nodes_.find(to);
      if (found == nodes_.end()) continue;
      Node& target = found->second;
      target.has_input = true;
      for (size_t k = 0; k < kBlockFrames; ++k) {
        target.input.left[k] += node->output.left[k];
        target.input.right[k] += node->output.right[k];
      }
    }
  }

  for (auto& [id, node] : nodes_) {
    if (!is_delay(node)) continue;
    const uint64_t length = node.ring_left.size();
    if (length == 0) continue;
    for (uint64_t k = 0; k < kBlockFrames; ++k) {
      const uint64_t at = (node.write_position + k) % length;
      node.ring_left[at] = finite_sample(node.input.left[k]);
      node.ring_right[at] = finite_sample(node.input.right[k]);
    }
    node.write_position = (node.write_position + kBlockFrames) % length;
  }

  const Node& destination = nodes_.at(0);
  for (size_t k = 0; k < kBlockFrames; ++k) {
    out_.push_back(clamp_sample(destination.output.left[k]));
    out_.push_back(clamp_sample(destination.output.right[k]));
  }
  frames_ += kBlockFrames;
}

void Mixer::take(std::span<float> stereo) {
  size_t taken = 0;
  while (taken < stereo.size()) {
    if (out_.empty()) render_block();
    const size_t count = std::min(out_.size(), stereo.size() - taken);
    std::copy_n(out_.begin(), count, stereo.begin() + static_cast<std::ptrdiff_t>(taken));
    out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(count));
    taken += count;
  }
}

}  // namespace audio
