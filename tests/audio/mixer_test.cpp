// The mixer against signals whose samples are known in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "audio/biquad.h"
#include "audio/mixer.h"
#include "audio/graph.h"

namespace {

using namespace graph;
using audio::Mixer;
constexpr double kPi = std::numbers::pi;

void apply(Mixer& m, std::vector<audio::SoundCommand> commands) { m.apply_all(commands); }

// A constant 1 from a looping one-sample buffer, fed into `to`.
void dc_into(Mixer& m, double to, double level = 1) {
  apply(m, {buffer(9, {static_cast<float>(level)}), node(90, source), set(90, 1, 1), set(90, 2, 9), start(90),
            connect(90, to)});
}

// The amplitude of the tone at `frequency` in `x` (a single-bin Fourier sum).
double amplitude_at(const std::vector<float>& x, double frequency, size_t from = 0) {
  std::complex<double> sum = 0;
  for (size_t n = from; n < x.size(); ++n) sum += double(x[n]) * std::polar(1.0, -2 * kPi * frequency * double(n) / kRate);
  return 2 * std::abs(sum) / double(x.size() - from);
}

TEST(Mixer, OnlyTheDestinationRendersSilence) {
  Mixer m(kRate);
  m.render_block();
  ASSERT_EQ(m.rendered().size(), 256u);
  for (float s : m.rendered()) EXPECT_EQ(s, 0);
  EXPECT_EQ(m.frames(), 128u);
  EXPECT_EQ(m.nodes().size(), 1u);
}

TEST(Mixer, SineHasItsFrequencyAndLevel) {
  Mixer m(kRate);
  apply(m, {node(1, osc), connect(1, 0), start(1)});
  std::vector<float> right;
  const auto left = render(m, 375, &right);  // one second
  ASSERT_EQ(left.size(), 48000u);
  EXPECT_EQ(left[0], 0.0f);  // sin(0)
  for (size_t n = 0; n < left.size(); n += 97) {
    EXPECT_NEAR(left[n], std::sin(2 * kPi * 440 * double(n) / kRate), 1e-6) << n;
    EXPECT_EQ(left[n], right[n]);
  }
  EXPECT_NEAR(amplitude_at(left, 440), 1, 1e-3);
  EXPECT_NEAR(amplitude_at(left, 880), 0, 1e-3);
  double energy = 0;
  for (float s : left) energy += double(s) * s;
  EXPECT_NEAR(std::sqrt(energy / double(left.size())), std::sqrt(0.5), 1e-4);
}

TEST(Mixer, OscillatorStartsAndStopsOnTheFrameAtOrAfterItsTimes) {
  Mixer m(kRate);
  apply(m, {node(1, osc), set(1, 0, 1), value(1, 0, 1000), connect(1, 0), start(1, 10.5 / kRate), stop(1, 100.2 / kRate)});
  const auto left = render(m, 1);
  for (size_t k = 0; k < 11; ++k) EXPECT_EQ(left[k], 0) << k;
  EXPECT_EQ(left[11], 0);  // the smoothed edge at phase 0
  EXPECT_EQ(left[12], 1);  // one step in: it began on frame 11
  EXPECT_NE(left[100], 0);
  for (size_t k = 101; k < 128; ++k) EXPECT_EQ(left[k], 0) << k;
  EXPECT_TRUE(m.nodes().at(1).ended);
}

TEST(Mixer, ZeroHertzHoldsThePhaseZeroValue) {
  const std::pair<int, float> shapes[] = {{0, 0.0f}, {1, 1.0f}, {2, 0.0f}, {3, 0.0f}, {7, 0.0f}};
  for (auto [type, expected] : shapes) {
    Mixer m(kRate);
    apply(m, {node(1, osc), set(1, 0, type), value(1, 0, 0), connect(1, 0), start(1)});
    for (float s : render(m, 2)) ASSERT_EQ(s, expected) << type;
  }
}

TEST(Mixer, BandLimitedShapesKeepTheirFundamental) {
  // A square's fundamental is 4/π and a sawtooth's 2/π; the smoothed edges change little of it
  // at 440 Hz, while the triangle (8/π²) is not smoothed at all.
  const std::pair<int, double> shapes[] = {{1, 4 / kPi}, {2, 2 / kPi}, {3, 8 / (kPi * kPi)}};
  for (auto [type, fundamental] : shapes) {
    Mixer m(kRate);
    apply(m, {node(1, osc), set(1, 0, type), connect(1, 0), start(1)});
    const auto left = render(m, 375);
    EXPECT_NEAR(amplitude_at(left, 440), fundamental, 0.01) << type;
    EXPECT_NEAR(amplitude_at(left, 1320), fundamental / (type == 3 ? 9 : 3), 0.01) << type;
  }
}

TEST(Mixer, GainRampValuesAtTheirTimes) {
  Mixer m(kRate);
  apply(m, {node(1, gain), connect(1, 0), event(1, 0, 0, 0, 0), event(1, 0, 1, 0.5, 0.008)});
  dc_into(m, 1);
  const auto left = render(m, 4);
  EXPECT_EQ(left[0], 0);
  EXPECT_FLOAT_EQ(left[192], 0.25f);  // 0.004 s
  EXPECT_FLOAT_EQ(left[96], 0.125f);
  EXPECT_FLOAT_EQ(left[384], 0.5f);  // 0.008 s
  EXPECT_FLOAT_EQ(left[500], 0.5f);
}

TEST(Mixer, EveryEventKindThroughAGain) {
  // Each row: the events on gain (kind, value, time, constant) and the expected value at a frame.
  struct Row {
    std::vector<audio::SoundCommand> events;
    size_t frame;
    double expected;
  };
  const double t = 1.0 / kRate;
  const Row rows[] = {
      {{event(1, 0, 0, 0.3, 100 * t)}, 99, 1},
      {{event(1, 0, 0, 0.3, 100 * t)}, 100, 0.3},
      {{event(1, 0, 0, 0.5, 0), event(1, 0, 2, 0.0008, 0.22)}, 5280, 0.02},  // 0.11 s
      {{event(1, 0, 3, 0, 0, 0.05)}, 240, std::exp(-241.0 / 2400)},
      {{event(1, 0, 7, 0, 0, 0.05)}, 240, std::exp(-241.0 / 2400)},  // kinds past 3 are TARGET
      {{event(1, 0, 1, 0, -5)}, 0, 0},                                  // a past time is 0
  };
  for (const auto& row : rows) {
    Mixer m(kRate);
    apply(m, {node(1, gain), connect(1, 0)});
    apply(m, row.events);
    dc_into(m, 1);
    const auto left = render(m, 42);
    EXPECT_NEAR(left[row.frame], row.expected, 2e-6) << row.frame;
  }
}

TEST(Mixer, UnfedGainStillMovesItsSchedule) {
  Mixer m(kRate);
  apply(m, {node(1, gain), connect(1, 0), event(1, 0, 0, 0.25, 0.001)});
  render(m, 1);
  EXPECT_DOUBLE_EQ(m.nodes().at(1).params[0].value, 0.25);
  dc_into(m, 1);
  EXPECT_FLOAT_EQ(render(m, 1)[0], 0.25f);
}

// |H| of normalised coefficients at a frequency.
double response(const audio::BiquadCoefficients& k, double frequency) {
  const auto z = std::polar(1.0, -2 * kPi * frequency / kRate);
  return std::abs((k.b0 + k.b1 * z + k.b2 * z * z) / (1.0 + k.a1 * z + k.a2 * z * z));
}

TEST(Mixer, BiquadCoefficientsMatchTheStandardForms) {
  // The cookbook forms in closed form: a lowpass peaks at Q (linear) at its corner and passes
  // DC whole; a bandpass of constant peak gain passes its centre whole and stops DC and Nyquist.
  const auto low = audio::biquad_coefficients(0, 1000, 6, kRate);
  EXPECT_NEAR(response(low, 1000), std::pow(10.0, 6.0 / 20), 1e-9);
  EXPECT_NEAR(response(low, 0), 1, 1e-12);
  EXPECT_NEAR(response(low, 24000), 0, 1e-9);
  const auto band = audio::biquad_coefficients(1, 2000, 4, kRate);
  EXPECT_NEAR(response(band, 2000), 1, 1e-9);
  EXPECT_NEAR(response(band, 0), 0, 1e-12);
  // Q 0 on a lowpass is 0 dB, on a bandpass the floor 0.0001.
  EXPECT_NEAR(response(audio::biquad_coefficients(0, 3000, 0, kRate), 3000), 1, 1e-9);
  const auto floor_band = audio::biquad_coefficients(1, 3000, 0, kRate);
  EXPECT_NEAR(floor_band.b0, audio::biquad_coefficients(1, 3000, 0.0001, kRate).b0, 0);
}

TEST(Mixer, BiquadFiltersATone) {
  struct Row {
    int type;
    double corner, q, tone;
  };
  const Row rows[] = {{0, 1000, 0, 250}, {0, 1000, 6, 1000}, {0, 1000, 0, 4000}, {1, 2000, 4, 2000}, {1, 2000, 4, 500}};
  for (const auto& row : rows) {
    Mixer m(kRate);
    // A quarter of the level, so that a resonance stays within the output's range.
    apply(m, {node(1, osc), value(1, 0, row.tone), node(2, biquad), set(2, 0, row.type), value(2, 0, row.corner),
              value(2, 1, row.q), node(3, gain), value(3, 0, 0.25), connect(1, 2), connect(2, 3), connect(3, 0),
              start(1)});
    const auto left = render(m, 375);
    const double expected =
        0.25 * response(audio::biquad_coefficients(uint32_t(row.type), row.corner, row.q, kRate), row.tone);
    EXPECT_NEAR(amplitude_at(left, row.tone, 4800), expected, 0.001) << row.type << " " << row.tone;
  }
}

TEST(Mixer, BiquadCornerIsLimited) {
  for (auto [asked, used] : {std::pair{0.0, 1.0}, std::pair{30000.0, 23952.0}}) {
    Mixer m(kRate);
    apply(m, {node(1, osc), value(1, 0, 5000), node(2, biquad), value(2, 0, asked), connect(1, 2), connect(2, 0), start(1)});
    const auto left = render(m, 100);
    EXPECT_NEAR(amplitude_at(left, 5000, 4800), response(audio::biquad_coefficients(0, used, 1, kRate), 5000), 0.005);
  }
}

TEST(Mixer, DelayTiming) {
  // delayTime 0.01 s is 480 frames; 0 is one block; past the longest delay, the ring less 2.
  struct Row {
    double delay_time, longest;
    size_t frame;
  };
  const Row rows[] = {{0.01, 1, 480}, {0, 1, 128}, {2, 0.01, 480 + 128}};
  for (const auto& row : rows) {
    Mixer m(kRate);
    apply(m, {buffer(3, {1}), node(1, source), set(1, 2, 3), node(2, delay, row.longest), value(2, 0, row.delay_time),
              connect(1, 2), connect(2, 0), start(1)});
    const auto left = render(m, 8);
    for (size_t k = 0; k < left.size(); ++k) EXPECT_EQ(left[k], k == row.frame ? 1.0f : 0.0f) << k;
  }
}

TEST(Mixer, DelayBetweenFramesInterpolates) {
  Mixer m(kRate);
  apply(m, {buffer(3, {1}), node(1, source), set(1, 2, 3), node(2, delay, 1), value(2, 0, 200.25 / kRate),
            connect(1, 2), connect(2, 0), start(1)});
  const auto left = render(m, 4);
  EXPECT_NEAR(left[200], 0.75, 1e-6);
  EXPECT_NEAR(left[201], 0.25, 1e-6);
}

TEST(Mixer, FeedbackThroughADelayRendersAndLoopsWithoutOneDoNot) {
  Mixer m(kRate);
  apply(m, {buffer(3, {1}), node(1, source), set(1, 2, 3), node(2, gain), value(2, 0, 0.5), node(3, delay, 1),
            connect(1, 2), connect(2, 3), connect(3, 2), connect(2, 0), start(1)});
  const auto left = render(m, 4);
  EXPECT_EQ(left[0], 0.5f);
  EXPECT_EQ(left[1], 0);
  EXPECT_EQ(left[128], 0.25f);
  EXPECT_EQ(left[256], 0.125f);

  Mixer loop(kRate);
  apply(loop, {node(1, osc), node(2, gain), node(3, gain), node(4, gain), connect(1, 2), connect(2, 3), connect(3, 2),
               connect(3, 4), connect(4, 0), start(1)});
  for (float s : render(loop, 2)) ASSERT_EQ(s, 0);
  EXPECT_EQ(loop.order(), std::vector<uint32_t>{1});  // not even the destination
}

TEST(Mixer, OrderPutsTheSmallestReadyIdFirst) {
  Mixer m(kRate);
  apply(m, {node(5, gain), node(2, osc), node(3, gain), node(4, gain), connect(2, 4), connect(2, 3), connect(3, 5),
            connect(4, 5), connect(5, 0)});
  m.render_block();
  // 2 makes 4 and 3 ready, the one listed last (3) goes first; 5 waits for both.
  EXPECT_EQ(m.order(), (std::vector<uint32_t>{2, 3, 4, 5, 0}));
}

TEST(Mixer, PanLaw) {
  struct Row {
    double pan;
    double left, right;
  };
  const Row rows[] = {{0, std::cos(kPi / 4), std::sin(kPi / 4)},
                      {1, std::cos(kPi / 2), 1},
                      {-1, 1, 0},
                      {-0.5, std::cos(kPi / 8), std::sin(kPi / 8)},
                      {3, std::cos(kPi / 2), 1}};
  for (const auto& row : rows) {
    Mixer m(kRate);
    apply(m, {node(1, pan), value(1, 0, row.pan), connect(1, 0)});
    dc_into(m, 1, 0.8);
    std::vector<float> right;
    const auto left = render(m, 1, &right);
    EXPECT_NEAR(left[5], 0.8 * row.left, 2e-7) << row.pan;
    EXPECT_NEAR(right[5], 0.8 * row.right, 2e-7) << row.pan;
  }
}

TEST(Mixer, OutputIsLimitedAndNeverNaN) {
  Mixer m(kRate);
  apply(m, {node(1, osc), node(2, gain), value(2, 0, 4), connect(1, 2), connect(2, 0), start(1)});
  for (float s : render(m, 10)) ASSERT_TRUE(s >= -1 && s <= 1);

  // Values that are not finite enter as 0.
  Mixer bad(kRate);
  apply(bad, {node(1, osc), node(2, gain), value(2, 0, std::nan("")), connect(1, 2), connect(2, 0), start(1)});
  for (float s : render(bad, 2)) ASSERT_EQ(s, 0);
  apply(bad, {value(2, 0, 1), value(1, 0, INFINITY)});
  const auto held = render(bad, 2);  // 0 Hz: the phase holds where it was
  for (float s : held) ASSERT_EQ(s, held[0]);
  apply(bad, {value(1, 1, 1e300)});  // detune past any range: the phase gives up, not the mixer
  for (float s : render(bad, 2)) ASSERT_FALSE(std::isnan(s));
  apply(bad, {value(1, 1, 0), value(1, 0, 440)});
  double energy = 0;
  for (float s : render(bad, 10)) energy += double(s) * s;
  EXPECT_GT(energy, 100);

  // A filter driven past float range recovers instead of holding NaN for ever.
  Mixer filter(kRate);
  apply(filter, {node(1, osc), node(2, gain), value(2, 0, 1e300), node(3, biquad), node(4, gain), value(4, 0, 1e-300),
                 connect(1, 2), connect(2, 3), connect(3, 4), connect(4, 0), start(1)});
  for (float s : render(filter, 4)) ASSERT_FALSE(std::isnan(s));
  apply(filter, {value(2, 0, 1), value(4, 0, 1)});
  render(filter, 2);
  const auto after = render(filter, 375);
  EXPECT_NEAR(amplitude_at(after, 440), response(audio::biquad_coefficients(0, 350, 1, kRate), 440), 0.01);

  Mixer samples(kRate);
  apply(samples, {buffer(3, {NAN, INFINITY, 0.5f}), node(1, source), set(1, 2, 3), connect(1, 0), start(1)});
  const auto left = render(samples, 1);
  EXPECT_EQ(left[0], 0);
  EXPECT_EQ(left[1], 0);
  EXPECT_EQ(left[2], 0.5f);
}

TEST(Mixer, SourcePlaysEndsLoopsAndStartsAtItsOffset) {
  std::vector<float> ramp(48000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i) / 48000;
  Mixer m(kRate);
  apply(m, {buffer(4, ramp), node(1, source), set(1, 2, 4), connect(1, 0), start(1, -1, 0.5)});
  auto left = render(m, 1);
  EXPECT_EQ(left[0], ramp[24000]);
  EXPECT_EQ(left[127], ramp[24127]);

  Mixer once(kRate);
  apply(once, {buffer(4, {0.1f, 0.2f, 0.3f}), node(1, source), set(1, 2, 4), connect(1, 0), start(1)});
  left = render(once, 1);
  EXPECT_EQ(left[2], 0.3f);
  EXPECT_EQ(left[3], 0);
  EXPECT_TRUE(once.nodes().at(1).ended);

  Mixer looped(kRate);
  apply(looped, {buffer(4, {0.1f, 0.2f, 0.3f}), node(1, source), set(1, 1, 1), set(1, 2, 4), value(1, 0, 1.5),
                 connect(1, 0), start(1)});
  left = render(looped, 1);
  // Positions 0, 1.5, 3 -> 0, 4.5 -> 1 (3 wrapped to 0, its fraction dropped), 1.5 ...
  EXPECT_EQ(left[0], 0.1f);
  EXPECT_EQ(left[1], 0.2f);
  EXPECT_EQ(left[2], 0.1f);
  EXPECT_EQ(left[3], 0.2f);

  // A buffer sent again under the same id plays from the next block.
  apply(looped, {buffer(4, {0.9f})});
  left = render(looped, 1);
  EXPECT_EQ(left[5], 0.9f);
}

TEST(Mixer, CommandsShapeTheGraph) {
  Mixer m(kRate);
  apply(m, {connect(1, 0), node(1, gain)});
  EXPECT_TRUE(m.nodes().at(1).outputs.empty());
  apply(m, {connect(1, 0)});
  m.render_block();
  EXPECT_FALSE(m.changed());
  apply(m, {connect(1, 0)});
  EXPECT_EQ(m.nodes().at(1).outputs.size(), 1u);
  EXPECT_FALSE(m.changed());

  // Replacing a node: defaults back, outputs gone, feeders still feed it.
  apply(m, {node(2, osc), connect(2, 1), value(1, 0, 0.3), node(1, gain)});
  EXPECT_DOUBLE_EQ(m.nodes().at(1).params[0].value, 1);
  EXPECT_TRUE(m.nodes().at(1).outputs.empty());
  EXPECT_EQ(m.nodes().at(2).outputs, std::vector<uint32_t>{1});

  // Malformed commands do nothing.
  apply(m, {node(7, 0), node(7, 9), op(0, 1), op(9, 1), value(1, 1, 5), event(1, 1, 0, 5, 0), value(99, 0, 1),
            set(1, 0, 2)});
  EXPECT_FALSE(m.nodes().contains(7));
  EXPECT_EQ(m.nodes().at(1).params.size(), 1u);
  EXPECT_DOUBLE_EQ(m.nodes().at(1).params[0].value, 1);
  EXPECT_TRUE(m.nodes().at(1).params[0].events.empty());

  // Kind defaults and parameter counts.
  apply(m, {node(3, biquad), node(4, source), node(5, pan), node(6, delay, 1)});
  EXPECT_EQ(m.nodes().at(2).params.size(), 2u);
  EXPECT_DOUBLE_EQ(m.nodes().at(2).params[0].value, 440);
  EXPECT_EQ(m.nodes().at(3).params.size(), 4u);
  EXPECT_DOUBLE_EQ(m.nodes().at(3).params[0].value, 350);
  EXPECT_DOUBLE_EQ(m.nodes().at(3).params[1].value, 1);
  EXPECT_DOUBLE_EQ(m.nodes().at(4).params[0].value, 1);
  EXPECT_DOUBLE_EQ(m.nodes().at(5).params[0].value, 0);
  EXPECT_EQ(m.nodes().at(6).ring_left.size(), 48130u);
}

TEST(Mixer, StartAndStopTimes) {
  Mixer m(kRate);
  for (int i = 0; i < 10; ++i) m.render_block();
  const double now = m.now();
  apply(m, {node(1, osc), node(2, osc), node(3, osc), node(4, source), start(1, -1), start(2, 0.001), start(3, 0),
            start(4, now + 1, -3), stop(1, -1), stop(2, 0.001)});
  EXPECT_DOUBLE_EQ(m.nodes().at(1).start_time, now);
  EXPECT_DOUBLE_EQ(m.nodes().at(2).start_time, now);
  EXPECT_DOUBLE_EQ(m.nodes().at(3).start_time, now);
  EXPECT_DOUBLE_EQ(m.nodes().at(4).start_time, now + 1);
  EXPECT_DOUBLE_EQ(m.nodes().at(4).position, 0);
  EXPECT_DOUBLE_EQ(m.nodes().at(1).stop_time, now);
  EXPECT_DOUBLE_EQ(m.nodes().at(2).stop_time, 0.001);
}

TEST(Mixer, DelayRingSizes) {
  for (auto [longest, ring] : {std::pair{0.0, 610u}, std::pair{-4.0, 610u}, std::pair{100.0, 1440130u},
                               std::pair{double(NAN), 610u}}) {
    Mixer m(kRate);
    apply(m, {node(1, delay, longest)});
    EXPECT_EQ(m.nodes().at(1).ring_left.size(), ring) << longest;
    EXPECT_EQ(m.nodes().at(1).ring_right.size(), ring) << longest;
  }
}

TEST(Mixer, SweepRemovesDroppedNodesOnlyWhenNothingNeedsThem) {
  Mixer m(kRate);
  apply(m, {node(1, osc), node(2, gain), node(3, osc), connect(1, 2), connect(2, 0), start(1), start(3), drop(2),
            drop(3)});
  render(m, 1);  // the first block sweeps: 2 is still listed by 1, 3 still sounds
  EXPECT_TRUE(m.nodes().contains(2));
  EXPECT_TRUE(m.nodes().contains(3));
  apply(m, {stop(1), drop(1), stop(3)});
  render(m, 63);
  EXPECT_TRUE(m.nodes().contains(1));
  render(m, 1);  // frames 8192: 1 and 3 have ended, and 2 goes in the same sweep
  EXPECT_FALSE(m.nodes().contains(1));
  EXPECT_FALSE(m.nodes().contains(2));
  EXPECT_FALSE(m.nodes().contains(3));
  EXPECT_EQ(m.order(), std::vector<uint32_t>{0});

  Mixer never(kRate);
  apply(never, {node(1, source), drop(1)});
  render(never, 1);
  EXPECT_FALSE(never.nodes().contains(1));  // never started
}

TEST(Mixer, SteadyPhaseDoesNotDriftOverAnHour) {
  // Whole numbers of turns in an hour, so the phase must come back to where it began: a phase
  // summed in a fixed-point fraction of a turn would be off by thousandths of a turn by then.
  for (double hz : {440.0, 441.3, 2999.9}) {
    Mixer m(8000);
    apply(m, {node(1, osc), value(1, 0, hz), connect(1, 0), start(1)});
    std::vector<float> block(2 * audio::kBlockFrames);
    const uint64_t frames = 8000ull * 3600;
    for (uint64_t at = 0; at < frames; at += audio::kBlockFrames) m.take(block);
    const double phase = m.nodes().at(1).phase;
    EXPECT_LT(std::min(phase, 1 - phase), 1e-6) << hz;
  }
}

TEST(Mixer, BatchMadeAheadAppliesAsTheCommandsDo) {
  // Batches in turn, with nodes and buffers replaced, kinds that make nothing, and a delay whose
  // ring depends on the rate; one mixer takes the commands as they come, the other takes
  // batches made ahead (the last made for another rate, which it must not trust).
  const std::vector<std::vector<audio::SoundCommand>> batches{
      {buffer(9, {0.5f, -0.25f, 0.75f}), node(1, source), set(1, 1, 1), set(1, 2, 9), node(2, delay, 0.02),
       value(2, 0, 0.004), node(3, gain), value(3, 0, 0.5), connect(1, 2), connect(1, 3), connect(2, 3), connect(3, 0),
       start(1), node(4, 9), node(5, osc), value(5, 0, 300), connect(5, 0), start(5)},
      {buffer(9, {1, 0, -1, std::nanf("")}), node(5, osc), set(5, 0, 1), value(5, 0, 500), connect(5, 3), start(5),
       node(2, delay, 0.5), value(2, 0, 0.003), connect(1, 2), connect(2, 0)},
      {node(6, biquad), value(6, 0, 900), connect(3, 6), connect(6, 0), node(3, gain), value(3, 0, 0.25),
       connect(1, 3), connect(3, 0)},
  };
  Mixer plain(kRate), ahead(kRate);
  for (size_t i = 0; i < batches.size(); ++i) {
    apply(plain, batches[i]);
    Mixer::Batch batch(batches[i], i + 1 == batches.size() ? kRate / 2 : kRate);
    ahead.apply_all(batch);
    std::vector<float> plain_right, ahead_right;
    const auto plain_left = render(plain, 4, &plain_right);
    ASSERT_EQ(render(ahead, 4, &ahead_right), plain_left) << i;
    ASSERT_EQ(ahead_right, plain_right) << i;
    ASSERT_EQ(ahead.order(), plain.order()) << i;
    for (const auto& [id, node] : plain.nodes()) EXPECT_EQ(ahead.nodes().at(id).ring_left.size(), node.ring_left.size());
  }
}

}  // namespace
