// The kept-values store: its escapes, its lines, and the file a page keeps across openings.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/format.h"
#include "js/kept.h"
#include "js/page_host.h"
#include "js/test_page.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace {

std::filesystem::path fresh_folder(const std::string& name) {
  auto folder = std::filesystem::path(KESTRUNE_BINARY_DIR) / "test-scratch" / "kept" / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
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
      EXPECT_EQ(read_file_text(store), common::format("runs\t{}\n", opening));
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
    EXPECT_EQ(read_file_text(store), "runs\t1\nx\ty\\nz\n");
    EXPECT_FALSE(host->state().kept_changed);
    // A removal of a key that was never there still writes the file, unchanged.
    std::filesystem::remove(store);
    ASSERT_TRUE(host->ask("(localStorage.removeItem('never'), 1)"));
    ASSERT_TRUE(host->tick(1048));
    EXPECT_EQ(read_file_text(store), "runs\t1\nx\ty\\nz\n");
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
  EXPECT_EQ(read_file_text(store), "k\xEF\xBF\xBD\tcaf\xC3\xA9 \xEF\xBF\xBD\n");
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
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char block[4096];
    while (size_t got = std::fread(block, 1, sizeof block, pipe)) out.append(block, got);
    const int status = ::pclose(pipe);
    if (out.find("[  PASSED  ] 1 test") == std::string::npos && out.find("unshare") != std::string::npos) {
      GTEST_SKIP() << "no mount namespace here: " << out;
    }
    EXPECT_EQ(status, 0) << out;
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
      return testing::internal::GetCapturedStderr();
    };
    EXPECT_EQ(keep(10), "");
    EXPECT_EQ(keep(100000), warning + "No space left on device\n");
    EXPECT_EQ(read_file_text(store), "v\txxxxxxxxxx\n");
    EXPECT_EQ(keep(100001), "");
    EXPECT_EQ(keep(20), "");
    EXPECT_EQ(read_file_text(store), "v\t" + std::string(20, 'x') + "\n");
    EXPECT_EQ(keep(100002), warning + "No space left on device\n");
  });
  // Nothing but the store is left on the disk.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk), {}), 1);
}

}  // namespace
