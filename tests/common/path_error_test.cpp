/*
 * Checks that an error message shows the path as valid UTF-8 text, then a colon and the reason.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "common/path_error.h"

namespace {

TEST(PathError, NamesThePathAsTextThenWhy) {
  // The byte E9 would need continuation bytes after it, so it becomes U+FFFD.
  const std::filesystem::path latin1 = "/g/caf\xe9/index.html";  // a name from an old disk
  EXPECT_EQ(common::path_error("/g/moss", "not a plain file"), "/g/moss: not a plain file");
  EXPECT_EQ(common::path_error(latin1, "gone"), "/g/caf\xEF\xBF\xBD/index.html: gone");
  EXPECT_EQ(common::shown_path(latin1), "/g/caf\xEF\xBF\xBD/index.html");
  EXPECT_EQ(common::path_error("/g/moss", common::system_error(ENOENT)), "/g/moss: No such file or directory");
}

}  // namespace
