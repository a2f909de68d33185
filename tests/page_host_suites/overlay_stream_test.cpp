// The whole draw stream of the menu fixture (tests/fixtures/menus/menu) in each of its shapes,
// ticked through the page host with the page clock fixed, against the streams recorded from an
// earlier build: a change to the overlay's scripts that is meant to draw what they drew before
// (a move of code between them, a step written another way) must hand over the very same words
// and bytes, tick after tick. The fixture changes the page every frame (a size and a class, every
// class, every item's size), so the layout kept from frame to frame and the quads copied from the
// last paint are what is compared, not a layout from nothing alone.
//
// A change meant to draw otherwise records the streams again: KESTRUNE_RECORD_STREAMS=1 makes the
// test print the table's lines in place of comparing (look at what changed first).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "common/format.h"
#include "js/test_page.h"
#include "page_host_suites/suite_host.h"

namespace {

// FNV-1a over 64 bits, fed the ticks' words and byte blocks in order.
struct StreamHash {
  uint64_t value = 14695981039346656037ull;

  void add(std::span<const uint8_t> bytes) {
    for (uint8_t b : bytes) {
      value ^= b;
      value *= 1099511628211ull;
    }
  }
};

struct StreamCase {
  const char* hash;      // the fixture's address hash
  int ticks;             // ticks 16 ms apart
  const char* recorded;  // the hash of every tick's take, as recorded
};

// Recorded from the build before the overlay's layout and drawing scripts were split into files
// of a few hundred lines (af22aff); the pause menu's again once its bar's fill, a block a share of
// its holder's height high, was drawn as high as that.
constexpr StreamCase kStreamCases[] = {
    {"shape=menu&items=120&grow=1", 10, "e5a751180950b715"},
    {"shape=grid&items=120&grow=1", 10, "c3afb46969831d48"},
    {"shape=rows&items=120&grow=1", 10, "736768c0788ec271"},
    {"shape=wrap&items=120&grow=1", 10, "5bde1e115128d24f"},
    {"shape=line&items=120&grow=1", 10, "660f487f1ac2d833"},
    {"shape=auto&items=120&grow=1", 10, "6fc1f517224ab7d0"},
    {"shape=words&items=120&grow=1", 10, "04914bfdb3b86885"},
    {"shape=table&items=120&grow=1", 10, "1df9cb30aa8651ed"},
    {"shape=nest&items=120&grow=1", 10, "cdf919a7e042e604"},
    {"shape=menu&items=120&all=wide", 6, "1364dbe3af4bef9a"},
    {"shape=grid&items=120&all=wide", 6, "cada77647c2202b1"},
    {"shape=rows&items=120&all=wide", 6, "88a643118efe37e5"},
    {"shape=wrap&items=120&all=wide", 6, "c1978b7e2cfc9544"},
    {"shape=line&items=120&all=wide", 6, "a7fd83bb4bcfdd7f"},
    {"shape=auto&items=120&all=wide", 6, "bdd792bfb806ec72"},
    {"shape=words&items=120&all=wide", 6, "298214ff851f2fe0"},
    {"shape=table&items=120&all=wide", 6, "e8f7ce371c6a74b6"},
    {"shape=nest&items=120&all=wide", 6, "7583c4a0bef78f2e"},
    {"shape=words&items=120&all=1", 6, "0ac1d95ba14bf4f8"},
    {"shape=rows&items=120&half=1", 6, "54ce593decfde97a"},
    {"shape=table&items=120&inline=1&grow=1", 6, "3b5a2ce7a69855f1"},
    // Recorded when the fixture got a game's screens (a font size, a text and a place changed a
    // frame), from the build they were added to.
    {"shape=flex&items=120&cols=12&font=1", 10, "3aa1dc40c932f25a"},
    {"shape=pause", 10, "07c5e4f3bba85dd9"},
    {"shape=side", 10, "654d35eadf98972c"},
    {"shape=ticker", 10, "73a62c5a094370d5"},
};

// The hash of every take of `c`'s page over its ticks, or the first error.
Result<std::string> stream_hash(const StreamCase& c) {
  Result<std::string> out = fail("not run");
  test_page::on_page_thread([&] {
    js::HostSettings settings =
        js::HostSettings::make(std::filesystem::path(KESTRUNE_FIXTURES) / "menus", "menu");
    settings.hash = c.hash;
    settings.real_clock = false;
    Result<js::PageHost> host = js::PageHost::open(std::move(settings));
    if (!host) {
      out = fail("{}", host.error());
      return;
    }
    StreamHash hash;
    for (int t = 1; t <= c.ticks; ++t) {
      Result<js::PageTake> take = host->tick(1000 + 16.0 * t);
      if (!take) {
        out = fail("tick {}: {}", t, take.error());
        return;
      }
      take->fill();
      hash.add({reinterpret_cast<const uint8_t*>(take->words.data()), take->words.size_bytes()});
      for (std::span<const uint8_t> blob : take->blobs) hash.add(blob);
    }
    for (const js::ConsoleLine& line : host->state().log) {
      if (line.kind == "error") {
        out = fail("the page's error: {}", line.text);
        return;
      }
    }
    out = common::format("{:016x}", hash.value);
  });
  return out;
}

TEST(OverlayStream, EachShapeDrawsAsRecorded) {
  const bool record = std::getenv("KESTRUNE_RECORD_STREAMS") != nullptr;
  for (const StreamCase& c : kStreamCases) {
    Result<std::string> got = stream_hash(c);
    ASSERT_TRUE(got) << c.hash << ": " << got.error();
    if (record) {
      common::println("    {{\"{}\", {}, \"{}\"}},", c.hash, c.ticks, *got);
      continue;
    }
    EXPECT_EQ(*got, c.recorded) << c.hash << ": the stream differs from the one recorded";
  }
}

}  // namespace
