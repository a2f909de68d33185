// Rendering speed, for the record rather than as a check: run with
//   build/tests/test_audio --gtest_also_run_disabled_tests --gtest_filter='*MixerBench*'
#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <cstdio>

#include "audio/graph.h"

namespace {

using namespace graph;

// The thread's CPU time: on a shared machine the wall clock also counts the time other
// programs had the core.
double thread_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void measure(const char* what, audio::Mixer& mixer) {
  std::vector<float> block(2 * audio::kBlockFrames);
  for (int i = 0; i < 100; ++i) mixer.take(block);  // warm up; the sweep and order settle
  const int blocks = 20000;
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = thread_seconds();
  for (int i = 0; i < blocks; ++i) mixer.take(block);
  const double per_block = (thread_seconds() - cpu_start) / blocks;
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  std::printf("%s: %.2f us of CPU a block of 128 frames (%.2f us by the wall clock), %.0f times faster than real "
              "time at 48 kHz\n",
              what, per_block * 1e6, wall.count() / blocks * 1e6, (128 / kRate) / per_block);
}

TEST(MixerBench, DISABLED_ThirtyTwoVoices) {
  {
    // 32 voices, each oscillator -> biquad -> gain -> pan -> destination.
    audio::Mixer mixer(kRate);
    std::vector<audio::SoundCommand> commands;
    for (int v = 0; v < 32; ++v) {
      const double id = 1 + 4 * v;
      commands.insert(commands.end(),
                      {node(id, osc), set(id, 0, v % 4), value(id, 0, 110 + 20 * v), node(id + 1, biquad),
                       value(id + 1, 0, 800 + 50 * v), node(id + 2, gain), value(id + 2, 0, 0.03), node(id + 3, pan),
                       value(id + 3, 0, (v % 9) / 4.0 - 1), connect(id, id + 1), connect(id + 1, id + 2),
                       connect(id + 2, id + 3), connect(id + 3, 0), start(id)});
    }
    // How long a batch holds the lock, its nodes made ahead (as the sound output does) or not:
    // once on a fresh process's memory, then as it usually is.
    for (const char* when : {"first", "again"}) {
      audio::Mixer plain(kRate);
      auto start = std::chrono::steady_clock::now();
      plain.apply_all(commands);
      const std::chrono::duration<double> held_plain = std::chrono::steady_clock::now() - start;
      audio::Mixer ahead(kRate);
      start = std::chrono::steady_clock::now();
      audio::Mixer::Batch batch(commands, kRate);
      const std::chrono::duration<double> made = std::chrono::steady_clock::now() - start;
      start = std::chrono::steady_clock::now();
      ahead.apply_all(batch);
      const std::chrono::duration<double> held = std::chrono::steady_clock::now() - start;
      std::printf("a batch of %zu commands (%s): %.1f us under the lock made there, %.1f us made ahead (%.1f us "
                  "before the lock)\n",
                  commands.size(), when, held_plain.count() * 1e6, held.count() * 1e6, made.count() * 1e6);
    }
    mixer.apply_all(commands);
    measure("32 voices of oscillator, biquad, gain, pan", mixer);
  }
  {
    // 32 oscillators with their gains (half of them ramping) into one biquad.
    audio::Mixer mixer(kRate);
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
