// How each kind of node renders one block of the graph (render.cpp runs them in order). Inside
// the mixer only.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>

#include "audio/mixer.h"

namespace audio {

// The times of a block's frames, its length and its end, and the highest filter corner.
struct BlockTimes {
  double t0, dt, step, last, end, top;
  // Through an int, whose conversion vectorises.
  double at(size_t k) const { return t0 + static_cast<double>(static_cast<int>(k)) * dt; }
};

void render_gain(Node& node, const BlockTimes& times);
void render_osc(Node& node, const BlockTimes& times, double rate);
void render_biquad(Node& node, const BlockTimes& times, double rate);
void render_delay(Node& node, const BlockTimes& times, double rate);
void render_source(Node& node, const BlockTimes& times, const std::map<uint32_t, Samples>& buffers);
void render_pan(Node& node, const BlockTimes& times);

// A sample as the ring of a delay keeps it: anything not finite becomes silence.
inline float finite_sample(double x) { return std::isfinite(x) ? static_cast<float>(x) : 0.0f; }

}  // namespace audio
