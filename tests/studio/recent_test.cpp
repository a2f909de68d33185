/*
 * Checks the studio's list of recently opened folders, kept as a JSON array of paths in
 * recent.json inside an app folder. Reading is tried on good, broken and oversized files laid out
 * in temporary folders, moving a folder to the front is tried on a list in memory, and writing is
 * tried by comparing the exact text and reading it back. Lists are compared as path strings in
 * order, so both the order and the spelling of each path count.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>


#include <filesystem>
#include <string>
#include <vector>

#include "common/format.h"
#include "studio/recent.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> paths_of(const std::vector<studio::RecentFolder>& recent) {
  std::vector<std::string> paths;
  for (const auto& entry : recent) paths.push_back(entry.path.string());
  return paths;
}

TEST(RecentFolders, ReadKeepsTheFirstEightStringsNamingDifferentFolders) {
  TempFolder temp;
  fs::create_directories(temp.path() / "games");
  temp.write("a-file", "x");
  const std::string games = (temp.path() / "games").string();
  std::vector<std::string> folders;
  // Ten folders, two more than the list holds, so that the long case below can show where it is
  // cut.
  for (int i = 0; i < 10; ++i) {
    folders.push_back((temp.path() / common::format("g{}", i)).string());
    fs::create_directories(folders.back());
  }
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> want;
  } cases[] = {
      {"missing", "", {}},
      {"empty", "", {}},
      {"object", R"({"recent": [")" + games + R"("]})", {}},
      {"not json", "[\"" + games + "\"", {}},
      {"mixed", R"([")" + (temp.path() / "gone").string() + R"(", 3, ")" + games + R"(", ")" +
                    (temp.path() / "a-file").string() + R"(", null])",
       {games}},
      // Tens of thousands of entries, most naming a folder named before: the list the studio keeps.
      {"long, folders named again", "[\"" + folders[0] + "\", \"" + folders[0] + "//\", \"" + folders[1] + "\"" + [&] {
         // The 50,000 repeats of "/" take 4 bytes each, 200,000 in all, which stays under the 256
         // KiB bound. They fill a single place, the third, after folders[0] and folders[1];
         // "folders[0]//" takes none.
         std::string list;
         for (int i = 0; i < 50'000; ++i) list += ",\"/\"";
         // folders[1] is named a second time and skipped, 2 to 6 fill places four to eight, and 7
         // to 9 no longer fit.
         for (int i = 1; i < 10; ++i) list += ",\"" + folders[i] + "\"";
         return list;
       }() + "]",
       {folders[0], folders[1], "/", folders[2], folders[3], folders[4], folders[5], folders[6]}},
  };
  for (const auto& c : cases) {
    const fs::path app = temp.path() / c.name;
    fs::create_directories(app);
    // Only "missing" goes without a file; "empty" gets one of zero bytes, and both must give an
    // empty list.
    if (std::string(c.name) != "missing") temp.write(fs::path(c.name) / "recent.json", c.text);
    EXPECT_EQ(paths_of(studio::read_recent(app)), c.want) << c.name;
  }
}

// A FIFO would hold the studio's start up for ever, an endless device would eat the memory and
// a huge file would keep it reading and parsing: the list starts empty, and standard error says
// why.
TEST(RecentFolders, AFileThatIsntAShortPlainFileIsAnEmptyListWithAWarning) {
  TempFolder temp;
  fs::create_directories(temp.path() / "games");
  fs::create_directories(temp.path() / "fifo");
  ASSERT_EQ(::mkfifo((temp.path() / "fifo/recent.json").c_str(), 0600), 0);
  fs::create_directories(temp.path() / "endless");
  fs::create_symlink("/dev/zero", temp.path() / "endless/recent.json");
  // A list that would be read well, padded a byte past the bound.
  const std::string games = "[\"" + (temp.path() / "games").string() + "\"";
  // The text before the bracket is padded to exactly 262,144 bytes, so the closing "]" is byte
  // 262,145.
  temp.write("huge/recent.json", games + std::string((256 << 10) - games.size(), ' ') + "]");
  const struct {
    const char* name;
    const char* why;
  } cases[] = {
      {"fifo", "not a plain file"},
      {"endless", "not a plain file"},
      {"huge", "larger than 256 KiB, not read"},
  };
  for (const auto& c : cases) {
    // Capturing starts anew for each case, because fetching the text ends it; the whole output is
    // compared, so a second warning would fail too.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(studio::read_recent(temp.path() / c.name).empty()) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              common::format("kestrune: the recent folders can't be read ({}: {}); the list starts empty\n",
                          (temp.path() / c.name / "recent.json").string(), c.why));
  }
  // One space fewer than the huge file: exactly 262,144 bytes, which is still read.
  temp.write("at-the-bound/recent.json", games + std::string((256 << 10) - games.size() - 1, ' ') + "]");
  EXPECT_EQ(studio::read_recent(temp.path() / "at-the-bound").size(), 1u);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(studio::read_recent(temp.path() / "missing").empty());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a missing list is no fault";
}

TEST(RecentFolders, OpeningMovesToTheFrontAndANinthDropsTheOldest) {
  std::vector<studio::RecentFolder> recent;
  // The test makes none of these folders, so it relies on remembering a path that needn't exist on
  // disk.
  for (int i = 1; i <= 8; ++i) studio::remember_folder(recent, "/g/" + std::to_string(i));
  EXPECT_EQ(paths_of(recent), (std::vector<std::string>{"/g/8", "/g/7", "/g/6", "/g/5", "/g/4", "/g/3", "/g/2", "/g/1"}));

  studio::remember_folder(recent, "/g/7/");  // the second, spelled with a trailing "/"
  // The new spelling replaces the old one and the list stays at eight.
  EXPECT_EQ(paths_of(recent), (std::vector<std::string>{"/g/7/", "/g/8", "/g/6", "/g/5", "/g/4", "/g/3", "/g/2", "/g/1"}));

  studio::remember_folder(recent, "/g/9");
  EXPECT_EQ(paths_of(recent), (std::vector<std::string>{"/g/9", "/g/7/", "/g/8", "/g/6", "/g/5", "/g/4", "/g/3", "/g/2"}));
}

TEST(RecentFolders, WrittenAsOneLineAndReadBack) {
  TempFolder temp;
  // The quotes in the name force escaping in the JSON; both folders must exist, since reading
  // drops those that don't.
  fs::create_directories(temp.path() / "games \"one\"");
  fs::create_directories(temp.path() / "two");
  const std::vector<studio::RecentFolder> recent{{temp.path() / "games \"one\""}, {temp.path() / "two"}};
  // Neither "made" nor "Kestrune" exists yet, so writing has to create both levels.
  const fs::path app = temp.path() / "made/Kestrune";
  ASSERT_TRUE(studio::write_recent(app, recent));
  const std::string text = temp.read("made/Kestrune/recent.json");
  EXPECT_EQ(text, R"([")" + temp.path().string() + R"(/games \"one\"", ")" + temp.path().string() + R"(/two"])");
  EXPECT_EQ(paths_of(studio::read_recent(app)), paths_of(recent));
  // Written whole, through a temporary file that doesn't stay behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(app), fs::directory_iterator()), 1);

  EXPECT_EQ(studio::recent_json({}), "[]");
  temp.write("a-file", "x");
  // A plain file stands where a parent folder is needed, so the app folder can't be made and the
  // failure comes back as false.
  EXPECT_FALSE(studio::write_recent(temp.path() / "a-file/Kestrune", recent));
}

}  // namespace
