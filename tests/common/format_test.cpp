// Formatting compiled once gives what std::format gives, for every kind of argument a call site
// passes: temporaries, moved strings, paths, specs with widths and precision, and a type with a
// formatter of its own (formatted through the type-erased argument).
#include "common/format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <format>
#include <string>
#include <utility>

namespace {

struct Size {
  int width = 0, height = 0;
};

}  // namespace

template <>
struct std::formatter<Size> : std::formatter<std::string> {
  auto format(const Size& size, std::format_context& context) const {
    return std::formatter<std::string>::format(std::format("{}×{}", size.width, size.height), context);
  }
};

namespace {

std::string made(const char* text) { return text; }

TEST(Format, GivesWhatTheStandardFormatGives) {
  const std::filesystem::path path = "/g/moss/index.html";
  std::string moved = "kept";
  EXPECT_EQ(common::format("{}: {}", path.string(), made("gone")), "/g/moss/index.html: gone");
  EXPECT_EQ(common::format("{:>6}|{:<4}|{:^5}", 42, 'x', "ab"), std::format("{:>6}|{:<4}|{:^5}", 42, 'x', "ab"));
  EXPECT_EQ(common::format("{:.3f} {:.1f} {} {:#x} {}", 0.1 + 0.2, -2.25, 1e300, 255u, -7LL),
            std::format("{:.3f} {:.1f} {} {:#x} {}", 0.1 + 0.2, -2.25, 1e300, 255u, -7LL));
  EXPECT_EQ(common::format("{} {} {{}}", true, std::move(moved)), "true kept {}");
  EXPECT_EQ(common::format("{:>9}", Size{640, 360}), std::format("{:>9}", Size{640, 360}));
}

TEST(Format, PrintsLinesAsTheStandardPrintDoes) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  common::println(file, "{} at {:.1f}", "box", 1.25);
  common::println(file, "");
  std::rewind(file);
  char read[64] = {};
  const size_t count = std::fread(read, 1, sizeof read - 1, file);
  std::fclose(file);
  EXPECT_EQ(std::string(read, count), "box at 1.2\n\n");
}

}  // namespace
