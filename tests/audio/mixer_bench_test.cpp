// Rendering speed, for the record rather than as a check: run with
//   build/tests/test_audio --gtest_also_run_disabled_tests --gtest_filter='*MixerBench*'
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "audio/graph.h"

namespace {

using namespace graph;
constexpr double rate = 48000;

void measure(const char* what, audio::Mixer& mixer) {
  std::vector<float> block(2 * audio::kBlockFrames);
  for (int i = 0; i < 100; ++i) mixer.take(block);  // warm up; the sweep and order settle
  const int blocks = 20000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < blocks; ++i) mixer.take(block);
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  const double per_block = spent.count() / blocks;
  std::printf("%s: %.2f us a block of 128 frames, %.0f times faster than real time at 48 kHz\n", what,
              per_block * 1e6, (128 / rate) / per_block);
}

TEST(MixerBench, DISABLED_ThirtyTwoVoices) {
  {
    // 32 voices, each oscillator -> biquad -> gain -> pan -> destination.
    audio::Mixer mixer(rate);
    std::vector<audio::SoundCommand> commands;
    for (int v = 0; v < 32; ++v) {
      const double id = 1 + 4 * v;
      commands.insert(commands.end(),
                      {node(id, osc), set(id, 0, v % 4), value(id, 0, 110 + 20 * v), node(id + 1, biquad),
                       value(id + 1, 0, 800 + 50 * v), node(id + 2, gain), value(id + 2, 0, 0.03), node(id + 3, pan),
                       value(id + 3, 0, (v % 9) / 4.0 - 1), connect(id, id + 1), connect(id + 1, id + 2),
                       connect(id + 2, id + 3), connect(id + 3, 0), start(id)});
    }
    // How long a batch holds the lock: once on a fresh process's memory, then as it usually is.
    for (const char* when : {"first", "again"}) {
      audio::Mixer fresh(rate);
      const auto start = std::chrono::steady_clock::now();
      fresh.apply_all(commands);
      const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
      std::printf("a batch of %zu commands (%s) applied in %.1f us\n", commands.size(), when, spent.count() * 1e6);
    }
    mixer.apply_all(commands);
    measure("32 voices of oscillator, biquad, gain, pan", mixer);
  }
  {
    // 32 oscillators with their gains (half of them ramping) into one biquad.
    audio::Mixer mixer(rate);
    std::vector<audio::SoundCommand> commands{node(1000, biquad), value(1000, 0, 2000), connect(1000, 0)};
    for (int v = 0; v < 32; ++v) {
      const double id = 1 + 2 * v;
      commands.insert(commands.end(), {node(id, osc), set(id, 0, v % 4), value(id, 0, 110 + 20 * v),
                                       node(id + 1, gain), value(id + 1, 0, 0.03), connect(id, id + 1),
                                       connect(id + 1, 1000), start(id)});
      if (v % 2 == 0) commands.push_back(event(id + 1, 0, 1, 0.01, 1000));
    }
    mixer.apply_all(commands);
    measure("32 oscillators with gains into one biquad", mixer);
  }
}

}  // namespace
