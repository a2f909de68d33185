// A page's Web Audio through the page host's own KR: the sound commands and sample buffers it
// queues, the output's rate and the sound clock; a page opened without a rate sends nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "js/test_page.h"

namespace {

// Nodes are made in the order oscillator, gain, buffer source, and the test reads them back as ids
// 1, 2 and 3, so moving a create call here changes the expected numbers below.
constexpr const char* kSoundPage =
    "<script>"
    "const ctx = new AudioContext();"
    "const osc = ctx.createOscillator(), gain = ctx.createGain();"
    "osc.connect(gain).connect(ctx.destination);"
    "osc.start();"
    "const buf = ctx.createBuffer(1, 4, ctx.sampleRate);"
    "buf.getChannelData(0).set([0.5, -0.5, 0.25, 0]);"
    "const src = ctx.createBufferSource();"
    "src.buffer = buf;"
    "src.connect(ctx.destination);"
    "src.start();"
    "</script>";

// Keeps the queue's order but drops sample buffers, so an index into the result counts operations
// only.
std::vector<audio::SoundOperation> operations(const std::vector<audio::SoundCommand>& sound) {
  std::vector<audio::SoundOperation> out;
  for (const audio::SoundCommand& command : sound) {
    if (const auto* op = std::get_if<audio::SoundOperation>(&command)) out.push_back(*op);
  }
  return out;
}

TEST(AudioPage, CommandsBuffersRateAndClockGoThroughKR) {
  // Being compile-time constants, these can be used in the lambda that captures nothing and in
  // braced lists of doubles without a narrowing error.
  constexpr uint32_t kNode = 1, kConnect = 2, kStart = 5;
  constexpr uint32_t kGainNode = 1, kOscillatorNode = 2;
  test_page::on_page_thread([] {
    js::HostSettings settings = test_page::html_settings(kSoundPage);
    settings.audio_rate = 44100;
    auto host = js::PageHost::open(std::move(settings));
    ASSERT_TRUE(host) << host.error();
    EXPECT_EQ(host->ask("[ctx.sampleRate, ctx.currentTime]").value_or(""), "[44100,0]");
    // The clock is set by hand, with no tick in between: the page must read the host's value at
    // once.
    host->state().audio_time = 2.5;
    EXPECT_EQ(host->ask("ctx.currentTime").value_or(""), "2.5");

    std::vector<audio::SoundOperation> ops = operations(host->state().sound);
    // The four indexed checks below need this many; a failed assertion leaves only this lambda, so
    // the second page still runs.
    ASSERT_GE(ops.size(), 4u);
    auto same = [](const audio::SoundOperation& op, std::vector<double> want) {
      return std::vector<double>{double(op.op), op.a, op.b, op.c, op.d, op.e, op.f} == want;
    };
    // A node operation carries the id, then the kind; a connection carries from and to, where 0 is
    // the destination.
    EXPECT_TRUE(same(ops[0], {kNode, 1, kOscillatorNode, 0, 0, 0, 0}));
    EXPECT_TRUE(same(ops[1], {kNode, 2, kGainNode, 0, 0, 0, 0}));
    EXPECT_TRUE(same(ops[2], {kConnect, 1, 2, 0, 0, 0, 0}));
    EXPECT_TRUE(same(ops[3], {kConnect, 2, 0, 0, 0, 0, 0}));
    // Starts are searched for by id, wherever they stand in the queue.
    auto started = [&](double id) {
      return std::ranges::any_of(ops, [&](const audio::SoundOperation& op) { return op.op == kStart && op.a == id; });
    };
    EXPECT_TRUE(started(1)) << "the oscillator";
    EXPECT_TRUE(started(3)) << "the buffer source";
    std::vector<std::vector<float>> buffers;
    for (const audio::SoundCommand& command : host->state().sound) {
      if (const auto* buffer = std::get_if<audio::SoundBuffer>(&command)) buffers.push_back(buffer->samples);
    }
    // Exactly one buffer is expected, and its samples are exact in binary, so plain equality
    // holds.
    EXPECT_EQ(buffers, (std::vector<std::vector<float>>{{0.5f, -0.5f, 0.25f, 0.0f}}));
  });

  // With no rate set, the page still runs its script and sees 48000, but queues nothing.
  test_page::on_page_thread([] {
    auto host = js::PageHost::open(test_page::html_settings(kSoundPage));
    ASSERT_TRUE(host) << host.error();
    EXPECT_EQ(host->ask("[ctx.sampleRate, typeof KR.audio]").value_or(""), R"([48000,"undefined"])");
    EXPECT_TRUE(host->state().sound.empty());
  });
}

}  // namespace
