// The nodes' block renderers. The common cases (a steady oscillator, a filter whose output
// stays finite, a gain or a pan) run as loops over the whole block without a branch a frame, so
// the compiler vectorises them; anything unusual takes the frame-by-frame form.
#include "audio/render_nodes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <span>

#include "audio/biquad.h"
#include "audio/wave.h"

namespace audio {

namespace {

using Frames = std::array<double, kBlockFrames>;

// The frames of a block a node sounds on, [first, end): times only grow, so they are one run.
struct Run {
  size_t first = 0, end = 0;
};

Run sounding_run(const Node& node, const BlockTimes& times) {
  auto sounds = [&](size_t k) {
    const double t = times.at(k);
    return node.started && t >= node.start_time && !(node.stopping && t >= node.stop_time);
  };
  if (sounds(0) && sounds(kBlockFrames - 1)) return {0, kBlockFrames};
  Run run;
  while (run.first < kBlockFrames && !sounds(run.first)) ++run.first;
  run.end = run.first;
  while (run.end < kBlockFrames && sounds(run.end)) ++run.end;
  return run;
}

// Where a phase lands after `sum`: the remainder by 1 with the sign of the sum (fmod's answer,
// as the whole part is exact), moved into 0 to below 1.
double wrapped_phase(double sum) {
  double next = sum - std::trunc(sum);
  if (next < 0) next += 1;
  if (!(next >= 0 && next < 1)) next = 0;  // rounding up to 1, or a frequency beyond range
  return next;
}

// A phase as a 32-bit fraction of a turn, which wraps by itself.
constexpr double kTurn = 0x1p32;

// A steady oscillator's block. Its phase runs on as a 32-bit fraction of a turn from the
// block's start, with at most 128 steps' rounding (3e-8 of a turn): each block starts again from
// the exact phase, so nothing adds up over time. The shape is worked out in float from the
// phase's top 24 bits, finer than a float sample can show.
template <WaveType shape>
[[gnu::target_clones("arch=x86-64-v3", "default")]]
void fill_shape(uint32_t phase, uint32_t step, float width, std::array<float, kBlockFrames>& out) {
  for (float& sample : out) {
    const float p = static_cast<float>(static_cast<int32_t>(phase >> 8)) * 0x1p-24f;
    sample = shape_sample<shape>(p, width);
    phase += step;
  }
}

void render_steady_osc(Node& node, const BlockTimes& times, double increment) {
  const Run run = sounding_run(node, times);
  auto& left = node.output.left;
  if (run.first == run.end) {
    left.fill(0);
  } else {
    const double step = increment - std::trunc(increment);  // whole turns change nothing
    const auto step_turns = static_cast<uint32_t>(static_cast<int64_t>(std::round(step * kTurn)));
    const uint32_t start_turns =
        static_cast<uint32_t>(static_cast<uint64_t>(node.phase * kTurn)) - static_cast<uint32_t>(run.first) * step_turns;
    // The smoothing's width on the same grid as the phases it is compared with.
    const uint32_t size_turns = step < 0 ? 0u - step_turns : step_turns;
    const float width = std::abs(increment) >= 0.5 ? 0.5f : static_cast<float>(size_turns >> 8) * 0x1p-24f;
    switch (static_cast<WaveType>(node.type)) {
      case WaveType::square:
        fill_shape<WaveType::square>(start_turns, step_turns, width, left);
        break;
      case WaveType::sawtooth:
        fill_shape<WaveType::sawtooth>(start_turns, step_turns, width, left);
        break;
      case WaveType::triangle:
        fill_shape<WaveType::triangle>(start_turns, step_turns, width, left);
        break;
      default:
        fill_shape<WaveType::sine>(start_turns, step_turns, width, left);
        break;
    }
    std::fill(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(run.first), 0.0f);
    std::fill(left.begin() + static_cast<std::ptrdiff_t>(run.end), left.end(), 0.0f);
    node.phase = wrapped_phase(node.phase + static_cast<double>(run.end - run.first) * step);
  }
  node.output.right = left;
}

// Frame by frame, for parameters with a schedule or a frequency beyond any sense.
void render_moving_osc(Node& node, const BlockTimes& times, double rate) {
  Frames frequency, detune;
  node.params[0].fill(times.t0, times.dt, frequency);
  node.params[1].fill(times.t0, times.dt, detune);
  for (size_t k = 0; k < kBlockFrames; ++k) {
    const double t = times.at(k);
    const double cents = detune[k];
    const double increment = (cents == 0 ? frequency[k] : frequency[k] * std::exp2(cents / 1200)) / rate;
    const bool sounds = node.started && t >= node.start_time && !(node.stopping && t >= node.stop_time);
    if (!sounds) {
      node.output.left[k] = 0;
      continue;
    }
    const double d = std::min(std::abs(increment), 0.5);
    node.output.left[k] = finite_sample(wave_sample(node.type, node.phase, d));
    node.phase = wrapped_phase(node.phase + increment);
  }
  node.output.right = node.output.left;
}

// Four doubles worked on at once; where the processor has no such registers the compiler
// splits them.
using Lanes = double __attribute__((vector_size(32)));

void load(Lanes& to, const double* from) { std::memcpy(&to, from, sizeof to); }

// One channel's filter over a block, without looking at what comes out: the caller checks the
// history once after. The block goes in runs of eight frames: first what each run's inputs give,
// every run apart from the others; then the two outputs each run hands to the next, in turn;
// then each run's outputs from its own part and the two handed to it.
[[gnu::target_clones("arch=x86-64-v3", "default")]]
void filter_block(const BiquadRuns& runs, Node::History& h, const std::array<float, kBlockFrames>& in,
                  std::array<float, kBlockFrames>& out) {
  constexpr size_t kRun = BiquadRuns::kFrames;
  constexpr size_t kRuns = kBlockFrames / kRun;
  static_assert(kRun == 8 && kBlockFrames % kRun == 0);
  std::array<double, kBlockFrames + 2> x;  // the two inputs before the block, then the block's
  x[0] = h.x2;
  x[1] = h.x1;
  for (size_t i = 0; i < kBlockFrames; ++i) x[i + 2] = in[i];
  std::array<Lanes, kRun + 2> weight_low, weight_high;  // the first and last four outputs of a run
  for (size_t m = 0; m < kRun + 2; ++m) {
    load(weight_low[m], runs.by_input[m].data());
    load(weight_high[m], runs.by_input[m].data() + 4);
  }
  std::array<Lanes, kRuns> own_low, own_high;
  for (size_t r = 0; r < kRuns; ++r) {
    const double* from = x.data() + r * kRun;  // from[0], from[1]: the inputs before the run
    Lanes low = weight_low[kRun + 1] * from[0] + weight_low[kRun] * from[1];
    Lanes high = weight_high[kRun + 1] * from[0] + weight_high[kRun] * from[1];
    for (size_t m = 0; m < kRun; ++m) {
      low += weight_low[m] * from[m + 2];
      high += weight_high[m] * from[m + 2];
    }
    own_low[r] = low;
    own_high[r] = high;
  }
  const BiquadRuns::Column& by_last = runs.by_last;
  const BiquadRuns::Column& by_before = runs.by_before;
  std::array<double, kRuns> last, before;  // the outputs just before each run
  double y1 = h.y1, y2 = h.y2;
  for (size_t r = 0; r < kRuns; ++r) {
    last[r] = y1;
    before[r] = y2;
    const double next_1 = own_high[r][3] + by_last[kRun - 1] * y1 + by_before[kRun - 1] * y2;
    y2 = own_high[r][2] + by_last[kRun - 2] * y1 + by_before[kRun - 2] * y2;
    y1 = next_1;
  }
  Lanes last_low, last_high, before_low, before_high;
  load(last_low, by_last.data());
  load(last_high, by_last.data() + 4);
  load(before_low, by_before.data());
  load(before_high, by_before.data() + 4);
  for (size_t r = 0; r < kRuns; ++r) {
    const Lanes low = own_low[r] + last_low * last[r] + before_low * before[r];
    const Lanes high = own_high[r] + last_high * last[r] + before_high * before[r];
    for (size_t j = 0; j < 4; ++j) {
      out[r * kRun + j] = static_cast<float>(low[j]);
      out[r * kRun + 4 + j] = static_cast<float>(high[j]);
    }
  }
  h = {.x1 = in[kBlockFrames - 1], .x2 = in[kBlockFrames - 2], .y1 = y1, .y2 = y2};
}

// The same a frame at a time, where denormals and anything not finite leave the output history
// as silence at once.
void filter_frames(const BiquadCoefficients& k, Node::History& h, const std::array<float, kBlockFrames>& in,
                   std::array<float, kBlockFrames>& out) {
  for (size_t i = 0; i < kBlockFrames; ++i) {
    const double x = in[i];
    const double y = k.b0 * x + k.b1 * h.x1 + k.b2 * h.x2 - k.a1 * h.y1 - k.a2 * h.y2;
    h.x2 = h.x1;
    h.x1 = x;
    h.y2 = h.y1;
    h.y1 = (std::abs(y) < 1e-30 || !std::isfinite(y)) ? 0 : y;
    out[i] = static_cast<float>(y);
  }
}

bool finite_history(const Node::History& h) {
  return std::isfinite(h.x1) && std::isfinite(h.x2) && std::isfinite(h.y1) && std::isfinite(h.y2);
}

// A block of one channel: in one pass when it stays finite, else again frame by frame from
// where it began. Outputs that have died away to nothing are silence from then on.
void filter_channel(const Node::Filter& filter, Node::History& h, const std::array<float, kBlockFrames>& in,
                    std::array<float, kBlockFrames>& out) {
  const Node::History before = h;
  filter_block(filter.runs, h, in, out);
  if (!finite_history(h)) {
    h = before;
    filter_frames(filter.coefficients, h, in, out);
  }
  if (std::abs(h.y1) < 1e-30) h.y1 = 0;
  if (std::abs(h.y2) < 1e-30) h.y2 = 0;
}

bool same_history(const Node::History& a, const Node::History& b) {
  return a.x1 == b.x1 && a.x2 == b.x2 && a.y1 == b.y1 && a.y2 == b.y2;
}

}  // namespace

[[gnu::target_clones("arch=x86-64-v3", "default")]]
void render_gain(Node& node, const BlockTimes& times) {
  Param& gain = node.params[0];
  if (!node.has_input) {
    gain.value_at(times.last, times.step);
    node.output = Block{};
    return;
  }
  if (gain.moving()) {
    Frames g;
    gain.fill(times.t0, times.dt, g);
    for (size_t k = 0; k < kBlockFrames; ++k) {
      const auto gk = static_cast<float>(g[k]);
      node.output.left[k] = node.in->left[k] * gk;
      node.output.right[k] = node.in->right[k] * gk;
    }
    return;
  }
  const auto g = static_cast<float>(gain.value);
  for (size_t k = 0; k < kBlockFrames; ++k) {
    node.output.left[k] = node.in->left[k] * g;
    node.output.right[k] = node.in->right[k] * g;
  }
}

void render_osc(Node& node, const BlockTimes& times, double rate) {
  const Param& frequency = node.params[0];
  const Param& detune = node.params[1];
  if (!frequency.moving() && !detune.moving()) {
    const double cents = detune.value;
    const double increment = (cents == 0 ? frequency.value : frequency.value * std::exp2(cents / 1200)) / rate;
    if (std::isfinite(increment)) {
      render_steady_osc(node, times, increment);
    } else {
      render_moving_osc(node, times, rate);
    }
  } else {
    render_moving_osc(node, times, rate);
  }
  if (node.stopping && times.end >= node.stop_time) node.ended = true;
}

void render_biquad(Node& node, const BlockTimes& times, double rate) {
  const double f = node.params[0].value_at(times.last, times.step);
  const double q = node.params[1].value_at(times.last, times.step);
  const double cents = node.params[2].value;
  double fc = f * std::exp2(cents / 1200);
  fc = std::isnan(fc) ? 1 : std::clamp(fc, 1.0, times.top);
  // The coefficients cost a sine, a cosine, a power and the runs' weights: kept while the
  // corner, Q and type hold.
  Node::Filter& filter = node.filter;
  if (!filter.known || filter.corner != fc || filter.q != q || filter.type != node.type) {
    const BiquadCoefficients k = biquad_coefficients(node.type, fc, q, rate);
    filter = {.known = true, .type = node.type, .corner = fc, .q = q, .coefficients = k, .runs = biquad_runs(k)};
  }
  Node::History& hl = node.history[0];
  Node::History& hr = node.history[1];
  // A mono input (an oscillator's, or a mix of them) with the same past on both sides gives
  // the same output on both: one channel is worked out and copied.
  const bool mono = same_history(hl, hr) &&
                    std::memcmp(node.in->left.data(), node.in->right.data(), sizeof node.in->left) == 0;
  filter_channel(filter, hl, node.in->left, node.output.left);
  if (mono) {
    node.output.right = node.output.left;
    hr = hl;
  } else {
    filter_channel(filter, hr, node.in->right, node.output.right);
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

[[gnu::target_clones("arch=x86-64-v3", "default")]]
void render_pan(Node& node, const BlockTimes& times) {
  Param& pan = node.params[0];
  double left_gain = 0, right_gain = 0;
  auto place = [&](double p) {
    p = std::isnan(p) ? 0 : std::clamp(p, -1.0, 1.0);
    const double theta = (p + 1) * std::numbers::pi / 4;
    left_gain = std::cos(theta);
    right_gain = std::sin(theta);
  };
  if (pan.moving()) {
    Frames places;
    pan.fill(times.t0, times.dt, places);
    for (size_t k = 0; k < kBlockFrames; ++k) {
      place(places[k]);
      const double m = (static_cast<double>(node.in->left[k]) + node.in->right[k]) * 0.5;
      node.output.left[k] = static_cast<float>(left_gain * m);
      node.output.right[k] = static_cast<float>(right_gain * m);
    }
    return;
  }
  place(pan.value);
  for (size_t k = 0; k < kBlockFrames; ++k) {
    const double m = (static_cast<double>(node.in->left[k]) + node.in->right[k]) * 0.5;
    node.output.left[k] = static_cast<float>(left_gain * m);
    node.output.right[k] = static_cast<float>(right_gain * m);
  }
}

}  // namespace audio
