// A page's memory has a bound: its script values and its canvases' pixels, what the host keeps
// natively for it and what the renderer keeps for it count against it; a page that goes past it
// ends with a text saying so, however it takes the memory and whatever its script does with the
// engine's error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "js/page_host.h"
#include "js/page_memory.h"
#include "js/test_page.h"

namespace {

using test_page::on_page_thread;

constexpr std::size_t kPageBound = std::size_t{48} << 20;

// A page drawing with Mur3D's renderer (its takes are the capture's), and what its renderer pages
// begin with: `g3`, an empty list `kept`, and a mesh `m` of 1,000 boxes (720 kB of vertices) or a
// 1024 × 1024 canvas `c` (4 MiB of pixels) drawn into.
const std::string mur3d = "<script src=\"../mur3d.js\"></script>";
const std::string renderer = "<script>var g3 = new Mur3D.GL(document.createElement('canvas')), kept = [];";
const std::string boxes =
    " var m = new Mur3D.Mesh(); for (var k = 0; k < 1000; k++) m.box(k, 0, 0, 1, 1, 1, 0x808080);";
const std::string picture = " var c = document.createElement('canvas'); c.width = c.height = 1024;"
                            " c.getContext('2d').fillRect(0, 0, 9, 9);";

// The process's resident bytes now.
std::size_t resident_bytes_now() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long pages = 0, resident = 0;
  const int read = std::fscanf(statm, "%lu %lu", &pages, &resident);
  std::fclose(statm);
  return read == 2 ? resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

struct Taking {
  const char* what;
  std::string html;
  bool in_frames = false;  // it takes the memory in its frames (else as it loads)
};

TEST(PageMemory, EveryWayAPageCanTakeMemoryEndsItAtItsBound) {
  const std::string tap = test_page::kEmptyTap;
  const std::string every_frame = "requestAnimationFrame(function f() { step(); requestAnimationFrame(f); });";
  const Taking takings[] = {
      // 200 new 256 × 256 canvases a frame, each drawn into, kept.
      {"canvases kept frame by frame",
       tap + "<script>var kept = []; function step() { for (var k = 0; k < 200; k++) {"
             " var c = document.createElement('canvas'); c.width = c.height = 256;"
             " var g = c.getContext('2d'); g.fillStyle = '#f80'; g.fillRect(0, 0, 256, 256); kept.push(c); } }" +
             every_frame + "</script>",
       true},
      {"small objects, every refusal caught",
       "<script>var kept = []; for (;;) { try { kept.push({n: kept.length, s: 'k' + kept.length}); } catch (e) {} }</script>"},
      // What the host keeps natively for the page.
      // Kept values stop at their quota (QuotaExceededError) long before the bound; what they hold
      // still counts, with the strings taken after them.
      {"kept values to their quota, then strings",
       "<script>var v = 'v'.repeat(1e5); try { for (var i = 0;; i++) localStorage.setItem('k' + i, v + i); } catch (e) {}"
       " var kept = []; for (;;) kept.push(v + kept.length);</script>"},
      {"paths of many canvases",
       "<script>var kept = []; for (;;) { var g = document.createElement('canvas').getContext('2d');"
       " for (var k = 0; k < 1e5; k++) g.lineTo(k, k); kept.push(g); }</script>"},
      {"states saved without end",
       "<script>var g = document.createElement('canvas').getContext('2d'); for (;;) g.save();</script>"},
      {"lines logged in one frame",
       tap + "<script>var line = 'x'.repeat(1e6); function step() { for (;;) console.log(line); }" + every_frame +
             "</script>",
       true},
      {"sounds made and played",
       "<script>var ac = new AudioContext(); for (;;) { var s = ac.createBufferSource();"
       " s.buffer = ac.createBuffer(1, 48000, 48000); s.connect(ac.destination); s.start(); }</script>"},
      // What the renderer keeps for the page, handed over in its takes: a mesh of 1,000 boxes
      // uploaded four times a frame, and a new 1024 × 1024 picture every frame, none let go.
      {"meshes uploaded frame by frame",
       mur3d + renderer + boxes + " function step() { for (var k = 0; k < 4; k++) kept.push(g3.upload(m)); }" +
           every_frame + "</script>",
       true},
      {"pictures sent frame by frame",
       mur3d + renderer + picture + " function step() { kept.push(g3.picture(c, {rgba: true})); }" + every_frame +
           "</script>",
       true},
  };
  const std::string over = js::memory_text(kPageBound);
  EXPECT_EQ(over, "the page took more than 48 MiB of memory");
  for (const Taking& taking : takings) {
    on_page_thread([&] {
      js::HostSettings settings = test_page::html_settings(taking.html);
      settings.memory_bound = kPageBound;
      settings.audio_rate = 48000;
      // Time enough to take far more than the bound: a page past it must have been stopped by it.
      settings.script_limit = settings.opening_limit = std::chrono::seconds(20);
      const std::size_t before = resident_bytes_now();
      auto page = js::PageHost::open(settings);
      // One that takes it as it loads fails to open; one that takes it in its frames, in a tick.
      ASSERT_EQ(page.has_value(), taking.in_frames) << taking.what << ": " << page.error_or("");
      std::string failure = page ? "" : page.error();
      for (int frame = 1; page && frame < 1000 && failure.empty(); ++frame) {
        if (auto taken = page->tick(1000 + 16 * frame); !taken) failure = taken.error();
      }
      EXPECT_EQ(failure, over) << taking.what;
      // What it holds at its end is about its bound, not what it would have taken.
      EXPECT_LT(resident_bytes_now(), before + 2 * kPageBound + (std::size_t{32} << 20)) << taking.what;
      if (!page) return;
      // The page is over: later calls fail at once with the same text.
      EXPECT_EQ(page->ask("1").error_or(""), over) << taking.what;
      EXPECT_EQ(page->tick(100000).error_or(""), over) << taking.what;
    });
  }
}

// A page well within its bound, which makes and lets go of far more than it in all, plays on: what
// it lets go of is given back, whether its script, the host or the renderer kept it.
TEST(PageMemory, WhatAPageLetsGoOfIsGivenBack) {
  struct LettingGo {
    const char* what;
    std::string html;
    const char* counter;  // a global that counts what it made
    const char* made;     // its value after 40 frames
  };
  const std::vector<LettingGo> pages = {
      {"canvases, typed arrays, log lines and kept values",
       std::string(test_page::kEmptyTap) +
           "<script>var made = 0; requestAnimationFrame(function f() { for (var k = 0; k < 20; k++) {"
           " var c = document.createElement('canvas'); c.width = c.height = 256; c.getContext('2d').fillRect(0, 0, 9, 9);"
           " var a = new Float32Array(65536); console.log('made ' + made++);"
           " localStorage.setItem('last', 'x'.repeat(1e5 + made)); } requestAnimationFrame(f); });</script>",
       "made", "800"},
      // Meshes freed, a dynamic mesh sent again in its place, pictures deleted: each frame hands
      // the renderer 6.6 MB, so 40 frames are five times the bound.
      {"the renderer's meshes and pictures",
       mur3d + renderer + boxes + picture +
           " var d = g3.upload(m, true), last = null, frames = 0; requestAnimationFrame(function f() {"
           " for (var k = 0; k < 4; k++) g3.free(g3.upload(m)); g3.update(d, m);"
           " var t = g3.picture(c, {rgba: true}); if (last) g3.gl.deleteTexture(last); last = t;"
           " frames++; requestAnimationFrame(f); });</script>",
       "frames", "40"},
  };
  for (const LettingGo& letting_go : pages) {
    on_page_thread([&] {
      js::HostSettings settings = test_page::html_settings(letting_go.html);
      settings.memory_bound = kPageBound;
      auto page = js::PageHost::open(settings);
      ASSERT_TRUE(page) << letting_go.what << ": " << page.error();
      for (int frame = 1; frame <= 40; ++frame) {
        auto taken = page->tick(1000 + 16 * frame);
        ASSERT_TRUE(taken) << letting_go.what << ", frame " << frame << ": " << taken.error();
        page->state().log.clear();  // taken, as the window's loop takes it each frame
      }
      EXPECT_EQ(page->ask(letting_go.counter).value_or(""), letting_go.made) << letting_go.what;
    });
  }
}

// The bound follows the memory the program may use: half of it, within a floor and a ceiling.
TEST(PageMemory, TheBoundIsHalfTheMemoryTheProgramMayUse) {
  constexpr std::size_t kGiB = std::size_t{1} << 30;
  const struct {
    std::size_t machine, group, bound;
  } cases[] = {
      {24 * kGiB, 0, 4 * kGiB},             // a large machine: the ceiling
      {24 * kGiB, 3 * kGiB, 3 * kGiB / 2},  // its control group's limit
      {4 * kGiB, 16 * kGiB, 2 * kGiB},      // a limit above the machine's memory
      {kGiB / 4, 0, kGiB / 4},              // a small machine: the floor
      {0, 0, kGiB / 4},                     // nothing could be read
  };
  for (const auto& c : cases) EXPECT_EQ(js::page_memory_bound_of(c.machine, c.group), c.bound) << c.machine << " " << c.group;
  EXPECT_GE(js::page_memory_bound(), kGiB / 4);
  EXPECT_LE(js::page_memory_bound(), 4 * kGiB);
}

}  // namespace
