/*
 * Feeds argument lists to the command line reader and compares what comes back, written as one
 * short text, with the text wanted. outcome() reads a line and hands its road to describe(), or
 * puts "error: " before the error's text; check_table() does this for each row of a table. For the
 * player and the studio the text leaves out fields that stand at their defaults, so a row also
 * claims that nothing else changed. The defaults themselves, the app's store path and the number
 * reader are checked directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "bin/command_line.h"
#include "common/format.h"
#include "support/scoped_variable.h"

namespace {

using kestrune::LineSetting;
using Args = std::vector<std::string>;

// An unset path becomes "-", so an option that lost a default it should have had still shows up,
// as in "store=-", rather than as an empty value.
std::string text_of(const std::optional<std::filesystem::path>& path) { return path ? path->string() : "-"; }

// Appends " name=value" when the value differs from the default.
template <class T>
void differs(std::string& out, std::string_view name, const T& value, const T& fallback,
             std::string shown) {
  // The comparison is on the values and not on the shown text. The caller has built that text
  // already, even when it goes unused, so it must be computable for unset values too.
  if (value != fallback) out += common::format(" {}={}", name, shown);
}

// A road as a short text: its name and every field that differs from its default.
std::string describe(const kestrune::Road& road, const LineSetting& setting) {
  // Fields are written in the order of the code below, whatever their order on the line: a wanted
  // text must follow this order, not that of its arguments.
  struct Describer {
    const LineSetting& setting;
    std::string operator()(const kestrune::HelpRoad&) const { return "help"; }
    std::string operator()(const kestrune::ShakeRoad&) const { return "shake"; }
    // The defaults come from the same setting the line was read with. Under an exported app's
    // setting a bare "play" therefore means the app's own game, folder, name and store, not the
    // ordinary ones.
    std::string operator()(const kestrune::PlayOptions& o) const {
      const kestrune::PlayOptions d = kestrune::default_play_options(setting);
      std::string out = "play";
      differs(out, "checkout", o.checkout, d.checkout, o.checkout);
      differs(out, "game", o.game, d.game, o.game);
      differs(out, "hash", o.hash, d.hash, o.hash);
      differs(out, "games", o.games_folder, d.games_folder, text_of(o.games_folder));
      differs(out, "app", o.app_name, d.app_name, o.app_name.value_or("-"));
      differs(out, "shot", o.shot, d.shot, text_of(o.shot));
      // Measured against 0 and not against the road's default, so the time a shot gets by itself
      // is visible: "--shot s.png --mute" gives "after=10", while a line without a shot shows no
      // time at all.
      differs(out, "after", o.after, 0.0, common::format("{}", o.after));
      differs(out, "store", o.store, d.store, text_of(o.store));
      differs(out, "hear", o.hear, d.hear, text_of(o.hear));
      if (o.width != 1280 || o.height != 720) out += common::format(" size={}x{}", o.width, o.height);
      // The back end is shown as its enum number, so the wanted texts "back=1" to "back=3" depend
      // on the order of GpuBackEnds.
      differs(out, "back", o.back_ends, kestrune::GpuBackEnds::every, common::format("{}", static_cast<int>(o.back_ends)));
      differs(out, "memory", o.page_memory, std::size_t{0}, common::format("{}", o.page_memory));
      if (o.upper_rung) out += " upper";
      if (o.keylog) out += " keylog";
      if (o.mute) out += " mute";
      return out;
    }
    // The fallbacks are written out here: 5 seconds for the shot, 3 for the press, the rest unset.
    // A change to either default in the studio makes even the empty line's row fail, because the
    // time then appears in the text.
    std::string operator()(const kestrune::StudioOptions& o) const {
      std::string out = "studio";
      differs(out, "folder", o.studio_folder, {}, text_of(o.studio_folder));
      differs(out, "screen", o.screen, {}, o.screen.value_or("-"));
      differs(out, "shot", o.shot, {}, text_of(o.shot));
      differs(out, "after", o.after, 5.0, common::format("{}", o.after));
      differs(out, "store", o.store, {}, text_of(o.store));
      differs(out, "press", o.press, {}, o.press.value_or("-"));
      differs(out, "at", o.at, 3.0, common::format("{}", o.at));
      if (o.interface_scale) out += common::format(" u={}", *o.interface_scale);
      if (o.rects) out += " rects";
      return out;
    }
    // The folder and the id are always written, since the reader refuses a line without them; the
    // optional fields appear only when set.
    std::string operator()(const kestrune::SiteOptions& o) const {
      std::string out = common::format("{} from={} id={}", o.send ? "send" : "check", o.from, o.id);
      if (o.to) out += " to=" + *o.to;
      if (o.version) out += " version=" + *o.version;
      if (o.maker) out += " maker=" + *o.maker;
      if (o.yes) out += " yes";
      return out;
    }
    std::string operator()(const kestrune::ExportOptions& o) const {
      return common::format("export {} from={} id={} to={}", o.kind, o.from, o.id, o.to);
    }
  };
  // The visitor needs an overload for every kind of road, so a new kind does not compile here
  // until it has its own text.
  return std::visit(Describer{setting}, road);
}

// The road and its options, or "error: " and the error text.
std::string outcome(const Args& args, const LineSetting& setting = {}) {
  const Result<kestrune::Road> road = kestrune::read_command_line(args, setting);
  return road ? describe(*road, setting) : "error: " + road.error();
}

struct LineCase {
  Args args;
  std::string want;
};

// Each argument stands in brackets in the failure message, so an empty one or one with a leading
// space can be seen: "--after" with "" prints as " [--after] []". A failed row does not stop the
// rows after it.
void check_table(std::span<const LineCase> cases, const LineSetting& setting = {}) {
  for (const LineCase& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += " [" + arg + "]";
    EXPECT_EQ(outcome(c.args, setting), c.want) << "line:" << line;
  }
}

// An option such as --mute picks the player wherever it stands. Rows about --shot and --after
// carry it for that reason, since alone those options lead to the studio. Of a repeated option the
// last counts, even when it undoes the first: "--rung upper --rung x" ends at the default. Unknown
// words for --rung and --backend fall back to the default without an error, and case matters. The
// memory is kept in bytes: 64 MiB is 64 × 1048576 = 67108864.
TEST(CommandLine, PlayerRoad) {
  const LineCase cases[] = {
      {{"--game", "moss"}, "play game=moss"},
      {{"--game", "a", "--game", "b"}, "play game=b"},
      {{"--game"}, "error: --game wants a value"},
      {{"--mute", "--hear"}, "error: --hear wants a value"},
      // A value is taken whatever it is, and still chooses the road where it stands.
      {{"--game", "--mute"}, "play game=--mute"},
      {{"--shot", "--mute"}, "play shot=--mute after=10"},
      {{"--store", "--help"}, "play store=--help"},
      {{"--tumble", "/co", "--hash", "gl", "--games", "g", "--store", "k.kept"},
       "play checkout=/co hash=gl games=g store=k.kept"},
      {{"--hear", "h.wav", "--mute", "--keylog"}, "play hear=h.wav keylog mute"},
      {{"--studio", "games", "--mute"}, "error: what is --studio? (--help)"},
      {{"--mute", "--frob"}, "error: what is --frob? (--help)"},
      {{"--mute", "--check-game"}, "error: what is --check-game? (--help)"},
      {{"--rung", "upper"}, "play upper"},
      {{"--rung", "mur3d"}, "play"},
      {{"--rung", "Upper"}, "play"},
      {{"--rung", "upper", "--rung", "x"}, "play"},
      {{"--backend", "vulkan"}, "play back=2"},
      {{"--backend", "dx12"}, "play back=1"},
      {{"--backend", "metal"}, "play back=3"},
      {{"--backend", "any"}, "play"},
      {{"--backend", "Vulkan"}, "play"},
      // The page's memory in MiB, for tests.
      {{"--mute", "--page-memory", "64"}, "play memory=67108864 mute"},
      {{"--mute", "--page-memory", "0"}, "error: --page-memory wants MiB"},
      {{"--mute", "--page-memory", "64.5"}, "error: --page-memory wants MiB"},
      {{"--mute", "--page-memory", "1048577"}, "error: --page-memory wants MiB"},
      // The shot's time stays only with a shot.
      {{"--mute", "--after", "3"}, "play mute"},
      {{"--shot", "s.png", "--mute"}, "play shot=s.png after=10 mute"},
      {{"--mute", "--shot", "s.png", "--after", "3"}, "play shot=s.png after=3 mute"},
      {{"--mute", "--shot", "s.png", "--after", "0"}, "play shot=s.png mute"},
      {{"--mute", "--shot", "s.png", "--after", "+2.5e0"}, "play shot=s.png after=2.5 mute"},
      {{"--mute", "--shot", "s.png", "--after", "-0"}, "play shot=s.png mute"},
      {{"--mute", "--after", "abc"}, "error: --after wants seconds"},
      {{"--mute", "--after", "nan"}, "error: --after wants seconds"},
      {{"--mute", "--after", "inf"}, "error: --after wants seconds"},
      {{"--mute", "--after", "-1"}, "error: --after wants seconds"},
      {{"--mute", "--after", "1e400"}, "error: --after wants seconds"},
      {{"--mute", "--after", ""}, "error: --after wants seconds"},
      {{"--mute", "--after", " 1"}, "error: --after wants seconds"},
      {{"--mute", "--after"}, "error: --after wants a value"},
      // Help and shake end the reading at once; an error before them comes first.
      {{"-h"}, "help"},
      {{"--help", "--frob"}, "help"},
      {{"-h", "--size", "bad"}, "help"},
      {{"--size", "bad", "-h"}, "error: --size wants WxH"},
      {{"--shake"}, "shake"},
      {{"--shake", "--frob"}, "shake"},
      {{"--frob", "--shake"}, "error: what is --frob? (--help)"},
      // "--send-game" chooses nothing when it is not first.
      {{"x", "--send-game"}, "error: what is x? (--help)"},
  };
  check_table(cases);
}

// Both halves must be whole, finite decimal numbers above zero; fractions are allowed, so "1e3x.5"
// is 1000 by 0.5. Splitting at the first x rules out hexadecimal: "0x1p4x8" falls into "0" and
// "1p4x8", and "800x600x2" leaves "600x2", which is no number.
TEST(CommandLine, SizeIsTwoPositiveNumbersSplitAtTheFirstLowerCaseX) {
  const LineCase cases[] = {
      {{"--size", "800x600"}, "play size=800x600"},
      {{"--size", "1e3x.5"}, "play size=1000x0.5"},
      {{"--size", "+640x480."}, "play size=640x480"},
      {{"--size", "800X600"}, "error: --size wants WxH"},
      {{"--size", "800x600x2"}, "error: --size wants WxH"},
      {{"--size", "800"}, "error: --size wants WxH"},
      {{"--size", "x600"}, "error: --size wants WxH"},
      {{"--size", "800x"}, "error: --size wants WxH"},
      {{"--size", "nanx600"}, "error: --size wants WxH"},
      {{"--size", "800xinf"}, "error: --size wants WxH"},
      {{"--size", "800xinfinity"}, "error: --size wants WxH"},
      {{"--size", "-800x600"}, "error: --size wants WxH"},
      {{"--size", "0x600"}, "error: --size wants WxH"},
      {{"--size", "800x1e999"}, "error: --size wants WxH"},
      {{"--size", "0x1p4x8"}, "error: --size wants WxH"},
      {{"--size", " 800x600"}, "error: --size wants WxH"},
      {{"--size", "+-800x600"}, "error: --size wants WxH"},
  };
  check_table(cases);
}

TEST(CommandLine, StudioRoad) {
  const LineCase cases[] = {
      {{}, "studio"},
      {{"--shot", "s.png"}, "studio shot=s.png"},
      {{"--store", "k.kept"}, "studio store=k.kept"},
      {{"--at", "2.5", "--after", "7", "--u", "3", "--rects", "--press", "tab.kit", "--screen", "kit",
        "--studio", "g", "--shot", "s.png", "--store", "k"},
       "studio folder=g screen=kit shot=s.png after=7 store=k press=tab.kit at=2.5 u=3 rects"},
      // A value-taking option standing last unsets its setting.
      {{"--studio"}, "studio"},
      {{"--studio", "--rects"}, "studio folder=--rects"},
      {{"--studio", "g", "--studio"}, "studio"},
      {{"--shot", "a.png", "--shot"}, "studio"},
      {{"--u", "3", "--u"}, "studio"},
      {{"--at"}, "error: --at wants seconds"},
      {{"--after"}, "error: --after wants seconds"},
      {{"--at", "-1"}, "error: --at wants seconds"},
      {{"--at", "inf"}, "error: --at wants seconds"},
      {{"--at", "NaN"}, "error: --at wants seconds"},
      {{"--after", "soon"}, "error: --after wants seconds"},
      // The interface scale: a number within what the studio shows, else unset.
      {{"--u", "2.5"}, "studio u=2.5"},
      {{"--u", "+2"}, "studio u=2"},
      {{"--u", "9"}, "studio u=5"},
      {{"--u", "0.5"}, "studio u=1"},
      {{"--u", "big"}, "studio"},
      {{"--u", "nan"}, "studio"},
      {{"--u", "inf"}, "studio"},
      {{"--u", "-2"}, "studio"},
      {{"--u", "1e39"}, "studio"},
      {{"--frob"}, "error: what is --frob? (--help)"},
      {{"--rects", "--export"}, "error: what is --export? (--help)"},
  };
  check_table(cases);
}

// The first argument picks the road, and --mute after it is then unknown instead of bringing in
// the player. With several needed options missing, one is named: --check-game alone asks for
// --from first. Unknown options get no "(--help)" hint here.
TEST(CommandLine, SiteRoad) {
  const LineCase cases[] = {
      {{"--check-game", "--from", "g", "--id", "kova"}, "check from=g id=kova"},
      {{"--send-game", "--id", "k", "--yes", "--version", "1", "--version", "2", "--from", "g", "--to",
        "out", "--maker", "m"},
       "send from=g id=k to=out version=2 maker=m yes"},
      {{"--check-game", "--mute", "--from", "g", "--id", "k"}, "error: what is --mute?"},
      {{"--check-game", "--from", "g", "--id"}, "error: --id wants a value"},
      {{"--check-game"}, "error: --check-game needs --from <games folder>"},
      {{"--send-game", "--from", "g", "--yes"}, "error: --send-game needs --id <game>"},
  };
  check_table(cases);
}

// The kind is passed on as written, so "zip" is read without complaint. A trailing option without
// its value is an error even if an earlier one already gave that value, as with the second --id.
TEST(CommandLine, ExportRoad) {
  // Spelled out in full, so new wording in the program's usage has to be repeated here.
  const std::string usage = "kestrune --export app|web --from <games folder> --id <game> --to <folder>";
  const LineCase cases[] = {
      {{"--export", "app", "--from", "g", "--id", "k", "--to", "o"}, "export app from=g id=k to=o"},
      {{"--export", "zip", "--id", "k", "--to", "o", "--from", "g"}, "export zip from=g id=k to=o"},
      {{"--export", "app", "--from", "g", "--from", "h", "--id", "k"}, "error: --export needs --to <folder>"},
      {{"--export", "app", "--id", "k", "--to", "o"}, "error: --export needs --from <games folder>"},
      {{"--export", "web", "--from", "g", "--to", "o"}, "error: --export needs --id <game>"},
      {{"--export", "app", "--from", "g", "--id", "k", "--to", "o", "--id"}, "error: --id wants a value"},
      {{"--export", "app", "--frob", "x"}, "error: what is --frob? (" + usage + ")"},
      {{"--export", "app", "--yes"}, "error: what is --yes? (" + usage + ")"},
      {{"--export"}, "error: --export wants a value"},
  };
  check_table(cases);
}

// The error names --to, which the export road would have accepted; that shows the line was not
// read as an export.
TEST(CommandLine, ExportRoadOnlyFromTheFirstArgument) {
  // "--export" elsewhere is no player option either: the studio reads it and refuses it.
  EXPECT_EQ(outcome({"--to", "o", "--export", "web"}), "error: what is --to? (--help)");
}

// The tables cannot notice a wrong default, because describe() leaves out whatever equals it; the
// literal values here do. The checkout is the home folder followed by a fixed tail, so without a
// home it begins at the root.
TEST(CommandLine, PlayerDefaultsFollowHome) {
  LineSetting setting;
  setting.home = "/home/me";
  const kestrune::PlayOptions options = kestrune::default_play_options(setting);
  EXPECT_EQ(options.checkout, "/home/me/Remote-Projects/tumble-n1");
  EXPECT_EQ(options.game, "kova");
  EXPECT_EQ(options.hash, "");
  EXPECT_EQ(options.width, 1280);
  EXPECT_EQ(options.height, 720);
  EXPECT_FALSE(options.games_folder || options.store || options.shot || options.hear || options.app_name);
  EXPECT_EQ(kestrune::default_play_options({}).checkout, "/Remote-Projects/tumble-n1");
}

// With an app set, an empty line plays its game where it would otherwise open the studio. The
// defaults are checked first for the same reason as above: the table's texts are relative to them.
TEST(CommandLine, ExportedAppPlaysItsGameAndTheOptionsStillApply) {
  LineSetting setting;
  setting.app = kestrune::AppDefaults{"/apps/Moss/game", "moss", "Moss Warden", "/k/Moss Warden/moss.kept"};
  const kestrune::PlayOptions defaults = kestrune::default_play_options(setting);
  EXPECT_EQ(defaults.game, "moss");
  EXPECT_EQ(defaults.games_folder, std::filesystem::path("/apps/Moss/game"));
  EXPECT_EQ(defaults.app_name, "Moss Warden");
  EXPECT_EQ(defaults.store, std::filesystem::path("/k/Moss Warden/moss.kept"));
  const LineCase cases[] = {
      {{}, "play"},
      {{"--shot", "s.png"}, "play shot=s.png after=10"},  // no studio road for an app
      {{"--game", "kova", "--store", "x.kept"}, "play game=kova store=x.kept"},
      {{"--studio", "g"}, "error: what is --studio? (--help)"},
      {{"--check-game", "--from", "g", "--id", "k"}, "check from=g id=k"},
  };
  check_table(cases, setting);
}

// The folder carries the game's title, spaces and all, while the file inside is named after its
// id.
TEST(CommandLine, AppStoreLiesInAFolderNamedAfterTheGame) {
  test_support::ScopedVariable appdata("APPDATA", "/data");
  EXPECT_EQ(kestrune::app_store_path("moss", "Moss Warden").string(), "/data/Kestrune/Moss Warden/moss.kept");
}

// Overflow gives infinity and "nan" is accepted, so a caller that needs a finite number must check
// for itself; --after refuses "1e400" that way. Underflow gives 0. The fallback of 0 makes an
// empty result fail the isinf and isnan checks.
TEST(CommandLine, ReadDecimal) {
  EXPECT_EQ(kestrune::read_decimal("1.5"), 1.5);
  EXPECT_EQ(kestrune::read_decimal("+.5"), 0.5);
  EXPECT_EQ(kestrune::read_decimal("5."), 5.0);
  EXPECT_EQ(kestrune::read_decimal("007"), 7.0);
  EXPECT_EQ(kestrune::read_decimal("1E3"), 1000.0);
  EXPECT_EQ(kestrune::read_decimal("1e-400"), 0.0);
  EXPECT_TRUE(std::isinf(kestrune::read_decimal("-1e400").value_or(0)));
  EXPECT_TRUE(std::isnan(kestrune::read_decimal("nan").value_or(0)));
  // These must give no value at all, which differs from giving 0: the whole text has to be a
  // number, with a digit before any exponent, a digit after its e, and at most one sign.
  for (const char* bad : {"", "+", "-", ".", "e5", "1e", "1.5s", "0x10", "1,5", "++1"}) {
    EXPECT_FALSE(kestrune::read_decimal(bad)) << bad;
  }
}

}  // namespace
