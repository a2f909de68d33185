// The whole road a page's sound takes, against a real Web Audio renderer: the very page that made
// the reference samples (tests/fixtures/audio/reference.html, rendered by headless Chromium's
// OfflineAudioContext into tests/fixtures/audio/web_audio_reference.txt) runs in the page host
// with a sound rate. Its Web Audio calls go through host/audio.js into queued sound commands; each
// graph's commands are rendered by a fresh audio::Mixer and handed back as the page's rendered
// buffer, and the page prints its sample lines as it did in the browser. Those lines are compared
// with the browser's, at the tolerances the mixer's own reference tests state and explain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "common/format.h"
#include "js/test_page.h"
#include "support/files.h"

namespace {

constexpr double kRate = 48000;

using Lines = std::map<std::string, std::vector<float>>;

// One "name count samples..." line each; a line whose count is wrong is left out (and then missed).
Lines read_lines(std::istream&& in) {
  Lines lines;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name;
    size_t count = 0;
    words >> name >> count;
    std::vector<float> samples;
    for (float s = 0; samples.size() < count && words >> s;) samples.push_back(s);
    if (!name.empty() && samples.size() == count) lines[name] = std::move(samples);
  }
  return lines;
}

// Stands in for OfflineAudioContext on top of host/audio.js's AudioContext: the page's await of
// startRendering waits until the native side hands the rendered channels back.
constexpr const char* kOfflineContext = R"(<script>
window.offline = { frames: 0, resolve: null };
offline.waiting = function () { return offline.resolve ? offline.frames : 0; };
offline.finish = function (left, right) {
  const resolve = offline.resolve, channels = [Float32Array.from(left), Float32Array.from(right)];
  offline.resolve = null;
  resolve({ getChannelData: (c) => channels[c] });
};
window.OfflineAudioContext = function (channels, frames) {
  const ctx = new AudioContext();
  ctx.startRendering = () => new Promise((resolve) => { offline.frames = frames; offline.resolve = resolve; });
  return ctx;
};
</script>
)";

std::string numbers(const std::vector<float>& samples) {
  std::string text = "[";
  for (float s : samples) text += common::format("{},", s);
  text += "]";
  return text;
}

// Runs the reference page in the page host: the lines it printed, or the first error.
Result<Lines> run_reference_page(const std::filesystem::path& page, std::string& said) {
  Result<Lines> result = fail("not run");
  test_page::on_page_thread([&] {
    js::HostSettings settings =
        test_page::html_settings(kOfflineContext + read_file_text(page));
    settings.audio_rate = kRate;
    auto host = js::PageHost::open(std::move(settings));
    if (!host) {
      result = fail("open: {}", host.error());
      return;
    }
    for (int graphs = 0; graphs < 100; ++graphs) {
      auto frames = host->ask("offline.waiting()");
      if (!frames) {
        for (const auto& line : host->state().log) said += line.kind + ": " + line.text + "\n";
        result = fail("{}: {}", frames.error(), said);
        return;
      }
      const size_t count = std::stoul(*frames);
      if (count == 0) break;
      std::vector<audio::SoundCommand> commands = std::move(host->state().sound);
      host->state().sound.clear();
      audio::Mixer mixer(kRate);
      mixer.apply_all(commands);
      std::vector<float> stereo(2 * count), left, right;
      mixer.take(stereo);
      for (size_t i = 0; i < stereo.size(); i += 2) {
        left.push_back(stereo[i]);
        right.push_back(stereo[i + 1]);
      }
      if (auto handed = host->ask(common::format("(offline.finish({}, {}), 0)", numbers(left), numbers(right))); !handed) {
        result = fail("{}", handed.error());
        return;
      }
      host->run_jobs();
    }
    std::string printed;
    for (const auto& line : host->state().log) {
      said += line.kind + ": " + line.text.substr(0, 80) + "\n";
      if (line.kind == "log" && line.text.starts_with("REF ")) printed += line.text.substr(4) + "\n";
    }
    result = read_lines(std::istringstream(printed));
  });
  return result;
}

float largest_difference(const std::vector<float>& a, const std::vector<float>& b) {
  float most = 0;
  for (size_t n = 0; n < a.size() && n < b.size(); ++n) most = std::max(most, std::abs(a[n] - b[n]));
  return most;
}

double harmonic(const std::vector<float>& x, double frequency) {
  std::complex<double> sum = 0;
  for (size_t n = 0; n < x.size(); ++n) sum += double(x[n]) * std::polar(1.0, -2 * std::numbers::pi * frequency * double(n) / kRate);
  return 2 * std::abs(sum) / double(x.size());
}

TEST(WebAudioRoad, ThePageThatMadeTheReferenceRendersTheSameSamples) {
  const Lines theirs = read_lines(std::ifstream(std::string(KESTRUNE_FIXTURES) + "/audio/web_audio_reference.txt"));
  ASSERT_EQ(theirs.size(), 12u);  // eleven graphs, the panner with both sides
  std::string said;
  auto ours = run_reference_page(std::string(KESTRUNE_FIXTURES) + "/audio/reference.html", said);
  ASSERT_TRUE(ours) << ours.error();
  ASSERT_EQ(ours->size(), theirs.size()) << said;

  // Sample by sample, at the mixer's reference tolerances: the browser's sine table and its f32
  // filter and approach arithmetic differ from the mixer's by a few parts in 1e5.
  const std::map<std::string, float> tolerance = {
      {"sine", 2e-5f},    {"gain_ramps", 1e-6f}, {"gain_target", 5e-5f}, {"lowpass", 2e-5f},
      {"bandpass", 2e-5f}, {"pan.left", 2e-5f},  {"pan.right", 2e-5f},   {"delay", 2e-5f},
      {"source", 1e-6f}};
  for (const auto& [name, most] : tolerance) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(ours->contains(name) && theirs.contains(name));
    std::vector<float> reference = theirs.at(name);
    // The mixer limits its output to -1..1 where the browser's offline buffer keeps the peaks
    // (only the delay graph goes past full scale).
    for (float& s : reference) s = std::clamp(s, -1.0f, 1.0f);
    ASSERT_EQ(ours->at(name).size(), reference.size());
    EXPECT_LT(largest_difference(ours->at(name), reference), most);
  }

  // The browser scales its square and sawtooth so their ringing peaks at 1, about 15% under the
  // plain shapes the mixer keeps; their spectra, relative to the fundamental, agree within 1%.
  const std::map<std::string, double> level = {{"square", 0.848}, {"sawtooth", 0.848}, {"triangle", 1.0}};
  for (const auto& [name, ratio] : level) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(ours->contains(name) && theirs.contains(name));
    const auto& mine = ours->at(name);
    const auto& browser = theirs.at(name);
    const double my_fundamental = harmonic(mine, 440), their_fundamental = harmonic(browser, 440);
    EXPECT_NEAR(their_fundamental / my_fundamental, ratio, 0.005);
    for (int k = 2; k <= 9; ++k) {
      EXPECT_NEAR(harmonic(mine, 440.0 * k) / my_fundamental, harmonic(browser, 440.0 * k) / their_fundamental, 0.01)
          << k;
    }
  }
}

TEST(WebAudioRoad, AnOscillatorThroughARampAndALateStartThroughAFilter) {
  // tests/fixtures/page_audio/reference.html, rendered by headless Chromium's OfflineAudioContext
  // (tools/in-root tests/fixtures/audio/make_reference.sh tests/fixtures/page_audio).
  const std::string folder = std::string(KESTRUNE_FIXTURES) + "/page_audio";
  const Lines theirs = read_lines(std::ifstream(folder + "/web_audio_reference.txt"));
  ASSERT_EQ(theirs.size(), 2u);
  std::string said;
  auto ours = run_reference_page(folder + "/reference.html", said);
  ASSERT_TRUE(ours) << ours.error();
  ASSERT_EQ(ours->size(), theirs.size()) << said;
  for (const auto& [name, reference] : theirs) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(ours->contains(name));
    ASSERT_EQ(ours->at(name).size(), reference.size());
    // The sine table and the filter's f32 arithmetic, as above.
    EXPECT_LT(largest_difference(ours->at(name), reference), 2e-5f);
  }
}

}  // namespace
