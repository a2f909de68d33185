// The web export of the default game, and of a copy whose id holds a space and "#", opened in
// Chromium from their top index.html: each lands on its game's page, which starts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bin/default_game.h"
#include "common/format.h"
#include "site/exports/exports.h"
#include "support/command_output.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(WebExport, PlaysInTheBrowserFromItsTopPage) {
  TempFolder work;
  const fs::path games = work.path() / "games";
  const auto id = kestrune::make_default_game(games);
  ASSERT_TRUE(id) << id.error();
  fs::copy(games / *id, games / "my game #2", fs::copy_options::recursive);
  const auto listed = maker::list_games(games);
  ASSERT_TRUE(listed) << listed.error();

  const auto first = exports::export_web(*listed, *id, "First Game", work.path() / "out");
  const auto second = exports::export_web(*listed, "my game #2", "Two & #", work.path() / "out");
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(second) << second.error();

  const std::string command = common::format("node {}/tests/site/exports/browser/open_web_exports.cjs '{}' '{}' 2>&1",
                                          KESTRUNE_SOURCE_DIR, first->folder.string(), second->folder.string());
  EXPECT_EQ(command_output(command), common::format("ok /{}/index.html\nok /my%20game%20%232/index.html\n", *id));
}

}  // namespace
