// What a frame sends the bench of the scene: the things that changed, or the whole list when its
// shape changed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/bench_sync.h"

namespace {

using editor::Thing;

// Three things whose places the cases below use as indexes: 0 is a group with no kit, 1 a fir
// under it through parent 1, 2 a rock at the top. A change of order here changes what every edit
// touches.
std::vector<Thing> yard() {
  Thing group;
  group.id = 1;
  group.name = "yard";
  Thing fir;
  fir.id = 2;
  fir.name = "fir";
  fir.kit = "fir";
  fir.at = {2, 0, 0};
  fir.parent = 1;
  Thing rock;
  rock.id = 3;
  rock.name = "rock";
  rock.kit = "rock";
  return {group, fir, rock};
}

// Expected texts come from the thing's own writer, so the test pins which things are sent and not
// how they are spelled.
std::string script(const Thing& thing) {
  std::string out;
  thing.append_script(out);
  return out;
}

TEST(BenchSync, AFrameSendsWhatChangedAndTheWholeListWhenItsShapeChanged) {
  enum class Sent { nothing, changed, whole };
  struct Case {
    const char* name;
    std::function<void(std::vector<Thing>&)> edit;
    Sent sent;
    std::vector<size_t> changed;  // the things sent alone, by place
    bool new_models;
  };
  // A new parent counts as a change of shape even though the list keeps its length and order.
  // Moving the group sends place 0 alone, not the fir under it. The tiny move makes x 2.000001,
  // which is written as 2 again.
  const std::vector<Case> cases = {
      {"no edit", [](auto&) {}, Sent::nothing, {}, false},
      {"a move the text rounds away", [](auto& t) { t[1].at[0] += 1e-6; }, Sent::nothing, {}, false},
      {"a parent moved", [](auto& t) { t[0].at = {0, 0, 4}; }, Sent::changed, {0}, false},
      {"two turned", [](auto& t) { t[2].turn[1] = 30, t[1].turn[1] = 15; }, Sent::changed, {1, 2}, false},
      {"renamed", [](auto& t) { t[2].name = "stone"; }, Sent::changed, {2}, false},
      {"another seed", [](auto& t) { t[2].seed = 7; }, Sent::changed, {2}, true},
      {"another detail", [](auto& t) { t[1].detail = 2; }, Sent::changed, {1}, true},
      {"another kit", [](auto& t) { t[2].kit = "cube"; }, Sent::changed, {2}, true},
      {"put at the top", [](auto& t) { t[1].parent = 0; }, Sent::whole, {}, true},
      {"put under another", [](auto& t) { t[2].parent = 1; }, Sent::whole, {}, true},
      {"removed", [](auto& t) { t.pop_back(); }, Sent::whole, {}, true},
      {"added", [](auto& t) { t.push_back(t[2]), t.back().id = 4; }, Sent::whole, {}, true},
      {"reordered", [](auto& t) { std::swap(t[1], t[2]); }, Sent::whole, {}, true},
  };
  for (const Case& c : cases) {
    std::vector<Thing> things = yard();
    // A fresh record per case makes the first call send the whole list; that call also fills the
    // record the second one compares with.
    editor::BenchSent sent;
    const auto first = editor::bench_scene_change(things, sent);
    ASSERT_TRUE(first && first->whole) << c.name;
    c.edit(things);
    const auto call = editor::bench_scene_change(things, sent);
    switch (c.sent) {
      case Sent::nothing:
        EXPECT_FALSE(call) << c.name;
        // There is no call to look into, so this must leave before new_models is read through it.
        continue;
      case Sent::whole:
        ASSERT_TRUE(call && call->whole) << c.name;
        EXPECT_TRUE(call->changed.empty()) << c.name;
        break;
      case Sent::changed: {
        ASSERT_TRUE(call && !call->whole) << c.name;
        std::vector<std::string> scripts;
        // Built after the edit and in list order: the two turned are expected as 1 then 2, though
        // the edit touches 2 first.
        for (size_t i : c.changed) scripts.push_back(script(things[i]));
        EXPECT_EQ(call->changed, scripts) << c.name;
        break;
      }
    }
    EXPECT_EQ(call->new_models, c.new_models) << c.name;
    // The bench now holds them: the next frame sends nothing, and everything once it is said
    // not to hold them.
    EXPECT_FALSE(editor::bench_scene_change(things, sent)) << c.name;
    sent.things.reset();
    const auto again = editor::bench_scene_change(things, sent);
    EXPECT_TRUE(again && again->whole) << c.name;
  }
}

}  // namespace
