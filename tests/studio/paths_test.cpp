/*
 * Checks the studio's path helpers: the home folder, its short form with a tilde and back, a
 * folder's name, comparing two folders, and making one absolute. Home comes from USERPROFILE, else
 * HOME, so the tests that turn on it set both variables first. No folder is created: the paths are
 * judged by their text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "studio/paths.h"
#include "support/scoped_variable.h"

namespace {

using test_support::ScopedVariable;

TEST(StudioPaths, HomeIsUserprofileElseHome) {
  {
    ScopedVariable profile("USERPROFILE", "/profile"), home("HOME", "/home/me");
    EXPECT_EQ(studio::home_folder(), "/profile");
  }
  {
    ScopedVariable profile("USERPROFILE", std::nullopt), home("HOME", "/home/me");
    EXPECT_EQ(studio::home_folder(), "/home/me");
  }
  {
    ScopedVariable profile("USERPROFILE", std::nullopt), home("HOME", std::nullopt);
    EXPECT_EQ(studio::home_folder(), "");
  }
}

// /home/meg/games begins with the same characters as the home folder but goes on within the name,
// so it is left whole.
TEST(StudioPaths, TildeStandsForTheHomeFolderOnlyAtAComponentEnd) {
  ScopedVariable profile("USERPROFILE", std::nullopt), home("HOME", "/home/me");
  const struct {
    const char* path;
    const char* shown;
  } cases[] = {
      {"/home/me/games", "~/games"},
      {"/home/me", "~"},
      {"/home/me/", "~/"},
      {"/home/meg/games", "/home/meg/games"},
      {"/Home/me/games", "/Home/me/games"},
      {"/srv/games", "/srv/games"},
      {"games", "games"},
  };
  for (const auto& c : cases) EXPECT_EQ(studio::tilde_path(c.path), c.shown) << c.path;

  // Each of these takes the place of the HOME before it: a slash at the end of home changes
  // nothing, and with no home at all no tilde is written.
  ScopedVariable slashed("HOME", "/home/me/");
  EXPECT_EQ(studio::tilde_path("/home/me/games"), "~/games");
  ScopedVariable nowhere("HOME", std::nullopt);
  EXPECT_EQ(studio::tilde_path("/home/me/games"), "/home/me/games");
}

TEST(StudioPaths, HomeRelativeExpandsOnlyTildeAndTildeSlash) {
  ScopedVariable profile("USERPROFILE", std::nullopt), home("HOME", "/home/me");
  const struct {
    const char* typed;
    const char* expanded;
  } cases[] = {
      {"~/games", "/home/me/games"},
      {"~", "/home/me/"},
      {"~/", "/home/me/"},
      {"~games", "~games"},
      {"~\\games", "~\\games"},
      {"/srv/games", "/srv/games"},
      {"games/~", "games/~"},
  };
  for (const auto& c : cases) EXPECT_EQ(studio::home_relative(c.typed), c.expanded) << c.typed;
}

TEST(StudioPaths, ATrailingSlashIsNoComponent) {
  EXPECT_EQ(studio::folder_name("/home/me/games/"), "games");
  EXPECT_EQ(studio::folder_name("/home/me/games"), "games");
  EXPECT_EQ(studio::folder_name("/"), "");
  EXPECT_EQ(studio::folder_name(""), "");
  // The byte ff is not UTF-8 and comes out as the replacement character, ef bf bd.
  EXPECT_EQ(studio::folder_name("/srv/g\xffmes"), "g\xef\xbf\xbdmes");

  EXPECT_TRUE(studio::same_folder("/srv/games/", "/srv/games"));
  EXPECT_TRUE(studio::same_folder("/srv//games", "/srv/games"));
  EXPECT_FALSE(studio::same_folder("/srv/Games", "/srv/games"));
  EXPECT_FALSE(studio::same_folder("srv/games", "/srv/games"));
  EXPECT_FALSE(studio::same_folder("/srv/games/x", "/srv/games"));
}

TEST(StudioPaths, ARelativeFolderIsMadeAbsoluteAgainstTheWorkingFolder) {
  const std::filesystem::path here = std::filesystem::current_path();
  EXPECT_EQ(studio::absolute_folder("games"), here / "games");
  // The slash at the end counts: as a path, games/ has an empty last component and differs from
  // games.
  EXPECT_EQ(studio::absolute_folder("./a/../games/"), here / "games/");
  EXPECT_EQ(studio::absolute_folder("/srv/./games"), "/srv/./games");
}

}  // namespace
