// The mixer against a real Web Audio renderer. The reference samples in
// tests/fixtures/audio/web_audio_reference.txt were rendered by headless Chromium's
// OfflineAudioContext at 48000 samples a second from tests/fixtures/audio/reference.html
// (regenerate with tools/in-root tests/fixtures/audio/make_reference.sh). Each graph here sends
// the commands the page's Web Audio calls become, renders 4800 frames and compares.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>

#include "audio/graph.h"

namespace {

using namespace graph;
constexpr size_t kFrames = 4800;

const std::map<std::string, std::vector<float>>& reference() {
  static const auto kTable = [] {
    std::map<std::string, std::vector<float>> graphs;
    std::ifstream in(std::string(KESTRUNE_FIXTURES) + "/audio/web_audio_reference.txt");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string name;
      size_t count = 0;
      words >> name >> count;
      std::vector<float> samples(count);
      for (float& s : samples) words >> s;
      graphs[name] = std::move(samples);
    }
    return graphs;
  }();
  return kTable;
}

const std::vector<float>& ref(const std::string& name) {
  const auto& table = reference();
  auto found = table.find(name);
  EXPECT_NE(found, table.end()) << name;
  static const std::vector<float> kNone(kFrames);
  return found == table.end() ? kNone : found->second;
}

std::vector<float> ours(std::vector<audio::SoundCommand> commands, std::vector<float>* right = nullptr) {
  audio::Mixer mixer(kRate);
  mixer.apply_all(commands);
  auto left = render(mixer, (kFrames + 127) / 128, right);
  left.resize(kFrames);
  if (right) right->resize(kFrames);
  return left;
}

float largest_difference(const std::vector<float>& a, const std::vector<float>& b, size_t from = 0, size_t shift = 0) {
  float most = 0;
  for (size_t n = from; n + shift < a.size() && n < b.size(); ++n) most = std::max(most, std::abs(a[n] - b[n + shift]));
  return most;
}

double harmonic(const std::vector<float>& x, double frequency) {
  std::complex<double> sum = 0;
  for (size_t n = 0; n < x.size(); ++n) {
    sum += double(x[n]) * std::polar(1.0, -2 * std::numbers::pi * frequency * double(n) / kRate);
  }
  return 2 * std::abs(sum) / double(x.size());
}

TEST(WebAudioReference, Sine) {
  // The browser reads its sine from a table; the two agree to a few parts in a million.
  const auto mine = ours({node(1, osc), connect(1, 0), start(1, 0)});
  EXPECT_LT(largest_difference(mine, ref("sine")), 2e-5);
}

TEST(WebAudioReference, ShapesBySpectrum) {
  // The browser builds its square and sawtooth from their harmonics and scales each wave so that
  // its ringing peaks at 1, which leaves square and sawtooth about 15% quieter than the plain
  // shapes (fundamentals 1.080 against 4/pi, 0.540 against 2/pi). The mixer keeps the plain shapes
  // at full scale and smooths their edges instead, and draws its triangle plainly. So the levels
  // are compared as that ratio, and the spectra relative to their fundamentals: up to the ninth
  // harmonic (3960 Hz) they agree within 1% of the fundamental.
  struct Row {
    int type;
    std::string name;
    double level;  // the browser's fundamental over the mixer's
  };
  const Row rows[] = {{1, "square", 0.848}, {2, "sawtooth", 0.848}, {3, "triangle", 1.0}};
  for (const auto& row : rows) {
    const auto mine = ours({node(1, osc), set(1, 0, row.type), connect(1, 0), start(1, 0)});
    const std::vector<float> theirs = ref(row.name);
    const double their_fundamental = harmonic(theirs, 440);
    const double my_fundamental = harmonic(mine, 440);
    EXPECT_NEAR(their_fundamental / my_fundamental, row.level, 0.005) << row.name;
    for (int k = 2; k <= 9; ++k) {
      EXPECT_NEAR(harmonic(mine, 440.0 * k) / my_fundamental, harmonic(theirs, 440.0 * k) / their_fundamental, 0.01)
          << row.name << " " << k;
    }
  }
}

TEST(WebAudioReference, GainRamps) {
  const auto mine = ours({buffer(9, {1}), node(90, source), set(90, 1, 1), set(90, 2, 9), node(1, gain),
                          event(1, 0, 0, 0, 0), event(1, 0, 1, 0.5, 0.008), event(1, 0, 0, 0.5, 0.01),
                          event(1, 0, 2, 0.01, 0.03), event(1, 0, 0, 0.8, 0.035), connect(90, 1), connect(1, 0),
                          start(90, 0)});
  EXPECT_LT(largest_difference(mine, ref("gain_ramps")), 1e-6);
}

TEST(WebAudioReference, GainTarget) {
  // The mixer steps the approach once a frame from the first frame at or after its start, where
  // the browser computes the closed form from the start time. Where the start falls on a frame the
  // mixer runs one frame ahead; here frame 240's time, 240/48000 in floating point, falls a hair
  // before 0.005, so both begin on frame 241 and agree to 5e-5 (the browser's curve is computed
  // in f32 and drifts by about that much over the 4560 frames of the approach). Either way they
  // never differ by more than one frame's fall, 0.8 / 0.004 s / 48000.
  const auto mine = ours({buffer(9, {1}), node(90, source), set(90, 1, 1), set(90, 2, 9), node(1, gain),
                          event(1, 0, 0, 1, 0), event(1, 0, 3, 0.2, 0.005, 0.004), connect(90, 1), connect(1, 0),
                          start(90, 0)});
  const std::vector<float> theirs = ref("gain_target");
  EXPECT_LT(largest_difference(mine, theirs), 5e-5);
  const auto early = ours({buffer(9, {1}), node(90, source), set(90, 1, 1), set(90, 2, 9), node(1, gain),
                           event(1, 0, 0, 1, 0), event(1, 0, 3, 0.2, 0.0049999, 0.004), connect(90, 1),
                           connect(1, 0), start(90, 0)});
  EXPECT_LT(largest_difference(early, theirs), 0.8 / 0.004 / kRate + 1e-6);
  EXPECT_LT(largest_difference(early, theirs, 0, 1), 5e-5);
}

std::vector<audio::SoundCommand> three_sines_into(double filter, std::initializer_list<double> hz, double level) {
  std::vector<audio::SoundCommand> commands;
  double id = 10;
  for (double f : hz) {
    commands.insert(commands.end(), {node(id, osc), value(id, 0, f), node(id + 1, gain), value(id + 1, 0, level),
                                     connect(id, id + 1), connect(id + 1, filter), start(id, 0)});
    id += 2;
  }
  return commands;
}

TEST(WebAudioReference, Lowpass) {
  auto commands = three_sines_into(1, {300, 1200, 5000}, 0.25);
  commands.insert(commands.begin(), {node(1, biquad), value(1, 0, 1200), value(1, 1, 6), connect(1, 0)});
  EXPECT_LT(largest_difference(ours(commands), ref("lowpass")), 2e-5);
}

TEST(WebAudioReference, Bandpass) {
  auto commands = three_sines_into(1, {500, 990, 3000}, 0.3);
  commands.insert(commands.begin(), {node(1, biquad), set(1, 0, 1), value(1, 0, 990), value(1, 1, 5), connect(1, 0)});
  EXPECT_LT(largest_difference(ours(commands), ref("bandpass")), 2e-5);
}

TEST(WebAudioReference, StereoPannerWithMonoInput) {
  std::vector<float> right;
  const auto left = ours({node(1, osc), value(1, 0, 300), node(2, pan), value(2, 0, 0.4), connect(1, 2),
                          connect(2, 0), start(1, 0)},
                         &right);
  EXPECT_LT(largest_difference(left, ref("pan.left")), 2e-5);
  EXPECT_LT(largest_difference(right, ref("pan.right")), 2e-5);
}

TEST(WebAudioReference, DelayLongerThanABlock) {
  // The direct and the delayed tone overlap past full scale: the browser's offline buffer keeps
  // the peaks, the mixer limits its output to -1..1, so the reference is limited the same way.
  std::vector<float> theirs = ref("delay");
  for (float& s : theirs) s = std::clamp(s, -1.0f, 1.0f);
  const auto mine = ours({node(1, osc), value(1, 0, 500), node(2, gain), value(2, 0, 0.5), node(3, delay, 1),
                          value(3, 0, 0.01), connect(1, 2), connect(2, 0), connect(1, 3), connect(3, 0), start(1, 0),
                          stop(1, 0.02)});
  EXPECT_LT(largest_difference(mine, theirs), 2e-5);
}

TEST(WebAudioReference, BufferSourceWithStartAndOffset) {
  std::vector<float> samples(3000);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = float(std::sin(double(i) * 0.05) * (1 - double(i) / 3000));
  }
  const auto mine = ours({buffer(5, samples), node(1, source), set(1, 2, 5), connect(1, 0), start(1, 0.001, 0.01)});
  EXPECT_LT(largest_difference(mine, ref("source")), 1e-6);
}

}  // namespace
