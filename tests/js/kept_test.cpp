// The kept-values store: its escapes, its lines, and the file a page keeps across openings.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "common/disk_thread.h"
#include "common/format.h"
#include "js/kept.h"
#include "js/kept_saver.h"
#include "js/page_host.h"
#include "js/test_page.h"
#include "support/command_output.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace {

std::filesystem::path fresh_folder(const std::string& name) {
  auto folder = std::filesystem::path(KESTRUNE_BINARY_DIR) / "test-scratch" / "kept" / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// This program run again on one test (its output, then "exit {status}"), after `variables`.
std::string run_alone(std::string_view variables, std::string_view test) {
  return command_output(
      common::format("{} /proc/{}/exe --gtest_filter={} 2>&1; echo \"exit $?\"", variables, ::getpid(), test));
}

void write_file(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

TEST(KeptEscape, RoundTripsAndKnownForms) {
  struct Case {
    std::string text, escaped;
  };
  for (const Case& c : {Case{"plain", "plain"}, Case{"a\tb", "a\\tb"}, Case{"line\nnext", "line\\nnext"},
                        Case{"back\\n", "back\\\\n"}, Case{"cr\r", "cr\\r"}, Case{"back\\r", "back\\\\r"},
                        Case{"\\", "\\\\"}}) {
    EXPECT_EQ(js::kept_escape(c.text), c.escaped) << c.text;
    EXPECT_EQ(js::kept_unescape(c.escaped), c.text) << c.escaped;
  }
  EXPECT_EQ(js::kept_unescape("end\\"), "end\\");
  EXPECT_EQ(js::kept_unescape("\\q\\\\"), "q\\");
}

TEST(KeptText, SortedLinesAndTheirReading) {
  js::KeptValues kept{{"b", "2"}, {"a", "x\ty"}};
  EXPECT_EQ(js::kept_text(kept), "a\tx\\ty\nb\t2\n");
  EXPECT_EQ(js::kept_line(kept, "b"), "b\t2\n");
  EXPECT_EQ(js::kept_text({}), "");
  // Byte order: upper case before lower, a shorter key before a longer one it starts.
  EXPECT_EQ(js::kept_text({{"ab", "1"}, {"a", "2"}, {"B", "3"}, {"\xC3\xA9", "4"}}), "B\t3\na\t2\nab\t1\n\xC3\xA9\t4\n");

  EXPECT_EQ(js::parse_kept("k\tv\r\n"), (js::KeptValues{{"k", "v"}}));
  EXPECT_EQ(js::parse_kept("a\tb\tc"), (js::KeptValues{{"a", "b\tc"}}));
  EXPECT_EQ(js::parse_kept("no tab\n\nk\t1\nk\t2\n\tempty key"), (js::KeptValues{{"k", "2"}, {"", "empty key"}}));
  EXPECT_EQ(js::parse_kept("v\tends in cr\r"), (js::KeptValues{{"v", "ends in cr\r"}}));
}

TEST(KeptText, CarriageReturnsComeBackWhole) {
  // Values that a raw carriage return would lose at the end of their line.
  js::KeptValues tricky{{"cr", "\r"}, {"a", "a\r"}, {"crlf", "\r\n"}, {"k\r", "back\\n\r"}, {"tab\t", ""}};
  EXPECT_EQ(js::kept_text({{"a", "a\r"}}), "a\ta\\r\n");
  EXPECT_EQ(js::parse_kept(js::kept_text(tricky)), tricky);
  // A file written before carriage returns were escaped reads as it always did: its backslashes
  // were doubled, and a raw carriage return inside a line stays one.
  EXPECT_EQ(js::parse_kept("old\tback\\\\r and \\n\r\nraw\tin\rside\n"),
            (js::KeptValues{{"old", "back\\r and \n"}, {"raw", "in\rside"}}));
}

// A page that counts its openings in a kept value, then keeps whatever `keep` says at each tick.
constexpr const char* kCountingPage =
    "<script>var runs = +(localStorage.getItem('runs') || 0) + 1; localStorage.setItem('runs', String(runs));"
    " var failNext = false; KRTap = { take: function () {"
    " if (failNext) { failNext = false; throw new Error('take failed'); }"
    " return { n: 0, i: new Int32Array(0), data: [], frame: false }; } };</script>";

TEST(KeptFile, ValuesSurviveTwoOpeningsOfThePage) {
  auto store = fresh_folder("two-openings") / "made" / "on" / "demand" / "game.kept";
  test_page::on_page_thread([&] {
    for (int opening = 1; opening <= 2; ++opening) {
      js::HostSettings settings = test_page::html_settings(kCountingPage);
      settings.store = store;
      auto host = js::PageHost::open(settings);
      ASSERT_TRUE(host) << host.error();
      EXPECT_EQ(host->ask("runs"), std::to_string(opening));
      EXPECT_FALSE(std::filesystem::exists(store) && opening == 1);  // written by a tick, not at open
      ASSERT_TRUE(host->tick(1016));
      EXPECT_EQ(test_page::saved_text(store), common::format("runs\t{}\n", opening));
    }
  });
  // Nothing but the store is left in its folder (the temporary file was renamed over it).
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(store.parent_path()), {}), 1);
}

TEST(KeptFile, WrittenOnlyAfterASuccessfulTick) {
  auto store = fresh_folder("failed-tick") / "game.kept";
  test_page::on_page_thread([&] {
    js::HostSettings settings = test_page::html_settings(kCountingPage);
    settings.store = store;
    auto host = js::PageHost::open(settings);
    ASSERT_TRUE(host) << host.error();
    ASSERT_TRUE(host->ask("(failNext = true, localStorage.setItem('x', 'y\\nz'), 1)"));
    EXPECT_FALSE(host->tick(1016));
    EXPECT_FALSE(std::filesystem::exists(store));
    EXPECT_TRUE(host->state().kept_changed);
    ASSERT_TRUE(host->tick(1032));
    EXPECT_EQ(test_page::saved_text(store), "runs\t1\nx\ty\\nz\n");
    EXPECT_FALSE(host->state().kept_changed);
    // A removal of a key that was never there still writes the file, unchanged.
    std::filesystem::remove(store);
    ASSERT_TRUE(host->ask("(localStorage.removeItem('never'), 1)"));
    ASSERT_TRUE(host->tick(1048));
    EXPECT_EQ(test_page::saved_text(store), "runs\t1\nx\ty\\nz\n");
  });
}

TEST(KeptFile, AStoreThatCantBeReadIsNeverWrittenOver) {
  auto folder = fresh_folder("unreadable");
  auto store = folder / "game.kept";
  const std::string not_utf8 = "runs\t7\nname\t\xFF\xFE\n";
  write_file(store, not_utf8);
  test_page::on_page_thread([&] {
    js::HostSettings settings = test_page::html_settings(kCountingPage);
    settings.store = store;
    auto host = js::PageHost::open(settings);
    ASSERT_TRUE(host) << host.error();
    EXPECT_EQ(host->ask("runs"), "1");  // the page starts with no values
    ASSERT_TRUE(host->tick(1016));
  });
  EXPECT_EQ(read_file_text(store), not_utf8);

  // A folder where the store should be reads as no values and stays a folder.
  auto folder_store = folder / "a-folder.kept";
  std::filesystem::create_directory(folder_store);
  test_page::on_page_thread([&] {
    js::HostSettings settings = test_page::html_settings(kCountingPage);
    settings.store = folder_store;
    auto host = js::PageHost::open(settings);
    ASSERT_TRUE(host) << host.error();
    ASSERT_TRUE(host->tick(1016));
  });
  EXPECT_TRUE(std::filesystem::is_directory(folder_store));
}

TEST(KeptFile, ValuesLeaveTheEngineAsUtf8) {
  auto store = fresh_folder("utf8") / "game.kept";
  test_page::on_page_thread([&] {
    js::HostSettings settings = test_page::html_settings(
        std::string(test_page::kEmptyTap) + "<script>localStorage.setItem('k\\ud800', 'caf\\u00e9 \\udfff');</script>");
    settings.store = store;
    auto host = js::PageHost::open(settings);
    ASSERT_TRUE(host) << host.error();
    ASSERT_TRUE(host->tick(1016));
  });
  EXPECT_EQ(test_page::saved_text(store), "k\xEF\xBF\xBD\tcaf\xC3\xA9 \xEF\xBF\xBD\n");
}

// The quota, as Chromium keeps it: 5 MiB of UTF-16 code units, keys and values. A setItem past
// it throws a DOMException named "QuotaExceededError" and changes nothing, in memory or on disk;
// one that doesn't grow the values is kept, even in a store already past it (as an earlier
// version let a page make).
TEST(KeptQuota, PastItSetItemThrowsAsABrowserDoesAndTheStoreStaysAsItWas) {
  struct Units {
    std::string text;
    std::size_t units;
  };
  for (const Units& c : {Units{"", 0}, Units{"abc", 3}, Units{"caf\xC3\xA9", 4}, Units{"\xE4\xB8\x80", 1},
                         Units{"\xF0\x9F\x98\x80!", 3}}) {
    EXPECT_EQ(js::kept_units(c.text), c.units) << c.text;
  }

  // Gives what a setItem threw, or "kept".
  auto set_item = [](js::PageHost& host, const std::string& key, const std::string& value) {
    return host
        .ask(common::format("(() => {{ try {{ localStorage.setItem({}, {}); return 'kept'; }} catch (e) {{"
                            " return [e instanceof DOMException, e instanceof Error, e.name, e.code, e.message]; }} }})()",
                            key, value))
        .value_or("(no answer)");
  };
  auto refused = [](std::string_view key) {
    return common::format(
        R"([true,true,"QuotaExceededError",22,"Failed to execute 'setItem' on 'Storage': Setting the value of '{}' exceeded the quota."])",
        key);
  };

  const auto folder = fresh_folder("quota");
  const auto store = folder / "game.kept";
  test_page::on_page_thread([&] {
    js::HostSettings settings = test_page::html_settings(test_page::kEmptyTap);
    settings.store = store;
    auto host = js::PageHost::open(settings);
    ASSERT_TRUE(host) << host.error();
    // Up to the quota exactly: the key, "é" a unit each, a character past U+FFFF two.
    EXPECT_EQ(set_item(*host, "'k'", common::format("'\\u00e9'.repeat({}) + '\\u{{1F600}}'", js::kKeptQuota - 3)),
              "\"kept\"");
    ASSERT_TRUE(host->tick(1016));
    const std::string full = test_page::saved_text(store);
    EXPECT_EQ(full.size(), 2 + 2 * (js::kKeptQuota - 3) + 4 + 1);

    EXPECT_EQ(set_item(*host, "'j'", "''"), refused("j"));
    EXPECT_EQ(set_item(*host, "'k'", "localStorage.getItem('k') + 'x'"), refused("k"));
    EXPECT_EQ(host->ask("[localStorage.getItem('j'), localStorage.getItem('k').length]"),
              common::format("[null,{}]", js::kKeptQuota - 1));
    EXPECT_FALSE(host->state().kept_changed);
    ASSERT_TRUE(host->tick(1032));
    EXPECT_TRUE(test_page::saved_text(store) == full) << "the store changed";

    // A value as long as the one it replaces is kept; one taken out makes room.
    EXPECT_EQ(set_item(*host, "'k'", common::format("'x'.repeat({})", js::kKeptQuota - 1)), "\"kept\"");
    EXPECT_EQ(set_item(*host, "'j'", "''"), refused("j"));
    ASSERT_TRUE(host->ask("(localStorage.removeItem('k'), 1)"));
    EXPECT_EQ(set_item(*host, "'j'", "'x'.repeat(1000)"), "\"kept\"");
    ASSERT_TRUE(host->tick(1048));
    EXPECT_EQ(test_page::saved_text(store), "j\t" + std::string(1000, 'x') + "\n");
  });

  // A store past the quota already: its values are read, a write that grows them is refused, one
  // that shrinks them is kept.
  const auto past = folder / "past.kept";
  write_file(past, "big\t" + std::string(js::kKeptQuota + 100, 'b') + "\n");
  test_page::on_page_thread([&] {
    js::HostSettings settings = test_page::html_settings(test_page::kEmptyTap);
    settings.store = past;
    auto host = js::PageHost::open(settings);
    ASSERT_TRUE(host) << host.error();
    EXPECT_EQ(set_item(*host, "'more'", "'1'"), refused("more"));
    EXPECT_EQ(set_item(*host, "'big'", "'b'.repeat(5)"), "\"kept\"");
    EXPECT_EQ(set_item(*host, "'more'", "'1'"), "\"kept\"");
    ASSERT_TRUE(host->tick(1016));
    EXPECT_EQ(test_page::saved_text(past), "big\tbbbbb\nmore\t1\n");
  });
}

// A store on a disk that takes a second for every write (KESTRUNE_TEST_STORE_WAIT, read once,
// so the test runs itself again with it set): the page's frames don't wait for it, a burst of
// saves makes one write of the latest values, and the farewell's values are on disk at the end.
TEST(KeptSaving, ASlowDiskHoldsNoFrameAndTheLastValuesAreWritten) {
  if (std::getenv("KESTRUNE_TEST_STORE_WAIT") == nullptr) {
    const std::string out =
        run_alone("KESTRUNE_TEST_STORE_WAIT=1", "KeptSaving.ASlowDiskHoldsNoFrameAndTheLastValuesAreWritten");
    EXPECT_TRUE(out.ends_with("exit 0\n")) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    return;
  }
  const auto store = fresh_folder("slow-disk") / "game.kept";
  test_page::on_page_thread([&] {
    js::HostSettings settings = test_page::html_settings(test_page::kEmptyTap);
    settings.store = store;
    auto host = js::PageHost::open(settings);
    ASSERT_TRUE(host) << host.error();
    const Clock::time_point began = Clock::now();
    for (int frame = 1; frame <= 10; ++frame) {
      ASSERT_TRUE(host->ask(common::format("(localStorage.setItem('frame', '{}'), 1)", frame)));
      ASSERT_TRUE(host->tick(1000 + 16 * frame));
    }
    // Written on the page's thread, each frame would take the disk's second.
    EXPECT_LT(Clock::now() - began, std::chrono::milliseconds(500));

    // The farewell waits for its values to be written, for at most the disk's grace.
    ASSERT_TRUE(host->ask("(localStorage.setItem('bye', 'now'), 1)"));
    const Clock::time_point farewell = Clock::now();
    ASSERT_TRUE(host->event("pagehide"));
    EXPECT_LT(Clock::now() - farewell, common::kDiskGrace + std::chrono::milliseconds(500));
    EXPECT_EQ(test_page::saved_text(store), "bye\tnow\nframe\t10\n");
    // The first frame's write, then one of the latest values: eleven writes would take eleven seconds.
    EXPECT_LT(Clock::now() - began, std::chrono::seconds(4));
  });
}

// A page stopped or left behind (its farewell sat in a native step and ends only after the game
// was played again) writes nothing over what a later page of the same store keeps: not at its
// farewell, not at a tick.
TEST(KeptStore, APageLeftBehindNeverWritesOverALaterPagesValues) {
  const auto store = fresh_folder("left-behind") / "game.kept";
  test_page::on_page_thread([&] {
    js::HostSettings settings = test_page::html_settings(kCountingPage);
    settings.store = store;
    auto first = js::PageHost::open(settings);
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(first->tick(1016));
    EXPECT_EQ(test_page::saved_text(store), "runs\t1\n");

    auto second = js::PageHost::open(settings);
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(second->ask("runs"), "2");
    ASSERT_TRUE(second->tick(1016));
    EXPECT_EQ(test_page::saved_text(store), "runs\t2\n");

    ASSERT_TRUE(first->ask("(localStorage.setItem('runs', 'one, late'), 1)"));
    ASSERT_TRUE(first->event("pagehide"));
    ASSERT_TRUE(first->tick(1032));
    EXPECT_EQ(test_page::saved_text(store), "runs\t2\n");

    // The later page's own saves go on, its farewell's too.
    ASSERT_TRUE(second->ask("(localStorage.setItem('last', 'two'), 1)"));
    ASSERT_TRUE(second->event("pagehide"));
    EXPECT_EQ(test_page::saved_text(store), "last\ttwo\nruns\t2\n");
  });
}

// A store on a disk too small for it: one warning when the writes begin to fail, the old file
// kept whole, and a warning again only after a write that worked. The test runs itself again in
// a mount namespace of its own with a 32 KiB tmpfs (found through KESTRUNE_SMALL_DISK).
TEST(KeptFile, AFullDiskIsSaidOnceUntilAWriteWorksAgain) {
  const char* disk = std::getenv("KESTRUNE_SMALL_DISK");
  if (disk == nullptr) {
    TempFolder mount_point;
    const std::string command = common::format(
        // Inside the build root every mount is private already and / can't be made so.
        "unshare -m --propagation unchanged sh -c '{{ mount --make-rprivate / 2>/dev/null || true; }} && "
        "mount -t tmpfs -o size=32k kestrune-small \"$0\" && KESTRUNE_SMALL_DISK=\"$0\" exec \"$1\" "
        "--gtest_filter=KeptFile.AFullDiskIsSaidOnceUntilAWriteWorksAgain' {} /proc/{}/exe 2>&1",
        mount_point.path().string(), ::getpid());
    const std::string out = command_output(command + "; echo \"exit $?\"");
    if (out.find("[  PASSED  ] 1 test") == std::string::npos && out.find("unshare") != std::string::npos) {
      GTEST_SKIP() << "no mount namespace here: " << out;
    }
    EXPECT_TRUE(out.ends_with("exit 0\n")) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    return;
  }

  const std::filesystem::path store = std::filesystem::path(disk) / "game.kept";
  const std::string warning = common::format("kestrune: the kept values couldn't be saved in {}: ", store.string());
  test_page::on_page_thread([&] {
    js::HostSettings settings = test_page::html_settings(test_page::kEmptyTap);
    settings.store = store;
    auto host = js::PageHost::open(settings);
    ASSERT_TRUE(host) << host.error();
    double now = 1000;
    // Keeps a value of that many bytes, ticks, and gives what was said on standard error.
    auto keep = [&](int bytes) {
      testing::internal::CaptureStderr();
      EXPECT_TRUE(host->ask(common::format("(localStorage.setItem('v', 'x'.repeat({})), 1)", bytes)));
      EXPECT_TRUE(host->tick(now += 16));
      EXPECT_TRUE(js::wait_for_kept_saves(store, std::chrono::seconds(10)));
      return testing::internal::GetCapturedStderr();
    };
    EXPECT_EQ(keep(10), "");
    EXPECT_EQ(keep(100000), warning + "No space left on device\n");
    EXPECT_EQ(test_page::saved_text(store), "v\txxxxxxxxxx\n");
    EXPECT_EQ(keep(100001), "");
    EXPECT_EQ(keep(20), "");
    EXPECT_EQ(test_page::saved_text(store), "v\t" + std::string(20, 'x') + "\n");
    EXPECT_EQ(keep(100002), warning + "No space left on device\n");
  });
  // Nothing but the store is left on the disk.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk), {}), 1);
}

}  // namespace
