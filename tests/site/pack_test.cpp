/*
 * Checks how a game folder becomes a pack, and how a pack becomes the JSON body of a request. The
 * pack tests write a small tree into a temporary folder, call site::pack_game with the page's text
 * handed in separately, and compare names, order, bytes and left-out notes. The body tests give
 * packs to site::request_body and compare its text directly, as joined pieces, or through Python.
 * Expected names start from the program's own engine table, so they follow that table instead of
 * repeating it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/format.h"
#include "engines/engines.h"
#include "maker/profile.h"
#include "site/body.h"
#include "site/pack.h"
#include "support/command_output.h"
#include "support/temp_folder.h"
#include "val/write.h"

namespace {

namespace fs = std::filesystem;

maker::GameProfile profile() { return maker::profile_from("moss", "Moss", std::nullopt); }

std::vector<std::string> names_of(const site::SitePack& pack) {
  std::vector<std::string> names;
  for (const site::PackFile& file : pack.files) names.push_back(file.name);
  return names;
}

// The pack's first names: the page, the profile and the engines the program carries.
std::vector<std::string> leading_names() {
  // The order matters: tests compare whole name lists, and some read files[0] as the page and
  // files[1] as the profile.
  std::vector<std::string> names = {"index.html", "game.json"};
  for (const engines::EngineFile& engine : engines::engine_files()) names.emplace_back(engine.name);
  return names;
}

std::string text_of(const site::PackFile& file) { return {file.bytes.begin(), file.bytes.end()}; }

// Gives the first file of that name, or null. The pointer goes into pack.files, so it holds only
// while the pack lives and its list is unchanged.
const site::PackFile* file_named(const site::SitePack& pack, std::string_view name) {
  for (const site::PackFile& file : pack.files) {
    if (file.name == name) return &file;
  }
  return nullptr;
}

// Dot files, dot folders, the linked folder and the top game.json are dropped without a note; the
// four other refusals each get one. Endings are matched whatever their case: theme.OGG goes in,
// Readme.MD is reported as .md.
TEST(Pack, LeavesOutWhatTheSiteWontTakeAndSaysWhy) {
  TempFolder games;
  games.write("moss/index.html", "<p>page</p>");
  games.write("moss/Readme.MD", "# readme");
  games.write("moss/.git/config", "[core]");
  games.write("moss/.hidden.png", "x");
  games.write("moss/art/Hero Sprite.png", "png");
  games.write("moss/music/theme.OGG", "ogg");
  games.write("moss/LICENSE", "text");
  games.write("moss/levels/game.json", "{}");
  games.write("moss/game.json", "{\"top\": 1}");
  fs::create_directory_symlink(games.path() / "moss/music", games.path() / "moss/linked");
  games.write("moss/big.mp4", "");
  // Growing an empty file gives it its size without the test holding 9.5 million bytes.
  fs::resize_file(games.path() / "moss/big.mp4", 9'500'000);
  games.write("moss/fits.mp4", "");
  // Exactly at the limit, which still goes in.
  fs::resize_file(games.path() / "moss/fits.mp4", site::kMaxPackBytes);

  const auto pack = site::pack_game(games.path(), "moss", "<p>page</p>", profile());
  ASSERT_TRUE(pack) << pack.error();
  std::vector<std::string> want = leading_names();
  // levels/game.json stays, since only the game.json at the top gives way to the profile.
  for (const char* name : {"fits.mp4", "levels/game.json", "music/theme.OGG"}) want.emplace_back(name);
  EXPECT_EQ(names_of(*pack), want);
  EXPECT_EQ(pack->left_out, (std::vector<std::string>{
                                "LICENSE: a kind of file the site doesn't serve (.)",
                                "Readme.MD: a kind of file the site doesn't serve (.md)",
                                "art/Hero Sprite.png: a name the site doesn't take (letters, digits, . - _ only)",
                                "big.mp4: 9 MB, more than the 8 MB one file can be",
                            }));
  // The folder's own {"top": 1} is gone: the bytes are the JSON of the profile passed in.
  EXPECT_EQ(text_of(pack->files[1]), maker::profile_json(profile()));
  EXPECT_EQ(file_named(*pack, "fits.mp4")->bytes.size(), site::kMaxPackBytes);
}

// Names are sorted within each folder, not as whole paths. By bytes B is 0x42, _ is 0x5f and a is
// 0x61, and the folder "a" comes before "a.png". Sorting whole paths would swap those two, as "."
// (0x2e) is below "/" (0x2f).
TEST(Pack, WalksEachFolderWhereItsNameSortsByBytes) {
  TempFolder games;
  for (const char* name : {"g/index.html", "g/B.png", "g/a.png", "g/a/x.png", "g/_.png"}) games.write(name, "x");
  const auto pack = site::pack_game(games.path(), "g", "", profile());
  ASSERT_TRUE(pack) << pack.error();
  std::vector<std::string> want = leading_names();
  for (const char* name : {"B.png", "_.png", "a/x.png", "a.png"}) want.emplace_back(name);
  EXPECT_EQ(names_of(*pack), want);
}

TEST(Pack, TakesTheEnginesUpOneFolderOffThePage) {
  TempFolder games;
  games.write("g/index.html", "");
  const std::string page = R"(<script src="../pad.js"></script><script src='../mur3d.js'></script>)"
                           R"(<script src="../mur2d.js"></script><script src="./x.js"></script>)";
  const auto pack = site::pack_game(games.path(), "g", page, profile());
  ASSERT_TRUE(pack) << pack.error();
  // Only the "../" before an engine's name goes, in either kind of quote; "./x.js" is untouched.
  EXPECT_EQ(text_of(pack->files[0]), R"(<script src="pad.js"></script><script src='mur3d.js'></script>)"
                                     R"(<script src="mur2d.js"></script><script src="./x.js"></script>)");
  EXPECT_TRUE(pack->left_out.empty());

  // shared/x.js is no engine, so its "../" stays in the page. The warning travels in left_out,
  // though no file was dropped.
  const auto above = site::pack_game(games.path(), "g", page + R"(<script src="../shared/x.js"></script>)", profile());
  ASSERT_TRUE(above) << above.error();
  EXPECT_EQ(above->left_out, std::vector<std::string>{
                                 "the page still names a file above its folder (\"../…\"): it won't load on the site"});
}

// An engine file beside the game folders replaces the carried text but keeps its place in the
// order. A folder with an engine's name doesn't count, so mur2d.js keeps the carried text.
TEST(Pack, TheGamesFoldersOwnPlainEnginesGoInsteadOfTheCarriedOnes) {
  TempFolder games;
  games.write("g/index.html", "");
  games.write("g/mur3d.js", "a copy in the game folder");
  games.write("mur3d.js", "the folder's own");
  games.write("mur2d.js/inside.js", "a folder, not an engine");
  const auto pack = site::pack_game(games.path(), "g", "", profile());
  ASSERT_TRUE(pack) << pack.error();
  EXPECT_EQ(names_of(*pack), leading_names());  // the game folder's mur3d.js is passed over
  EXPECT_EQ(text_of(*file_named(*pack, "mur3d.js")), "the folder's own");
  for (const engines::EngineFile& engine : engines::engine_files()) {
    if (engine.name != "mur3d.js") {
      EXPECT_EQ(text_of(*file_named(*pack, engine.name)), engine.text);
    }
  }
}

TEST(Pack, FailsWholeWhenTheGameFolderCantBeListed) {
  TempFolder games;
  const auto pack = site::pack_game(games.path(), "missing", "", profile());
  ASSERT_FALSE(pack);
  EXPECT_EQ(pack.error(), (games.path() / "missing").string() + ": No such file or directory");
}

// The cases cover each padding length. The last gives its length, 4, because a plain literal would
// end at the zero byte: ff fe fd splits into 63, 63, 59, 61, written "//79", and the lone 00
// becomes "AA==".
TEST(Body, Base64AsTheStandardWritesIt) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {std::string_view("\xff\xfe\xfd\x00", 4), "//79AA=="}};
  for (const auto& [bytes, want] : cases) {
    const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    EXPECT_EQ(site::base64(data), want) << bytes;
  }
}

// Both the ending and the bytes decide. "abc" is valid UTF-8 but a .png goes as base64; 0xff isn't
// UTF-8, so bad.js does too; .SVG counts as text despite its capitals. In text, "</" is written
// "<\/".
TEST(Body, TextKindsGoAsTextWhenTheyAreUtf8) {
  site::SitePack pack;
  const auto add = [&](std::string name, std::string_view bytes) {
    pack.files.push_back({std::move(name), std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
  };
  add("a.png", "abc");
  add("bad.js", "\xff");
  add("icon.SVG", "<svg/>");
  add("x.json", "\"q\"\n</x>");
  EXPECT_EQ(site::request_body(pack),
            R"({"files": {"a.png": {"base64": "YWJj"}, "bad.js": {"base64": "/w=="}, )"
            R"("icon.SVG": "<svg/>", "x.json": "\"q\"\n<\/x>"}})");
}

// The body comes out in small pieces, and pieces joined read as the whole text quoted at once,
// also where a piece would end between "<" and "/".
TEST(Body, ComesInSmallPiecesThatJoinToTheWhole) {
  // 49,151 letters put "<" at the last place of the third 16 KiB and "/" at the first place of the
  // fourth.
  std::string text(3 * 16 * 1024 - 1, 'a');
  text += "</script>";
  text += std::string(200'000, '\n');
  site::SitePack pack;
  pack.files.push_back({"page.html", std::vector<std::uint8_t>(text.begin(), text.end())});
  pack.files.push_back({"big.bin", std::vector<std::uint8_t>(1'000'000, 7)});
  std::string joined;
  std::size_t largest = 0;
  const auto written = site::request_body(pack, [&](std::string_view piece) -> Result<void> {
    largest = std::max(largest, piece.size());
    joined += piece;
    return {};
  });
  ASSERT_TRUE(written);
  // The limit is 393,216 bytes. The base64 of big.bin alone is 1,333,336 characters, so a body
  // handed over in one piece would fail here.
  EXPECT_LE(largest, 6u * 65536);
  EXPECT_EQ(joined, common::format(R"({{"files": {{"page.html": {}, "big.bin": {{"base64": "{}"}}}}}})",
                                val::quote(text), site::base64(pack.files[1].bytes)));
  // An error from the receiver comes back as the result of request_body.
  const auto stopped = site::request_body(pack, [](std::string_view) -> Result<void> { return fail("full"); });
  EXPECT_EQ(stopped.error(), "full");
}

// Python's json and base64 read the body back, file by file, to the bytes that went in.
TEST(Body, ReadsBackWithPythonToTheSourceBytes) {
  TempFolder games;
  games.write("g/index.html", "<p>é</p>");
  // The length is given so that the zero byte near the end is kept.
  games.write("g/art/pic.png", std::string("\x89PNG\r\n\x1a\n\0\xff", 10));
  // 0xc3 must be followed by a continuation byte and 0x28 isn't one, so this script has to travel
  // as base64.
  games.write("g/odd.js", "let s = \"\xc3\x28\";");
  games.write("g/words.txt", "tab\tquote\" back\\ nul\x01 </end> ☃");
  games.write("g/data.bin", std::string(70'000, '\xab'));
  const auto pack = site::pack_game(games.path(), "g", "<p>é</p>", profile());
  ASSERT_TRUE(pack) << pack.error();
  games.write("body.json", site::request_body(*pack));
  for (const site::PackFile& file : pack->files) {
    // The expected bytes come from the pack, since the page, profile and engines don't all lie in
    // the game folder.
    games.write("want/" + file.name, std::string(file.bytes.begin(), file.bytes.end()));
  }
  // A string value is encoded back to UTF-8 and an object's base64 is decoded. The script prints
  // the count and the names that differ; a repeated name would collapse in Python's dict and lower
  // the count.
  const std::string script =
      "import base64, json, sys, os\n"
      "body = json.load(open(sys.argv[1] + '/body.json', encoding='utf-8'))['files']\n"
      "bad = [n for n, v in body.items() if (v.encode() if isinstance(v, str) else base64.b64decode(v['base64']))"
      " != open(sys.argv[1] + '/want/' + n, 'rb').read()]\n"
      "print(len(body), bad)\n";
  games.write("check.py", script);
  EXPECT_EQ(command_output(common::format("python3 {0}/check.py {0}", games.path().string())), common::format("{} []\n", pack->files.size()));
  // The four are art/pic.png, odd.js, words.txt and data.bin; index.html is already among the
  // leading names.
  EXPECT_EQ(pack->files.size(), leading_names().size() + 4);
}

}  // namespace
