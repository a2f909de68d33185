// Opening, loading, ticking and asking a page.
#include <gtest/gtest.h>

#include <thread>

#include "common/format.h"
#include "engines/engines.h"
#include "js/binding.h"
#include "js/page_host.h"
#include "js/test_page.h"
#include "support/temp_folder.h"

namespace {

using test_page::on_page_thread;

// Each line becomes "kind: text", so comparing one vector checks kind, wording, order and the
// number of lines together.
std::vector<std::string> texts(const std::vector<js::ConsoleLine>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines) out.push_back(line.kind + ": " + line.text);
  return out;
}

TEST(PageLoad, HostScriptsThenPageScriptsInDocumentOrder) {
  on_page_thread([] {
    js::HostSettings settings = js::HostSettings::make(test_page::games(), "order");
    auto host = js::PageHost::open(settings);
    ASSERT_TRUE(host) << host.error();
    // The log is the record of the run order. a.js stands in it twice, so naming a file a second
    // time runs it again, and the single-quoted src counts as an inline script.
    EXPECT_EQ(texts(host->state().log),
              (std::vector<std::string>{"log: inline object function object Order", "log: a.js", "log: b.js number",
                                        "log: single-quoted src: inline", "log: a.js", "log: last"}));
    // The page got its HTML with the script elements cut out, the upper-case one left in.
    EXPECT_EQ(host->ask("document.querySelectorAll('script').length").value_or(""), "1");
    // An answer is JSON text: a string comes back inside its own double quotes, a number without
    // them.
    EXPECT_EQ(host->ask("document.querySelector('script').textContent").value_or(""),
              "\"console.log('an upper-case tag is not a script')\"");
    EXPECT_EQ(host->ask("document.getElementById('c').tagName").value_or(""), "\"CANVAS\"");
  });
}

// A page that still holds objects (a closure in a timer) is dropped whole when another page
// is moved over it: its context goes before its runtime, or the runtime finds objects left.
TEST(PageLoad, APageMovedOverAnotherDropsTheOldOneWhole) {
  on_page_thread([] {
    // The timer is due after 1e6 ms and no tick is made, so its closure still holds `held` when
    // the page is dropped.
    const std::string html = "<script>const held = { list: [1, 2] }; setTimeout(() => held.list.push(3), 1e6);</script>";
    auto first = js::PageHost::open(test_page::html_settings(html));
    auto second = js::PageHost::open(test_page::html_settings(html));
    // Both must have opened before the move, since `*first` and `*second` may be used only when
    // they hold a page.
    ASSERT_TRUE(first && second);
    *first = std::move(*second);
    // The answer 2 shows that the moved-in page works under its new owner and that its timer has
    // not pushed the third item.
    EXPECT_EQ(first->ask("held.list.length").value_or(""), "2");
  });
}

// The scan works on text, not on a parsed document: `<scripts>` begins with `<script`, so it is
// cut out and its text t3 is kept as a third script.
TEST(ScanScripts, CutsElementsAndReadsDoubleQuotedSrc) {
  auto page = js::scan_scripts("a<script src=\"x.js\">t1</script>b<script>t2</script>c<scripts>t3</script>d");
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(page->html, "abcd");
  ASSERT_EQ(page->scripts.size(), 3u);
  EXPECT_EQ(page->scripts[0].src, "x.js");
  EXPECT_EQ(page->scripts[0].text, "t1");
  // An inline script has no src at all, which is kept apart from an empty one.
  EXPECT_EQ(page->scripts[1].src, std::nullopt);
  EXPECT_EQ(page->scripts[2].text, "t3");

  struct Case {
    const char* html;
    std::optional<std::string> src;
  };
  // The value starts after the first `src="` and stops at the next quote, the next `src="` or the
  // end of the tag, whichever comes first. So `data-src` matches too, single quotes give nothing,
  // an unclosed quote takes the `>` along, and `src="a src="b"` gives "a " with its blank.
  for (const Case& c : {Case{"<script data-src=\"d.js\"></script>", "d.js"},
                        Case{"<script src='s.js'></script>", std::nullopt},
                        Case{"<script src=\"open.js></script>", "open.js>"},
                        Case{"<script src=\"a src=\"b\"></script>", "a "},
                        Case{"<script type=\"module\" src=\"m.js\" defer></script>", "m.js"}}) {
    auto scanned = js::scan_scripts(c.html);
    ASSERT_TRUE(scanned) << c.html;
    ASSERT_EQ(scanned->scripts.size(), 1u) << c.html;
    EXPECT_EQ(scanned->scripts[0].src, c.src) << c.html;
  }
  // The two errors tell a start tag with no `>` from an element with no end. The end must be
  // exactly `</script>`: with a blank before the `>` it is not found.
  EXPECT_EQ(js::scan_scripts("x<script").error(), "a <script> tag that doesn't close");
  EXPECT_EQ(js::scan_scripts("<script>x = 1").error(), "a <script> with no </script>");
  EXPECT_EQ(js::scan_scripts("<script></script >").error(), "a <script> with no </script>");
}

TEST(PageLoad, FailuresNameTheScriptOrFile) {
  std::string page_folder = (test_page::games() / "page").string();
  struct Case {
    std::string html;
    // Only the beginning is compared, because a script's error goes on with its stack and the
    // engine words its own syntax errors.
    std::string starts;
  };
  std::vector<Case> cases = {
      {"<p><script", "a <script> tag that doesn't close"},
      {"<script>var a;", "a <script> with no </script>"},
      {"<script>\nthrow new Error('inline boom');</script>", "page/index.html: inline boom\n    at <eval> (page/index.html:2"},
      {"<script src=\"thrower.js\"></script>", "thrower.js: from a src script\n    at thrower (thrower.js:1"},
      {"<script src=\"missing.js\"></script>", page_folder + "/missing.js: No such file or directory"},
      {"<script src=\"../../outside.txt\"></script>", page_folder + "/../../outside.txt: not a file of the games folder"},
      {"<script src=\"/etc/hostname\"></script>", "/etc/hostname: not a file of the games folder"},
      {"<script>var a = 1;</script><script>a(</script>", "page/index.html: "},
  };
  on_page_thread([&] {
    for (const Case& c : cases) {
      auto host = js::PageHost::open(test_page::html_settings(c.html));
      ASSERT_FALSE(host) << c.html;
      EXPECT_TRUE(host.error().starts_with(c.starts)) << c.html << "\n" << host.error();
    }
    // A src script inside the games folder loads, also one reached through "..".
    auto host = js::PageHost::open(test_page::html_settings("<script src=\"../page/helper.js?v=2\"></script>"));
    // The query is no part of the file's name: `helper.js?v=2` is read as helper.js.
    ASSERT_TRUE(host) << host.error();
    EXPECT_EQ(host->ask("helper"), "\"helped\"");
  });
}

TEST(PageLoad, MissingPageAndUnreadableEngine) {
  on_page_thread([] {
    auto missing = js::PageHost::open(js::HostSettings::make(test_page::games(), "no-such-game"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), (test_page::games() / "no-such-game" / "index.html").string() + ": No such file or directory");

    // The page "game" fails on its engine and "latin" on its own HTML. Each error gives the path
    // of the file with the bad bytes, so the two can be told apart.
    auto games = std::filesystem::path(KESTRUNE_FIXTURES) / "pages-bad-engine";
    auto bad = js::PageHost::open(js::HostSettings::make(games, "game"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), (games / "mur3d.js").string() + ": not UTF-8 text");

    auto latin = js::PageHost::open(js::HostSettings::make(games, "latin"));
    ASSERT_FALSE(latin);
    EXPECT_EQ(latin.error(), (games / "latin" / "index.html").string() + ": not UTF-8 text");
  });
}

TEST(PageLoad, CarriedEnginesStandInWhereNoFileIs) {
  // The fixture games folder has no pad.js: the carried one runs under the src as written, also
  // for a src that may not be read (outside the games folder or with a scheme).
  on_page_thread([] {
    // The first src points into the games folder, where no such file is. The second has a scheme
    // and a query, so it is no path in that folder.
    for (const char* src : {"../pad.js", "https://example.com/lib/pad.js?v=2"}) {
      auto host = js::PageHost::open(test_page::html_settings(common::format("<script src=\"{}\"></script>", src)));
      // Whether pad.js is carried depends on the build, so the test asks and checks whichever
      // outcome applies.
      if (engines::builtin_engine("pad.js")) {
        // The engine's own needs of the page are not this test's concern, only that it ran.
        if (!host) {
          // A failure is accepted here only if it is named by the src as written, which shows that
          // the carried script was run under that name.
          EXPECT_TRUE(host.error().starts_with(std::string(src) + ": ")) << host.error();
        }
      } else {
        // With no carried engine the usual file errors come through: the first src ends as a
        // missing file, the second, its query kept, as one outside the games folder.
        ASSERT_FALSE(host);
        EXPECT_TRUE(host.error().ends_with("pad.js: No such file or directory") ||
                    host.error().ends_with("pad.js?v=2: not a file of the games folder")) << host.error();
      }
    }
    // A name that is not an engine's gets no stand-in.
    auto other = js::PageHost::open(test_page::html_settings("<script src=\"../pads.js\"></script>"));
    // One letter more than pad.js is enough to miss: the whole file name has to match, not its
    // beginning.
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error(), (test_page::games() / "pads.js").string() + ": No such file or directory");
  });
}

TEST(PageClock, ARealClockRunsFrom1000) {
  on_page_thread([] {
    js::HostSettings settings = test_page::html_settings(test_page::kEmptyTap);
    settings.real_clock = true;
    auto host = js::PageHost::open(settings);
    ASSERT_TRUE(host) << host.error();
    // The answer is a JSON number, so it can be parsed as it stands; the fallback "0" would fail
    // the next check.
    double first = std::stod(host->ask("KR.now()").value_or("0"));
    EXPECT_GE(first, 1000);
    // A real clock moves on while the page loads, so the reading can't be exact; five seconds
    // leave room for a slow machine.
    EXPECT_LT(first, 1000 + 5000);
    // 5 lies far below any reading of this clock. Had the tick set it, `second` would be less than
    // `first`.
    ASSERT_TRUE(host->tick(5));  // the tick's time does not set a real clock
    double second = host->state().now();
    EXPECT_GE(second, first);
    // The tick's own time is still handed to the host's script, apart from what the clock reads.
    EXPECT_EQ(host->ask("KRHost.clock.now"), "5");
  });
}

TEST(PageTick, FixedClockAndTheTickScriptsNumber) {
  on_page_thread([] {
    // The page wraps the host's tick function and calls the old one on. `seen` gets the clock once
    // at load, then the tick's number and the clock at each tick: 1 + 2 × 2 = 5 entries.
    auto host = js::PageHost::open(test_page::html_settings(
        std::string(test_page::kEmptyTap) +
        "<script>var seen = [KR.now()]; var tick = KRHost.tick;"
        " KRHost.tick = function (now) { seen.push(now, KR.now()); tick(now); };</script>"));
    ASSERT_TRUE(host) << host.error();
    ASSERT_TRUE(host->tick(1000));
    // 50 / 3 has no exact binary form, so the equality below holds only if the number reaches the
    // script and the clock without rounding.
    ASSERT_TRUE(host->tick(1000 + 50.0 / 3));
    EXPECT_EQ(host->ask("seen.length"), "5");
    EXPECT_EQ(host->ask("seen.slice(0, 3).join()"), "\"1000,1000,1000\"");
    EXPECT_EQ(host->ask("seen[3] === 1000 + 50 / 3 && seen[4] === seen[3]"), "true");
    EXPECT_EQ(host->state().now(), 1000 + 50.0 / 3);
  });
}

TEST(PageTick, TakesCopyWordsAndBlocks) {
  on_page_thread([] {
    // `fresh` puts a whole, valid take back, so each case below can spoil one part of it. `n` is 2
    // while `i` has 3 words: the last word must not be taken.
    auto host = js::PageHost::open(test_page::html_settings(
        "<script>var take; function fresh() { take = { n: 2, i: new Int32Array([1, -1, 3]),"
        " data: [new Uint8Array([9, 8]).subarray(1), new Float32Array([1])], frame: true }; }"
        " fresh(); KRTap = { take: function () { return take; } };</script>"));
    ASSERT_TRUE(host) << host.error();
    auto taken = host->tick(1016);
    ASSERT_TRUE(taken) << taken.error();
    // The words are the Int32Array's bits read as unsigned, so -1 arrives as 0xFFFFFFFF.
    EXPECT_EQ(std::vector<uint32_t>(taken->words.begin(), taken->words.end()), (std::vector<uint32_t>{1, 0xFFFFFFFFu}));
    std::vector<std::vector<uint8_t>> blocks;
    for (auto block : taken->blobs) blocks.emplace_back(block.begin(), block.end());
    // A block covers just its view: `subarray(1)` of 9, 8 gives the single byte 8. The float 1 is
    // 0x3F800000, lowest byte first.
    EXPECT_EQ(blocks, (std::vector<std::vector<uint8_t>>{{8}, {0, 0, 0x80, 0x3F}}));
    EXPECT_TRUE(taken->frame);

    struct Case {
      const char* change;
      const char* error;
    };
    // The order matters at the end: the last two cases change KRTap itself, which `fresh` does not
    // restore, so a case placed after them would fail for their reason.
    for (Case c : {Case{"take.n = 0; take.data = []; take.frame = false", ""},
                   Case{"take.n = -1", "a take's word count -1 is not a count"},
                   Case{"take.n = 4", "a take's word count 4 is more than its 3 words"},
                   Case{"take.n = '1'", "expected a number, got string"},
                   Case{"take.i = [1]", "expected an Int32Array, got array"},
                   Case{"take.i = new Int32Array(4); take.i.buffer.transfer()", "the stream's buffer is gone"},
                   Case{"take.data = [{}]", "a take's bytes are gone"},
                   Case{"take.data = {}", "expected an array, got object"},
                   Case{"take.frame = 1", "expected a boolean, got number"},
                   Case{"KRTap.take = function () { throw new Error('no take'); }", "no take\n"},
                   Case{"KRTap = undefined", "expected an object, got undefined"}}) {
      // The function returns undefined, which has no JSON text, so this error is the sign that the
      // change ran to its end; a change that threw would give another text. The doubled braces are
      // the format's way to write single ones.
      ASSERT_TRUE(host->ask(common::format("(function () {{ fresh(); {}; }})()", c.change).c_str()).error_or("").starts_with("expected a string"));
      auto result = host->tick(1032);
      // An empty error text marks the case that must succeed: no words, no blocks and no frame is
      // still a valid take.
      if (*c.error == '\0') {
        ASSERT_TRUE(result) << c.change << ": " << result.error();
        EXPECT_TRUE(result->words.empty() && result->blobs.empty() && !result->frame);
      } else {
        ASSERT_FALSE(result) << c.change;
        EXPECT_TRUE(result.error().starts_with(c.error)) << c.change << ": " << result.error();
      }
    }
  });
}

// Takes made in kept buffers: a buffer is written again only once no take holds it, so a take
// being drawn keeps its words while the next ones are made.
TEST(PageTick, TakeBuffersAreUsedAgainOnlyOnceNoTakeHoldsThem) {
  js::TakeBuffers buffers;
  buffers.ready(8);
  // The words and the block are parameters that end with the call, so a take can be read
  // afterwards only because it holds its own copy of them.
  const auto take_of = [&](std::vector<uint32_t> words, std::vector<uint8_t> block = {}) {
    const std::span<const uint8_t> blocks[] = {block};
    return js::make_take(words, blocks, false, &buffers);
  };
  const auto words_of = [](const js::PageTake& take) { return std::vector<uint32_t>(take.words.begin(), take.words.end()); };
  // The optional lets this take be dropped at a chosen point while its copy lives on.
  auto first = std::make_optional(take_of({1, 2}, {7, 7, 7, 7, 7}));
  // A plain pointer, used only to tell buffers apart: it does not count as holding one.
  const uint32_t* ready = first->buffer.get();
  // Copying a take shares its buffer, so from here two takes hold it.
  js::PageTake copy = *first;
  auto second = take_of({3});
  EXPECT_NE(second.buffer.get(), ready);
  first.reset();
  // Still held by its copy: a third buffer, the first two untouched.
  auto third = take_of({4, 5, 6});
  EXPECT_NE(third.buffer.get(), ready);
  EXPECT_NE(third.buffer.get(), second.buffer.get());
  EXPECT_EQ(words_of(copy), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(std::vector<uint8_t>(copy.blobs[0].begin(), copy.blobs[0].end()), (std::vector<uint8_t>{7, 7, 7, 7, 7}));
  EXPECT_EQ(words_of(second), (std::vector<uint32_t>{3}));
  // The last holder lets go, so the next take must get this very buffer. The second and third are
  // still held and can't be chosen.
  copy = {};
  auto fourth = take_of({8});
  EXPECT_EQ(fourth.buffer.get(), ready);
  EXPECT_EQ(words_of(third), (std::vector<uint32_t>{4, 5, 6}));
  // Larger than the free buffer: made anew, and kept in its place.
  fourth = {};
  // 100 words don't fit the buffer just freed, so this take can't be made in it.
  auto large = take_of(std::vector<uint32_t>(100, 9));
  EXPECT_EQ(words_of(large), std::vector<uint32_t>(100, 9));
  const uint32_t* large_buffer = large.buffer.get();
  large = {};
  // The large buffer is the only free one now. That a one-word take gets it shows that it was kept
  // and that a small take may use a larger buffer.
  EXPECT_EQ(take_of({1}).buffer.get(), large_buffer);
}

// A lent canvas store is copied when the take is filled, in the order its first filler asks: the
// premultiplied one made straight and opaque, the opaque one as it is, each blue first when asked;
// a later fill changes nothing, and only blocks filled blue first are named so.
TEST(PageTick, LentStoresAreFilledOnceInTheOrderAsked) {
  // The first pixel is half transparent. Made straight, each colour is c × 255 / 128 rounded: 100
  // gives 199, 50 gives 100 and 25 gives 50, with alpha then set to 255. The second pixel has
  // alpha 255 already and keeps its values.
  const std::vector<uint8_t> premultiplied = {100, 50, 25, 128, 10, 20, 30, 255};
  const std::vector<uint8_t> opaque = {1, 2, 3, 255, 4, 5, 6, 255};
  const std::vector<uint8_t> kept = {9, 8, 7};
  const std::span<const uint8_t> blocks[] = {kept, premultiplied, opaque};
  // Each entry gives a block's index and whether its pixels are premultiplied. Block 0 is not
  // listed, so it is an ordinary block.
  const js::LentBlock lent[] = {{1, true}, {2, false}};
  const auto bytes = [](const js::PageTake& take, size_t block) {
    return std::vector<uint8_t>(take.blobs[block].begin(), take.blobs[block].end());
  };
  struct Case {
    js::PictureOrder first, then;
    std::vector<uint8_t> straight, as_is;
    std::vector<size_t> blue_first;
  };
  // The second order asked is the opposite of the first, so a repeated fill would swap red and
  // blue back and show in the bytes. Blue first, the pixel 199, 100, 50 becomes 50, 100, 199.
  for (const Case& c : {Case{js::PictureOrder::rgba, js::PictureOrder::bgra, {199, 100, 50, 255, 10, 20, 30, 255},
                             {1, 2, 3, 255, 4, 5, 6, 255}, {}},
                        Case{js::PictureOrder::bgra, js::PictureOrder::rgba, {50, 100, 199, 255, 30, 20, 10, 255},
                             {3, 2, 1, 255, 6, 5, 4, 255}, {1, 2}}}) {
    // The lent vectors must outlive the fill below, as their pixels are read only then.
    const js::PageTake take = js::make_take(std::vector<uint32_t>{5}, blocks, true, nullptr, lent);
    // An ordinary block can be read before any fill; the lent ones are compared only after it.
    EXPECT_EQ(bytes(take, 0), kept);
    EXPECT_TRUE(take.blue_first_blocks().empty());
    take.fill(c.first);
    take.fill(c.then);
    EXPECT_EQ(bytes(take, 1), c.straight);
    EXPECT_EQ(bytes(take, 2), c.as_is);
    EXPECT_EQ(take.blue_first_blocks(), c.blue_first);
  }
}

TEST(PageTick, ErrorsOfTheTickScriptAreNamed) {
  on_page_thread([] {
    // The page's script runs after the host's, so it can put its own failing function in place of
    // the tick.
    auto host = js::PageHost::open(test_page::html_settings(
        std::string(test_page::kEmptyTap) + "<script>KRHost.tick = function () { throw new Error('tick broke'); };</script>"));
    ASSERT_TRUE(host) << host.error();
    auto taken = host->tick(1016);
    ASSERT_FALSE(taken);
    EXPECT_TRUE(taken.error().starts_with("tick: tick broke\n")) << taken.error();

    // A page with no scripts still opens and can be asked; what it lacks matters only once it is
    // ticked.
    auto no_tap = js::PageHost::open(test_page::html_settings("<p>no scripts</p>"));
    ASSERT_TRUE(no_tap) << no_tap.error();
    EXPECT_EQ(no_tap->ask("document.body.innerHTML"), "\"<p>no scripts</p>\"");
  });
}

TEST(PageTick, APageWithoutTheCaptureSaysWhyAtEveryTick) {
  // The games folder's mur3d.js here is not the engine.
  TempFolder games;
  // This file loads without an error but has no GL. Only the third page names it; the other two
  // must fail for other reasons.
  games.write("mur3d.js", "var Mur3D = {};");
  struct Case {
    const char* html;
    const char* error;
  };
  // In the second page `start` is never called, so the name Mur3D standing in the script is enough
  // to choose that message.
  for (const Case& c :
       {Case{"<p>no scripts</p>", "g/index.html: the page loads no mur3d.js, so nothing it draws can be shown"},
        Case{"<script>function start() { Mur3D.play(); }</script>", "g/index.html: the page uses Mur3D but loads no mur3d.js"},
        Case{"<script src=\"../mur3d.js\"></script>",
             "g/index.html: the page's mur3d.js gives no Mur3D with a GL to draw with"}}) {
    on_page_thread([&] {
      js::HostSettings settings = js::HostSettings::make(games.path(), "g");
      // The HTML is given directly: the folder g is not written, its name serves for the path in
      // the errors.
      settings.html = c.html;
      settings.real_clock = false;
      auto page = js::PageHost::open(settings);
      ASSERT_TRUE(page) << page.error();
      EXPECT_EQ(page->tick(1016).error_or(""), c.error);
      // A second tick gives the same text, so the reason is not said just once and then lost.
      EXPECT_EQ(page->tick(1032).error_or(""), c.error);
    });
  }
}

TEST(PageConsole, LinesOfEveryKindAndValidUtf8) {
  on_page_thread([] {
    auto host = js::PageHost::open(test_page::html_settings(
        "<script>console.log('a', 1, { b: [2] }, null); console.info('i'); console.debug('d');"
        " console.warn('w'); console.error('e\\ud800'); KR.log('custom', 'k');</script>"));
    ASSERT_TRUE(host) << host.error();
    // Objects are written as JSON and null as a word, joined by blanks. A lone surrogate has no
    // UTF-8 form, so it becomes U+FFFD, the bytes EF BF BD. `KR.log` takes the kind as its first
    // argument.
    EXPECT_EQ(texts(host->state().log),
              (std::vector<std::string>{"log: a 1 {\"b\":[2]} null", "info: i", "debug: d", "warn: w",
                                        "error: e\xEF\xBF\xBD", "custom: k"}));
  });
}

TEST(PageConsole, SayingAValueThatCantBeReadNeverThrows) {
  on_page_thread([] {
    // The three values fail in different places: a revoked proxy throws at nearly every operation,
    // `tagged` in its tag, its JSON and its string form, and `stacked` when its stack is read.
    auto host = js::PageHost::open(test_page::html_settings(
        "<script>var revoked = Proxy.revocable({}, {}); revoked.revoke();"
        " var tagged = { get [Symbol.toStringTag]() { throw 1; }, toJSON() { throw 2; }, toString() { throw 3; } };"
        " var stacked = new Error('e'); Object.defineProperty(stacked, 'stack', { get() { throw 4; } });"
        " console.warn('a', revoked.proxy); console.error(tagged, 'b'); console.log(stacked);</script>"));
    // An exception out of a console call would have failed the load, so opening already shows that
    // none escaped.
    ASSERT_TRUE(host) << host.error();
    // Only the value that can't be read is replaced; the arguments beside it are still shown.
    EXPECT_EQ(texts(host->state().log),
              (std::vector<std::string>{"warn: a (a value that can't be shown)", "error: (a value that can't be shown) b",
                                        "log: (a value that can't be shown)"}));
  });
}

// A job reports failure as native functions do: it sets the pending exception and returns the
// exception value.
JSValue type_error_job(JSContext* ctx, int, JSValueConst*) { return JS_ThrowTypeError(ctx, "a queued job failed"); }

TEST(PageJobs, RunAfterLoadAndTickAndAFailingJobIsAnErrorLine) {
  on_page_thread([] {
    auto host = js::PageHost::open(test_page::html_settings(
        std::string(test_page::kEmptyTap) +
        "<script>var order = []; Promise.resolve().then(() => order.push('load job'));"
        " setTimeout(() => { order.push('timer'); queueMicrotask(() => order.push('microtask')); }, 0);</script>"));
    ASSERT_TRUE(host) << host.error();
    // The promise's job has run by the time the page is open, while the timer, though due after 0
    // ms, waits for a tick.
    EXPECT_EQ(host->ask("order.join()"), "\"load job\"");
    // Queued from outside between two ticks, the failing job is run by the next one.
    ASSERT_EQ(JS_EnqueueJob(host->context(), type_error_job, 0, nullptr), 0);
    // A failing job does not fail the tick: its error becomes a log line, and the timer and its
    // microtask still run.
    ASSERT_TRUE(host->tick(1016));
    EXPECT_EQ(host->ask("order.join()"), "\"load job,timer,microtask\"");
    ASSERT_EQ(host->state().log.size(), 1u);
    EXPECT_EQ(host->state().log[0].kind, "error");
    EXPECT_TRUE(host->state().log[0].text.starts_with("a queued job failed\n")) << host->state().log[0].text;
  });
}

TEST(PageAsk, AnswersAndErrors) {
  on_page_thread([] {
    auto host = js::PageHost::open(test_page::html_settings("<script>var two = 2;</script>"));
    ASSERT_TRUE(host) << host.error();
    EXPECT_EQ(host->ask("two + 3"), "5");
    // The braces are read as an object, not as a block, because the question is evaluated as an
    // expression.
    EXPECT_EQ(host->ask("{ a: 'é' }"), "{\"a\":\"é\"}");
    EXPECT_EQ(host->ask("two = 4, two + 1"), "5");  // one value, not a second argument
    // The note must end before whatever follows the question, or it would swallow it. The 4 is the
    // value assigned by the ask above, so asks share the page's state.
    EXPECT_EQ(host->ask("two // a note"), "4");
    EXPECT_EQ(host->ask("undefined").error_or(""), "expected a string, got undefined");
    // Like undefined, a function has no JSON text, so the error is the same.
    EXPECT_EQ(host->ask("function () {}").error_or(""), "expected a string, got undefined");
    std::string never = host->ask("neverDefined").error_or("");
    // The code of a question is named "ask" in the stack.
    EXPECT_TRUE(never.starts_with("neverDefined is not defined\n    at <eval> (ask")) << never;
    // Strict mode: assigning an undeclared name fails.
    EXPECT_TRUE(host->ask("(function () { undeclared = 1; })()").error_or("").starts_with("undeclared is not defined"));
  });
}

TEST(PageStack, DeepRecursionInAPageIsARangeErrorLine) {
  on_page_thread([] {
    // The addition after the inner call keeps each frame in use, so the recursion really uses up
    // the stack. The timer moves it out of the load and into the tick.
    auto host = js::PageHost::open(test_page::html_settings(
        std::string(test_page::kEmptyTap) +
        "<script>function down(n) { return down(n + 1) + 1; } setTimeout(function () { down(0); }, 0);</script>"));
    ASSERT_TRUE(host) << host.error();
    // An error thrown in a timer is logged and the tick itself succeeds.
    ASSERT_TRUE(host->tick(1016));
    ASSERT_EQ(host->state().log.size(), 1u);
    EXPECT_TRUE(host->state().log[0].text.starts_with("RangeError: Maximum call stack size exceeded"))
        << host->state().log[0].text.substr(0, 200);
    // The page goes on.
    EXPECT_EQ(host->ask("1 + 1"), "2");
  });
}

TEST(PageStack, AThreadWithASmallStackStillGivesARangeError) {
  // An ordinary thread (8 MiB here) is smaller than the page's usual 16 MiB allowance.
  std::string line;
  // A failed ASSERT leaves only this lambda. `line` then stays empty, and the comparison after the
  // join fails as well.
  std::thread small([&] {
    auto host = js::PageHost::open(test_page::html_settings(
        "<script>function down(n) { return down(n + 1) + 1; } try { down(0); } catch (e) { console.log(e.name); }</script>"));
    ASSERT_TRUE(host) << host.error();
    ASSERT_EQ(host->state().log.size(), 1u);
    line = host->state().log[0].text;
  });
  // The thread writes `line` by reference, so it may be read only after the join.
  small.join();
  EXPECT_EQ(line, "RangeError");
}

TEST(PageReentry, ACallIntoAPageFromInsideAnotherStopsTheProgram) {
  // This style starts the test program anew for the statement that must die, instead of going on
  // in a plain fork, which matters where threads are used.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(on_page_thread([] {
                 auto host = js::PageHost::open(test_page::html_settings("<p></p>"));
                 // Returning here means the statement ends alive, which EXPECT_DEATH counts as a
                 // failure, so a page that doesn't open can't pass unnoticed.
                 if (!host) return;
                 js::PageHost* page = &*host;
                 // The outer ask runs `again()`, whose native body asks the same page while the
                 // first call is still inside it; that second entry must end the program with the
                 // text below.
                 auto again = js::make_native(host->context(), "again", 0, [page](js::Args&) -> JSValue {
                   (void)page->ask("1");
                   return JS_UNDEFINED;
                 });
                 // The global object comes as an owned reference, so it is freed once the function
                 // is set on it, before the page is asked.
                 JSValue global = JS_GetGlobalObject(host->context());
                 (void)js::set_member(host->context(), global, "again", std::move(*again));
                 JS_FreeValue(host->context(), global);
                 (void)host->ask("again()");
               }),
               "already borrowed");
}

}  // namespace
