// Every entry of the scene builder's kit table built through Mur3D's own kit in the page host: it
// builds, stands at the origin, takes the seed and detail where the kit's builder uses them, puts
// its own light where it belongs, and has the measures the table's numbers give it.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "editor/block.h"
#include "js/page_host.h"
#include "val/read.h"
#include "js/test_page.h"

namespace {

// What the page measures of each kit id built with seed 1 and detail 1: whether make built it,
// the lit and own-light vertex counts, the lit vertices that glow by themselves (spare byte 127),
// the lit mesh's bounds, whether every number was finite, and a hash of both meshes for each of
// seed 1 detail 1, seed 2, detail 0 and detail 2.
constexpr const char* kMeasure = R"(<script>
window.kitMeasures = {};
(function () {
  const M3 = window.Mur3D;
  const built = (id, seed, detail) => {
    const m = new M3.Mesh(1024), g = new M3.Mesh(64);
    const made = krScene.make(M3, id, m, g, { seed: seed, detail: detail });
    return { made: made, m: m, g: g };
  };
  const hash = (b) => {
    let h = 2166136261;
    for (const mesh of [b.m, b.g]) for (let i = 0; i < 20 * mesh.n; i++) h = Math.imul(h ^ mesh.u8[i], 16777619);
    return h >>> 0;
  };
  for (const id of krScene.kits) {
    const b = built(id, 1, 1), m = b.m;
    const lo = [Infinity, Infinity, Infinity], hi = [-Infinity, -Infinity, -Infinity];
    let glow = 0, finite = true;
    for (let v = 0; v < m.n; v++) {
      for (let k = 0; k < 3; k++) {
        const x = m.f[5 * v + k];
        finite = finite && Number.isFinite(x);
        lo[k] = Math.min(lo[k], x);
        hi[k] = Math.max(hi[k], x);
      }
      if (m.i8[20 * v + 15] === 127) glow++;
    }
    window.kitMeasures[id] = [b.made ? 1 : 0, m.n, b.g.n, glow, finite ? 1 : 0].concat(lo, hi,
      [hash(b), hash(built(id, 2, 1)), hash(built(id, 1, 0)), hash(built(id, 1, 2))]);
  }
  // The whole kit in one scene, spread along x, as a game builds it.
  const S = { things: krScene.kits.map((id, i) => ({ id: i + 1, name: id, kit: id, detail: 1, seed: i + 1,
    at: [30 * i, 0, 0], turn: [0, 0, 0], size: [1, 1, 1], parent: 0 })) };
  window.kitBuilt = krScene.build(M3, S, new M3.Mesh(), new M3.Mesh());
})();
</script>)";

struct KitEntry {
  const char* id;
  bool seeded;     // another seed builds another thing
  bool detailed;   // detail 0 and 2 build other things than 1
  bool own_light;  // the builder fills the lamps mesh
  bool glows;      // the builder lights part of the lit mesh itself
};

// How each id's builder in Mur3D's kit uses what the table hands it.
constexpr KitEntry kEntries[] = {
    {"fir", true, true, false, false},          {"birch", true, true, false, false},
    {"oak", true, true, false, false},          {"crooked", true, true, false, false},
    {"dead", true, true, false, false},         {"pine", true, false, false, false},
    {"palm", true, false, false, false},        {"rock", true, false, false, false},
    {"columns", true, false, false, false},     {"house-frame", true, true, true, false},
    {"house-logs", true, true, true, false},    {"house-stone", true, true, true, false},
    {"house-planks", true, true, true, false},  {"tower-block", true, true, true, false},
    {"tower-tower", true, true, true, false},   {"tower-shed", true, true, true, false},
    {"hut", false, false, true, false},         {"lighthouse", false, false, true, false},
    {"buoy", false, false, true, false},        {"barrel", false, false, false, false},
    {"crate", false, false, false, false},      {"woodpile", false, false, false, false},
    {"bench", false, false, false, false},      {"lamp", false, false, false, true},
    {"car", false, false, false, true},         {"cube", false, false, false, false},
};

struct Measure {
  bool made = false;
  double lit = 0, lamps = 0, glowing = 0;
  bool finite = false;
  std::array<double, 3> lo{}, hi{};
  std::array<double, 4> hashes{};  // seed 1 detail 1, seed 2, detail 0, detail 2
};

Measure measure_of(const val::JsonValue& row) {
  const auto& a = *row.as_array();
  const auto at = [&](size_t i) { return a.at(i).as_number().value_or(-1); };
  Measure m;
  m.made = at(0) == 1;
  m.lit = at(1);
  m.lamps = at(2);
  m.glowing = at(3);
  m.finite = at(4) == 1;
  for (size_t k = 0; k < 3; ++k) {
    m.lo[k] = at(5 + k);
    m.hi[k] = at(8 + k);
  }
  for (size_t k = 0; k < 4; ++k) m.hashes[k] = at(11 + k);
  return m;
}

TEST(SceneKit, EveryEntryBuildsThroughMur3DsKitAsTheTableMeansIt) {
  std::string answer, built;
  test_page::on_page_thread([&] {
    const std::string page = "<script src=\"../mur3d.js\"></script><script>" + editor::scene_block_text({}) +
                             "</script>" + kMeasure;
    auto host = js::PageHost::open(test_page::html_settings(page));
    ASSERT_TRUE(host) << host.error();
    answer = host->ask("window.kitMeasures").value_or("");
    built = host->ask("window.kitBuilt").value_or("");
  });
  EXPECT_EQ(built, "26");
  const auto measures = val::parse(answer);
  ASSERT_TRUE(measures && measures->as_object()) << answer;
  ASSERT_EQ(measures->as_object()->size(), std::size(kEntries));

  for (const KitEntry& e : kEntries) {
    SCOPED_TRACE(e.id);
    const val::JsonValue* row = measures->get(e.id);
    ASSERT_TRUE(row && row->as_array() && row->as_array()->size() == 15);
    const Measure m = measure_of(*row);
    EXPECT_TRUE(m.made);
    EXPECT_GT(m.lit, 0);
    EXPECT_TRUE(m.finite);
    // Built at the origin: standing on the ground there, the origin within its footprint.
    EXPECT_LE(m.lo[1], 0.01);
    EXPECT_GE(m.lo[1], -1.01);
    EXPECT_GT(m.hi[1], 0.4);
    for (size_t k : {0u, 2u}) {
      EXPECT_LT(m.lo[k], 0.01);
      EXPECT_GT(m.hi[k], 0.08);
    }
    EXPECT_EQ(m.hashes[1] != m.hashes[0], e.seeded) << "seed 2 against seed 1";
    EXPECT_EQ(m.hashes[2] != m.hashes[0] || m.hashes[3] != m.hashes[0], e.detailed) << "detail 0 and 2 against 1";
    EXPECT_EQ(m.lamps > 0, e.own_light);
    EXPECT_EQ(m.glowing > 0, e.glows);
  }

  // The measures the table's own numbers give: width (x), height (y) and depth (z).
  // Towers, rocks and columns stand on a foot 1 under the ground.
  struct Size {
    const char* id;
    std::array<double, 3> size;
    std::array<double, 3> within;
  };
  const Size sizes[] = {
      {"cube", {1, 1, 1}, {1e-6, 1e-6, 1e-6}},
      {"tower-block", {18, 21, 14}, {0.2, 0.01, 0.2}},
      {"tower-shed", {30, 10, 20}, {1.1, 0.01, 1.1}},  // the shed's roof runs over its walls
      {"car", {1.82, 1.26, 4.35}, {0.05, 0.01, 0.05}},
      {"rock", {2.8, 2.8, 2.8}, {0.4, 0.05, 0.4}},     // 1.4 in radius, 1.8 high
      {"columns", {3, 4, 3}, {1.5, 0.05, 1.5}},        // a cluster 2 in radius, the highest 3 high
      {"lamp", {0.5, 7.3, 2.9}, {0.1, 0.05, 0.1}},     // a 7 high post reaching 2.5 to its front
  };
  for (const Size& s : sizes) {
    SCOPED_TRACE(s.id);
    const Measure m = measure_of(*measures->get(s.id));
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(m.hi[k] - m.lo[k], s.size[k], s.within[k]) << "axis " << k;
  }
  // The tower's kind "tower" puts something on its roof; it is never lower than asked.
  const Measure tower = measure_of(*measures->get("tower-tower"));
  EXPECT_NEAR(tower.hi[0] - tower.lo[0], 24, 0.2);
  EXPECT_NEAR(tower.hi[2] - tower.lo[2], 22, 0.2);
  EXPECT_GE(tower.hi[1], 70);
}

}  // namespace
