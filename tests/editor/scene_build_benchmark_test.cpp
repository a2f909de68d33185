// Run by hand:
//   tools/in-root build/tests/test_editor --gtest_also_run_disabled_tests --gtest_filter='*SceneBuildBenchmark*'
// A game's scene built into its mesh at the page's start, in the page host, one thing at a time
// with a builder call each and baked through the mesh's put (oneByOne of
// builder/same_as_before.js: the builder before copies and the native bake) and by the builder, in
// turns: 2,000 firs of one seed (targets 0.3 s of processor time), and 2,000
// things of every kind of the kit in turn, each with a seed of its own (target 4 s). Each build's
// processor time, its vertices and whether both builders' meshes are the same byte for byte.
#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "editor/block.h"
#include "js/page_host.h"
#include "js/processor_time.h"
#include "js/test_page.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kScenes = R"(
  window.benchScenes = {
    firs: { things: Array.from({ length: 2000 }, (_, i) => ({ id: i + 1, name: 'fir', kit: 'fir', detail: 1, seed: 1,
      at: [(i % 50) * 4 - 100, 0, Math.floor(i / 50) * 4 - 80], turn: [0, (i * 37) % 360, 0], size: [1, 1, 1], parent: 0 })) },
    mixed: { things: Array.from({ length: 2000 }, (_, i) => { const kit = krScene.kits[i % krScene.kits.length];
      return { id: i + 1, name: kit, kit: kit, detail: 1, seed: i + 1, at: [(i % 50) * 12, 0, Math.floor(i / 50) * 12],
        turn: [0, (i * 37) % 360, 0], size: [1, 1, 1], parent: 0 }; }) },
  };
  window.benchBuilt = {};
  // Builds a scene with a builder; gives its vertices, and keeps its mesh to compare.
  window.benchBuild = function (builder, scene) {
    const M3 = Mur3D, mesh = new M3.Mesh(), lamps = new M3.Mesh();
    const count = builder.build(M3, benchScenes[scene], mesh, lamps);
    benchBuilt[scene + (builder === krScene ? ' now' : ' one by one')] = [mesh, lamps];
    return count + ' things, ' + mesh.n + ' + ' + lamps.n + ' vertices';
  };
  window.benchSame = function (scene) {
    const a = benchBuilt[scene + ' now'], b = benchBuilt[scene + ' one by one'];
    return [0, 1].every((k) => a[k].n === b[k].n &&
      a[k].u8.subarray(0, 20 * a[k].n).every((x, i) => x === b[k].u8[i])) ? 'the same' : 'DIFFERENT';
  };
)";

double processor_seconds() { return std::chrono::duration<double>(js::processor_time(CLOCK_THREAD_CPUTIME_ID)).count(); }

TEST(SceneBuildBenchmark, DISABLED_FirsOfOneSeedAndEveryKindBeforeAndNow) {
  test_page::on_page_thread([] {
    const std::string page = "<script src=\"../mur3d.js\"></script><script>" + editor::scene_block_text({}) + "</script>";
    js::HostSettings settings = test_page::html_settings(page);
    settings.script_limit = std::chrono::minutes(5);  // one by one takes longer than a page may
    auto host = js::PageHost::open(std::move(settings));
    ASSERT_TRUE(host) << host.error();
    const Result<std::string> one_by_one =
        read_file(fs::path(KESTRUNE_SOURCE_DIR) / "tests/editor/builder/same_as_before.js");
    ASSERT_TRUE(one_by_one) << one_by_one.error();
    ASSERT_TRUE(js::eval_named(host->context(), *one_by_one, "same_as_before.js"));
    ASSERT_TRUE(js::eval_named(host->context(), kScenes, "scenes"));
    for (const char* scene : {"firs", "mixed"}) {
      for (int round = 0; round < 2; ++round) {
        for (const char* builder : {"oneByOne", "krScene"}) {
          const double start = processor_seconds();
          const Result<std::string> built =
              host->ask(std::string("benchBuild(") + builder + ", '" + scene + "')");
          const double seconds = processor_seconds() - start;
          ASSERT_TRUE(built) << built.error();
          std::printf("%-6s %-14s %7.3f s of processor time (%s)\n", scene, builder, seconds, built->c_str());
        }
      }
      std::printf("%-6s meshes %s\n", scene, host->ask(std::string("benchSame('") + scene + "')").value_or("?").c_str());
    }
  });
}

}  // namespace
