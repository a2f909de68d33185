// Large 2D canvas calls drawn in bands on two threads (raster/bands.h): every kind of call that
// is split gives the bytes it gives on one thread, and the worker lives exactly as long as the
// canvas contexts that keep it.
#include "raster/bands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "raster/band_settings.h"
#include "raster/gradient_table.h"
#include "raster/raster.h"

namespace px = raster;

namespace {

using band_settings::kNever;
using band_settings::Threshold;
using band_settings::workers_becoming;

// Pixels of every sort: a quarter clear, a quarter opaque, the rest see-through.
std::vector<std::uint8_t> seeded_pixels(std::size_t count, unsigned seed, bool premultiplied = true) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> bytes(count * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    const unsigned kind = rng() % 4;
    const unsigned a = kind == 0 ? 0 : kind == 1 ? 255 : rng() % 256;
    for (std::size_t c = 0; c < 3; ++c) {
      const unsigned v = rng() % 256;
      bytes[i + c] = static_cast<std::uint8_t>(premultiplied ? v * a / 255 : v);
    }
    bytes[i + 3] = static_cast<std::uint8_t>(a);
  }
  return bytes;
}

// The store drawn into: odd sizes, so no band ends where the vector code's runs would.
constexpr std::uint32_t kWidth = 131, kHeight = 97;

// A picture of the 64 × 48 source drawn at (dx, dy), dw × dh, through a transform turned by
// `angle`, scaled by `scale` and moved by (e, f).
struct Drawn {
  double angle = 0, scale = 1, e = 0, f = 0, dx = 0, dy = 0, dw = 64, dh = 48;
  bool smooth = true;
};

px::Picture picture(const Drawn& d) {
  const double a = d.scale * std::cos(d.angle), b = d.scale * std::sin(d.angle), c = -b, e = a;
  const double det = a * e - b * c;
  px::Picture pic{0, 0, 64, 48, d.dx, d.dy, d.dw, d.dh, {a, b, c, e, d.e, d.f}, {}, d.smooth};
  pic.inv = {e / det, -b / det, -c / det, a / det, (c * d.f - e * d.e) / det, (b * d.e - a * d.f) / det};
  return pic;
}

const std::vector<std::uint8_t>& source() {
  static const std::vector<std::uint8_t> kMade = seeded_pixels(64 * 48, 7);
  return kMade;
}

// A gradient's table with floats and words, of a see-through and an opaque stop.
const std::vector<double>& gradient() {
  static const std::vector<double> kMade = [] {
    std::vector<double> t(px::kFullGradientTable);
    const std::vector<double> offsets = {0, 1}, colours = {250, 30, 60, 0.4, 20, 200, 90, 1};
    px::gradient_table(offsets, colours, t);
    return t;
  }();
  return kMade;
}

px::Paint paint(px::PaintKind kind, std::array<double, 12> num) {
  px::Paint p{kind, num, {}, {}};
  if (kind == px::PaintKind::linear || kind == px::PaintKind::radial) p.table = gradient();
  if (kind == px::PaintKind::pattern) p.source = source();
  return p;
}

// A call drawn into the store; what else it gives (getImageData's image) goes to `out`.
struct Case {
  std::string name;
  bool opaque;
  std::function<void(const px::Store&, std::vector<std::uint8_t>& out)> draw;
};

std::vector<Case> cases() {
  using K = px::PaintKind;
  const auto rect = [](px::Paint p, px::Blend blend, double x0, double x1, double y0, double y1) {
    return [=](const px::Store& s, std::vector<std::uint8_t>&) { px::rect(s, p, blend, x0, x1, y0, y1); };
  };
  const auto draw = [](Drawn d, px::Blend blend) {
    return [=](const px::Store& s, std::vector<std::uint8_t>&) { px::draw_picture(s, source(), 64, 48, picture(d), blend); };
  };
  const px::Paint red = paint(K::solid, {120, 20, 10, 160});
  const double turn = 0.61;
  return {
      {"a see-through colour, edges part covered", false, rect(red, {}, 3.25, 128.5, 0.5, 96.75)},
      {"an opaque colour over whole pixels", true, rect(paint(K::solid, {9, 99, 199, 255}), {}, 0, 131, 1, 96)},
      {"a clear rectangle", false, rect(paint(K::solid, {0, 0, 0, 255}), {px::Op::out, 1}, 2, 120.5, 3.5, 97)},
      {"lighter at an alpha", false, rect(red, {px::Op::lighter, 0.7}, 0, 131, 0, 97)},
      {"a linear gradient", false, rect(paint(K::linear, {-0.2, 0.006, 0.004, 0}), {}, 0, 131, 0, 97)},
      {"a circle gradient", false,
       rect(paint(K::radial, {1, 0, 0, 1, 0, 0, 60, 40, 5, 60, 40, 90}), {}, 0, 131, 0.5, 97)},
      {"a two circle gradient", true,
       rect(paint(K::radial, {1, 0, 0, 1, 0, 0, 30, 20, 5, 80, 60, 120}), {px::Op::over, 0.8}, 0, 131, 0, 97)},
      {"a pattern", false,
       rect(paint(K::pattern, {0.8, 0.3, -0.3, 0.8, 5, 3, 64, 48, 1, 1, 0, 0}), {px::Op::in, 1}, 1, 130, 0, 95.5)},
      {"a picture 1:1", false, draw({.dx = 40, .dy = 30}, {})},
      {"a picture scaled up, nearest", true, draw({.dx = 0, .dy = 0, .dw = 320, .dh = 240, .smooth = false}, {})},
      {"a picture scaled, smoothed", false, draw({.dx = 0.5, .dy = 1, .dw = 131, .dh = 90}, {px::Op::over, 0.9})},
      {"a picture scaled, copied", false, draw({.dx = 3, .dy = 2, .dw = 100, .dh = 93}, {px::Op::copy, 1})},
      {"a turned picture, smoothed", false, draw({.angle = turn, .scale = 1.3, .e = 60, .f = 5}, {})},
      {"a turned picture, nearest, opaque store", true,
       draw({.angle = -turn, .scale = 1.5, .e = 30, .f = 50, .smooth = false}, {px::Op::over, 0.6})},
      {"a turned picture by lighter", false, draw({.angle = 2.5, .scale = 1.8, .e = 120, .f = 90}, {px::Op::lighter, 1})},
      {"putImageData, clipped", false,
       [](const px::Store& s, std::vector<std::uint8_t>&) {
         px::write_image(s, seeded_pixels(120 * 95, 3, false), 120, 95, -3, 5);
       }},
      {"getImageData, clipped", false,
       [](const px::Store& s, std::vector<std::uint8_t>& out) {
         out.assign(140 * 91 * 4, 0);
         px::read_image(s, out, 140, 91, 4, -2);
       }},
  };
}

// Also with no spin at all, where each thread sleeps at once on what it waits for: the worker
// between calls, the calling thread on the worker's last rows.
TEST(RasterBands, EveryCallSplitByRowsGivesTheBytesOfOneThread) {
  px::BandsHold hold;
  px::set_band_waits_for_worker(true);
  for (const std::int64_t spin : {std::int64_t{25}, std::int64_t{0}})
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name + (spin == 0 ? ", no spin" : ""));
    px::set_band_spin(spin);
    // (made once: calls back to back find the worker awake)
    std::vector<std::uint8_t> seeded = seeded_pixels(std::size_t{kWidth} * kHeight, 11);
    if (c.opaque) {
      for (std::size_t i = 3; i < seeded.size(); i += 4) seeded[i] = 255;
    }
    const auto drawn = [&](std::int64_t threshold) {
      const Threshold set(threshold);
      std::vector<std::uint8_t> bytes = seeded, out;
      c.draw({bytes, kWidth, kHeight, c.opaque}, out);
      bytes.insert(bytes.end(), out.begin(), out.end());
      return bytes;
    };
    const std::vector<std::uint8_t> alone = drawn(kNever);
    ASSERT_NE(alone, seeded) << "the call changes nothing";
    // (a worker taken from the processor may still find every row drawn: drawn until it drew some)
    bool worker_drew = false;
    for (int i = 0; i < 200 && !worker_drew; ++i) {
      const px::BandCounts before = px::band_counts();
      ASSERT_EQ(drawn(0), alone);
      const px::BandCounts after = px::band_counts();
      EXPECT_EQ(after.split_calls, before.split_calls + 1);
      worker_drew = after.worker_rows > before.worker_rows;
    }
    if (std::thread::hardware_concurrency() > 1) {
      EXPECT_TRUE(worker_drew);
    }
  }
  px::set_band_spin(25);
  px::set_band_waits_for_worker(false);
}

TEST(RasterBands, TheWorkerRunsWhileAContextLivesAndEndsWithTheLast) {
  const int one = std::thread::hardware_concurrency() > 1 ? 1 : 0;
  ASSERT_EQ(px::band_workers(), 0);
  {
    auto first = std::make_unique<px::BandsHold>();
    EXPECT_EQ(workers_becoming(one), one);
    {
      px::BandsHold second;
      EXPECT_EQ(px::band_workers(), one);
    }
    EXPECT_EQ(px::band_workers(), one) << "a hold let go while another is held";
  }
  EXPECT_EQ(px::band_workers(), 0);
}

}  // namespace

// What handing a call over costs: a two-row fill of eight pixels drawn with the worker awake
// (spinning between calls), asleep (each call after it has gone to sleep), and on one thread.
// Also the hold itself: starting and stopping the worker.
TEST(RasterBands, DISABLED_HandOverBenchmark) {
  using Clock = std::chrono::steady_clock;
  const auto us = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
  std::vector<std::uint8_t> bytes(std::size_t{kWidth} * kHeight * 4, 0);
  const px::Store store{bytes, kWidth, kHeight, false};
  const px::Paint paint{px::PaintKind::solid, {100, 50, 25, 128}, {}, {}};
  const auto start = Clock::now();
  auto hold = std::make_unique<px::BandsHold>();
  workers_becoming(1);
  const double started = us(Clock::now() - start);
  const auto median_call = [&](std::int64_t threshold, std::chrono::microseconds gap, int calls, const auto& call) {
    const Threshold set(threshold);
    std::vector<double> times;
    for (int i = 0; i < calls; ++i) {
      if (gap.count() > 0) std::this_thread::sleep_for(gap);
      const auto t0 = Clock::now();
      call();
      times.push_back(us(Clock::now() - t0));
    }
    std::ranges::sort(times);
    return times[times.size() / 2];
  };
  const auto fill = [&] { px::rect(store, paint, {}, 0, 4, 0, 2); };
  const double alone = median_call(kNever, {}, 200000, fill), awake = median_call(0, {}, 200000, fill);
  const px::BandCounts before = px::band_counts();
  const double asleep = median_call(0, std::chrono::microseconds(2000), 300, fill);
  const px::BandCounts after = px::band_counts();
  // A sprite of the turned frame: 64 × 48 turned and scaled by 1.3, smoothed, some 5,200 pixels.
  const px::Picture turned = picture({.angle = 0.61, .scale = 1.3, .e = 60, .f = 5});
  const auto sprite = [&] { px::draw_picture(store, source(), 64, 48, turned, {}); };
  for (int round = 0; round < 3; ++round) {
    const double one_thread = median_call(kNever, {}, 5000, sprite);
    const px::BandCounts from = px::band_counts();
    const double two = median_call(0, {}, 5000, sprite);
    const px::BandCounts to = px::band_counts();
    std::printf("a turned sprite: alone %.2f us, in bands %.2f us (the worker drew %lld of %lld rows)\n", one_thread, two,
                static_cast<long long>(to.worker_rows - from.worker_rows), static_cast<long long>(to.rows - from.rows));
  }
  // The worker's wait between calls: sprites in bands, each after a gap of the calling thread's
  // own work (a page's script between two drawing calls), with the worker spinning as long as
  // it does now, as long as it once did (200 us) and not at all; the process's processor time and
  // the call's own time, medians, in turns.
  const auto processor_us = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
  };
  for (const int gap_us : {5, 20, 60, 150, 400}) {
    for (int round = 0; round < 2; ++round) {
      for (const std::int64_t spin : {std::int64_t{25}, std::int64_t{200}, std::int64_t{0}}) {
        px::set_band_spin(spin);
        const Threshold set(0);
        std::vector<double> cpu, call;
        for (int i = 0; i < 400; ++i) {
          const double p0 = processor_us();
          for (const auto until = Clock::now() + std::chrono::microseconds(gap_us); Clock::now() < until;) {
          }
          const auto t0 = Clock::now();
          sprite();
          call.push_back(us(Clock::now() - t0));
          cpu.push_back(processor_us() - p0 - gap_us);
        }
        std::ranges::sort(cpu);
        std::ranges::sort(call);
        std::printf("sprites %d us apart, the worker spinning %lld us: %.1f us of processor time a call, the call %.1f us\n",
                    gap_us, static_cast<long long>(spin), cpu[cpu.size() / 2], call[call.size() / 2]);
      }
    }
  }
  px::set_band_spin(25);
  // A whole 1280 × 720 canvas filled with an opaque colour, and with a see-through one.
  std::vector<std::uint8_t> whole(std::size_t{1280} * 720 * 4, 0);
  const px::Store canvas{whole, 1280, 720, false};
  for (const double alpha : {255.0, 128.0}) {
    const px::Paint colour{px::PaintKind::solid, {alpha / 2, alpha / 4, 0, alpha}, {}, {}};
    const auto fill_all = [&] { px::rect(canvas, colour, {}, 0, 1280, 0, 720); };
    const double one_thread = median_call(kNever, {}, 300, fill_all), two = median_call(0, {}, 300, fill_all);
    std::printf("a whole canvas filled at alpha %.0f: alone %.1f us, in bands %.1f us\n", alpha, one_thread, two);
  }
  const auto stop = Clock::now();
  hold.reset();
  std::printf("a call of 8 pixels: alone %.3f us, handed over with the worker awake %.3f us, asleep %.3f us "
              "(the worker drew %lld of %lld rows); the worker started in %.0f us, stopped in %.0f us\n",
              alone, awake, asleep, static_cast<long long>(after.worker_rows - before.worker_rows),
              static_cast<long long>(after.rows - before.rows), started, us(Clock::now() - stop));
}
