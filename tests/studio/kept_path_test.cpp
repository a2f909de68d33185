/*
 * Checks where studio::kept_path puts a kept file: under the first usable one of APPDATA, HOME and
 * USERPROFILE, else the working folder, then Kestrune and the name with .kept. The path is worked
 * out from the environment at each call, so each test sets its variables before it asks.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "studio/kept_path.h"
#include "support/scoped_variable.h"

namespace {

using test_support::ScopedVariable;

struct KeptPathCase {
  std::optional<std::string> appdata, home, userprofile;
  std::string want;
};

TEST(KeptPath, BaseIsAppdataElseHomeElseUserprofileElseHere) {
  const KeptPathCase cases[] = {
      {"/data/roaming", "/home/me", "/profile", "/data/roaming/Kestrune/kova.kept"},
      {std::nullopt, "/home/me", "/profile", "/home/me/Kestrune/kova.kept"},
      {std::nullopt, std::nullopt, "/profile", "/profile/Kestrune/kova.kept"},
      {std::nullopt, std::nullopt, std::nullopt, "./Kestrune/kova.kept"},
      // An empty value counts as set.
      {"", "/home/me", std::nullopt, "Kestrune/kova.kept"},
      // A value that is not UTF-8 counts as unset.
      {"/data/\xff", "/home/\xfe", "/profile", "/profile/Kestrune/kova.kept"},
  };
  for (const KeptPathCase& c : cases) {
    // All three are given in each case, the unset ones too, so the machine's own values can't
    // decide the result.
    ScopedVariable appdata("APPDATA", c.appdata), home("HOME", c.home), profile("USERPROFILE", c.userprofile);
    EXPECT_EQ(studio::kept_path("kova").string(), c.want) << c.want;
  }
}

TEST(KeptPath, NameIsTheFileAndNoFolderIsMade) {
  ScopedVariable appdata("APPDATA", ::testing::TempDir() + "kept-path-test");
  const std::filesystem::path path = studio::kept_path("Moss Warden");
  EXPECT_EQ(path.filename(), "Moss Warden.kept");
  EXPECT_FALSE(std::filesystem::exists(path.parent_path()));
}

}  // namespace
