#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <vector>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "common/format.h"
#include "engines/engines.h"
#include "maker/games.h"
#include "site/exports/exports.h"
#include "site/exports/libraries.h"
#include "site/exports/place.h"
#include "support/command_output.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const fs::path kProgram = KESTRUNE_BINARY_DIR "/kestrune";
// A small program that links only the C library, for the tests of where exports go.
const fs::path kSmallProgram = "/usr/bin/true";

// Whether the two files hold the same bytes.
bool same_bytes(const fs::path& a, const fs::path& b) {
  std::ifstream in_a(a, std::ios::binary), in_b(b, std::ios::binary);
  std::vector<char> block_a(1 << 20), block_b(1 << 20);
  while (in_a && in_b) {
    in_a.read(block_a.data(), static_cast<std::streamsize>(block_a.size()));
    in_b.read(block_b.data(), static_cast<std::streamsize>(block_b.size()));
    if (in_a.gcount() != in_b.gcount() || !std::equal(block_a.begin(), block_a.begin() + in_a.gcount(), block_b.begin())) {
      return false;
    }
  }
  return !in_a && !in_b;
}

// Every entry below the folder, with what it is: "f {bytes}" for a file (its size alone when
// it is over 1 MB), "d" for a folder, "l" for a link.
std::map<std::string, std::string> tree(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = fs::relative(it->path(), folder).string();
    if (it->is_symlink()) {
      entries[name] = "l";
    } else if (it->is_directory()) {
      entries[name] = "d";
    } else if (it->file_size() > 1'000'000) {
      entries[name] = common::format("f of {} bytes", it->file_size());
    } else {
      entries[name] = "f " + read_file_text(it->path());
    }
  }
  return entries;
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

maker::GamesFolder games_at(const fs::path& path) { return *maker::list_games(path); }

// A games folder with one game, "moss", whose folder holds what an export leaves out (hidden
// entries, a link) and its own mur3d.js beside it.
struct MossGames {
  TempFolder games;
  MossGames() {
    games.write("moss/index.html", "<title>Moss</title><script src=\"../mur3d.js\"></script>");
    games.write("moss/art/tree.png", "tree");
    games.write("moss/.git/config", "[core]");
    games.write("moss/.notes", "mine");
    games.write("moss/art/.thumbs", "x");
    fs::create_symlink(games.path() / "moss/art/tree.png", games.path() / "moss/link.png");
    games.write("mur3d.js", "the folder's own engine");
  }

  // What an export's game root holds of it: the game without what stays behind, the folder's
  // own mur3d.js and the other engines the program carries.
  std::map<std::string, std::string> exported_root() const {
    std::map<std::string, std::string> root = {{"moss", "d"},
                                               {"moss/index.html", "f " + games.read("moss/index.html")},
                                               {"moss/art", "d"},
                                               {"moss/art/tree.png", "f tree"},
                                               {"mur3d.js", "f the folder's own engine"}};
    for (const engines::EngineFile& engine : engines::engine_files()) {
      if (engine.name != "mur3d.js") root[std::string(engine.name)] = "f " + std::string(engine.text);
    }
    return root;
  }
};

TEST(SafeFileName, KeepsWhatAFileNameCanHold) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"My Game: Part 2?", "My Game Part 2"},
      {"???", "Game"},
      {" . ", "Game"},
      {"...", "Game"},
      {" .Hidden. ", "Hidden"},
      {"a . ", "a "},
      {"..a..b..", "a..b"},
      {"\"*/:<>?\\|x", "x"},
      {"tab\there\x7f\xc2\x85", "tabhere"},
      {"\u2003Ünïcode\u3000", "Ünïcode"},
      {"", "Game"},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(exports::safe_file_name(name), want) << name;
}

TEST(HtmlEscape, EscapesTheFourAndLeavesTheApostrophe) {
  EXPECT_EQ(exports::html_escape(R"(Tom & "Jerry's" <b>)"), "Tom &amp; &quot;Jerry's&quot; &lt;b&gt;");
  EXPECT_EQ(exports::html_escape("&amp;"), "&amp;amp;");
}

TEST(ExportWeb, WritesTheGameItsEnginesAndAPageThatLeadsToIt) {
  MossGames moss;
  TempFolder out;
  const auto made = exports::export_web(games_at(moss.games.path()), "moss", "Moss & Fern's", out.path());
  ASSERT_TRUE(made) << made.error();
  const fs::path web = out.path() / "Moss & Fern's (web)";
  EXPECT_EQ(made->folder, web);
  EXPECT_EQ(made->note, "a page and its engines: put the folder on any web server, or open index.html");

  std::map<std::string, std::string> want = moss.exported_root();
  want.insert({{"index.html",
       "f <!doctype html>\n"
       "<html><head><meta charset=\"utf-8\"><title>Moss &amp; Fern's</title>\n"
       "<meta http-equiv=\"refresh\" content=\"0; url=moss/index.html\">\n"
       "</head><body style=\"background:#050706;color:#e9ede8;font:16px monospace\">\n"
       "<a href=\"moss/index.html\" style=\"color:#39ff88\">Moss &amp; Fern's</a>\n"
       "</body></html>\n"}});
  const auto written = tree(web);
  EXPECT_EQ(written, want);
  std::uint64_t bytes = 0;
  for (const auto& [name, entry] : written) bytes += entry[0] == 'f' ? entry.size() - 2 : 0;
  EXPECT_EQ(made->bytes, bytes);
  EXPECT_EQ(names_in(out.path()), std::set<std::string>{"Moss & Fern's (web)"});  // nothing hidden left
}

TEST(ExportWeb, TheIdInTheLinksIsPercentEncoded) {
  TempFolder games, out;
  games.write("my game #2/index.html", "");
  const auto made = exports::export_web(games_at(games.path()), "my game #2", "Two", out.path());
  ASSERT_TRUE(made) << made.error();
  const std::string page = read_file_text(made->folder / "index.html");
  EXPECT_NE(page.find("url=my%20game%20%232/index.html\""), std::string::npos) << page;
  EXPECT_NE(page.find("href=\"my%20game%20%232/index.html\""), std::string::npos) << page;
}

TEST(ExportApp, WritesTheLauncherTheProgramItsLibrariesAndTheGame) {
  MossGames moss;
  TempFolder out;
  const auto made = exports::export_app(games_at(moss.games.path()), "moss", "Moss: Deep", out.path(), kProgram);
  ASSERT_TRUE(made) << made.error();
  const fs::path app = out.path() / "Moss Deep";
  EXPECT_EQ(made->folder, app);
  EXPECT_EQ(made->note, "for linux x86_64");
  EXPECT_EQ(names_in(app), (std::set<std::string>{"Moss Deep", "game", "lib"}));
  EXPECT_EQ(names_in(out.path()), std::set<std::string>{"Moss Deep"});

  // The game root as the web folder has it, with the file that names the game.
  std::map<std::string, std::string> want = moss.exported_root();
  want["kestrune-game.json"] = "f {\"id\": \"moss\", \"name\": \"Moss: Deep\"}\n";
  EXPECT_EQ(tree(app / "game"), want);

  const auto runnable = [](const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & 07777) == 0755;
  };
  EXPECT_TRUE(runnable(app / "Moss Deep"));
  EXPECT_TRUE(runnable(app / "lib/kestrune"));
  EXPECT_TRUE(runnable(app / "lib/ld-linux-x86-64.so.2"));
  EXPECT_TRUE(same_bytes(app / "lib/kestrune", kProgram));
  // The program goes without its debugging information, which the build keeps beside its own.
  const auto sections = [](const fs::path& file) {
    return command_output("readelf -S --wide '" + file.string() + "' 2>/dev/null");
  };
  EXPECT_EQ(sections(app / "lib/kestrune").find(".debug_info"), std::string::npos);
  EXPECT_NE(sections(kProgram.string() + ".debug").find(".debug_info"), std::string::npos);
  EXPECT_TRUE(read_file_text(app / "Moss Deep").starts_with("#!/bin/sh\n"));

  // Every byte written is counted but the name file's.
  std::uint64_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(app)) {
    if (entry.is_regular_file() && entry.path().filename() != "kestrune-game.json") bytes += entry.file_size();
  }
  EXPECT_EQ(made->bytes, bytes);
}

// The app carries what ldd says the program links, and the loader ldd names.
TEST(ExportApp, CarriesTheLibrariesLddLists) {
  const auto carried = exports::program_libraries(kProgram);
  ASSERT_TRUE(carried) << carried.error();
  std::set<std::string> ours;
  for (const exports::CarriedFile& file : *carried) ours.insert(file.name);
  EXPECT_EQ(carried->front().name, "ld-linux-x86-64.so.2");

  std::set<std::string> ldd;
  std::istringstream lines(command_output("ldd " + kProgram.string()));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    if (name.find("vdso") == std::string::npos) ldd.insert(fs::path(name).filename());
  }
  EXPECT_EQ(ours, ldd);
  EXPECT_TRUE(ours.contains("libc.so.6"));
}

TEST(ExportApp, AGameNamedLikeTheAppsOwnFoldersGetsALauncherOfItsOwn) {
  TempFolder games, out;
  games.write("g/index.html", "");
  for (const char* name : {"game", "lib"}) {
    const auto made = exports::export_app(games_at(games.path()), "g", name, out.path(), kSmallProgram);
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(names_in(made->folder), (std::set<std::string>{std::string(name) + "-app", "game", "lib"}));
  }
}

// The launcher won't start from a folder whose resolved path holds one of the loader's separators
// or a "$", so the export refuses such a folder, even through a link, and makes nothing there.
TEST(ExportApp, NeverWhereTheAppCouldntStart) {
  TempFolder games, out;
  games.write("g/index.html", "");
  fs::create_directory(out.path() / "a:b");
  fs::create_directory_symlink(out.path() / "a:b", out.path() / "plain");
  for (const fs::path& to : {out.path() / "a:b", out.path() / "x;y", out.path() / "$HOME", out.path() / "plain/in"}) {
    const auto made = exports::export_app(games_at(games.path()), "g", "Gee", to, kSmallProgram);
    ASSERT_FALSE(made) << to;
    EXPECT_EQ(made.error(), (to / "Gee").string() + ": an app couldn't start from here: its folder's path may not hold ':', ';' or '$'");
  }
  EXPECT_EQ(names_in(out.path()), (std::set<std::string>{"a:b", "plain"}));
  EXPECT_TRUE(fs::is_empty(out.path() / "a:b"));
}

// The permission bits of what is at the path.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(Export, OnlyAnEarlierExportIsReplaced) {
  MossGames moss;
  TempFolder out;
  const maker::GamesFolder games = games_at(moss.games.path());
  // An export's top folder ends with the mode any new folder gets, so others can open it.
  fs::create_directory(out.path() / "new");
  const mode_t new_folder = mode_of(out.path() / "new");
  fs::remove(out.path() / "new");
  for (const exports::ExportKind kind : {exports::ExportKind::app, exports::ExportKind::web}) {
    const auto export_moss = [&]() {
      return kind == exports::ExportKind::app ? exports::export_app(games, "moss", "Moss", out.path(), kSmallProgram)
                                              : exports::export_web(games, "moss", "Moss", out.path());
    };
    const auto first = export_moss();
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(mode_of(first->folder), new_folder);
    const auto written = tree(first->folder);
    out.write(fs::relative(first->folder / "only-the-old-one.txt", out.path()), "old");
    const auto second = export_moss();
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(tree(second->folder), written);
    EXPECT_EQ(mode_of(second->folder), new_folder);

    // A failing export leaves the earlier one as it was, and nothing beside it.
    out.write(fs::relative(first->folder / "only-the-old-one.txt", out.path()), "old");
    const auto before = tree(out.path());
    fs::rename(moss.games.path() / "moss/index.html", moss.games.path() / "moss/page.html");
    const auto failed = export_moss();
    fs::rename(moss.games.path() / "moss/page.html", moss.games.path() / "moss/index.html");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), common::format("moss has no index.html in {}", moss.games.path().string()));
    EXPECT_EQ(tree(out.path()), before);
  }
}

// Runs `step` in a child process that is killed (ends at once) right after it; gives its id.
pid_t killed_after(const std::function<void()>& step) {
  const pid_t child = ::fork();
  if (child == 0) {
    step();
    ::_exit(0);
  }
  ::waitpid(child, nullptr, 0);
  return child;
}

// An export killed midway (kill -9, a power cut) leaves its hidden folder, as big as an export:
// the next export beside it takes the scraps of exports whose process is gone, and leaves those
// of running exports and everything else, whatever its name.
TEST(Export, TheScrapsOfKilledExportsGoWithTheNextExport) {
  MossGames moss;
  TempFolder out;
  const maker::GamesFolder games = games_at(moss.games.path());
  const fs::path target = out.path() / "Moss (web)";
  // Killed while writing; and while taking an earlier export away, on a file system that can't
  // swap two names.
  const pid_t gone = killed_after([&] {
    (void)exports::export_in_place(target, moss.games.path() / "moss", [](const fs::path&) { return false; },
                                   [](const fs::path& folder) -> Result<std::uint64_t> {
                                     std::ofstream(folder / "index.html") << "half a page";
                                     ::_exit(0);
                                   });
  });
  killed_after([&] {
    const auto aside = exports::hidden_folder_beside(target, "earlier");
    if (!aside) return;
    fs::create_directories(*aside / target.filename());
    std::ofstream(*aside / target.filename() / "index.html") << "the earlier export";
  });
  const std::set<std::string> scraps = names_in(out.path());
  ASSERT_EQ(scraps.size(), 2u);
  // Another process has the id of the process that made this one now: it started at another time.
  const fs::path reused = exports::hidden_folder_beside(target, "export").value();
  const std::string mark = read_file_text(reused / ".kestrune-mark");
  out.write(fs::relative(reused / ".kestrune-mark", out.path()), mark.substr(0, mark.rfind(' ') + 1) + "1\n");
  out.write(fs::relative(reused / "Moss (web)/index.html", out.path()), "half a page");

  // A running export's, and the user's own folders of every shape: none is an export's scrap.
  const fs::path running = exports::hidden_folder_beside(target, "export").value();
  std::set<std::string> kept = {running.filename(),
                                ".kestrune-export-2024-backup",
                                ".kestrune-export-99998-mine",
                                common::format(".kestrune-export-{}-0-0badf00d", gone),  // the shape, but no mark
                                common::format(".kestrune-earlier-{}-3-12345678", gone),
                                ".kestrune-export-mine",
                                common::format(".kestrune-exports-{}-0-1", gone)};
  for (const std::string& name : kept) out.write(fs::path(name) / "notes.txt", "mine");
  // A scrap copied under another name: its mark names the folder it was made as.
  const std::string copied = common::format(".kestrune-export-{}-9-0badf00d", gone);
  fs::copy(out.path() / *scraps.begin(), out.path() / copied, fs::copy_options::recursive);
  out.write(common::format(".kestrune-export-{}-1-00000000", gone), "a file of the user's");
  kept.insert({copied, common::format(".kestrune-export-{}-1-00000000", gone)});

  const auto made = exports::export_web(games, "moss", "Moss", out.path());
  ASSERT_TRUE(made) << made.error();
  kept.insert("Moss (web)");
  EXPECT_EQ(names_in(out.path()), kept);
  EXPECT_EQ(read_file_text(out.path() / ".kestrune-export-2024-backup/notes.txt"), "mine");
}

// An export killed while it made a hidden folder (before its mark was written, or before the
// folder took its name) or while it removed one (after its mark went, or before) leaves it under
// a name of the kind "new" or "gone": the next export still knows it for an export's, by its
// mark or by its being empty, and removes it; such a name on a folder of the user's keeps it.
TEST(Export, HiddenFoldersLeftWhileMadeOrRemovedGoWithTheNextExport) {
  MossGames moss;
  TempFolder out;
  const maker::GamesFolder games = games_at(moss.games.path());
  const pid_t gone = killed_after([] {});
  const auto name = [&](std::string_view kind, int count) {
    return common::format(".kestrune-{}-{}-{}-0badf00d", kind, gone, count);
  };
  const auto mark = [&](std::string_view kind, int count) {
    return common::format("{}\n{} 1\n", name(kind, count), gone);
  };
  fs::create_directory(out.path() / name("new", 1));  // killed before its mark was written
  out.write(fs::path(name("new", 2)) / ".kestrune-mark", mark("export", 2));  // before it took its name
  fs::create_directory(out.path() / name("gone", 3));  // killed after its mark was removed
  out.write(fs::path(name("gone", 4)) / ".kestrune-mark", mark("earlier", 4));  // while it was emptied
  out.write(fs::path(name("gone", 4)) / "Moss (web)/index.html", "the earlier export");
  const std::set<std::string> kept = {name("new", 5), name("gone", 6), name("gone", 7), "Moss (web)"};
  out.write(fs::path(name("new", 5)) / "notes.txt", "mine");
  out.write(fs::path(name("gone", 6)) / "notes.txt", "mine");
  out.write(fs::path(name("gone", 7)) / ".kestrune-mark", mark("gone", 7));  // no export's mark names it so

  const auto made = exports::export_web(games, "moss", "Moss", out.path());
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(names_in(out.path()), kept);
  EXPECT_EQ(read_file_text(out.path() / name("new", 5) / "notes.txt"), "mine");
}

TEST(Export, AFolderThatIsntAnEarlierExportIsNeverTouched) {
  MossGames moss;
  const maker::GamesFolder games = games_at(moss.games.path());
  const std::string refused = " is there and isn't an earlier export: nothing was changed; move it away or export somewhere else";
  const struct {
    const char* file;  // what the user keeps where the export would go
    exports::ExportKind kind;
  } cases[] = {
      {"Moss/notes.txt", exports::ExportKind::app},
      {"Moss/Moss", exports::ExportKind::app},  // a file of the launcher's name, no game root
      {"Moss/game/kestrune-game.json", exports::ExportKind::app},  // no launcher
      {"Moss", exports::ExportKind::app},  // a file, not a folder
      {"Moss (web)/index.html", exports::ExportKind::web},  // a page of the user's own
      {"Moss (web)/notes.txt", exports::ExportKind::web},
  };
  for (const auto& [file, kind] : cases) {
    TempFolder out;
    out.write(file, "<!doctype html>\nmine\n\n\n");
    const auto before = tree(out.path());
    const auto made = kind == exports::ExportKind::app ? exports::export_app(games, "moss", "Moss", out.path(), kSmallProgram)
                                                       : exports::export_web(games, "moss", "Moss", out.path());
    ASSERT_FALSE(made) << file;
    const fs::path target = out.path() / (kind == exports::ExportKind::app ? "Moss" : "Moss (web)");
    EXPECT_EQ(made.error(), target.string() + refused) << file;
    EXPECT_EQ(tree(out.path()), before) << file;
  }
  // An empty folder is no one's.
  TempFolder out;
  fs::create_directory(out.path() / "Moss (web)");
  EXPECT_TRUE(exports::export_web(games, "moss", "Moss", out.path()));
}

// What comes to the target while the export is written (a paste, a sync client, an archive
// unpacked) is looked at again once the export has swapped places with it: anything but an empty
// folder or an earlier export goes back as it was, and the export fails as a refused target does.
TEST(Export, WhatComesToTheTargetWhileItIsWrittenIsPutBack) {
  MossGames moss;
  const std::string refused = " is there and isn't an earlier export: nothing was changed; move it away or export somewhere else";
  using Step = std::function<void(const TempFolder&)>;
  const Step nothing = [](const TempFolder&) {};
  const Step notes = [](const TempFolder& out) { out.write("Moss/notes.txt", "mine"); };
  const struct {
    const char* what;
    Step before;     // what the target holds when the export looks at it
    Step meanwhile;  // what comes while the export is written
    bool placed;
  } cases[] = {
      {"a folder where nothing was", nothing, notes, false},
      {"a file where nothing was", nothing, [](const TempFolder& out) { out.write("Moss", "mine"); }, false},
      {"a link where nothing was", nothing,
       [](const TempFolder& out) {
         out.write("elsewhere/export.txt", "an earlier export's, through a link");
         fs::create_directory_symlink(out.path() / "elsewhere", out.path() / "Moss");
       },
       false},
      {"a file put into an empty folder", [](const TempFolder& out) { fs::create_directory(out.path() / "Moss"); }, notes,
       false},
      {"a folder in place of an earlier export", [](const TempFolder& out) { out.write("Moss/export.txt", "old"); },
       [](const TempFolder& out) {
         fs::rename(out.path() / "Moss", out.path() / "Moss old");
         out.write("Moss/notes.txt", "mine");
       },
       false},
      {"an empty folder where nothing was", nothing,
       [](const TempFolder& out) { fs::create_directory(out.path() / "Moss"); }, true},
  };
  for (const auto& c : cases) {
    TempFolder out;
    c.before(out);
    const fs::path target = out.path() / "Moss";
    std::map<std::string, std::string> expected;
    const auto made = exports::export_in_place(
        target, moss.games.path() / "moss", [](const fs::path& folder) { return exports::is_plain_file(folder / "export.txt"); },
        [&](const fs::path& folder) -> Result<std::uint64_t> {
          std::ofstream(folder / "export.txt") << "new";
          c.meanwhile(out);
          expected = tree(out.path());
          std::erase_if(expected, [](const auto& entry) { return entry.first.starts_with(".kestrune-"); });
          return 3;
        });
    if (c.placed) {
      ASSERT_TRUE(made) << c.what << ": " << made.error();
      EXPECT_EQ(tree(out.path()), (std::map<std::string, std::string>{{"Moss", "d"}, {"Moss/export.txt", "f new"}})) << c.what;
      continue;
    }
    ASSERT_FALSE(made) << c.what;
    EXPECT_EQ(made.error(), target.string() + refused) << c.what;
    EXPECT_EQ(tree(out.path()), expected) << c.what;  // as it was, and nothing hidden beside it
  }
}

TEST(Export, NeverIntoOrAroundTheGamesOwnFolder) {
  MossGames moss;
  const maker::GamesFolder games = games_at(moss.games.path());
  const fs::path game = moss.games.path() / "moss";
  const auto before = tree(moss.games.path());
  const struct {
    exports::ExportKind kind;
    fs::path destination;
    std::string name;
    fs::path target;
  } cases[] = {
      {exports::ExportKind::app, game / "out", "Moss", game / "out/Moss"},  // inside the game
      {exports::ExportKind::web, game / "out", "Moss", game / "out/Moss (web)"},
      {exports::ExportKind::web, moss.games.path() / "moss/../moss/art", "Art", game / "../moss/art/Art (web)"},
      {exports::ExportKind::app, moss.games.path(), "moss", game},  // the game's own folder
      {exports::ExportKind::app, moss.games.path().parent_path(), moss.games.path().filename(),
       moss.games.path()},  // around it
  };
  for (const auto& [kind, destination, name, target] : cases) {
    const auto made = kind == exports::ExportKind::app ? exports::export_app(games, "moss", name, destination, kSmallProgram)
                                                       : exports::export_web(games, "moss", name, destination);
    ASSERT_FALSE(made) << target;
    EXPECT_EQ(made.error(), common::format("{} and the game's folder {} overlap: export somewhere else", target.string(),
                                        game.string()));
  }
  EXPECT_EQ(tree(moss.games.path()), before);
}

TEST(FindAppGame, LooksBesideTheProgramInItsOrder) {
  const struct {
    std::map<std::string, std::string> files;  // below the app folder; the program is app/bin/x
    std::string want;  // "{games folder below the app} {id} {name}", or "none"
  } cases[] = {
      {{{"bin/game/kestrune-game.json", R"({"id": "moss", "name": "Moss"})"}, {"bin/game/moss/index.html", ""}},
       "bin/game moss Moss"},
      {{{"Resources/game/kestrune-game.json", R"({"id": "moss"})"}, {"Resources/game/moss/index.html", ""},
        {"bin/game/kestrune-game.json", R"({"id": "fern", "name": "Fern"})"}, {"bin/game/fern/index.html", ""}},
       "Resources/game moss moss"},
      {{{"Resources/game/kestrune-game.json", R"({"id": "moss"})"},
        {"bin/game/kestrune-game.json", R"({"id": "fern", "name": 3})"}, {"bin/game/fern/index.html", ""}},
       "bin/game fern fern"},
      {{{"bin/game/kestrune-game.json", R"({"id": "moss", "name": "Moss"})"}}, "none"},
      {{{"Resources/game/kestrune-game.json", "{not json"},
        {"bin/game/kestrune-game.json", R"({"id": "moss"})"}, {"bin/game/moss/index.html", ""}},
       "none"},
      {{{"bin/game/kestrune-game.json", R"(["moss"])"}, {"bin/game/moss/index.html", ""}}, "none"},
      {{{"bin/game/kestrune-game.json", R"({"id": 7})"}, {"bin/game/7/index.html", ""}}, "none"},
      {{{"bin/game/kestrune-game.json", R"({"id": "moss"})"}, {"bin/game/moss/index.html/x", ""}}, "none"},
  };
  for (const auto& [files, want] : cases) {
    TempFolder app;
    for (const auto& [name, text] : files) app.write(name, text);
    const auto found = exports::find_app_game_beside(app.path() / "bin/x");
    const std::string got =
        found ? common::format("{} {} {}", fs::relative(found->games_folder, app.path()).string(), found->id, found->name)
              : "none";
    EXPECT_EQ(got, want) << files.begin()->first;
    if (found) {
      EXPECT_EQ(found->games_folder, fs::canonical(found->games_folder));
    }
  }
  EXPECT_FALSE(exports::find_app_game_beside("x"));
}

// An exported app found from its own launcher's place, and the program's own file.
TEST(FindAppGame, TheBuiltProgramIsNoApp) {
  EXPECT_FALSE(exports::find_app_game());
  const auto file = exports::program_file();
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(*file, fs::read_symlink("/proc/self/exe"));
}

}  // namespace
