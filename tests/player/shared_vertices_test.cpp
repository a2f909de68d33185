// A still mesh's indices: each vertex named by the first of the vertices just before it that is the
// same, so a driver shades a quad's two shared corners once.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "player/renderer_parts.h"
#include "stream/draw_record.h"

namespace player {
namespace {

// Vertices whose bytes are all `mark` (one a letter), so equal letters are the same vertex.
std::vector<std::uint8_t> vertices_of(const char* marks) {
  std::vector<std::uint8_t> bytes;
  for (const char* m = marks; *m != 0; ++m) bytes.insert(bytes.end(), stream::kVertexBytes, static_cast<std::uint8_t>(*m));
  return bytes;
}

TEST(SharedVertexIndices, EachVertexIsNamedByTheFirstSameOneJustBeforeIt) {
  struct Case {
    const char* what;
    const char* vertices;
    std::vector<std::uint32_t> indices;  // none: the mesh is drawn as its vertices stand
  };
  const Case cases[] = {
      {"two quads as triangles", "abcacdefgegh", {0, 1, 2, 0, 2, 5, 6, 7, 8, 6, 8, 11}},
      {"a vertex the same as one already shared names the first", "abaa", {0, 1, 0, 0}},
      {"the same vertex six back is not looked for", "abcdefa", {}},
      {"fewer than a quarter shared", "abcdefgg", {}},
      {"a quarter shared", "abcdeeff", {0, 1, 2, 3, 4, 4, 6, 6}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = vertices_of(c.vertices);
    EXPECT_EQ(shared_vertex_indices(bytes), c.indices) << c.what;
  }
  // Vertices the same but for one byte are two.
  std::vector<std::uint8_t> bytes = vertices_of("aa");
  bytes.back() ^= 1;
  EXPECT_TRUE(shared_vertex_indices(bytes).empty());
}

}  // namespace
}  // namespace player
