// The scene builder in the page host, where its copies are baked natively (KRMeshes.bake): the
// meshes it builds are those of each thing built and baked on its own, byte for byte, over the
// table of builder/same_as_before.js; and the native bake writes nothing it wasn't given room for.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/block.h"
#include "js/mesh_bake.h"
#include "js/page_host.h"
#include "js/test_page.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

const fs::path builder_folder = fs::path(KESTRUNE_SOURCE_DIR) / "tests/editor/builder";

TEST(SceneBuild, BakedNativelyBuildsTheMeshesOfThingsBuiltOneByOne) {
  std::string native, differences;
  test_page::on_page_thread([&] {
    const std::string page = "<script src=\"../mur3d.js\"></script><script>" + editor::scene_block_text({}) + "</script>";
    auto host = js::PageHost::open(test_page::html_settings(page));
    ASSERT_TRUE(host) << host.error();
    for (const char* file : {"models_fixture.js", "same_as_before.js"}) {
      const Result<std::string> text = read_file(builder_folder / file);
      ASSERT_TRUE(text) << text.error();
      ASSERT_TRUE(js::eval_named(host->context(), *text, file)) << file;
    }
    native = host->ask("typeof KRMeshes.bake").value_or("");
    differences = host->ask("builderDifferences()").value_or("no answer");
  });
  EXPECT_EQ(native, "\"function\"");
  EXPECT_EQ(differences, "[]");
}

// Two vertices of some bytes, for the bounds below.
std::vector<std::uint8_t> two_vertices() {
  std::vector<std::uint8_t> bytes(2 * js::kMeshVertexBytes, 7);
  return bytes;
}

TEST(SceneBuild, NativeBakeRefusesBlocksShortOfTheirRangeAndOverlaps) {
  std::array<float, 16> m{};
  m[0] = m[5] = m[10] = m[15] = 1;
  const std::vector<std::uint8_t> source = two_vertices();
  struct Case {
    const char* what;
    std::size_t n, target_vertices, at;
    bool writes;
  };
  const Case cases[] = {
      {"room for both", 2, 3, 1, true},
      {"none to copy", 0, 0, 0, true},
      {"more vertices than the source holds", 3, 8, 0, false},
      {"the target one short", 2, 2, 1, false},
      {"a place past the target's end", 1, 2, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> target(c.target_vertices * js::kMeshVertexBytes, 0);
    EXPECT_EQ(js::bake_vertices(source, c.n, target, c.at, m), c.writes);
    if (!c.writes) {
      EXPECT_EQ(target, std::vector<std::uint8_t>(target.size(), 0)) << "nothing written";
    }
  }
  // A source and a target that share bytes.
  std::vector<std::uint8_t> block(4 * js::kMeshVertexBytes, 7);
  const std::vector<std::uint8_t> before = block;
  EXPECT_FALSE(js::bake_vertices(std::span<const std::uint8_t>(block).first(2 * js::kMeshVertexBytes), 2, block, 1, m));
  EXPECT_EQ(block, before);
}

}  // namespace
